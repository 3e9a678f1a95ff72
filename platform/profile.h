#pragma once
// Profile (INI) files: the settings file, caption files and the table engine's
// alias file. The rules are those of the Windows private-profile functions,
// which the stored files were written against:
//
//  * "[Section]" lines open sections; "key=value" lines hold entries; lines
//    without "=" are keys without a value; blank lines and anything else are
//    kept when the file is rewritten.
//  * Section and key names are trimmed and compared without regard to case.
//    Only the first section of a name is looked at, and in it the first key.
//  * Values are trimmed; a value enclosed in a pair of matching quotes (' or ")
//    is read without them. At most MaxValueLength characters are read.
//  * A missing file, section or key reads as the default, whose trailing
//    blanks are removed.
//  * A write replaces the value of the one entry it names and keeps every
//    other line as it was; a new key goes after the last entry of its
//    section, a new section to the end of the file. The file is created on the
//    first write. Writes go to a temporary file that then replaces the old one,
//    so a full disk never leaves a half-written settings file behind.
//  * Files are read as UTF-8, falling back to Windows-1252 for bytes that are
//    not valid UTF-8; a byte order mark at the start is skipped. Values are
//    written byte for byte as given: UTF-8 text, or the 8-bit form of
//    encodeLegacyText for files that other programs read as 8-bit text. Line
//    breaks in written keys and values become blanks, so a value can never add
//    an entry of its own.
//
// Every call reads the file anew, so a change made by another program is seen
// at once.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class ProfileWriteError : public std::runtime_error
{
public:
    explicit ProfileWriteError(const std::string& path)
        : std::runtime_error("Unable to write to " + path), m_path(path) {}
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class ProfileFile
{
public:
    static constexpr size_t MaxValueLength = 2047;

    explicit ProfileFile(std::string path);
    const std::string& path() const { return m_path; }

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue = {}) const;
    // The value as a whole decimal integer ("-12", "$1F" or "0x1F" for
    // hexadecimal); anything else gives the default.
    int readInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // A value that reads as a non-zero integer is true.
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;

    bool sectionExists(const std::string& section) const;
    bool valueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(const std::string& section) const;
    // Every entry of a section in file order, keys as written and values as
    // readString gives them, from one reading of the file (for sections of
    // many entries). A key that occurs twice is listed twice; readString takes
    // the first.
    std::vector<std::pair<std::string, std::string>> readSection(const std::string& section) const;

    // These throw ProfileWriteError when the file cannot be written.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);
    void deleteKey(const std::string& section, const std::string& key);
    void eraseSection(const std::string& section);

private:
    struct Line;
    std::vector<Line> load(bool* exists = nullptr) const;
    void save(const std::vector<Line>& lines, bool crlf) const;
    // The first section of the name: its header line and the line after its end.
    static bool findSection(const std::vector<Line>& lines, const std::string& section,
                            size_t* header, size_t* end);
    // The first entry of the key in that section, or -1.
    static long findKey(const std::vector<Line>& lines, const std::string& section, const std::string& key);

    std::string m_path;
};
