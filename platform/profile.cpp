/*
 * Reads and rewrites INI-style profile files by loading the whole file into Line records, one per
 * physical line, on every call. Value readers find the first matching section with findSection and
 * its first matching key with findKey, then unquote and cut the value. Writers edit the vector and
 * pass it to save, which writes each line's raw text back in the file's current line-break style.
 * Lines a write does not touch keep their raw text, so comments, blank lines and unknown lines
 * survive a rewrite.
 */
#include "platform/profile.h"

#include "platform/paths.h"
#include "platform/textcodec.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

struct ProfileFile::Line
{
    enum Kind { Blank, Section, Entry };
    Kind kind = Blank;
    std::string raw;   // the bytes of the line as stored, without its line break
    std::string name;  // section or key name, decoded and trimmed
    std::string value; // decoded and trimmed
    // Tells a "key=" line from a bare "key" line; both have an empty value.
    bool hasValue = false;
};

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string trimmedRight(const std::string& s)
{
    size_t e = s.size();
    while (e > 0 && isBlank(s[e - 1]))
        --e;
    return s.substr(0, e);
}

std::string singleLine(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c == '\n' || c == '\r')
            c = ' ';
    return out;
}

// Accepts an optional sign, then decimal digits, or hexadecimal ones after '$' or '0x'; anything
// else, including a bare prefix such as "0x", fails. Decimal must fit int ("-2147483648" passes,
// "2147483648" fails), while hexadecimal may use all 32 bits, so "0xFFFFFFFF" and "-$1" both give
// -1.
bool parseInteger(const std::string& text, int* out)
{
    const std::string t = trimmed(text);
    if (t.empty())
        return false;
    size_t i = 0;
    bool negative = false;
    if (t[i] == '-' || t[i] == '+') {
        negative = t[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        if (v > 0xFFFFFFFFLL)
            return false;
    }
    if (base == 10 && v > (negative ? 2147483648LL : 2147483647LL))
        return false;
    // Hexadecimal texts may spell the bit pattern of a negative number.
    *out = static_cast<int>(static_cast<unsigned int>(negative ? -v : v));
    return true;
}

} // namespace

ProfileFile::ProfileFile(std::string path)
    : m_path(std::move(path))
{
}

// A file that cannot be opened gives no lines, which writers treat as an empty file; exists
// reports whether it opened.
std::vector<ProfileFile::Line> ProfileFile::load(bool* exists) const
{
    std::vector<Line> lines;
    std::ifstream in(m_path, std::ios::binary);
    if (exists)
        *exists = bool(in);
    if (!in)
        return lines;
    std::string raw;
    while (std::getline(in, raw)) {
        // getline splits on '\n' only, so CRLF lines end in '\r'; raw drops it and save adds the
        // break back.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        Line line;
        line.raw = raw;
        // Editors on Windows may start a UTF-8 file with a byte order mark.
        const bool bom = lines.empty() && raw.compare(0, 3, "\xEF\xBB\xBF") == 0;
        const std::string text = trimmed(decodeLegacyText(bom ? raw.substr(3) : raw));
        if (text.empty()) {
            line.kind = Line::Blank;
        } else if (text[0] == '[') {
            line.kind = Line::Section;
            const size_t close = text.find(']');
            // The name runs from after '[' to the first ']', or to the end of the line when there
            // is none: "[ Main ] x" gives "Main".
            line.name = trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else {
            line.kind = Line::Entry;
            const size_t eq = text.find('=');
            // A line without '=' is still an entry, named by its whole text with no value, so
            // findKey can find it and writeString can give it one.
            if (eq == std::string::npos) {
                line.name = text;
            } else {
                line.name = trimmed(text.substr(0, eq));
                line.value = trimmed(text.substr(eq + 1));
                line.hasValue = true;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// end is the next header's index or lines.size(), so blank and other lines up to that header
// belong to the section; a later section of the same name is never searched.
bool ProfileFile::findSection(const std::vector<Line>& lines, const std::string& section,
                              size_t* header, size_t* end)
{
    const std::string s = trimmed(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section && sameNameIgnoringCase(lines[i].name, s)) {
            size_t e = i + 1;
            while (e < lines.size() && lines[e].kind != Line::Section)
                ++e;
            *header = i;
            *end = e;
            return true;
        }
    }
    return false;
}

long ProfileFile::findKey(const std::vector<Line>& lines, const std::string& section, const std::string& key)
{
    size_t header, end;
    if (!findSection(lines, section, &header, &end))
        return -1;
    const std::string k = trimmed(key);
    for (size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry && sameNameIgnoringCase(lines[i].name, k))
            return static_cast<long>(i);
    return -1;
}

namespace {

// A stored value as it is read: without its enclosing quotes, cut to length.
std::string readValue(std::string v)
{
    // Quotes go only when both ends carry the same mark: 'abc' reads as abc, while "abc' and a
    // lone quote are kept as stored.
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        v = v.substr(1, v.size() - 2);
    return utf8Left(v, ProfileFile::MaxValueLength);
}

} // namespace

std::string ProfileFile::readString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const
{
    const std::vector<Line> lines = load();
    const long at = findKey(lines, section, key);
    // A missing key gives the default, right-trimmed and cut but never unquoted; a bare key line
    // counts as present, so it does not give the default.
    if (at < 0)
        return utf8Left(trimmedRight(defaultValue), MaxValueLength);
    return readValue(lines[static_cast<size_t>(at)].value);
}

std::vector<std::pair<std::string, std::string>> ProfileFile::readSection(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::vector<Line> lines = load();
    size_t header, end;
    if (findSection(lines, section, &header, &end))
        for (size_t i = header + 1; i < end; ++i)
            if (lines[i].kind == Line::Entry)
                out.emplace_back(lines[i].name, readValue(lines[i].value));
    return out;
}

int ProfileFile::readInteger(const std::string& section, const std::string& key, int defaultValue) const
{
    int v;
    // readString gets an empty default here, which fails to parse, so a missing key, an empty
    // value and a non-number all give defaultValue.
    return parseInteger(readString(section, key), &v) ? v : defaultValue;
}

bool ProfileFile::readBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool ProfileFile::sectionExists(const std::string& section) const
{
    size_t header, end;
    return findSection(load(), section, &header, &end);
}

bool ProfileFile::valueExists(const std::string& section, const std::string& key) const
{
    return findKey(load(), section, key) >= 0;
}

std::vector<std::string> ProfileFile::sections() const
{
    std::vector<std::string> out;
    for (const Line& line : load())
        if (line.kind == Line::Section)
            out.push_back(line.name);
    return out;
}

std::vector<std::string> ProfileFile::keys(const std::string& section) const
{
    std::vector<std::string> out;
    const std::vector<Line> lines = load();
    size_t header, end;
    if (findSection(lines, section, &header, &end))
        for (size_t i = header + 1; i < end; ++i)
            if (lines[i].kind == Line::Entry)
                out.push_back(lines[i].name);
    return out;
}

void ProfileFile::save(const std::vector<Line>& lines, bool crlf) const
{
    std::string data;
    for (const Line& line : lines) {
        data += line.raw;
        data += crlf ? "\r\n" : "\n";
    }

    // Write a sibling file, then move it over the old one.
    std::string tmpl = m_path + ".XXXXXX";
    // mkstemp makes the temporary in the same folder, so rename replaces the old file in one step
    // on the same file system.
    int fd = mkstemp(tmpl.data());
    bool inPlace = false;
    if (fd < 0) {
        // The folder may be read-only while the file itself is writable.
        fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        inPlace = true;
        if (fd < 0)
            throw ProfileWriteError(m_path);
    }
    size_t done = 0;
    bool ok = true;
    // Partial writes resume at done and interrupted ones retry; a zero or failing write sets ok to
    // false.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp creates owner-only files, so the old file's permission bits are copied, or for a new
    // file 0666 less the umask.
    if (ok && !inPlace) {
        struct stat st;
        if (stat(m_path.c_str(), &st) == 0)
            fchmod(fd, st.st_mode & 07777);
        else {
            const mode_t mask = umask(0);
            umask(mask);
            fchmod(fd, 0666 & ~mask);
        }
    }
    if (::close(fd) != 0)
        ok = false;
    if (!inPlace) {
        // A failed write or close skips the rename, so the old file stays as it was and the
        // temporary is removed.
        if (!ok || std::rename(tmpl.c_str(), m_path.c_str()) != 0) {
            std::remove(tmpl.c_str());
            throw ProfileWriteError(m_path);
        }
    } else if (!ok) {
        throw ProfileWriteError(m_path);
    }
}

namespace {

// Judged by the first line alone; a missing or empty file, or one whose first line ends in a bare
// '\n', gives false, so new files use '\n'.
bool fileUsesCrlf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string first;
    return std::getline(in, first) && !first.empty() && first.back() == '\r';
}

} // namespace

void ProfileFile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    // Line breaks become blanks before trimming, so "a\nb" as a key is stored as "a b" and cannot
    // open a line of its own.
    const std::string s = trimmed(singleLine(section));
    const std::string k = trimmed(singleLine(key));
    const std::string v = singleLine(value);
    std::vector<Line> lines = load();

    Line entry;
    entry.kind = Line::Entry;
    entry.name = k;
    entry.value = trimmed(v);
    entry.hasValue = true;
    entry.raw = k + "=" + v;

    size_t header, end;
    if (!findSection(lines, s, &header, &end)) {
        // A new section is set off by one blank line unless the file is empty or already ends with
        // a blank line.
        if (!lines.empty() && lines.back().kind != Line::Blank)
            lines.push_back(Line());
        Line head;
        head.kind = Line::Section;
        head.name = s;
        head.raw = "[" + s + "]";
        lines.push_back(head);
        lines.push_back(entry);
    } else if (const long at = findKey(lines, s, k); at >= 0) {
        // Keep the key's own spelling, replace the value.
        Line& line = lines[static_cast<size_t>(at)];
        const size_t eq = line.raw.find('=');
        // Text before '=' keeps its indentation and case, only trailing blanks go: "  Width = 3"
        // becomes "  Width=5", and a bare "Flag" line becomes "Flag=5".
        line.raw = trimmedRight(eq == std::string::npos ? line.raw : line.raw.substr(0, eq)) + "=" + v;
        line.value = entry.value;
        line.hasValue = true;
    } else {
        // The new entry goes after the section's last entry, or straight after the header when it
        // has none, so blank lines that end the section stay before the next header.
        size_t lastEntry = header;
        for (size_t i = header + 1; i < end; ++i)
            if (lines[i].kind == Line::Entry)
                lastEntry = i;
        lines.insert(lines.begin() + static_cast<long>(lastEntry) + 1, entry);
    }
    save(lines, fileUsesCrlf(m_path));
}

void ProfileFile::writeInteger(const std::string& section, const std::string& key, int value)
{
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(const std::string& section, const std::string& key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

// A missing file stays missing rather than being created, a missing key writes nothing, and only
// the first matching entry is removed.
void ProfileFile::deleteKey(const std::string& section, const std::string& key)
{
    bool exists = false;
    std::vector<Line> lines = load(&exists);
    if (!exists)
        return;
    const long at = findKey(lines, section, key);
    if (at < 0)
        return;
    lines.erase(lines.begin() + at);
    save(lines, fileUsesCrlf(m_path));
}

void ProfileFile::eraseSection(const std::string& section)
{
    bool exists = false;
    std::vector<Line> lines = load(&exists);
    if (!exists)
        return;
    size_t header, end;
    if (!findSection(lines, section, &header, &end))
        return;
    lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(end));
    save(lines, fileUsesCrlf(m_path));
}
