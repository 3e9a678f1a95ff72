/*
 * Tests TAlbum's creation of an album on disk and its reading of album files. Each test gets a
 * fresh temporary folder, a fresh album and scripted dialogs. The dialogs record every message box
 * asked for, so a test can both supply answers and check that none was shown. The album file is
 * checked byte by byte: 33 bytes, a length byte, then the name padded to 32 bytes.
 */
#include "album/albumdef.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

class AlbumTest : public ::testing::Test
{
protected:
    TempDir dir;
    TAlbum album;
    ScopedScriptedDialogs dialogs;
};

TEST_F(AlbumTest, Defaults)
{
    EXPECT_EQ(album.AlbumName, "noname");
}

TEST_F(AlbumTest, CreateMakesTheFolderItsThreeFoldersAndTheAlbumFile)
{
    ASSERT_EQ(album.CreateAlbum(dir.file("Albums/Holiday.fvb")), AlbumCreated);
    // The album's folder is named after the file without its extension, and it holds the album
    // file itself.
    const std::string d = dir.file("Albums/Holiday/");
    EXPECT_EQ(album.Dir, d);
    EXPECT_EQ(album.AlbumName, "Holiday.fvb");
    for (const char* sub : {"Database", "Images", "Thumbs"})
        EXPECT_TRUE(directoryExists(d + sub)) << sub;
    const std::string bytes = readFileBytes(d + "Holiday.fvb");
    // 33 bytes: the length byte 11, the eleven name bytes, and padding up to 32 name bytes.
    ASSERT_EQ(bytes.size(), 33u);
    EXPECT_EQ(bytes[0], 11);
    EXPECT_EQ(bytes.substr(1, 11), "Holiday.fvb");
    EXPECT_EQ(album.GetPath(apAlbumFile), d + "Holiday.fvb");
    EXPECT_EQ(album.GetPath(apDataBase), d + "Database/") << "addressed as DataBase, found as created";
    EXPECT_EQ(album.GetPath(apImages), d + "Images/");
    EXPECT_EQ(album.GetPath(apThumbs), d + "Thumbs/");
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(AlbumTest, ParentWithADotAndNameWithoutExtension)
{
    // Only the last component loses its extension, so the dot in My.Albums stays; a name with no
    // extension gives a folder and an album file of the same name.
    ASSERT_EQ(album.CreateAlbum(dir.file("My.Albums/Holiday.fvb")), AlbumCreated);
    EXPECT_EQ(album.Dir, dir.file("My.Albums/Holiday/"));
    ASSERT_EQ(album.CreateAlbum(dir.file("My.Albums/Plain")), AlbumCreated);
    EXPECT_EQ(album.Dir, dir.file("My.Albums/Plain/"));
    EXPECT_TRUE(fileExists(dir.file("My.Albums/Plain/Plain")));
}

TEST_F(AlbumTest, NameClashAsksCancelOrRetryAndMakesNothing)
{
    // A folder named Holiday already takes the name that Holiday.fvb's album folder needs.
    makeDirectories(dir.file("Holiday"));
    dialogs.answer(DialogResult::Retry);
    // The scripted Retry comes back as AlbumRetry, leaving the caller to ask for another name.
    EXPECT_EQ(album.CreateAlbum(dir.file("Holiday.fvb")), AlbumRetry);
    EXPECT_EQ(album.CreateAlbum(dir.file("Holiday.fvb")), AlbumCancelled) << "unscripted: the first button, Cancel";
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].text,
              "Please choose another filename. A directory or file of this name already exists.");
    EXPECT_EQ(dialogs.asked()[0].type, MessageType::Error);
    EXPECT_EQ(dialogs.asked()[0].buttons, unsigned(ButtonCancel | ButtonRetry));
    // Neither answer creates the album's subfolders inside the clashing folder.
    EXPECT_FALSE(directoryExists(dir.file("Holiday/Database")));

    dir.write("Other.fvb", "");
    EXPECT_EQ(album.CreateAlbum(dir.file("Other.fvb")), AlbumCancelled) << "an existing file clashes too";
}

TEST_F(AlbumTest, AFolderThatCannotBeMadeCancelsSilently)
{
    dir.write("blocker", "a file where a folder should go");
    // blocker is a file, so blocker/sub cannot be made; creation stops with no dialog shown.
    EXPECT_EQ(album.CreateAlbum(dir.file("blocker/sub/Holiday.fvb")), AlbumCancelled);
    EXPECT_TRUE(dialogs.asked().empty());
}

// The name is cut at 32 bytes for the folder's file and for the stored name alike. A cut never
// splits a character: 31 ASCII bytes plus the two-byte é would reach 33, and cutting at 32 would
// split é, so the length byte becomes 31.
TEST_F(AlbumTest, LongNamesAreCutTo32Bytes)
{
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.fvb"; // 40 characters
    ASSERT_EQ(album.CreateAlbum(dir.file(longName)), AlbumCreated);
    EXPECT_EQ(album.AlbumName, longName.substr(0, 32));
    EXPECT_TRUE(fileExists(album.Dir + longName.substr(0, 32)));

    TAlbum again;
    again.ReadAlbumFile(album.GetPath(apAlbumFile));
    EXPECT_EQ(again.AlbumName, longName.substr(0, 32));
    EXPECT_EQ(again.Dir, album.Dir);

    // A cut never splits a character.
    EXPECT_EQ(TAlbum::AlbumFileBytes(std::string(31, 'a') + "\xc3\xa9.fvb")[0], 31);
}

TEST_F(AlbumTest, ReadAlbumFileTakesTheFolderItLiesIn)
{
    ASSERT_EQ(album.CreateAlbum(dir.file("Trip.fvb")), AlbumCreated);
    const std::string renamed = dir.file("Trip/Renamed.fvb");
    // Renaming the album file within its folder leaves its bytes as they were.
    std::rename(album.GetPath(apAlbumFile).c_str(), renamed.c_str());
    TAlbum other;
    other.ReadAlbumFile(renamed);
    EXPECT_EQ(other.Dir, dir.file("Trip/"));
    EXPECT_EQ(other.AlbumName, "Trip.fvb") << "the stored name is kept";
}

TEST_F(AlbumTest, DamagedAlbumFiles)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string albumName;
    };
    // A length byte of 0xff is held to the 32 name bytes. A stored path keeps only its last
    // component. NUL bytes within the stored length are dropped. A byte that is not UTF-8 is read
    // as Windows-1252.
    const Case cases[] = {
        {"long-length.fvb", std::string(1, '\xff') + std::string(32, 'n'), std::string(32, 'n')},
        {"with-path.fvb", std::string("\x0d../../x.fvb") + std::string(21, '\0'), "x.fvb"},
        {"nul.fvb", std::string("\x05" "a\0b.c", 6) + std::string(27, ' '), "ab.c"},
        {"latin1.fvb", std::string("\x08" "Caf\xe9.fvb") + std::string(24, '\0'), "Caf\xc3\xa9.fvb"},
    };
    for (const Case& c : cases) {
        TAlbum a;
        a.ReadAlbumFile(dir.write(c.name, c.bytes));
        EXPECT_EQ(a.AlbumName, c.albumName) << c.name;
        // Dir is the folder the damaged file lies in, whatever its stored name says.
        EXPECT_EQ(a.Dir, dir.path() + "/");
    }
    // Empty and 32-byte files are both too short; the error names the file and its byte count.
    for (const std::string& bytes : {std::string(), std::string(32, 'x')}) {
        try {
            album.ReadAlbumFile(dir.write("short.fvb", bytes));
            FAIL() << "no error";
        } catch (const EAlbumFileError& e) {
            EXPECT_EQ(std::string(e.what()), "The album file " + dir.file("short.fvb") + " is damaged: it holds " +
                                                 std::to_string(bytes.size()) + " bytes instead of 33.");
        }
    }
    EXPECT_THROW(album.ReadAlbumFile(dir.file("missing.fvb")), EAlbumFileError);
}

} // namespace
