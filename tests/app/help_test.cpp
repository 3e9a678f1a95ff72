// The help: F1 opens the page of the window in front (through the address
// service, intercepted here), and the help site holds together — every link,
// picture and place it names exists, every page is reachable from the
// contents, and every window's row names a page that is there.
#include "album/albumdef.h"
#include "album/view/showtable.h"
#include "app/forms.h"
#include "app/helptopics.h"
#include "app/main.h"
#include "app/options.h"
#include "canvas/align.h"
#include "canvas/properties.h"
#include "canvas/textedit.h"
#include "output/htmlwizard.h"
#include "canvas/fvrsvect.h"
#include "platform/qt/desktop.h"
#include "tests/app/formstest.h"
#include "tests/support/tempdir.h"
#include "tests/support/urlrecorder.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The help site's folder; pressF1In requires every page that F1 asks for to lie directly in it,
// and the site walk starts from its index.html.
const fs::path HelpDir = fs::path(FOLIVO_DOCS_DIR) / "help";

// Reads a whole file into a string. A file that cannot be opened gives an empty string, so
// hasPlace then finds no place in it.
std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// F1 tests with the program's windows. The address opener, the "file" handler and the help folder
// are set before FormsTest::SetUp creates the windows. TearDown restores them only after the
// windows are destroyed, so no window ever runs without them.
class HelpKeyTest : public FormsTest
{
protected:
    void SetUp() override
    {
        setAddressOpener(QString());
        // File addresses go to the recorder's "open" slot, so each help page asked for lands in
        // addresses.urls.
        QDesktopServices::setUrlHandler("file", &addresses, "open");
        setHelpDirectory(QString::fromStdString(HelpDir.string()));
        FormsTest::SetUp();
        main->FirstActivation = false; // no welcome chooser
    }

    void TearDown() override
    {
        // Windows first, then the handlers, the reverse of SetUp.
        FormsTest::TearDown();
        QDesktopServices::unsetUrlHandler("file");
        setHelpDirectory(QString());
        setAddressOpener(DefaultAddressOpener);
    }

    // Shows a window in front and presses F1 where its focus is; the help
    // page asked for ("" when none).
    std::string pressF1In(QWidget* window)
    {
        // The window is shown, raised and activated because F1 is meant to open the page of the
        // window in front. The key then goes to its focus widget, or to the window itself when
        // nothing has the focus.
        window->show();
        window->raise();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << window->objectName().toStdString();
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        // Cleared so that only what this one key press asks for is counted.
        addresses.urls.clear();
        QTest::keyClick(target, Qt::Key_F1);
        // No request, or more than one, gives "", which the callers then compare against the page
        // they expect.
        if (addresses.urls.size() != 1)
            return "";
        const QUrl url = addresses.urls[0];
        EXPECT_EQ(fs::path(url.toLocalFile().toStdString()).parent_path(), HelpDir);
        // The file name alone, with "#place" added when the address has a fragment, e.g.
        // "options.html" or "page.html#place".
        return url.fileName().toStdString() + (url.hasFragment() ? "#" + url.fragment().toStdString() : "");
    }

    UrlRecorder addresses;
};

TEST_F(HelpKeyTest, F1OpensThePageOfTheWindowInFront)
{
    EXPECT_EQ(pressF1In(main), "main-window.html");
    // Moving the focus into the canvas must not change the page.
    main->RasterVect1->setFocus();
    EXPECT_EQ(pressF1In(main), "main-window.html") << "whatever part of the window has the focus";

    EXPECT_EQ(pressF1In(frmOptions), "options.html");
    frmOptions->hide();
    EXPECT_EQ(pressF1In(frmTextEdit), "text-editor.html") << "with the focus in the text";
    frmTextEdit->hide();

    // A message box over a window has that window's page; a window owned by
    // no window with a page has the contents.
    QMessageBox box(QMessageBox::Information, "Folivo", "A message", QMessageBox::Ok, frmOptions);
    // The box's parent is frmOptions, so it takes that window's page.
    EXPECT_EQ(pressF1In(&box), "options.html");
    box.hide();
    QDialog stray;
    // A dialog with no parent has no window with a page, so F1 falls back to the contents.
    EXPECT_EQ(pressF1In(&stray), "index.html");
}

TEST_F(HelpKeyTest, F1InTheLaterWindowsAndThePrintDialogOpensTheirPages)
{
    const std::pair<QWidget*, std::string> windows[] = {
        {frmAlign, "align.html"},
        {frmProperties, "object-inspector.html"},
        {frmHtmlWizard, "html-export.html"},
        {dm1, "data-table.html"},
    };
    // Each window is hidden before the next one is shown, so only one is ever in front.
    for (const auto& [window, page] : windows) {
        EXPECT_EQ(pressF1In(window), page);
        window->hide();
    }

    // The pages' print dialog, not the main window it belongs to.
    TempDir albums;
    // The album is created, its table is made and the session opens it before the print command is
    // run; AlbumOpen is asserted before going on.
    TAlbum album;
    ASSERT_EQ(album.CreateAlbum(albums.file("Holiday.fvb")), AlbumCreated);
    dm1->CreateAlbumTable(album.GetPath(apDataBase));
    main->Session.OpenAlbumFile(album.GetPath(apAlbumFile));
    ASSERT_TRUE(main->AlbumOpen);
    std::string printPage;
    // The print dialog is modal, so F1 is pressed from inside the handler while it is shown;
    // rejecting it then closes it.
    onModal = [&](QDialog* d) {
        printPage = pressF1In(d);
        return int(QDialog::Rejected);
    };
    main->PrintPageExecute();
    // Exactly one modal window was shown, and it was the print dialog.
    EXPECT_EQ(shownModally, QStringList{"PrintDialog1"});
    EXPECT_EQ(printPage, "print.html");
}

TEST_F(HelpKeyTest, ShiftF1AndOtherKeysAreLeftAlone)
{
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    // Neither Shift+F1 nor F2 may ask for any address.
    QTest::keyClick(main, Qt::Key_F1, Qt::ShiftModifier);
    QTest::keyClick(main, Qt::Key_F2);
    EXPECT_TRUE(addresses.urls.isEmpty());
}

TEST_F(HelpKeyTest, AMissingPageIsReported)
{
    TempDir empty;
    // An empty help folder: F1 asks for no page, and one message names the full path it looked
    // for.
    setHelpDirectory(QString::fromStdString(empty.path()));
    EXPECT_EQ(pressF1In(frmOptions), "");
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], "Cannot find the help file " + empty.path() + "/options.html.");
}

// The links of a help page: (address without its place, place) for every
// href and src that stays inside the help.
std::vector<std::pair<fs::path, std::string>> localLinks(const fs::path& page)
{
    std::vector<std::pair<fs::path, std::string>> links;
    const std::string text = readText(page);
    // Captures only double-quoted href and src values; links written with single quotes or without
    // quotes are not seen.
    static const std::regex attribute(R"re((?:href|src)="([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute); it != std::sregex_iterator(); ++it) {
        const std::string link = (*it)[1];
        // Addresses outside the help site are skipped.
        if (link.rfind("https:", 0) == 0 || link.rfind("http:", 0) == 0 || link.rfind("mailto:", 0) == 0)
            continue;
        // Split at '#': "print.html#margins" gives file "print.html" and place "margins"; "#top"
        // gives an empty file, which means the page itself.
        const size_t hash = link.find('#');
        const std::string file = link.substr(0, hash);
        const std::string place = hash == std::string::npos ? "" : link.substr(hash + 1);
        // Resolved against the page's folder and normalised, so different spellings of one page
        // compare equal in the set of pages reached.
        links.emplace_back(file.empty() ? page : (page.parent_path() / file).lexically_normal(), place);
    }
    return links;
}

bool hasPlace(const fs::path& page, const std::string& place)
{
    // An empty place always counts as found. Otherwise the exact text id="place" must appear, so
    // an id written with single quotes would not match.
    return place.empty() || readText(page).find("id=\"" + place + "\"") != std::string::npos;
}

TEST(HelpSiteTest, EveryLinkPictureAndPlaceExistsAndEveryPageIsReachable)
{
    ASSERT_TRUE(fs::is_regular_file(HelpDir / "index.html"));
    // Walk the site from its contents page.
    std::set<fs::path> reached{HelpDir / "index.html"};
    // Used as a stack, so the walk goes depth first; the order does not change the result.
    std::vector<fs::path> queue{HelpDir / "index.html"};
    while (!queue.empty()) {
        const fs::path page = queue.back();
        queue.pop_back();
        for (const auto& [target, place] : localLinks(page)) {
            SCOPED_TRACE(page.filename().string() + " -> " + target.string() + (place.empty() ? "" : "#" + place));
            // ASSERT ends the test at the first missing file; a missing place only counts as a
            // failure and the walk goes on.
            ASSERT_TRUE(fs::is_regular_file(target)) << "a link to a missing file";
            EXPECT_TRUE(hasPlace(target, place)) << "a link to a missing place";
            // Only HTML pages are followed; pictures are only checked to exist.
            if (target.extension() == ".html" && reached.insert(target).second)
                queue.push_back(target);
        }
    }
    // Every .html directly in the help folder (subfolders are not looked at) must have been
    // reached from index.html.
    for (const auto& entry : fs::directory_iterator(HelpDir)) {
        if (entry.path().extension() == ".html") {
            EXPECT_TRUE(reached.count(entry.path())) << entry.path().filename() << " is linked from no page";
        }
    }
}

TEST(HelpSiteTest, EveryWindowRowNamesAnExistingPage)
{
    // Window names already seen, to catch a window that has two rows.
    std::set<std::string> names;
    for (const HelpTopic& t : HelpTopics()) {
        SCOPED_TRACE(t.objectName);
        EXPECT_TRUE(names.insert(t.objectName).second) << "one row per window";
        const std::string page = t.page;
        // A row's page may carry "#place", which is checked like a link's place.
        const size_t hash = page.find('#');
        const fs::path file = HelpDir / page.substr(0, hash);
        ASSERT_TRUE(fs::is_regular_file(file)) << page;
        EXPECT_TRUE(hasPlace(file, hash == std::string::npos ? "" : page.substr(hash + 1))) << page;
    }
    // The windows created at start all have a row.
    CreateForms();
    for (QWidget* form : ApplicationForms())
        EXPECT_TRUE(names.count(form->objectName().toStdString())) << form->objectName().toStdString();
    DestroyForms();
}

} // namespace
