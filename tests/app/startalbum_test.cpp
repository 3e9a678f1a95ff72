// The album named on the command line (a double click on an album file in
// the file manager): opened at the first activation in place of the welcome
// chooser; one that cannot be opened is reported, then the chooser comes.
#include "album/albumdef.h"
#include "app/forms.h"
#include "app/main.h"
#include "tests/app/formstest.h"
#include "tests/support/tempdir.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class StartAlbumTest : public FormsTest
{
protected:
    // A new album "Holiday" with its table.
    std::string makeAlbum()
    {
        TAlbum album;
        EXPECT_EQ(album.CreateAlbum(albums.file("Holiday.fvb")), AlbumCreated);
        dm1->CreateAlbumTable(album.GetPath(apDataBase));
        return album.GetPath(apAlbumFile);
    }

    void start(const QString& file)
    {
        main->StartAlbum = file;
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        QTest::qWait(20);
    }

    TempDir albums;
};

TEST_F(StartAlbumTest, OpensTheAlbumAndShowsNoChooser)
{
    const std::string file = makeAlbum();
    // Named relative to the folder Folivo was started in.
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(albums.path()));
    start("Holiday/Holiday.fvb");
    QDir::setCurrent(oldCurrent);

    EXPECT_TRUE(shownModally.isEmpty()) << shownModally.join(", ").toStdString();
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.messages()[0];
    ASSERT_TRUE(main->AlbumOpen);
    EXPECT_TRUE(main->windowTitle().endsWith(" - Holiday.fvb")) << main->windowTitle().toStdString();
    EXPECT_EQ(Global.LastOpen.toStdString(), file) << "remembered by its full path";
    EXPECT_TRUE(main->action("AddImages")->isEnabled()) << "the commands follow the open album";
    EXPECT_TRUE(main->StartAlbum.isEmpty());

    main->FormActivate();
    EXPECT_TRUE(shownModally.isEmpty()) << "later activations open nothing";
}

TEST_F(StartAlbumTest, AnAlbumThatCannotBeOpenedIsReportedThenTheChooserComes)
{
    const std::string shortFile = albums.write("Short/Short.fvb", std::string("\x09Short.fvb", 10));
    // An album file whose folder has no table.
    const std::string noTable = albums.write("Bare/Bare.fvb", std::string("\x08") + "Bare.fvb" + std::string(24, '\0'));
    const struct
    {
        std::string file;
        std::string message;
    } cases[] = {
        {albums.file("Missing.fvb"), "Cannot open the album file " + albums.file("Missing.fvb") + ": "},
        {shortFile, "The album file " + shortFile + " is damaged: it holds 10 bytes instead of 33."},
        {noTable, "Cannot find file " + albums.file("Bare/DataBase/ALBUM.DBF")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts the program afresh.
        TearDown();
        SetUp();
        shownModally.clear();
        const size_t before = dialogs.messages().size();
        size_t messagesBeforeChooser = 0;
        onModal = [&](QDialog*) {
            messagesBeforeChooser = dialogs.messages().size();
            return int(QDialog::Rejected);
        };
        start(QString::fromStdString(c.file));
        EXPECT_EQ(shownModally, QStringList({"frmWelcome"}));
        ASSERT_EQ(dialogs.messages().size(), before + 1);
        EXPECT_EQ(messagesBeforeChooser, before + 1) << "the error comes first";
        EXPECT_EQ(dialogs.asked()[before].type, MessageType::Error);
        EXPECT_EQ(dialogs.messages()[before].rfind(c.message, 0), 0u) << dialogs.messages()[before];
        EXPECT_FALSE(main->AlbumOpen);
        EXPECT_FALSE(main->action("AddImages")->isEnabled());
    }
}

} // namespace
