// Help and web addresses go to the desktop's opener program, or through
// QDesktopServices; the tests take the desktop's place with URL handlers and
// opener scripts of their own.
#include "platform/dialogs.h"
#include "platform/qt/desktop.h"
#include "tests/support/tempdir.h"
#include "tests/support/urlrecorder.h"

#include <QDesktopServices>
#include <QObject>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// SetUp clears the opener and routes the file, https and mailto schemes to recorder's open slot,
// so help pages and addresses end up in recorder.urls. TearDown removes the handlers and restores
// the default opener and help folder.
class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setAddressOpener(QString());
        for (const char* scheme : {"file", "https", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    void TearDown() override
    {
        for (const char* scheme : {"file", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
        setHelpDirectory(QString());
        setAddressOpener(DefaultAddressOpener);
    }
    UrlRecorder recorder;
    // The scripted dialogs record every message instead of showing a box, and the tests check them
    // through asked() and messages().
    ScopedScriptedDialogs dialogs;
};

TEST_F(DesktopTest, HelpPagesOpenInTheBrowser)
{
    TempDir dir;
    dir.write("help/index.html", "<html></html>");
    dir.write("help/search.html", "<html></html>");
    setHelpDirectory(QString::fromStdString(dir.file("help")));
    // Contents opens index.html and TopicSearch opens search.html, both in the help folder that
    // was set.
    EXPECT_TRUE(showHelp(HelpCommand::Contents));
    EXPECT_TRUE(showHelp(HelpCommand::TopicSearch));
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(QString::fromStdString(dir.file("help/index.html"))));
    EXPECT_EQ(recorder.urls[1].fileName(), "search.html");
    // A help page that opens shows no dialog at all.
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(DesktopTest, MissingHelpGivesAClearMessage)
{
    TempDir dir;
    // The help folder exists but is empty, so no URL is opened and one error names the full path
    // of the missing index.html.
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

// An opener that finds no browser or mail program ends with a failure status
// after openAddress has returned: the message comes when it ends. An opener
// that succeeds gives no message, one that cannot be started fails at once.
TEST_F(DesktopTest, AnOpenerThatFailsLaterIsReported)
{
    TempDir dir;
    // The works script exits 0 at once. The noBrowser script waits 0.2 s and then exits 3, so its
    // failure comes only after openAddress has already returned true.
    const std::string works = dir.write("works.sh", "#!/bin/sh\nexit 0\n");
    const std::string noBrowser = dir.write("nobrowser.sh", "#!/bin/sh\nsleep 0.2\nexit 3\n");
    // The scripts are marked executable so they can be run as the opener.
    for (const std::string& script : {works, noBrowser})
        chmod(script.c_str(), 0755);

    setAddressOpener(QString::fromStdString(works));
    EXPECT_TRUE(openAddress("https://folivo.example.org/"));
    setAddressOpener(QString::fromStdString(noBrowser));
    EXPECT_TRUE(openAddress("mailto:support@folivo.example.org"));
    EXPECT_TRUE(dialogs.asked().empty()) << "nothing is known before the opener ends";
    // The event loop runs for up to 5000 ms until the opener's exit has been handled and its error
    // has been raised.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.asked().empty(); }, 5000));
    // The wording depends on the scheme: mailto speaks of a mail program, while the https case
    // below speaks of a web browser.
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"Cannot open mailto:support@folivo.example.org: no mail "
                                                           "program is set up on this computer."})
        << "only the failing opener is reported";
    EXPECT_EQ(dialogs.asked()[0].type, MessageType::Error);

    dialogs.clear();
    // The opener path does not exist, so openAddress fails at once and reports the error before it
    // returns.
    setAddressOpener(QString::fromStdString(dir.file("no-such-opener")));
    EXPECT_FALSE(openAddress("https://folivo.example.org/"));
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"Cannot open https://folivo.example.org/: no web browser "
                                                           "is set up on this computer."});
    EXPECT_TRUE(recorder.urls.isEmpty()) << "the opener program was used, not the URL handlers";
}

} // namespace

