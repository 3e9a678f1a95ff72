// Profile files behave like the Windows private-profile functions the stored
// files were written for.
#include "platform/profile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A row holds the file content, the section, key and default to read, and the value expected. Its
// name becomes the test-name suffix.
struct ReadCase
{
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    const char* defaultValue;
    std::string expected;
};

class ProfileReadTest : public ::testing::TestWithParam<ReadCase>
{
};

// Each case writes its content to a fresh file and reads one value with a new ProfileFile.
TEST_P(ProfileReadTest, ReadString)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.write("test.ini", c.content);
    EXPECT_EQ(ProfileFile(path).readString(c.section, c.key, c.defaultValue), c.expected);
}

const std::string Settings = "[GLOBAL]\nLASTOPEN=/home/u/Trip.fvb\nLASTDATE=12/24/26\n\n[DEFAULTS]\nPAGEWIDTH=297\n";

// A default keeps its leading blanks but loses its trailing ones ("  d  " gives "  d"). Quotes are
// stripped only as a matching pair, so "x' and a lone " are kept. A key without "=" reads as
// empty, not as the default. Only the first matching key and the first matching section count. A
// header without its closing bracket still opens its section. Non-UTF-8 bytes come back converted
// to UTF-8, a byte-order mark is skipped, and values are cut to 2047 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadTest,
    ::testing::Values(
        ReadCase{"Plain", Settings, "GLOBAL", "LASTOPEN", "", "/home/u/Trip.fvb"},
        ReadCase{"SectionAndKeyIgnoreCase", Settings, "global", "LastOpen", "", "/home/u/Trip.fvb"},
        ReadCase{"OtherSection", Settings, "Defaults", "pagewidth", "", "297"},
        ReadCase{"MissingKeyGivesDefault", Settings, "GLOBAL", "NOPE", "dflt", "dflt"},
        ReadCase{"MissingSectionGivesDefault", Settings, "FONT", "LASTOPEN", "x", "x"},
        ReadCase{"DefaultLosesTrailingBlanks", Settings, "GLOBAL", "NOPE", "  d  ", "  d"},
        ReadCase{"KeyOfAnotherSectionIsNotFound", Settings, "DEFAULTS", "LASTOPEN", "none", "none"},
        ReadCase{"BlanksAroundNamesAndValues", "  [ A ]  \n  k  =  v w  \n", "A", "K", "", "v w"},
        ReadCase{"QuotedValue", "[A]\nk=\" spaced \"\n", "A", "k", "", " spaced "},
        ReadCase{"SingleQuotes", "[A]\nk='x'\n", "A", "k", "", "x"},
        ReadCase{"MismatchedQuotesKept", "[A]\nk=\"x'\n", "A", "k", "", "\"x'"},
        ReadCase{"LoneQuoteKept", "[A]\nk=\"\n", "A", "k", "", "\""},
        ReadCase{"EmptyValue", "[A]\nk=\n", "A", "k", "d", ""},
        ReadCase{"KeyWithoutEquals", "[A]\nk\n", "A", "k", "d", ""},
        ReadCase{"FirstKeyWins", "[A]\nk=1\nk=2\n", "A", "k", "", "1"},
        ReadCase{"FirstSectionWins", "[A]\nx=1\n[A]\nk=2\n", "A", "k", "d", "d"},
        ReadCase{"EqualsInValue", "[A]\nk=a=b\n", "A", "k", "", "a=b"},
        ReadCase{"CrLfLines", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", "", "w"},
        ReadCase{"EntriesBeforeAnySectionIgnored", "k=0\n[A]\nk=1\n", "A", "k", "", "1"},
        ReadCase{"NoClosingBracket", "[A\nk=1\n", "A", "k", "", "1"},
        ReadCase{"Windows1252Bytes", "[A]\nk=caf\xe9 \x80\n", "A", "k", "", "caf\xc3\xa9 \xe2\x82\xac"},
        ReadCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[A]\nk=\xc3\xa9\n", "A", "k", "", "\xc3\xa9"},
        ReadCase{"Utf8Kept", "[A]\nk=\xc3\xa9t\xc3\xa9\n", "A", "k", "", "\xc3\xa9t\xc3\xa9"},
        ReadCase{"UnicodeNamesIgnoreCase", "[\xc3\x89T\xc3\x89]\nk=1\n", "\xc3\xa9t\xc3\xa9", "K", "", "1"},
        ReadCase{"LongValueCut", "[A]\nk=" + std::string(3000, 'a') + "\n", "A", "k", "", std::string(2047, 'a')}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A missing file reads as empty: defaults come back, and there are no sections and no error.
TEST(ProfileFileTest, MissingFileReadsDefaults)
{
    TempDir dir;
    ProfileFile ini(dir.file("none.ini"));
    EXPECT_EQ(ini.readString("A", "k", "d"), "d");
    EXPECT_EQ(ini.readInteger("A", "k", 7), 7);
    EXPECT_FALSE(ini.sectionExists("A"));
    EXPECT_TRUE(ini.sections().empty());
}

TEST(ProfileFileTest, Integers)
{
    TempDir dir;
    // "$1F" and "0x10" are both hex, giving 31 and 16, and the blanks around -5 are ignored.
    // "12abc", an empty value and the too-large 99999999999 all fall back to the default. For
    // readBool, 1 is true, 0 is false, and a missing key gives the default.
    ProfileFile ini(dir.write("i.ini", "[A]\na=12\nb= -5 \nc=$1F\nd=0x10\ne=12abc\nf=\ng=99999999999\nh=1\ni=0\n"));
    EXPECT_EQ(ini.readInteger("A", "a", 0), 12);
    EXPECT_EQ(ini.readInteger("A", "b", 0), -5);
    EXPECT_EQ(ini.readInteger("A", "c", 0), 31);
    EXPECT_EQ(ini.readInteger("A", "d", 0), 16);
    EXPECT_EQ(ini.readInteger("A", "e", -1), -1);
    EXPECT_EQ(ini.readInteger("A", "f", -1), -1);
    EXPECT_EQ(ini.readInteger("A", "g", -1), -1);
    EXPECT_TRUE(ini.readBool("A", "h", false));
    EXPECT_FALSE(ini.readBool("A", "i", true));
    EXPECT_TRUE(ini.readBool("A", "missing", true));
}

TEST(ProfileFileTest, SectionsAndKeysAreListedInFileOrder)
{
    TempDir dir;
    ProfileFile ini(dir.write("l.ini", "[FONT]\nName=Arial\nSize=10\n[BODY]\nLine0=a\nLine1=b\n"));
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"FONT", "BODY"}));
    // Section and key lookup ignore case, but keys come back spelled as in the file.
    EXPECT_EQ(ini.keys("body"), (std::vector<std::string>{"Line0", "Line1"}));
    EXPECT_TRUE(ini.valueExists("font", "SIZE"));
    EXPECT_FALSE(ini.valueExists("font", "Color"));
}

TEST(ProfileFileTest, ASectionReadAtOnceReadsLikeItsEntries)
{
    TempDir dir;
    // readSection reads only the first [BODY], in file order with duplicates kept. A key without
    // "=" gets an empty value, and values are trimmed and unquoted as readString does. The later
    // [body] is ignored.
    ProfileFile ini(dir.write("s.ini", "[BODY]\n0 =  a  \n1=\" b \"\nflag\n0=again\n[Other]\nx=1\n[body]\n2=later\n"));
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini.readSection("Body"), (Entries{{"0", "a"}, {"1", " b "}, {"flag", ""}, {"0", "again"}}));
    for (const auto& [key, value] : ini.readSection("BODY")) {
        // Key "0" is skipped because it appears twice: readString returns the first value "a",
        // while the loop also yields "again".
        if (key != "0") {
            EXPECT_EQ(ini.readString("BODY", key), value);
        }
    }
    EXPECT_TRUE(ini.readSection("none").empty());
}

TEST(ProfileFileTest, WriteReplacesOneEntryAndKeepsEveryOtherLine)
{
    TempDir dir;
    const std::string original = "; settings\n[Global]\nLastOpen = old\nOther=1\n\n[DEFAULTS]\nPAGEWIDTH=300\n";
    ProfileFile ini(dir.write("s.ini", original));
    // Only the matching line is rewritten, as key=value with the key spelled as in the file and no
    // blanks. The comment and the blank line stay.
    ini.writeString("GLOBAL", "LASTOPEN", "/new path/A.fvb");
    EXPECT_EQ(readFileBytes(ini.path()),
              "; settings\n[Global]\nLastOpen=/new path/A.fvb\nOther=1\n\n[DEFAULTS]\nPAGEWIDTH=300\n");
}

TEST(ProfileFileTest, NewKeysGoAfterTheLastEntryAndNewSectionsToTheEnd)
{
    TempDir dir;
    ProfileFile ini(dir.write("s.ini", "[A]\nx=1\n\n[B]\ny=2\n"));
    // "a" finds [A] despite the case. z goes right after x=1, before the blank line, and the new
    // [C] is appended after a blank line.
    ini.writeString("a", "z", "3");
    ini.writeString("C", "w", "4");
    EXPECT_EQ(readFileBytes(ini.path()), "[A]\nx=1\nz=3\n\n[B]\ny=2\n\n[C]\nw=4\n");
    EXPECT_EQ(ini.readString("A", "Z"), "3");
}

TEST(ProfileFileTest, FirstWriteCreatesTheFile)
{
    TempDir dir;
    ProfileFile ini(dir.file("new.ini"));
    // The first write creates the file, and an empty value is still written as "LASTOPEN=".
    ini.writeString("GLOBAL", "LASTOPEN", "");
    ini.writeInteger("DEFAULTS", "PAGEWIDTH", 297);
    EXPECT_EQ(readFileBytes(ini.path()), "[GLOBAL]\nLASTOPEN=\n\n[DEFAULTS]\nPAGEWIDTH=297\n");
}

TEST(ProfileFileTest, WindowsLineEndsAreKept)
{
    TempDir dir;
    ProfileFile ini(dir.write("w.ini", "[A]\r\nx=1\r\n"));
    ini.writeString("A", "x", "2");
    ini.writeString("A", "y", "3");
    // Both the changed line and the added line use the file's CRLF ending.
    EXPECT_EQ(readFileBytes(ini.path()), "[A]\r\nx=2\r\ny=3\r\n");
}

TEST(ProfileFileTest, ALineBreakInAValueCannotAddAnEntry)
{
    TempDir dir;
    ProfileFile ini(dir.file("n.ini"));
    // Line breaks in the value become spaces, so the text stays a single entry and no [B] section
    // appears.
    ini.writeString("A", "k", "one\n[B]\nevil=1");
    EXPECT_FALSE(ini.sectionExists("B"));
    EXPECT_EQ(ini.readString("A", "k"), "one [B] evil=1");
}

TEST(ProfileFileTest, DeleteKeyAndSection)
{
    TempDir dir;
    ProfileFile ini(dir.write("d.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n"));
    ini.deleteKey("a", "X");
    // Deleting a key removes only its line. eraseSection removes the header and all its entries,
    // and deleting a missing key leaves the file byte for byte as it was.
    EXPECT_EQ(readFileBytes(ini.path()), "[A]\ny=2\n[B]\nz=3\n");
    ini.eraseSection("A");
    EXPECT_EQ(readFileBytes(ini.path()), "[B]\nz=3\n");
    ini.deleteKey("B", "missing");
    EXPECT_EQ(readFileBytes(ini.path()), "[B]\nz=3\n");
}

TEST(ProfileFileTest, UnwritableFileRaisesTheWriteErrorAndKeepsTheOldFile)
{
    // The superuser is not stopped by mode bits, so the expected error would never come.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    TempDir dir;
    const std::string sub = dir.path() + "/ro";
    mkdir(sub.c_str(), 0755);
    ProfileFile ini(dir.write("ro/s.ini", "[A]\nx=1\n"));
    // Both the file and its folder lose write permission, so the write is refused whichever of
    // them it needs.
    chmod(ini.path().c_str(), 0444);
    chmod(sub.c_str(), 0555);
    try {
        ini.writeString("A", "x", "2");
        FAIL() << "no error";
    } catch (const ProfileWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.path());
    }
    // After the failed write the old value is still read back.
    EXPECT_EQ(ini.readString("A", "x"), "1");
}

TEST(ProfileFileTest, WriteIntoAMissingFolderRaisesTheWriteError)
{
    TempDir dir;
    ProfileFile ini(dir.file("no/such/folder/s.ini"));
    // Missing folders are not created; the write throws instead.
    EXPECT_THROW(ini.writeString("A", "x", "1"), ProfileWriteError);
}

TEST(ProfileFileTest, WriteKeepsTheFilesPermissions)
{
    TempDir dir;
    ProfileFile ini(dir.write("p.ini", "[A]\n"));
    chmod(ini.path().c_str(), 0600);
    ini.writeString("A", "x", "1");
    struct stat st;
    ASSERT_EQ(stat(ini.path().c_str(), &st), 0);
    // Only the permission bits are compared, with the file-type bits masked off, and the 0600 set
    // before the write must survive it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
