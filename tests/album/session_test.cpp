// The album commands of a session: new, open, close and the quick start.
#include "album/session.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

// A session on a fresh data set with dialogs answered from a script. The three callbacks record
// which album files the session read, how often it wrote its settings and how often it enabled its
// actions, so each test can count them.
class AlbumCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.OnAlbumFileRead = [this](const std::string& f) { opened.push_back(f); };
        session.OnWriteSettings = [this] { ++settingsWritten; };
        session.OnEnableActions = [this] { ++enabled; };
    }

    // Members are built in the order they stand and destroyed in reverse, so the folder outlives
    // the session, and data and surface exist before the session that takes them.
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    TAlbumData data;
    TPlainPageSurface surface;
    TAlbumSession session{data, surface};
    std::vector<std::string> opened;
    int settingsWritten = 0;
    int enabled = 0;
};

TEST_F(AlbumCommandTest, NewAlbumAsksAgainOnRetryAndOpensTheAlbum)
{
    // The quick start opens an album first, so a new album is made while another is open.
    session.QuickstartExecute(dir.path()); // an album is open while the new one is made
    ASSERT_TRUE(session.AlbumOpen);
    opened.clear();
    settingsWritten = 0;
    // The folder Albums/Holiday makes the first name clash. Retry on the message asks for a name
    // again, and Trip, typed without an extension, gets .fvb and a folder of its own.
    makeDirectories(dir.file("Albums/Holiday"));
    dialogs.answerFile(dir.file("Albums/Holiday.fvb")); // its folder exists
    dialogs.answer(DialogResult::Retry);
    dialogs.answerFile(dir.file("Albums/Trip")); // no extension typed
    EXPECT_TRUE(session.NewAlbumExecute());
    ASSERT_EQ(dialogs.asked().size(), 3u);
    EXPECT_EQ(dialogs.asked()[0].kind, ScriptedDialogs::Asked::SaveFile);
    EXPECT_EQ(dialogs.asked()[0].filter, "Folivo Files (*.fvb)|*.fvb|html file (*.htm)|*.htm");
    EXPECT_EQ(dialogs.asked()[1].text,
              "Please choose another filename. A directory or file of this name already exists.");
    // A new album is a folder named after its file: Database with the table and its index, the
    // Images and Thumbs stores, and the album file itself.
    for (const char* sub : {"Database/album.dbf", "Database/PAGES.NDX", "Images", "Thumbs", "Trip.fvb"})
        EXPECT_TRUE(fileExists(dir.file("Albums/Trip/") + sub) || directoryExists(dir.file("Albums/Trip/") + sub))
            << sub;
    EXPECT_TRUE(session.AlbumOpen);
    EXPECT_EQ(opened, std::vector<std::string>{dir.file("Albums/Trip/Trip.fvb")});
    EXPECT_EQ(settingsWritten, 1);
    EXPECT_EQ(session.CurrentPage, 1);
    EXPECT_EQ(session.PageData.Width, 297.0) << "page 1 is shown";

    // Albums/Trip.fvb now clashes with the folder the first call made.
    dialogs.answer(DialogResult::Cancel);
    dialogs.answerFile(dir.file("Albums/Trip.fvb"));
    EXPECT_FALSE(session.NewAlbumExecute()) << "Cancel on the clash ends the command";
    EXPECT_FALSE(session.NewAlbumExecute()) << "so does cancelling the file dialog";
}

TEST_F(AlbumCommandTest, QuickstartMakesItsAlbumOnceAndOpensItAfterwards)
{
    // The first call makes QuickStart/QuickStart.fvb under the given folder. The second, after the
    // close, finds that file and opens it without a dialog, so the same path is read twice.
    session.QuickstartExecute(dir.path());
    EXPECT_TRUE(fileExists(dir.file("QuickStart/QuickStart.fvb")));
    EXPECT_TRUE(session.AlbumOpen);
    session.CloseAlbumExecute();
    EXPECT_FALSE(session.AlbumOpen);
    session.QuickstartExecute(dir.path());
    EXPECT_TRUE(session.AlbumOpen);
    EXPECT_TRUE(dialogs.asked().empty()) << "the second time opens the album made the first time";
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], opened[1]);
}

TEST_F(AlbumCommandTest, QuickstartFolderWithoutAlbumFileAsksOnceAndOpensNothing)
{
    // The folder exists but holds no album file: one dialog is shown and no file is read.
    makeDirectories(dir.file("QuickStart"));
    session.QuickstartExecute(dir.path());
    EXPECT_EQ(dialogs.asked().size(), 1u);
    EXPECT_FALSE(session.AlbumOpen);
    EXPECT_TRUE(opened.empty());
}

TEST_F(AlbumCommandTest, OpenAndOpenLastTakeTheChosenAlbum)
{
    TAlbum album;
    // A dot in a folder name must not be taken for the extension: Album.Dir ends in
    // My.Albums/Holiday/.
    ASSERT_EQ(album.CreateAlbum(dir.file("My.Albums/Holiday.fvb")), AlbumCreated);
    data.CreateAlbumTable(album.GetPath(apDataBase));
    const std::string file = album.GetPath(apAlbumFile);

    dialogs.answerFile(file);
    // The dialog starts in the last album's folder, here one that was never made.
    session.OpenAlbumExecute(dir.file("elsewhere/Last.fvb"));
    EXPECT_EQ(dialogs.asked()[0].directory, dir.file("elsewhere"));
    EXPECT_EQ(dialogs.asked()[0].filter, "Folivo Files (*.fvb)|*.fvb");
    EXPECT_TRUE(session.AlbumOpen);
    EXPECT_EQ(session.Album.Dir, dir.file("My.Albums/Holiday/"));

    // An empty name is a cancelled dialog: nothing is read, so opened keeps one entry.
    session.OpenAlbumExecute(""); // cancelled
    EXPECT_EQ(opened.size(), 1u);
    session.OpenLastExecute(file);
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(AlbumCommandTest, AnAlbumThatCannotBeOpenedLeavesNoAlbumOpen)
{
    TAlbum album;
    ASSERT_EQ(album.CreateAlbum(dir.file("Holiday.fvb")), AlbumCreated);
    data.CreateAlbumTable(album.GetPath(apDataBase));
    session.OpenAlbumFile(album.GetPath(apAlbumFile));
    ASSERT_TRUE(session.AlbumOpen);

    // A damaged album file: the album shown before stays open.
    const std::string bad = dir.write("bad.fvb", "short");
    // A file too short to read throws before the album shown is let go, so AlbumOpen stays true.
    EXPECT_THROW(session.OpenAlbumFile(bad), EAlbumFileError);
    EXPECT_TRUE(session.AlbumOpen);

    // An album whose index is missing: its table cannot be opened.
    TAlbum broken;
    ASSERT_EQ(broken.CreateAlbum(dir.file("Broken.fvb")), AlbumCreated);
    data.CreateAlbumTable(broken.GetPath(apDataBase));
    // Without PAGES.NDX the album file reads but the table fails to open. The session is then left
    // with no album: the actions are enabled anew, the place list is empty, and GotoPage keeps
    // page 1.
    std::remove((broken.GetPath(apDataBase) + "PAGES.NDX").c_str());
    const int before = enabled;
    EXPECT_ANY_THROW(session.OpenAlbumFile(broken.GetPath(apAlbumFile)));
    EXPECT_FALSE(session.AlbumOpen);
    EXPECT_GT(enabled, before) << "the commands follow";
    EXPECT_TRUE(data.Archiver.PlaceList.empty());
    session.GotoPage(2);
    EXPECT_EQ(session.CurrentPage, 1);
}

} // namespace
