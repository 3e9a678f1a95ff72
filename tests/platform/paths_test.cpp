/*
 * Checks the path helpers. resolvePath matches each existing component against the real names on
 * disk, ignoring case, and keeps the parts it cannot find as written. Also checked are
 * name-splitting, case folding, the configuration and program folders, and directory creation.
 * Trees are built in a TempDir and compared through dir.path(), so results do not depend on where
 * that folder lives.
 */
#include "platform/paths.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(PathsTest, ResolvesEveryComponentWithoutRegardToCase)
{
    TempDir dir;
    dir.write("Album/Database/album.dbf", "x");
    dir.write("Album/Database/PAGES.NDX", "x");
    EXPECT_EQ(resolvePath(dir.path() + "/album/DataBase/ALBUM.DBF"), dir.path() + "/Album/Database/album.dbf");
    EXPECT_EQ(resolvePath(dir.path() + "/ALBUM/database/pages.ndx"), dir.path() + "/Album/Database/PAGES.NDX");
    // A path ending in "/" resolves with its trailing slash still there.
    EXPECT_EQ(resolvePath(dir.path() + "/album/DataBase/"), dir.path() + "/Album/Database/")
        << "a trailing slash is kept";
}

TEST(PathsTest, MissingComponentsAreKeptAsWritten)
{
    TempDir dir;
    dir.write("Album/x", "x");
    // ALBUM resolves to the real "Album". Images does not exist, so it and everything below it are
    // kept as given.
    EXPECT_EQ(resolvePath(dir.path() + "/ALBUM/Images/00000001.JPG"), dir.path() + "/Album/Images/00000001.JPG");
    EXPECT_EQ(resolvePath(dir.path() + "/Nope/ALBUM"), dir.path() + "/Nope/ALBUM")
        << "nothing below a missing folder is looked up";
}

// "A.txt" and "a.txt" both exist, so each resolves to itself. "b.txt" has no exact match but two
// case matches, B.txt and b.TXT. 'B' (0x42) sorts before 'b' (0x62), so B.txt wins.
TEST(PathsTest, ExactMatchWinsThenTheFirstInByteOrder)
{
    TempDir dir;
    dir.write("data/a.txt", "1");
    dir.write("data/A.txt", "2");
    dir.write("data/b.TXT", "3");
    dir.write("data/B.txt", "4");
    EXPECT_EQ(resolvePath(dir.path() + "/data/A.txt"), dir.path() + "/data/A.txt");
    EXPECT_EQ(resolvePath(dir.path() + "/data/a.txt"), dir.path() + "/data/a.txt");
    EXPECT_EQ(resolvePath(dir.path() + "/data/b.txt"), dir.path() + "/data/B.txt");
}

TEST(PathsTest, NonAsciiNamesAndAwkwardCharacters)
{
    TempDir dir;
    dir.write("\xc3\x84rger und: Spa\xc3\x9f/Caf\xc3\xa9.JPG", "x");
    // Case folding covers non-ASCII UTF-8 letters, and spaces and colons in names pass through
    // unchanged.
    EXPECT_EQ(resolvePath(dir.path() + "/\xc3\xa4RGER UND: spa\xc3\x9f/caf\xc3\x89.jpg"),
              dir.path() + "/\xc3\x84rger und: Spa\xc3\x9f/Caf\xc3\xa9.JPG");
    EXPECT_TRUE(sameNameIgnoringCase("\xce\xa3\xce\xb9", "\xcf\x83\xce\xb9")) << "Greek sigma";
    EXPECT_FALSE(sameNameIgnoringCase("a", "b"));
    EXPECT_EQ(upperCaseText("album.dbf \xc3\xa9"), "ALBUM.DBF \xc3\x89");
}

TEST(PathsTest, RelativePathsResolveFromTheWorkingFolder)
{
    // An empty path stays empty, and a missing relative name is returned unchanged.
    EXPECT_EQ(resolvePath(""), "");
    EXPECT_EQ(resolvePath("no-such-file-here"), "no-such-file-here");
}

TEST(PathsTest, NamePieces)
{
    EXPECT_EQ(directoryOf("/a/b/c.txt"), "/a/b");
    EXPECT_EQ(directoryOf("/c.txt"), "/");
    EXPECT_EQ(directoryOf("c.txt"), "");
    EXPECT_EQ(fileNameOf("/a/b/c.txt"), "c.txt");
    // baseNameOf drops only the last extension. The dot in the folder name b.d is not an
    // extension, as the empty extensionOf("/a/b.d/c") shows.
    EXPECT_EQ(baseNameOf("/a/b.d/c.tar.gz"), "c.tar");
    EXPECT_EQ(extensionOf("/a/b.d/c"), "");
    EXPECT_EQ(extensionOf("IMG_0001.JPG"), ".JPG");
    EXPECT_EQ(withTrailingSlash("/a"), "/a/");
    EXPECT_EQ(withTrailingSlash("/a/"), "/a/");
}

TEST(PathsTest, ConfigurationFolder)
{
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/x/config");
        // An absolute XDG_CONFIG_HOME is used. When it is unset or relative, the folder falls back
        // to HOME/.config.
        EXPECT_EQ(configDirectory(), "/x/config/Folivo/");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(configDirectory(), "/home/someone/.config/Folivo/");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/is/ignored");
        ScopedEnv home("HOME", "/h");
        EXPECT_EQ(configDirectory(), "/h/.config/Folivo/");
    }
}

TEST(PathsTest, ProgramFolderIsTheExecutablesWhenWritable)
{
    const std::string exe = executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fileExists(exe));
    // Which branch runs depends on whether the test runner can write to the executable's folder.
    if (access(executableDirectory().c_str(), W_OK) == 0)
        EXPECT_EQ(programDirectory(), executableDirectory() + "/");
    else
        EXPECT_NE(programDirectory().find("/Folivo/"), std::string::npos);
}

TEST(PathsTest, MakeDirectories)
{
    TempDir dir;
    EXPECT_TRUE(makeDirectories(dir.path() + "/a/b/c"));
    EXPECT_TRUE(directoryExists(dir.path() + "/a/b/c"));
    EXPECT_TRUE(makeDirectories(dir.path() + "/a/b/c")) << "existing is fine";
    dir.write("file", "x");
    // A path that passes through a regular file cannot be created, so the call returns false.
    EXPECT_FALSE(makeDirectories(dir.path() + "/file/sub"));
}

} // namespace
