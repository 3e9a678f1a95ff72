/*
 * Reads and writes caption files through ProfileFile and turns stored colour values into RGB.
 * ReadCaptionFile takes each FONT entry with its default, tests the STYLE text for each style
 * name, and rebuilds the lines from one reading of the BODY section. WriteCaptionFile checks and
 * quotes every line first, picks one encoding for the font name and all lines together, then
 * writes entry by entry. StyleNames gives the shared order used for reading, writing and
 * CaptionStyleNames.
 */
#include "caption/captionfile.h"

#include "platform/profile.h"
#include "platform/textcodec.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace {

const char* const StyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A line as stored: inside double quotes when the reader would otherwise
// trim its blanks or take its own enclosing quotes off.
std::string quotedWhereNeeded(const std::string& line)
{
    if (line.empty())
        return line;
    // Example: " a" becomes "\" a\"", and 'x' enclosed in single quotes is wrapped in double
    // quotes; a single quote character alone is too short to count as enclosed.
    const bool blankEnds = isBlank(line.front()) || isBlank(line.back());
    const bool enclosed = line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front();
    return blankEnds || enclosed ? "\"" + line + "\"" : line;
}

bool startsWithByteOrderMark(const std::string& path)
{
    // A missing file, or one shorter than three bytes, gives false, so it gets the 8-bit attempt.
    std::ifstream in(path, std::ios::binary);
    char head[3] = {};
    return in.read(head, 3) && head[0] == '\xEF' && head[1] == '\xBB' && head[2] == '\xBF';
}

} // namespace

TCaption ReadCaptionFile(const std::string& FileName)
{
    const ProfileFile ini(FileName);
    TCaption c;
    c.Font.Name = ini.readString("FONT", "Name", "Arial");
    c.Font.Size = ini.readInteger("FONT", "Size", 10);
    c.Font.Color = static_cast<uint32_t>(ini.readInteger("FONT", "COLOR", 0));
    const std::string style = ini.readString("FONT", "STYLE");
    bool* const flags[] = {&c.Font.Bold, &c.Font.Italic, &c.Font.Underline, &c.Font.StrikeOut};
    // A substring test, so the order of the names and any separators between them do not matter.
    for (int i = 0; i < 4; ++i)
        *flags[i] = style.find(StyleNames[i]) != std::string::npos;
    c.BackColor = static_cast<uint32_t>(ini.readInteger("FONT", "BACKCOLOR", 0xFFFFFF));
    // The lines in one reading of the file; a key missing from the section
    // is an empty line.
    std::map<std::string, std::string> body;
    // Read once into a map, so each line is a lookup; a number with no key gives an empty line.
    for (auto& [key, value] : ini.readSection("BODY"))
        body.emplace(key, std::move(value));
    // Lines=70000 reads 65535 lines; a count of zero or less reads none.
    const int n = std::min(ini.readInteger("GENERAL", "Lines", 0), MaxCaptionLines);
    for (int i = 0; i < n; ++i) {
        const auto it = body.find(std::to_string(i));
        c.Lines.push_back(it == body.end() ? std::string() : it->second);
    }
    return c;
}

void WriteCaptionFile(const TCaption& Caption, const std::string& FileName)
{
    // texts[0] is the font name and texts[i + 1] is line i, so the encoding choice covers the name
    // too.
    std::vector<std::string> texts = {Caption.Font.Name};
    for (size_t i = 0; i < Caption.Lines.size(); ++i) {
        // Every line is checked before anything is written, so a line that is too long leaves the
        // file untouched.
        if (utf8Length(Caption.Lines[i]) > ProfileFile::MaxValueLength)
            throw std::runtime_error("Line " + std::to_string(i + 1) + " of the caption is longer than "
                                     + std::to_string(ProfileFile::MaxValueLength) + " characters.");
        texts.push_back(quotedWhereNeeded(Caption.Lines[i]));
    }

    // One encoding for the whole caption: 8-bit when every text has it.
    if (!startsWithByteOrderMark(FileName)) {
        std::vector<std::string> eightBit;
        // The first text that cannot be converted stops the attempt; the sizes then differ, and
        // all texts stay in UTF-8.
        for (const std::string& t : texts) {
            const auto bytes = encodeLegacyText(t);
            if (!bytes)
                break;
            eightBit.push_back(*bytes);
        }
        if (eightBit.size() == texts.size())
            texts.swap(eightBit);
    }

    ProfileFile ini(FileName);
    ini.writeString("FONT", "Name", texts[0]);
    ini.writeInteger("FONT", "Size", Caption.Font.Size);
    ini.writeInteger("FONT", "COLOR", static_cast<int>(Caption.Font.Color));
    ini.writeInteger("FONT", "BACKCOLOR", static_cast<int>(Caption.BackColor));
    ini.writeString("FONT", "STYLE", CaptionStyleNames(Caption.Font));
    ini.writeInteger("GENERAL", "Lines", static_cast<int>(Caption.Lines.size()));
    for (size_t i = 0; i < Caption.Lines.size(); ++i)
        ini.writeString("BODY", std::to_string(i), texts[i + 1]);
}

std::string CaptionStyleNames(const TCaptionFont& Font)
{
    const bool flags[] = {Font.Bold, Font.Italic, Font.Underline, Font.StrikeOut};
    std::string names;
    for (int i = 0; i < 4; ++i)
        if (flags[i])
            names += StyleNames[i];
    return names;
}

uint32_t CaptionColorRGB(uint32_t Color)
{
    // With the top bit clear, only the low three bytes count; 0x010000FF gives 0x0000FF.
    if (!(Color & 0x80000000u))
        return Color & 0xFFFFFF;
    // The usual values of the system colours, by index.
    static const uint32_t System[] = {
        0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
    };
    const uint32_t index = Color & 0xFF;
    // An index past the end of the table gives black.
    return index < std::size(System) ? System[index] : 0;
}
