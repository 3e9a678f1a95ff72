// Help and web addresses go to the desktop through QDesktopServices; the test
// takes the desktop's place with URL handlers of its own.
#include "platform/dialogs.h"
#include "platform/qt/desktop.h"
#include "tests/support/tempdir.h"
#include "tests/support/urlrecorder.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* scheme : {"file", "https", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    void TearDown() override
    {
        for (const char* scheme : {"file", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
        setHelpDirectory(QString());
    }
    UrlRecorder recorder;
    ScopedScriptedDialogs dialogs;
};

TEST_F(DesktopTest, HelpPagesOpenInTheBrowser)
{
    TempDir dir;
    dir.write("help/index.html", "<html></html>");
    dir.write("help/search.html", "<html></html>");
    setHelpDirectory(QString::fromStdString(dir.file("help")));
    EXPECT_TRUE(showHelp(HelpCommand::Contents));
    EXPECT_TRUE(showHelp(HelpCommand::TopicSearch));
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(QString::fromStdString(dir.file("help/index.html"))));
    EXPECT_EQ(recorder.urls[1].fileName(), "search.html");
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(DesktopTest, MissingHelpGivesAClearMessage)
{
    TempDir dir;
    setHelpDirectory(QString::fromStdString(dir.path()));
    EXPECT_FALSE(showHelp(HelpCommand::Contents));
    EXPECT_TRUE(recorder.urls.isEmpty());
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], "Cannot find the help file " + dir.path() + "/index.html.");
    EXPECT_EQ(dialogs.asked()[0].type, MessageType::Error);
}

TEST_F(DesktopTest, WebAndMailAddresses)
{
    EXPECT_TRUE(openAddress("https://folivo.example.org/"));
    EXPECT_TRUE(openAddress("mailto:support@folivo.example.org"));
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[1].scheme(), "mailto");
    EXPECT_EQ(recorder.urls[1].path(), "support@folivo.example.org");
}

} // namespace

