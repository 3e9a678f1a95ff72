// The main window and the windows created at start, driven on the offscreen
// platform with real key and mouse events. Modal windows are worked by a
// modal handler; message boxes are answered by the scripted dialog service.
#include "app/about.h"
#include "app/forms.h"
#include "app/global.h"
#include "app/main.h"
#include "app/welcome.h"
#include "canvas/properties.h"
#include "canvas/textedit.h"
#include "canvas/fvrsvect.h"
#include "platform/dialogs.h"
#include "platform/qt/desktop.h"
#include "platform/qt/modal.h"
#include "tests/support/runtool.h"
#include "tests/app/formstest.h"
#include "tests/support/tempdir.h"
#include "tests/support/urlrecorder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Each test gets the nine windows (see FormsTest), and addresses go to a
// recorder in place of the desktop.
class MainWindowTest : public FormsTest
{
protected:
    // Order matters here: the address opener is cleared and the three URL schemes are routed to
    // the recorder before FormsTest::SetUp creates the windows, so any address opened while the
    // windows start up is recorded rather than handed to the desktop.
    void SetUp() override
    {
        // An empty opener for the duration of the test; TearDown puts DefaultAddressOpener back.
        setAddressOpener(QString());
        // QDesktopServices calls the named slot "open" on the recorder with the QUrl for each of
        // these schemes, so file, web and mail addresses all end up in addresses.urls.
        for (const char* scheme : {"file", "https", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &addresses, "open");
        FormsTest::SetUp();
    }

    // Undoes SetUp in reverse: the windows go first while the recorder is still installed, then
    // the scheme handlers are removed, and the help directory is reset because some tests point it
    // at a temporary folder.
    void TearDown() override
    {
        FormsTest::TearDown();
        for (const char* scheme : {"file", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
        setHelpDirectory(QString());
        setAddressOpener(DefaultAddressOpener);
    }

    // Shows the main window and lets its first activation run.
    void showMain()
    {
        // Showing the window triggers its first activation, which is where the welcome chooser is
        // opened when FirstActivation is set.
        main->show();
        // ASSERT inside a void helper only ends this helper; the calling test keeps running, so a
        // failure here is reported but later expectations may still run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        // A short spin of the event loop so the activation events are delivered and their handlers
        // have run before the test checks anything.
        QTest::qWait(20);
    }

    // A new album opened in the window, showing page.
    void openAlbumState(int page = 1)
    {
        // The album is created inside the fixture's temporary folder, so each test starts from a
        // fresh, empty album.
        TAlbum album;
        // CreateAlbum must report AlbumCreated; any other result would leave no album file to
        // open.
        ASSERT_EQ(album.CreateAlbum(albums.file("Holiday.fvb")), AlbumCreated);
        // The data table is created at the album's database path before the album is opened,
        // because opening reads from that table.
        dm1->CreateAlbumTable(album.GetPath(apDataBase));
        // Opening through the session is what sets AlbumOpen, which the next assertion relies on.
        main->Session.OpenAlbumFile(album.GetPath(apAlbumFile));
        ASSERT_TRUE(main->AlbumOpen);
        // Goes to the requested page; with the default of 1 the album simply shows its first page.
        main->GotoPage(page);
    }

    // The key of a page's page record, which every save of the page renews;
    // 0 when the page has none.
    long long pageRecordKey(int page)
    {
        // Reads the table directly, bypassing the session, so the filter is switched off first to
        // reach every page's record, not just the current page's.
        TLedgerDataSet& t = dm1->tb_Images;
        t.SetFiltered(false);
        // Page records are stored under the page number plus PageRecordOffset, written as text in
        // the PAGE column; Locate finds the first match, and a missing record gives 0 instead of a
        // key.
        const long long key = t.Locate("PAGE", std::to_string(page + PageRecordOffset)) ? t.FieldByName("PK").AsInteger() : 0;
        // Puts the current page's filter back, so the session sees the table as it left it.
        main->Session.FilterCurrentPage();
        return key;
    }

    // The page box's item texts in display order, used to check which pages have been visited and
    // in what order.
    QStringList pageBoxItems() const
    {
        QStringList items;
        for (int i = 0; i < main->ComboBox1->count(); ++i)
            items << main->ComboBox1->itemText(i);
        return items;
    }

    // Holds the album files created by openAlbumState; removed with the fixture.
    TempDir albums;
    // Receives every address opened through the handlers installed in SetUp.
    UrlRecorder addresses;
};

// --- Start-up ---------------------------------------------------------------

struct FormRow
{
    // Qt meta-object class name, checked through metaObject()->className().
    const char* className;
    // The QObject object name the window is created with.
    const char* objectName;
    // The expected window title.
    const char* caption;
};

// A plain test outside the fixture, because it creates and destroys the windows itself; it
// therefore sets up its own settings folder and scripted dialogs before CreateForms.
TEST(StartupTest, CreatesTheNineWindowsInOrder)
{
    // A fresh settings folder, so the windows start from default settings.
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    ScopedScriptedDialogs dialogs;
    CreateForms();
    // Rows in creation order; the loop below compares them index by index with ApplicationForms().
    const FormRow expected[] = {
        {"TfrmMain", "frmMain", "Folivo (1.4.1.27)"},
        {"Tdm1", "dm1", "Data Table Visualization"},
        {"TfrmShowImage", "frmShowImage", "ImageView"},
        {"TfrmAlign", "frmAlign", "Align and Distribute"},
        {"TfrmProperties", "frmProperties", "Object Inspector"},
        {"TfrmOptions", "frmOptions", "Options"},
        {"TfrmHtmlWizard", "frmHtmlWizard", "HTML Export"},
        {"TfrmTextEdit", "frmTextEdit", "Text Editor"},
        {"TfrmAbout", "frmAbout", "About Folivo"},
    };
    // Bound by reference to the list the application keeps; DestroyForms further down empties it,
    // so the list is only read before that call.
    const QList<QWidget*>& forms = ApplicationForms();
    // The counts must match before indexing, or expected[i] could be read past its end.
    ASSERT_EQ(forms.size(), int(std::size(expected)));
    for (int i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(expected[i].objectName);
        EXPECT_STREQ(forms[i]->metaObject()->className(), expected[i].className);
        EXPECT_EQ(forms[i]->objectName().toStdString(), expected[i].objectName);
        EXPECT_EQ(forms[i]->windowTitle().toStdString(), expected[i].caption);
        // Each form, the data module included, is a top-level window.
        EXPECT_TRUE(forms[i]->isWindow());
        EXPECT_FALSE(forms[i]->isVisible()) << "windows are created hidden";
    }
    // The global frmMain pointer refers to the first form created.
    EXPECT_EQ(forms[0], frmMain);
    EXPECT_EQ(frmMain->size(), QSize(871, 557));
    EXPECT_EQ(dm1->size(), QSize(528, 453));
    EXPECT_EQ(frmTextEdit->size(), QSize(427, 435));
    EXPECT_EQ(frmProperties->size(), QSize(205, 307));
    // Destroying the forms also resets the global window pointers, as the two checks after this
    // call show.
    DestroyForms();
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(dm1, nullptr);
}

// State straight after construction, before the window is shown: no album, the first activation
// still to come, and page 1 with no page data loaded yet.
TEST_F(MainWindowTest, CreationState)
{
    EXPECT_FALSE(main->AlbumOpen);
    EXPECT_TRUE(main->FirstActivation);
    EXPECT_EQ(main->CurrentPage, 1);
    EXPECT_EQ(main->PageData.Width, 0);
    EXPECT_EQ(main->PageData.Color, 0xFFFFFFu);
    EXPECT_NE(main->Album, nullptr);
    EXPECT_EQ(Global.ScaleX, 3.0) << "the settings were read";
    // The box is filled with pages only as they are visited; until then its placeholder shows "1".
    EXPECT_EQ(main->ComboBox1->count(), 0) << "the page box starts empty";
    EXPECT_EQ(main->ComboBox1->placeholderText(), "1");
    // The snap box and the canvas start at the same distance of 5.
    EXPECT_EQ(main->ComboBox3->currentText(), "5");
    EXPECT_EQ(main->RasterVect1->SnapDistance, 5);
}

TEST_F(MainWindowTest, TitleCarriesTheProgramsVersion)
{
    // BaseCaption holds the title without anything added to it, and here the two are equal.
    EXPECT_EQ(main->windowTitle(), "Folivo (1.4.1.27)");
    EXPECT_EQ(main->BaseCaption, "Folivo (1.4.1.27)");
    // A file without a version gives an empty version part and build 0.
    TfrmMain other("/bin/sh");
    EXPECT_EQ(other.windowTitle(), "Folivo (.0)");
    // A path that does not exist gives the same title as a file without a version, rather than
    // failing.
    TfrmMain missing("/no/such/program");
    EXPECT_EQ(missing.windowTitle(), "Folivo (.0)");
}

// --- Toolbar, actions and menus ---------------------------------------------

TEST_F(MainWindowTest, ToolbarButtonsSitAtTheirPlaces)
{
    // One toolbar button: its object name, its left edge in the panel, and the action it runs.
    struct Button
    {
        const char* name;
        int left;
        const char* action;
    };
    // The page box fits into the gap between the first two buttons: Previous covers 8 to 41, the
    // box 44 to 85, and Next begins at 88.
    const Button expected[] = {
        {"SpeedButton2", 8, "PreviousPage"},  {"SpeedButton1", 88, "NextPage"},
        {"SpeedButton6", 128, "AddImages"},   {"SpeedButton10", 160, "AddCaptions"},
        {"SpeedButton3", 200, "WriteLayout"}, {"SpeedButton9", 232, "EditUndo1"},
        {"SpeedButton5", 272, "AlignDistribute"}, {"SpeedButton7", 304, "EditObject"},
        {"SpeedButton8", 344, "PrintPage"},   {"SpeedButton4", 384, "ShowProps"},
    };
    // The panel is 49 high and holds buttons 33 high.
    EXPECT_EQ(main->Panel1->height(), 49);
    for (const Button& b : expected) {
        SCOPED_TRACE(b.name);
        // findChild searches the whole widget tree below Panel1 by object name, so buttons inside
        // sub-widgets are found as well.
        auto* button = main->Panel1->findChild<QToolButton*>(b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry().left(), b.left);
        EXPECT_EQ(button->size(), QSize(33, 33));
        // A default action makes the button take its enabled state, glyph and click from the
        // action; the enabling test depends on this.
        EXPECT_EQ(button->defaultAction(), main->action(b.action));
        EXPECT_FALSE(button->icon().isNull()) << "every button has a glyph";
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
    EXPECT_EQ(main->ComboBox1->x(), 44);
    EXPECT_EQ(main->ComboBox1->width(), 41);
    EXPECT_EQ(main->ComboBox1->maxVisibleItems(), 12);
    EXPECT_EQ(main->Label2->text(), "Snap distance");
    // The label begins at 424, to the right of the last button, which ends at 384 + 33 = 417.
    EXPECT_EQ(main->Label2->x(), 424);
    EXPECT_EQ(main->ComboBox3->width(), 49);
    // Twenty-one items, 0 through 20, so an item's index equals the distance it shows; the
    // snapping test depends on this when it picks index 12.
    ASSERT_EQ(main->ComboBox3->count(), 21);
    EXPECT_EQ(main->ComboBox3->itemText(0), "0");
    EXPECT_EQ(main->ComboBox3->itemText(20), "20");
    // Both progress bars sit in Panel2 at 65 x 17, each counting to 100.
    for (QProgressBar* bar : {main->Small, main->Big}) {
        EXPECT_EQ(bar->size(), QSize(65, 17));
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->parentWidget(), main->Panel2);
    }
    // Small sits above Big; both are mapped into the window's coordinates so their heights can be
    // compared.
    EXPECT_LT(main->Small->mapTo(main, QPoint()).y(), main->Big->mapTo(main, QPoint()).y());
}

// One row of the action table; an empty string stands for no value in that column.
struct ActionExpectation
{
    // Expected object name, also used as the trace label.
    const char* name;
    // Expected value of the action's "category" property.
    const char* category;
    // Expected text, accelerator ampersands included.
    const char* caption;
    // Expected tool tip; an empty one is not checked.
    const char* toolTip;
    // Expected status tip; empty means none.
    const char* statusTip;
    // Expected shortcut text; empty means no shortcut.
    const char* shortcut;
};

TEST_F(MainWindowTest, ActionListMatchesTheTable)
{
    // One long text used as both tool tip and status tip of Quickstart.
    const char* quick = "Quickstart opens a demo album ready for use, displays the image browser so that you can "
                        "immediately start adding images.";
    // Rows in the order the actions were created under ActionList1; the loop compares by index.
    const ActionExpectation expected[] = {
        {"NewAlbum", "File", "New Album...", "New Album...", "New Album...", ""},
        {"OpenAlbum", "File", "Open Album...", "Open Album...", "Open Album...", ""},
        {"OpenLast", "File", "Open Last Album", "", "", ""},
        {"CloseAlbum", "File", "Close Album", "Close Album", "Close Album", ""},
        {"Quickstart", "File", "Quickstart...", quick, quick, ""},
        {"WriteLayout", "File", "Save Layout", "Save Layout", "Save Layout", ""},
        {"SaveAsHTML", "File", "Export Page(s) as HTML...", "Save Page as HTML", "Save Page as HTML", ""},
        {"PrintPage", "File", "Print Page(s)...", "Print Page(s)...", "Print Page(s)...", ""},
        {"ShowOptions", "File", "Options...", "Options...", "Options...", ""},
        {"Showtable", "File", "Show Data Table...", "Show Data Table...", "Show Data Table...", ""},
        {"FileExit1", "File", "E&xit", "Exit", "Quits the application", ""},
        {"EditUndo1", "Edit", "&Undo", "Undo", "Reverts the last action", "Ctrl+Z"},
        {"EditCut1", "Edit", "Cu&t", "Cut", "Cuts the selection and puts it on the Clipboard", "Ctrl+X"},
        {"EditCopy1", "Edit", "&Copy", "Copy", "Copies the selection and puts it on the Clipboard", "Ctrl+C"},
        {"EditPaste1", "Edit", "&Paste", "Paste", "Inserts Clipboard contents", "Ctrl+V"},
        {"EditDelete1", "Edit", "&Delete", "Delete", "Erases the selection", "Ctrl+Del"},
        {"EditSelectAll1", "Edit", "Select &All", "Select All", "Selects the entire document", "Ctrl+A"},
        {"DuplicateObjects", "Edit", "Duplicate Object(s)", "Duplicate Object(s)", "Duplicate Object(s)", "Ctrl+D"},
        {"EditObject", "Edit", "Edit Object...", "Edit Object...", "Edit Object...", ""},
        {"AlignDistribute", "Layout", "Align && Distribute...", "Align & Distribute...", "Align & Distribute...", ""},
        {"AddImages", "Layout", "Add Photos...", "Add Photos...", "Add Photos...", ""},
        {"AddCaptions", "Layout", "Add Captions...", "Add Captions...", "Add Captions...", ""},
        {"InsertPage", "Layout", "Insert Page", "Insert Page", "Insert Page", ""},
        {"DeletePage", "Layout", "Delete Page", "Delete Page", "Delete Page", ""},
        {"ShowProps", "View", "Object Inspector", "Show Object Inspector", "Show Object Inspector", "F11"},
        {"ShowFull", "View", "Show Fullscreen", "Show Fullscreen", "Show Fullscreen", ""},
        {"DispEXIF", "View", "Display EXIF", "Display EXIF", "Display EXIF", ""},
        {"PreviousPage", "View", "", "", "", ""},
        {"NextPage", "View", "", "", "", ""},
        {"HelpContents1", "Help", "&Contents", "Help Contents", "Help Contents", ""},
        {"HelpTopicSearch1", "Help", "&Topic Search", "Topic Search", "Topic Search", ""},
        {"BrowseURL1", "Internet", "Folivo Homepage", "", "", ""},
        {"BrowseURL4", "Internet", "support@folivo.example.org", "Send email", "Send email", ""},
    };
    // Only actions that are direct children of ActionList1, in child order, so actions belonging
    // to menus or other objects are left out.
    const QList<QAction*> actions = main->ActionList1->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(actions.size(), int(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i) {
        const ActionExpectation& e = expected[i];
        SCOPED_TRACE(e.name);
        QAction* a = actions[i];
        // The name check also proves the order, since row i is compared with the i-th child.
        EXPECT_EQ(a->objectName(), e.name) << "actions are listed in table order";
        // The category is kept as a dynamic property on the action, not in a Qt field.
        EXPECT_EQ(a->property("category").toString(), e.category);
        // In a caption "&&" shows as a single "&", while the tool tips hold a plain "&", as in
        // Align and Distribute.
        EXPECT_EQ(a->text(), QString::fromUtf8(e.caption));
        // Empty tool tips are not compared, because Qt makes up a tool tip from the text when none
        // is set.
        if (*e.toolTip) {
            EXPECT_EQ(a->toolTip(), QString::fromUtf8(e.toolTip));
        }
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(e.statusTip));
        // An empty string builds an empty QKeySequence, so rows without a shortcut check that the
        // action has none.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(e.shortcut)));
        EXPECT_FALSE(a->icon().isNull()) << "every action has a glyph";
    }
}

// A menu as rows of "ObjectName Text" ("-" for a separator, ">" opens a submenu).
QStringList describe(const QMenu* menu)
{
    // Separators become "-"; every other entry becomes its name and text, a "[shortcut]" when it
    // has one, and a trailing " >" when it opens a submenu.
    QStringList rows;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            rows << "-";
            continue;
        }
        QString row = a->objectName() + " " + a->text();
        // toString gives the portable form, so Ctrl+Z reads as "Ctrl+Z" whatever the platform.
        if (!a->shortcut().isEmpty())
            row += " [" + a->shortcut().toString() + "]";
        if (a->menu())
            row += " >";
        rows << row;
        // A submenu's rows follow its own row, each indented by two spaces; every level of
        // recursion adds two more.
        if (a->menu())
            for (const QString& sub : describe(a->menu()))
                rows << "  " + sub;
    }
    return rows;
}

TEST_F(MainWindowTest, MainMenuMatchesTheTable)
{
    // The top-level entries of the menu bar, as "ObjectName Text" with no recursion.
    QStringList menus;
    for (QAction* top : main->MainMenu->actions())
        menus << top->objectName() + " " + top->text();
    EXPECT_EQ(menus, QStringList({"File2 &File", "Edit2 &Edit", "View1 &View", "Page2 &Layout",
                                  "Bookmarks1 &Bookmarks", "Arrange1 &Arrange", "Help1 &Help"}));

    // The menu's items are distinct from the actions of ActionList1 (Exit2 as opposed to
    // FileExit1), yet they carry the same texts and shortcuts.
    EXPECT_EQ(describe(main->menu("File2")),
              QStringList({"NewAlbum2 New Album...", "OpenAlbum2 Open Album...", "OpenLastAlbum1 Open Last Album",
                           "CloseAlbum2 Close Album", "-", "Quickstart1 Quickstart...", "-",
                           "SaveLayout2 Save Layout", "-", "SavePageasHTML1 Export Page(s) as HTML...",
                           "Print2 Print Page(s)...", "-", "Options1 Options...", "ShowTable2 Show Data Table...", "-",
                           "Exit2 E&xit"}));
    EXPECT_EQ(describe(main->menu("Edit2")),
              QStringList({"Undo1 &Undo [Ctrl+Z]", "-", "Cut1 Cu&t [Ctrl+X]", "Copy1 &Copy [Ctrl+C]",
                           "Paste1 &Paste [Ctrl+V]", "Deleteimages1 &Delete [Ctrl+Del]",
                           "SelectAll1 Select &All [Ctrl+A]", "Duplicate2 Duplicate Object(s) [Ctrl+D]", "-",
                           "Edit5 Edit Object..."}));
    EXPECT_EQ(describe(main->menu("View1")),
              QStringList({"SnaptoObjects1 Snap to Objects", "ShowFullscreen1 Show Fullscreen", "-",
                           "Properties1 Object Inspector [F11]"}));
    EXPECT_EQ(describe(main->menu("Page2")),
              QStringList({"Addphotos1 Add Photos...", "AddCaptions1 Add Captions...", "-",
                           "InsertPage1 Insert Page", "DeletePage1 Delete Page"}));
    // Goto starts with no entries, since bookmarks are added only when the Bookmarks menu opens.
    EXPECT_EQ(describe(main->menu("Bookmarks1")), QStringList({"Goto1 Goto >"}));
    // Order is a submenu, so its items follow indented, its separator included.
    EXPECT_EQ(describe(main->menu("Arrange1")),
              QStringList({"AlignDistribute2 Align && Distribute...", "Order1 Order >", "  ToFront1 To Front",
                           "  ToBack1 To Back", "  ForwardOne1 Forward One", "  BackOne1 Back One", "  -",
                           "  Infrontof1 Infront of..", "  Behind1 Behind..."}));
    EXPECT_EQ(describe(main->menu("Help1")),
              QStringList({"FolivoHelp1 &Contents", "opicSearch1 &Topic Search", "-",
                           "BrowseURL2 Folivo Homepage", "BrowseURL41 support@folivo.example.org", "-",
                           "About1 About..."}));
    // Snap to Objects is a check item, which is why the glyph test skips it.
    EXPECT_TRUE(main->menuItem("SnaptoObjects1")->isCheckable());
    EXPECT_TRUE(main->menuItem("Infrontof1")->isEnabled());
    EXPECT_TRUE(main->menuItem("Behind1")->isEnabled());
}

TEST_F(MainWindowTest, ObjectMenuMatchesTheTable)
{
    // The object menu copies the items of the main menus, but its Object Inspector item shows no
    // F11.
    EXPECT_EQ(describe(main->PopupMenu1),
              QStringList({"AlignDistribute1 Align && Distribute...", "Item11 Edit Object...", "-",
                           "Duplicate1 Duplicate Object(s) [Ctrl+D]", "Delete1 &Delete [Ctrl+Del]", "-",
                           "ShowProps1 Object Inspector", "DisplayEXIF1 Display EXIF"}))
        << "F11 shows on the View menu's item only";
    // The shortcut is still held by the action, so F11 keeps working.
    EXPECT_EQ(main->action("ShowProps")->shortcut(), QKeySequence("F11")) << "and the action still answers it";
}

TEST_F(MainWindowTest, EveryMenuItemHasAGlyph)
{
    // A lambda cannot call itself, so the recursive walk goes through a std::function the lambda
    // captures by reference.
    std::function<void(const QMenu*)> check = [&](const QMenu* m) {
        for (QAction* a : m->actions()) {
            // Separators have no glyph, and check items draw their mark in the glyph's place, so
            // both are skipped; a check item's submenu, if it had one, would not be walked.
            if (a->isSeparator() || a->isCheckable())
                continue;
            EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
            if (a->menu())
                check(a->menu());
        }
    };
    // Every top-level menu of the bar, then the object menu.
    for (QAction* top : main->MainMenu->actions())
        check(top->menu());
    check(main->PopupMenu1);
    // A check item shows its check mark where the glyph would be.
    EXPECT_TRUE(main->menuItem("SnaptoObjects1")->icon().isNull());
    EXPECT_TRUE(main->menuItem("SnaptoObjects1")->isChecked()) << "snapping is on from the start";
}

TEST_F(MainWindowTest, PageBoxShowsTwelveRowsAndItsOneLooksEnabled)
{
    // The placeholder "1" is drawn in the normal text colour, so before any page is visited it
    // does not look greyed out.
    const QPalette palette = main->ComboBox1->palette();
    EXPECT_EQ(palette.color(QPalette::PlaceholderText), palette.color(QPalette::Text))
        << "the \"1\" before any visit is drawn like a chosen page";

    showMain();
    openAlbumState(1);
    // Visiting each page adds it to the box, giving 20 items, more than the 12 it is allowed to
    // show.
    for (int page = 1; page <= 20; ++page)
        main->GotoPage(page);
    main->ComboBox1->showPopup();
    QAbstractItemView* view = main->ComboBox1->view();
    // The popup opens asynchronously on some platforms, hence the wait for its view to show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
    // The height of the first row; a zero would make the division below meaningless, hence the
    // guard.
    const int row = view->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    // Integer division drops any part-row, so the result counts whole rows; a 12-row view of 20
    // items gives 12.
    EXPECT_EQ(view->viewport()->height() / row, 12) << "the drop-down shows 12 of the 20 pages";
    // Closes the popup so it does not stay open into the next test.
    main->ComboBox1->hidePopup();
}

TEST_F(MainWindowTest, MenuItemsRunTheirActionAndFollowItsState)
{
    // The spy counts runs of the action itself, to prove that triggering the menu item forwards to
    // it.
    QSignalSpy spy(main->action("ShowFull"), &QAction::triggered);
    main->menuItem("ShowFullscreen1")->trigger();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(main->FullScreen);
    // Leaves full screen so that only the enabled state changes for the second half.
    main->SetFullScreen(false);

    // The menu item follows the action's enabled state right away.
    main->action("ShowFull")->setEnabled(false);
    EXPECT_FALSE(main->menuItem("ShowFullscreen1")->isEnabled());
    main->menuItem("ShowFullscreen1")->trigger();
    // A disabled item does not forward the trigger, so the count stays at 1.
    EXPECT_EQ(spy.count(), 1) << "a disabled action does not run";
}

// Every command is bound to a handler of the window by its name, or waits for
// a named later piece of work; a name that names no handler stops the start.
TEST_F(MainWindowTest, EveryCommandIsBoundOrWaitsForANamedPieceOfWork)
{
    // The only names a command may wait for; anything else counts as a typo.
    const QStringList later = {"photo browser", "output", "object inspector", "align and distribute", "data table",
                               "captions"};
    // Every handler name the window can bind.
    const QStringList handlers = TfrmMain::HandlerNames();
    QStringList named;
    // Each command must have exactly one of a handler or a piece of work it waits for; equal
    // isEmpty results mean both or neither, and that fails.
    auto check = [&](const QString& what, const QString& handler, const QString& waiting) {
        SCOPED_TRACE(what.toStdString());
        EXPECT_NE(handler.isEmpty(), waiting.isEmpty()) << "a handler, or the work it waits for";
        if (!handler.isEmpty()) {
            EXPECT_TRUE(handlers.contains(handler)) << handler.toStdString();
            // Remembers which handlers are used, for the check that none is left unused.
            named << handler;
        } else {
            EXPECT_TRUE(later.contains(waiting)) << waiting.toStdString();
        }
    };
    // Every row of the action table.
    for (const ActionRow& row : mainActionRows())
        check(row.name, row.handler, row.waitingFor);
    // Menu rows that are separators, that follow an action, or that only open a submenu have
    // nothing of their own to bind, and Goto1 is filled with bookmarks at run time; the walk still
    // goes down into every row's children.
    std::function<void(const QList<MenuRow>&)> items = [&](const QList<MenuRow>& rows) {
        for (const MenuRow& row : rows) {
            if (row.name != "-" && row.action.isEmpty() && row.children.isEmpty() && row.name != "Goto1")
                check(row.name, row.handler, row.waitingFor);
            items(row.children);
        }
    };
    // Top-level menus are walked from their children, since the bar entries themselves bind
    // nothing.
    for (const MenuRow& top : mainMenuRows())
        items(top.children);
    items(objectMenuRows());
    // The reverse check: every known handler is bound to at least one command.
    for (const QString& h : handlers)
        EXPECT_TRUE(named.contains(h)) << h.toStdString() << " is bound to nothing";

    // Binding by a name that has no handler throws std::logic_error rather than leaving the
    // command dead.
    EXPECT_THROW(main->BindHandler(main->action("ShowProps"), "NoSuchHandlerExecute"), std::logic_error)
        << "a handler that does not exist yet cannot be bound";
}

// --- Enabling -------------------------------------------------------------

TEST_F(MainWindowTest, EnablingFollowsTheAlbumAndTheSelection)
{
    // Actions that need an open album and nothing more.
    const QStringList albumOnly = {"AddImages",  "WriteLayout", "ShowProps", "PrintPage",  "EditUndo1",
                                   "InsertPage", "DeletePage",  "Showtable", "AddCaptions"};
    // Actions that also need selected objects; they stay disabled with an album but nothing
    // selected.
    const QStringList selection = {"EditObject", "EditDelete1", "AlignDistribute", "DuplicateObjects"};
    // Actions enabled whatever the album and selection state.
    const QStringList always = {"NewAlbum", "OpenAlbum", "OpenLast", "CloseAlbum", "Quickstart", "SaveAsHTML",
                                "ShowOptions", "FileExit1", "EditSelectAll1", "ShowFull", "DispEXIF",
                                "PreviousPage", "NextPage", "HelpContents1", "HelpTopicSearch1", "BrowseURL1",
                                "BrowseURL4"};

    // Closed state; EnableActions reads AlbumOpen, so the flag is set first.
    main->AlbumOpen = false;
    main->EnableActions();
    for (const QString& n : albumOnly + selection)
        EXPECT_FALSE(main->action(n)->isEnabled()) << n.toStdString();
    for (const QString& n : always)
        EXPECT_TRUE(main->action(n)->isEnabled()) << n.toStdString();
    // The Close Album menu item is switched off on its own while its action remains enabled, so
    // the two do not always agree.
    EXPECT_FALSE(main->menuItem("CloseAlbum2")->isEnabled());
    EXPECT_TRUE(main->action("CloseAlbum")->isEnabled()) << "the action itself stays enabled";
    EXPECT_FALSE(main->menuItem("Addphotos1")->isEnabled()) << "menu items follow their actions";
    EXPECT_FALSE(main->SpeedButton6->isEnabled()) << "and so do toolbar buttons";

    // Open state with an empty selection.
    main->AlbumOpen = true;
    main->EnableActions();
    for (const QString& n : albumOnly)
        EXPECT_TRUE(main->action(n)->isEnabled()) << n.toStdString();
    for (const QString& n : selection)
        EXPECT_FALSE(main->action(n)->isEnabled()) << n.toStdString() << " needs a selection";
    EXPECT_TRUE(main->menuItem("CloseAlbum2")->isEnabled());
    EXPECT_TRUE(main->menuItem("Addphotos1")->isEnabled());
    EXPECT_TRUE(main->SpeedButton6->isEnabled());
}

// --- Pages and keys ---------------------------------------------------------

TEST_F(MainWindowTest, PageNavigationNeedsAnAlbumAndStaysWithinTwentyPages)
{
    // Without an album GotoPage changes nothing, not even the current page.
    main->GotoPage(2);
    EXPECT_EQ(main->CurrentPage, 1) << "no album: ignored";

    openAlbumState(1);
    // The key of page 1's record before any move, used to tell whether a save happened.
    const long long first = pageRecordKey(1);
    // Page 0 and page 21 lie outside 1 to 20; both are ignored without saving the page shown.
    main->GotoPage(0);
    main->GotoPage(21);
    EXPECT_EQ(main->CurrentPage, 1);
    EXPECT_EQ(pageRecordKey(1), first) << "requests outside 1 to 20 write nothing";
    // A valid move first saves the page being left, which renews that page's record key.
    main->GotoPage(20);
    EXPECT_EQ(main->CurrentPage, 20);
    EXPECT_NE(pageRecordKey(1), first) << "the page shown is saved first";
    const long long twenty = pageRecordKey(20);
    // Asking for the page already shown is not skipped: it is saved and loaded again, so its key
    // changes.
    main->GotoPage(20);
    EXPECT_NE(pageRecordKey(20), twenty) << "the page already shown is saved and reloaded";
}

TEST_F(MainWindowTest, PageBoxCollectsVisitedPagesInOrder)
{
    openAlbumState(1);
    // Visiting 1, 5, 2, 5 adds each page once, at its first visit, so the second 5 adds nothing
    // but selects the existing "5".
    for (int page : {1, 5, 2, 5})
        main->GotoPage(page);
    EXPECT_EQ(pageBoxItems(), QStringList({"1", "5", "2"}));
    EXPECT_EQ(main->ComboBox1->currentText(), "5");

    // Choosing an item goes to its page.
    main->ComboBox1->setCurrentIndex(2);
    emit main->ComboBox1->activated(2);
    EXPECT_EQ(main->CurrentPage, 2);
}

TEST_F(MainWindowTest, ArrowKeysTurnPagesWhateverControlHasTheFocus)
{
    showMain();
    openAlbumState(1);
    const long long first = pageRecordKey(1);

    // The keys are sent as releases, since the page is turned on key release.
    main->RasterVect1->setFocus();
    // Page 1 is the lowest, so Left neither moves nor saves, which the record key confirms.
    QTest::keyRelease(main->RasterVect1, Qt::Key_Left);
    EXPECT_EQ(main->CurrentPage, 1) << "Left on page 1 does nothing";
    EXPECT_EQ(pageRecordKey(1), first) << "and writes nothing";

    QTest::keyRelease(main->RasterVect1, Qt::Key_Right);
    EXPECT_EQ(main->CurrentPage, 2);
    main->ComboBox3->setFocus();
    // With the snap box focused the arrow still turns the page; the window acts on the key before
    // the box does.
    QTest::keyRelease(main->ComboBox3, Qt::Key_Right);
    EXPECT_EQ(main->CurrentPage, 3);
    QTest::keyRelease(main->ComboBox3, Qt::Key_Left);
    EXPECT_EQ(main->CurrentPage, 2);
    // Up is not one of the page keys, so nothing happens.
    QTest::keyRelease(main->ComboBox3, Qt::Key_Up);
    EXPECT_EQ(main->CurrentPage, 2) << "other keys are not handled";

    // Page 20 is the last, so Right stays put and leaves its record untouched.
    main->GotoPage(20);
    const long long before = pageRecordKey(20);
    QTest::keyRelease(main->RasterVect1, Qt::Key_Right);
    EXPECT_EQ(main->CurrentPage, 20) << "Right on page 20 does nothing";
    EXPECT_EQ(pageRecordKey(20), before);
}

TEST_F(MainWindowTest, PreviousAndNextButtons)
{
    openAlbumState(4);
    // Next moves 4 to 5; Previous pressed twice then moves 5 to 3.
    QTest::mouseClick(main->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(main->CurrentPage, 5);
    QTest::mouseClick(main->SpeedButton2, Qt::LeftButton);
    QTest::mouseClick(main->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(main->CurrentPage, 3);
}

TEST_F(MainWindowTest, EscapeLeavesTheFullScreenView)
{
    showMain();
    // Full screen hides the toolbar panel and the menu bar and puts the window into the
    // full-screen state.
    main->action("ShowFull")->trigger();
    EXPECT_TRUE(main->FullScreen);
    EXPECT_FALSE(main->Panel1->isVisible());
    EXPECT_FALSE(main->MainMenu->isVisible());
    EXPECT_TRUE(main->windowState() & Qt::WindowFullScreen);

    main->RasterVect1->setFocus();
    // Esc restores all three; like the arrows, it is handled on release.
    QTest::keyRelease(main->RasterVect1, Qt::Key_Escape);
    EXPECT_FALSE(main->FullScreen);
    EXPECT_TRUE(main->Panel1->isVisible());
    EXPECT_TRUE(main->MainMenu->isVisible());
    EXPECT_FALSE(main->windowState() & Qt::WindowFullScreen);

    // A second Esc when already out of full screen leaves the state as it is.
    QTest::keyRelease(main->RasterVect1, Qt::Key_Escape);
    EXPECT_FALSE(main->FullScreen) << "Esc when not in the full-screen view changes nothing";
}

// --- Bookmarks ----------------------------------------------------------------

TEST_F(MainWindowTest, BookmarksMenuListsTheBookmarksAndGoesToThem)
{
    // The Goto submenu the bookmarks are placed in.
    QMenu* gotoMenu = main->menu("Goto1");
    // Called directly with no bookmarks, which disables Goto and leaves it empty.
    main->Bookmarks1Click();
    EXPECT_FALSE(gotoMenu->menuAction()->isEnabled()) << "no bookmarks: Goto is disabled";
    EXPECT_TRUE(gotoMenu->actions().isEmpty());

    // Bookmarks are pairs of a name and a page; the first name holds a "&".
    dm1->Bookmarks = {{"Holiday & Sea", 2}, {"Garden", 7}};
    // Opening the Bookmarks menu runs the same rebuild as the direct call.
    emit main->menu("Bookmarks1")->aboutToShow();
    EXPECT_TRUE(gotoMenu->menuAction()->isEnabled());
    const QList<QAction*> items = gotoMenu->actions();
    ASSERT_EQ(items.size(), 2);
    // The "&" is doubled so Qt draws it as written and does not take the next letter as an
    // accelerator.
    EXPECT_EQ(items[0]->text(), "Holiday && Sea") << "the text is shown as written, without an accelerator";
    EXPECT_EQ(items[1]->text(), "Garden");

    // Going to a bookmark needs an open album, like any other page move.
    openAlbumState(1);
    // The second bookmark points to page 7.
    items[1]->trigger();
    EXPECT_EQ(main->CurrentPage, 7);

    // The list is built anew each time the menu opens.
    dm1->Bookmarks = {{"Only", 3}};
    // The rebuild drops the old entries, so only the one current bookmark is left.
    main->Bookmarks1Click();
    ASSERT_EQ(gotoMenu->actions().size(), 1);
    EXPECT_EQ(gotoMenu->actions()[0]->text(), "Only");
}

// --- Snapping -------------------------------------------------------------------

TEST_F(MainWindowTest, SnapDistanceBoxAndSnapMenuItem)
{
    // Index 12 holds the text "12"; activated is emitted by hand because setting the index does
    // not send it.
    main->ComboBox3->setCurrentIndex(12);
    emit main->ComboBox3->activated(12);
    EXPECT_EQ(main->RasterVect1->SnapDistance, 12);

    // The check item is read when the View menu is about to show.
    QAction* snap = main->menuItem("SnaptoObjects1");
    emit main->menu("View1")->aboutToShow();
    EXPECT_TRUE(snap->isChecked());
    // Unticking the item turns off snapping on the canvas.
    snap->trigger();
    EXPECT_FALSE(main->RasterVect1->SnapToObjects);
    // Changing the canvas directly does not move the check mark until the menu opens again.
    main->RasterVect1->SnapToObjects = true;
    emit main->menu("View1")->aboutToShow();
    EXPECT_TRUE(snap->isChecked()) << "the check mark follows the canvas when the menu opens";
}

// --- Welcome chooser ---------------------------------------------------------

TEST_F(MainWindowTest, WelcomeChooserAtFirstActivationOnly)
{
    // The modal handler inspects the chooser and records that it was shown; any other dialog
    // leaves seen null.
    TfrmWelcome* seen = nullptr;
    onModal = [&](QDialog* d) {
        seen = qobject_cast<TfrmWelcome*>(d);
        if (seen) {
            EXPECT_EQ(d->windowTitle(), "Welcome to Folivo");
            EXPECT_EQ(seen->GroupBox1->title(), "What do you want to do ?");
            EXPECT_EQ(seen->Buttons.size(), 5);
            // A new settings folder knows no last album, so "Open the last Album" is disabled.
            EXPECT_FALSE(seen->Buttons[1]->isEnabled()) << "no album opened before";
            EXPECT_FALSE(seen->findChild<QLabel*>("Label2")->isEnabled()) << "and its label looks disabled too";
            for (QToolButton* b : seen->Buttons)
                EXPECT_TRUE(b->text().isEmpty()) << "glyph buttons without captions";
            QStringList labels;
            // Labels are found by name, Label1 through Label5, in the order of the buttons.
            for (int i = 1; i <= 5; ++i)
                labels << seen->findChild<QLabel*>(QString("Label%1").arg(i))->text();
            EXPECT_EQ(labels, QStringList({"Quickstart for first time users", "Open the last Album",
                                           "Open an other album...", "Create a new Album",
                                           "Don't know, show me the help file"}));
        }
        // Dismissing the chooser runs none of its actions.
        return int(QDialog::Rejected);
    };
    showMain();
    EXPECT_NE(seen, nullptr);
    // shownModally lists, by object name, every dialog run through the modal handler, so the
    // chooser was the only one.
    EXPECT_EQ(shownModally, QStringList({"frmWelcome"}));
    EXPECT_FALSE(main->FirstActivation);

    // A second activation, both called directly and sent by the platform, must not show the
    // chooser again now that FirstActivation is cleared.
    main->FormActivate();
    main->activateWindow();
    QTest::qWait(20);
    EXPECT_EQ(shownModally.size(), 1) << "later activations do nothing";
    // The chooser was dismissed, so the actions stay as they are with no album open.
    EXPECT_FALSE(main->action("AddImages")->isEnabled()) << "the actions were enabled for no album";
}

TEST_F(MainWindowTest, WelcomeButtonsRunTheirActions)
{
    // A known last album, so the chooser enables its second button.
    Global.LastOpen = "/albums/Trip.fvb";
    TempDir help;
    // A help folder with an index page, so the help button has a file to open and its address is
    // recorded under the file scheme.
    help.write("help/index.html", "<html></html>");
    setHelpDirectory(QString::fromStdString(help.file("help")));

    QStringList ran;
    // Each action records its own name when it runs, giving the order in which the buttons fired.
    for (const char* name : {"Quickstart", "OpenLast", "OpenAlbum", "NewAlbum", "HelpContents1"})
        QObject::connect(main->action(name), &QAction::triggered, [&ran, name] { ran << name; });

    // A fresh chooser for each button, since any button but the help one closes it.
    for (int button = 0; button < 5; ++button) {
        TfrmWelcome welcome({main->action("Quickstart"), main->action("OpenLast"), main->action("OpenAlbum"),
                             main->action("NewAlbum"), main->action("HelpContents1")},
                            !Global.LastOpen.isEmpty(), main);
        EXPECT_TRUE(welcome.Buttons[1]->isEnabled()) << "a last album is known";
        // The result is set to 0 first, so an accepted chooser can be told apart from one that
        // stayed open.
        welcome.setResult(0);
        QTest::mouseClick(welcome.Buttons[button], Qt::LeftButton);
        // The help button runs its action but leaves the chooser open, with its result still 0.
        EXPECT_EQ(welcome.result(), button == 4 ? 0 : int(QDialog::Accepted))
            << "every button but the help button closes the chooser";
    }
    EXPECT_EQ(ran, QStringList({"Quickstart", "OpenLast", "OpenAlbum", "NewAlbum", "HelpContents1"}));
    // Only the help button opens an address: the help index page.
    ASSERT_EQ(addresses.urls.size(), 1);
    EXPECT_EQ(addresses.urls[0].fileName(), "index.html");
}

// --- Commands of this window ---------------------------------------------------

TEST_F(MainWindowTest, AboutBoxAndItsLink)
{
    // The handler checks the About box's fields and sends a home-page link activation, as a click
    // on the link would.
    onModal = [&](QDialog* d) {
        auto* about = qobject_cast<TfrmAbout*>(d);
        EXPECT_NE(about, nullptr);
        if (about) {
            EXPECT_EQ(about->ProductName->text(), "Folivo");
            EXPECT_TRUE(about->ProductName->font().bold());
            EXPECT_EQ(about->Comments->text(), "Photo Album Software");
            EXPECT_EQ(about->Version->text(), "v1.4");
            EXPECT_TRUE(about->HomePage->text().contains("https://folivo.example.org/"));
            // The link is emitted directly; the About box passes it on to the address opener,
            // which is why the recorder holds it afterwards.
            emit about->HomePage->linkActivated("https://folivo.example.org/");
        }
        return int(QDialog::Accepted);
    };
    main->menuItem("About1")->trigger();
    EXPECT_EQ(shownModally, QStringList({"frmAbout"}));
    ASSERT_EQ(addresses.urls.size(), 1);
    EXPECT_EQ(addresses.urls[0], QUrl("https://folivo.example.org/"));
}

TEST_F(MainWindowTest, ReturnPressesOkAfterTheLinkWasClicked)
{
    // The spy counts the box's own signal for a click on the home page.
    QSignalSpy clicked(frmAbout, &TfrmAbout::homePageClicked);
    frmAbout->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmAbout));
    frmAbout->activateWindow();
    QLabel* link = frmAbout->HomePage;
    // A click a quarter of the way across the label and halfway down, where the link text sits;
    // the assertion after it confirms that the click hit.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->width() / 4, link->height() / 2));
    ASSERT_EQ(clicked.count(), 1) << "the click hit the link";
    // Return goes to whatever widget has the focus, which can be the link label after the click,
    // or to the box itself if nothing has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frmAbout, Qt::Key_Return);
    // Return must press OK instead of activating the focused link once more.
    EXPECT_EQ(clicked.count(), 1) << "Return does not open the home page again";
    EXPECT_EQ(frmAbout->result(), int(QDialog::Accepted));
    EXPECT_FALSE(frmAbout->isVisible());
}

TEST_F(MainWindowTest, InternetAndHelpCommands)
{
    main->action("BrowseURL4")->trigger();
    ASSERT_EQ(addresses.urls.size(), 1);
    // The mail command opens a mailto address, which the recorder captures.
    EXPECT_EQ(addresses.urls[0].toString(), "mailto:support@folivo.example.org");

    // The settings folder holds no help, so looking up a topic fails.
    setHelpDirectory(QString::fromStdString(config.path())); // no help here
    main->action("HelpTopicSearch1")->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    // rfind with position 0 tests for the prefix: a result of 0 means the message begins with the
    // text.
    EXPECT_EQ(dialogs.messages()[0].rfind("Cannot find the help file ", 0), 0u);
}

TEST_F(MainWindowTest, UncaughtCommandErrorsAreShownAndTheWindowGoesOn)
{
    // A settings folder that cannot be made: confirming the options fails to write.
    TempDir blocked;
    // A regular file used as the settings home, so no settings folder can be made below it.
    const std::string file = blocked.write("not-a-folder", "x");
    // Overrides the fixture's own settings folder until the end of the test.
    ScopedEnv xdgBlocked("XDG_CONFIG_HOME", file);
    // Confirms the options dialog, which makes the window try to write the settings.
    onModal = [](QDialog* d) {
        d->accept();
        return int(QDialog::Accepted);
    };
    main->action("ShowOptions")->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    // The failure reaches the user as an error message; it does not escape the command.
    EXPECT_EQ(dialogs.asked()[0].type, MessageType::Error);
    EXPECT_EQ(dialogs.messages()[0], "Unable to write to " + file + "/Folivo/Folivo.ini");
    // The window still works: an album opens (the settings that remember it
    // cannot be written, which is said) and its pages turn.
    openAlbumState(1);
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(dialogs.messages()[1], dialogs.messages()[0]);
    // Page 1's data was loaded anyway, so its width is 297.
    EXPECT_EQ(main->PageData.Width, 297.0) << "page 1 is shown";
    main->GotoPage(2);
    EXPECT_EQ(main->CurrentPage, 2);
}

TEST_F(MainWindowTest, DisplayExifShowsTheSelectedPhotosSummaryInTheUsersFormat)
{
    // German formats use a decimal comma and their own short date, so the checks below show that
    // the user's locale is used.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The destructor puts the C locale back even if an assertion ends the test early.
    struct RestoreLocale
    {
        ~RestoreLocale() { QLocale::setDefault(QLocale::c()); }
    } restore;
    openAlbumState(1);
    // With nothing selected the command shows no message at all.
    main->action("DispEXIF")->trigger();
    EXPECT_TRUE(dialogs.asked().empty()) << "nothing selected: nothing shown";

    const std::string photo = testDataDir() + "/exif/exiftool_Canon.jpg";
    // The photo is first stored in the album's archive; the path of the stored copy is what goes
    // on the page.
    const std::string stored = dm1->Archiver.StoreFile(1, photo);
    // AddToPage gives the new object's handle, or -1 on failure.
    const int h = main->Session.AddToPage(stored, 0);
    ASSERT_NE(h, -1);
    main->Session.Layer().SelectObject(h);
    main->action("DispEXIF")->trigger();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].type, MessageType::Plain);
    const QStringList lines = QString::fromStdString(dialogs.messages()[0]).split('\n');
    ASSERT_EQ(lines.size(), 11) << dialogs.messages()[0];
    EXPECT_EQ(lines[0], "File Name: " + QString::fromStdString(stored));
    // The date is the stored copy's, made today, in the locale's short format.
    EXPECT_EQ(lines[2], "File Date: " + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat))
        << "the stored copy's date in the user's short format";
    // The camera's values as exiftool reads them, written with a decimal comma.
    const ToolResult peer = runTool("exiftool -n -s3 -FocalLength -Make -Model " + shellQuote(photo));
    const QStringList values = QString::fromStdString(peer.out).trimmed().split('\n');
    ASSERT_EQ(values.size(), 3) << peer.out;
    EXPECT_EQ(lines[4], "Make (Model): " + values[1] + " (" + values[2] + ")");
    // The focal length is rounded to two places and its dot turned into a comma to match the
    // German format.
    EXPECT_EQ(lines[7], "Focal Length: " + QString::number(values[0].toDouble(), 'f', 2).replace('.', ',') + "mm");
}

TEST_F(MainWindowTest, ClipboardCommandsServeTheFocusedTextControl)
{
    showMain();
    // Focus is on the canvas, which has no text to copy.
    EXPECT_FALSE(main->action("EditCopy1")->isEnabled()) << "the canvas takes no text";
    // Parented to the panel, so the window deletes the line edit with itself.
    auto* edit = new QLineEdit("caption text", main->Panel1);
    edit->setGeometry(600, 10, 100, 25);
    edit->show();
    edit->setFocus();
    QTest::qWait(10);
    // An empty clipboard, so paste has nothing to offer; the actions are refreshed by hand because
    // the clipboard and the focus changed outside any command.
    QApplication::clipboard()->clear();
    main->UpdateClipboardActions();
    EXPECT_FALSE(main->action("EditCopy1")->isEnabled()) << "nothing selected";
    EXPECT_FALSE(main->action("EditPaste1")->isEnabled()) << "nothing to paste";

    // Selecting "caption", the first 7 characters, enables copy and cut without a manual refresh,
    // so the window follows selection changes on its own.
    edit->setSelection(0, 7);
    EXPECT_TRUE(main->action("EditCopy1")->isEnabled());
    EXPECT_TRUE(main->action("EditCut1")->isEnabled());
    // Cut moves the 7 selected characters to the clipboard and leaves " text".
    main->action("EditCut1")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "caption");
    EXPECT_EQ(edit->text(), " text");
    EXPECT_TRUE(main->action("EditPaste1")->isEnabled());
    // Paste inserts at the cursor, left at 0 by the cut, which restores the full text.
    main->action("EditPaste1")->trigger();
    EXPECT_EQ(edit->text(), "caption text");

    // A read-only edit with a selection allows copy but neither cut nor paste.
    edit->setReadOnly(true);
    edit->selectAll();
    main->UpdateClipboardActions();
    EXPECT_TRUE(main->action("EditCopy1")->isEnabled());
    EXPECT_FALSE(main->action("EditCut1")->isEnabled()) << "a read-only control can't be cut";
    EXPECT_FALSE(main->action("EditPaste1")->isEnabled());
}

} // namespace

