// Caption files: reading what other writers left, writing what other readers
// expect, and keeping the user's text whatever it holds.
#include "caption/captionfile.h"
#include "platform/profile.h"
#include "tests/support/runtool.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

// One caption file's text, written verbatim to c.txt, and the assertions on what ReadCaptionFile
// must give for it. The name becomes the test's suffix through the naming lambda at the end of the
// instantiation.
struct ReadCase
{
    const char* name;
    std::string file;
    // What the reader must give.
    std::function<void(const TCaption&)> check;
};

class CaptionReadTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(CaptionReadTest, Reads)
{
    TempDir dir;
    // Each case writes its text into a fresh folder, so no case sees another's file. The file is
    // read once and the resulting caption is handed to the case's check.
    GetParam().check(ReadCaptionFile(dir.write("c.txt", GetParam().file)));
}

using Lines = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionReadTest,
    ::testing::Values(
        ReadCase{"ItalicThenBold", "[FONT]\nSTYLE=fsItalicfsBold\n",
                 [](const TCaption& c) {
                     // Style names may run together in any order without separators. Both flags
                     // come from one STYLE value, and no other flag is set.
                     EXPECT_TRUE(c.Font.Bold && c.Font.Italic);
                     EXPECT_FALSE(c.Font.Underline || c.Font.StrikeOut);
                 }},
        ReadCase{"StyleWordsWithoutPrefix", "[FONT]\nSTYLE=bold italic\n",
                 [](const TCaption& c) { EXPECT_FALSE(c.Font.Bold || c.Font.Italic); }},
        ReadCase{"StyleNamesAnywhere", "[FONT]\nSTYLE=[fsStrikeOut, fsUnderline]\n",
                 [](const TCaption& c) {
                     // The names are also found inside brackets and commas.
                     // StyleWordsWithoutPrefix shows that plain words without the fs prefix set
                     // nothing.
                     EXPECT_TRUE(c.Font.StrikeOut && c.Font.Underline);
                     EXPECT_FALSE(c.Font.Bold);
                 }},
        ReadCase{"DollarHexColour", "[FONT]\nCOLOR=$FF\n", [](const TCaption& c) { EXPECT_EQ(c.Font.Color, 255u); }},
        ReadCase{"ZeroXHexColour", "[FONT]\nCOLOR=0xff\n", [](const TCaption& c) { EXPECT_EQ(c.Font.Color, 255u); }},
        ReadCase{"ColourWordIsTheDefault", "[FONT]\nCOLOR=red\n", [](const TCaption& c) { EXPECT_EQ(c.Font.Color, 0u); }},
        ReadCase{"NegativeSystemColour", "[FONT]\nCOLOR=-16777208\nBACKCOLOR=-16777211\n",
                 [](const TCaption& c) {
                     // A negative colour is kept as its 32-bit two's complement: 2^32 - 16777208 =
                     // 4278190088 = 0xFF000008. CaptionColorRGB then turns such values into
                     // ordinary RGB.
                     EXPECT_EQ(c.Font.Color, 0xFF000008u);
                     EXPECT_EQ(CaptionColorRGB(c.Font.Color), 0x000000u) << "window text";
                     EXPECT_EQ(CaptionColorRGB(c.BackColor), 0xFFFFFFu) << "window background";
                 }},
        ReadCase{"TwoLinesOneBodyKey", "[GENERAL]\nLines=2\n[BODY]\n0=first\n",
                 [](const TCaption& c) { EXPECT_EQ(c.Lines, (Lines{"first", ""})); }},
        ReadCase{"KeysBeyondTheCountUnread", "[GENERAL]\nLines=1\n[BODY]\n0=a\n1=b\n",
                 [](const TCaption& c) { EXPECT_EQ(c.Lines, (Lines{"a"})); }},
        ReadCase{"NamesWithoutRegardToCaseValuesTrimmed",
                 "[font]\r\nname =  Times New Roman  \r\nsize= 24 \r\nbackcolor=$00FF00\r\n[general]\r\nLINES=1\r\n"
                 "[Body]\r\n0=  spaced out  \r\n",
                 [](const TCaption& c) {
                     // Section and key names match in any case, CR LF line ends are accepted, and
                     // whitespace around values is trimmed, inside a body line too.
                     EXPECT_EQ(c.Font.Name, "Times New Roman");
                     EXPECT_EQ(c.Font.Size, 24);
                     EXPECT_EQ(c.BackColor, 0x00FF00u);
                     EXPECT_EQ(c.Lines, (Lines{"spaced out"}));
                 }},
        ReadCase{"WrittenOnWindowsIn1252", "[FONT]\r\nName=Arial\r\n[GENERAL]\r\nLines=1\r\n[BODY]\r\n0=Caf\xe9 \x80 5\r\n",
                 [](const TCaption& c) { EXPECT_EQ(c.Lines, (Lines{"Caf\xc3\xa9 \xe2\x82\xac 5"})); }},
        ReadCase{"UnreadableNumbersGiveDefaults", "[FONT]\nSize=ten\nBACKCOLOR=\n[GENERAL]\nLines=many\n",
                 [](const TCaption& c) {
                     // Each unreadable value falls back on its own to the value
                     // MissingFileReadsAsTheDefaultCaption lists. A line count that is not a
                     // number gives no lines.
                     EXPECT_EQ(c.Font.Size, 10);
                     EXPECT_EQ(c.BackColor, 0xFFFFFFu);
                     EXPECT_TRUE(c.Lines.empty());
                 }},
        ReadCase{"AbsurdLineCountIsCapped", "[GENERAL]\nLines=2000000000\n[BODY]\n0=a\n",
                 [](const TCaption& c) {
                     ASSERT_EQ(c.Lines.size(), size_t(MaxCaptionLines));
                     EXPECT_EQ(c.Lines[0], "a");
                     EXPECT_EQ(c.Lines.back(), "");
                 }},
        ReadCase{"NegativeLineCount", "[GENERAL]\nLines=-3\n[BODY]\n0=a\n",
                 [](const TCaption& c) { EXPECT_TRUE(c.Lines.empty()); }},
        ReadCase{"LongLineCut", "[GENERAL]\nLines=1\n[BODY]\n0=" + std::string(3000, 'x') + "\n",
                 [](const TCaption& c) { EXPECT_EQ(c.Lines.at(0).size(), 2047u); }}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(CaptionFileTest, MissingFileReadsAsTheDefaultCaption)
{
    TempDir dir;
    const TCaption c = ReadCaptionFile(dir.file("none.txt"));
    // These are the defaults the other cases fall back on. An empty style string means no style
    // flag is set.
    EXPECT_EQ(c.Font.Name, "Arial");
    EXPECT_EQ(c.Font.Size, 10);
    EXPECT_EQ(c.Font.Color, 0u);
    EXPECT_EQ(c.BackColor, 0xFFFFFFu);
    EXPECT_EQ(CaptionStyleNames(c.Font), "");
    EXPECT_TRUE(c.Lines.empty());
}

TEST(CaptionFileTest, NewFileHoldsTheEntriesInTheirOrder)
{
    TempDir dir;
    TCaption c;
    c.Font.Name = "Times New Roman";
    c.Font.Size = 14;
    c.Font.Color = 0xFF;
    c.Font.Bold = true;
    c.Font.Underline = true;
    c.BackColor = 0xC0FFFF;
    c.Lines = {"Holiday", "", "2004"};
    const std::string path = dir.file("00000001.txt");
    WriteCaptionFile(c, path);
    // The exact bytes are LF line ends, a blank line between sections and keys in this order.
    // Colours are decimal (0xC0FFFF is 12648447), styles are fs names run together, and there is
    // one BODY key per line, empty lines included.
    EXPECT_EQ(readFileBytes(path), "[FONT]\nName=Times New Roman\nSize=14\nCOLOR=255\nBACKCOLOR=12648447\n"
                                   "STYLE=fsBoldfsUnderline\n\n[GENERAL]\nLines=3\n\n[BODY]\n0=Holiday\n1=\n2=2004\n");
    // Reading back gives the same lines, style and background.
    const TCaption back = ReadCaptionFile(path);
    EXPECT_EQ(back.Lines, c.Lines);
    EXPECT_EQ(CaptionStyleNames(back.Font), "fsBoldfsUnderline");
    EXPECT_EQ(back.BackColor, c.BackColor);
}

TEST(CaptionFileTest, ShorterTextLeavesOldBodyKeysUnread)
{
    TempDir dir;
    const std::string path = dir.file("c.txt");
    TCaption c;
    c.Lines = {"1", "2", "3", "4", "5"};
    WriteCaptionFile(c, path);
    c.Lines = {"one", "two"};
    // The second write replaces BODY keys 0 and 1 and the count. Keys 2 to 4 stay in the file, and
    // the reader skips them because Lines is now 2.
    WriteCaptionFile(c, path);
    const ProfileFile ini(path);
    EXPECT_EQ(ini.keys("BODY"), (Lines{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(ini.readString("BODY", "4"), "5");
    EXPECT_EQ(ReadCaptionFile(path).Lines, (Lines{"one", "two"}));
}

TEST(CaptionFileTest, EditedOnWindowsKeepsItsLineEndsAndOtherEntries)
{
    TempDir dir;
    const std::string path = dir.write("c.txt", "[FONT]\r\nname=Arial\r\nExtra=kept\r\n[GENERAL]\r\nlines=1\r\n[BODY]\r\n0=old\r\n");
    TCaption c = ReadCaptionFile(path);
    c.Lines = {"new"};
    // Writing over an existing file keeps its CR LF line ends, the case of its key names and
    // entries the caption has no field for.
    WriteCaptionFile(c, path);
    const std::string bytes = readFileBytes(path);
    EXPECT_NE(bytes.find("name=Arial\r\nExtra=kept\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("lines=1\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("0=new\r\n"), std::string::npos) << bytes;
}

// The user's text comes back as it was written, and the file stays 8-bit
// where every character fits Windows-1252; iconv reads the file as the other
// programs do.
TEST(CaptionFileTest, UsersTextSurvivesAndStaysEightBitWhereItFits)
{
    struct TextCase
    {
        const char* name;
        Lines lines;
        bool eightBit;
    };
    const TextCase cases[] = {
        {"accents", {"Caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9""e", "\xe2\x82\xac 5 \xe2\x80\x93 na\xc3\xafve"}, true},
        {"greek", {"Caf\xc3\xa9", "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1"}, false},
        {"cjk and emoji", {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xf0\x9f\x93\xb7 \xf0\x9f\x8c\x8a"}, false},
        {"looks like utf-8 in 1252", {"\xc3\x83\xc2\xa9"}, false},
        {"blanks and quotes", {"  indented", "trailing  ", "\"quoted\"", "'single'", "\"", "\t"}, true},
    };
    // Each case gets its own folder, and SCOPED_TRACE names the case in any failure.
    for (const TextCase& t : cases) {
        SCOPED_TRACE(t.name);
        TempDir dir;
        const std::string path = dir.file("c.txt");
        TCaption c;
        c.Lines = t.lines;
        WriteCaptionFile(c, path);
        EXPECT_EQ(ReadCaptionFile(path).Lines, t.lines);

        // Errors are thrown away because iconv complains about a file that is not UTF-8. This
        // output is used only for cases that are not eightBit.
        const std::string asUtf8 = runTool("iconv -f UTF-8 -t UTF-8 " + shellQuote(path) + " 2>/dev/null").out;
        const std::string as1252 = runTool("iconv -f WINDOWS-1252 -t UTF-8 " + shellQuote(path)).out;
        // Each line must appear in what iconv decodes when it uses the encoding the case expects
        // the file to have.
        const std::string viaPeer = t.eightBit ? as1252 : asUtf8;
        for (const std::string& line : t.lines)
            EXPECT_NE(viaPeer.find(line), std::string::npos) << line << " in\n" << viaPeer;
        // An eightBit file holding a non-ASCII character must fail UTF-8 checking, with iconv
        // exiting 1. Cases of plain ASCII are valid in both encodings, so they are not checked
        // this way.
        if (t.eightBit && t.lines[0].find('\xc3') != std::string::npos) {
            EXPECT_EQ(runTool("iconv -f UTF-8 -t UTF-8 " + shellQuote(path) + " >/dev/null 2>&1").status, 1)
                << "an 8-bit file is not UTF-8";
        }
    }
}

TEST(CaptionFileTest, FileWithByteOrderMarkStaysUtf8)
{
    TempDir dir;
    // A leading byte order mark marks the file as UTF-8. Name is read past it, and the rewrite
    // keeps the mark and stores the line as UTF-8 bytes.
    const std::string path = dir.write("c.txt", "\xEF\xBB\xBF[FONT]\r\nName=Arial\r\n[GENERAL]\r\nLines=0\r\n");
    TCaption c = ReadCaptionFile(path);
    EXPECT_EQ(c.Font.Name, "Arial");
    c.Lines = {"Caf\xc3\xa9"};
    WriteCaptionFile(c, path);
    EXPECT_EQ(readFileBytes(path).substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(readFileBytes(path).find("0=Caf\xc3\xa9"), std::string::npos);
    EXPECT_EQ(ReadCaptionFile(path).Lines, (Lines{"Caf\xc3\xa9"}));
}

TEST(CaptionFileTest, WriteFailuresAreReported)
{
    TempDir dir;
    TCaption c;
    c.Lines = {"a"};

    // A line longer than a reader takes is refused before anything is written.
    c.Lines.push_back(std::string(2048, 'x'));
    try {
        WriteCaptionFile(c, dir.file("long.txt"));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Line 2 of the caption is longer than 2047 characters.");
    }
    // The file has no bytes because the length check runs before anything is written.
    EXPECT_EQ(readFileBytes(dir.file("long.txt")), "");
    c.Lines.back() = std::string(2047, 'x');
    // 2047 characters is the longest line that is written and read back whole.
    WriteCaptionFile(c, dir.file("long.txt"));
    EXPECT_EQ(ReadCaptionFile(dir.file("long.txt")).Lines, c.Lines);

    // A store folder that cannot hold files (here: a plain file in its place).
    const std::string store = dir.write("store", "not a folder");
    // A file cannot be created under a path whose parent is a plain file, and the error names the
    // full target path.
    try {
        WriteCaptionFile(c, store + "/00000001.txt");
        ADD_FAILURE() << "no error";
    } catch (const ProfileWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + store + "/00000001.txt");
    }
}

} // namespace
