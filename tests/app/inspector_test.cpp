// The object inspector, the align dialog and the restacking items in the main
// window with a real album, offscreen: edits typed into the grid and
// committed with Enter, the proportion rule, the rounding of millimetres, the
// page tab with its colour and bookmark, conversion errors, Send, and the
// "Infront of.." and "Behind..." clicks.
#include "app/forms.h"
#include "app/main.h"
#include "canvas/align.h"
#include "canvas/fvrsvect.h"
#include "canvas/properties.h"
#include "imaging/rasterio.h"
#include "platform/paths.h"
#include "tests/app/formstest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

namespace {

// Works on the real main window with the album from AlbumFormsTest. SetUp stops early when that
// setup failed fatally, leaving inspector and grid null.
class InspectorTest : public AlbumFormsTest
{
protected:
    void SetUp() override
    {
        AlbumFormsTest::SetUp();
        if (HasFatalFailure())
            return;
        inspector = frmProperties;
        // The name/value grid of the inspector; column 1 holds the values.
        grid = inspector->ValueListEditor1;
    }

    // A photo of w x h pixels placed on the page shown; its handle.
    int placePhoto(int w, int h)
    {
        // The file name comes from the size, so each size is written once into the albums folder
        // and reused by later calls.
        const std::string file = albums.file("photo" + std::to_string(w) + "x" + std::to_string(h) + ".jpg");
        if (!fileExists(file)) {
            // A solid-colour 24-bit picture, saved as JPEG through TRasterIO.
            TRasterBitmap b(w, h, TPixelFormat::pf24bit);
            b.fill(rgbColor(200, 120, 40));
            TRasterIO io;
            io.SetAttachedBitmap(&b);
            io.SaveToFileJPEG(file);
        }
        // Stored in page 1's store and added to the page, with the running count as the second
        // argument. As the tests note, the first photo lands at 10 mm (30 pixels), the second at
        // 20 mm, and so on.
        return main->Session.AddToPage(dm1->Archiver.StoreFile(1, file), count++);
    }

    void showInspector()
    {
        main->action("ShowProps")->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector));
    }

    // Types text into the value cell of a key and presses Enter.
    void type(const QString& key, const QString& text)
    {
        // RowOf gives a negative row for an unknown key, which fails here.
        const int row = inspector->RowOf(key);
        ASSERT_GE(row, 0) << key.toStdString();
        // The open editor's text field (a plain field, or the one inside the
        // pick list or beside the ellipsis button).
        auto openEditor = [this] {
            // The last visible line edit wins; line edits that are hidden are passed over.
            QLineEdit* editor = nullptr;
            for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    editor = e;
            return editor;
        };
        // If making the cell current opened no editor, editItem opens it explicitly.
        grid->setCurrentCell(row, 1); // opens the cell editor
        QLineEdit* editor = openEditor();
        if (!editor) {
            grid->editItem(grid->item(row, 1));
            editor = openEditor();
        }
        ASSERT_NE(editor, nullptr) << "a cell editor is open";
        // Everything is selected so that the typed text replaces the old value.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor commits after its own key handling
    }

    // Chooses a size from the pick list of a row.
    void pick(const QString& key, const QString& size)
    {
        grid->setCurrentCell(inspector->RowOf(key), 1);
        // The pick list's button lives in the grid's viewport under this object name, and its
        // sizes are the actions of its menu.
        auto* button = grid->viewport()->findChild<QToolButton*>("PickListButton");
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_NE(button->menu(), nullptr);
        bool found = false;
        // Every action with the wanted text is triggered; found only shows that at least one
        // matched.
        for (QAction* a : button->menu()->actions())
            if (a->text() == size) {
                a->trigger();
                found = true;
            }
        EXPECT_TRUE(found) << size.toStdString();
        // Lets the choice be committed before the caller checks it.
        QCoreApplication::processEvents();
    }

    TPageData storedPage(int page)
    {
        // A data set of its own, so only what was written to the table is seen, not the window's
        // PageData.
        TAlbumData reader;
        reader.OpenAlbumTable(main->Album->GetPath(apDataBase));
        TPageData pd;
        reader.ReadPageData(page, pd);
        return pd;
    }

    TfrmProperties* inspector = nullptr;
    QTableWidget* grid = nullptr;
    // Photos placed so far in the test, passed on to AddToPage.
    int count = 0;
};

TEST_F(InspectorTest, TheWindowAndItsRows)
{
    EXPECT_EQ(inspector->windowTitle(), "Object Inspector");
    EXPECT_TRUE(inspector->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(inspector->windowFlags() & Qt::Tool);
    // The window's fixed geometry on the screen.
    EXPECT_EQ(inspector->geometry(), QRect(606, 126, 205, 307));
    EXPECT_EQ(inspector->TabControl1->tabText(0), "Photo");
    EXPECT_EQ(inspector->TabControl1->tabText(1), "Page");
    EXPECT_EQ(inspector->UpDown1->minimum(), 1);
    EXPECT_EQ(inspector->UpDown1->maximum(), 99);
    EXPECT_EQ(inspector->Edit1->text(), "1");
    EXPECT_EQ(inspector->Button1->text(), "Send");
    EXPECT_EQ(grid->columnWidth(0), 62);
    // Only some rows have a pick list: Width has one, Left has none.
    EXPECT_EQ(inspector->PickList(inspector->RowOf("Width")),
              QStringList({"75", "80", "90", "100", "120", "133", "150", "190"}));
    EXPECT_TRUE(inspector->PickList(inspector->RowOf("Left")).isEmpty());
    EXPECT_EQ(main->action("ShowProps")->shortcut(), QKeySequence("F11"));
}

TEST_F(InspectorTest, PhotoValuesFollowTheSelectionAndKeepTheLastOnes)
{
    const int a = placePhoto(400, 300); // at 10 mm, 10 mm, 80 mm wide
    const int b = placePhoto(300, 400);
    showInspector();
    canvas->Layer().SelectObject(a);
    EXPECT_EQ(inspector->Value("Left"), "10.00");
    EXPECT_EQ(inspector->Value("Top"), "10.00");
    EXPECT_EQ(inspector->Value("Width"), "80.00");
    EXPECT_EQ(inspector->Value("Height"), "60.00");
    canvas->Layer().DeselectAll();
    canvas->Layer().SelectObject(b);
    EXPECT_EQ(inspector->Value("Left"), "20.00");
    // b is 300 x 400 pixels; at 80 mm (240 pixels) wide it is 320 pixels high, and 320 / 3 =
    // 106.67 mm.
    EXPECT_EQ(inspector->Value("Height"), "106.67") << "320 pixels";
    canvas->Layer().DeselectAll();
    EXPECT_EQ(inspector->Value("Left"), "20.00") << "nothing selected: the last values stay";
    EXPECT_EQ(inspector->Value("Height"), "106.67");
}

TEST_F(InspectorTest, EditsKeepTheSourceProportionsAndRoundHalvesToEven)
{
    const int h = placePhoto(400, 300);
    showInspector();
    canvas->Layer().SelectObject(h);
    // The name is cleared so that the later "CHG" can only come from the edit.
    canvas->Layer().SetObjectName(h, "");

    // 100 mm is 300 pixels wide; keeping 400:300 gives 225 pixels, which is 75 mm.
    pick("Width", "100");
    EXPECT_EQ(canvas->Layer().GetObjectWidth(h), 300);
    EXPECT_EQ(canvas->Layer().GetObjectHeight(h), 225);
    EXPECT_EQ(inspector->Value("Height"), "75.00");
    EXPECT_EQ(canvas->Layer().GetObjectName(h), "CHG");

    type("Height", "40"); // 120 pixels high, 53.33 mm wide: 160 pixels
    EXPECT_EQ(canvas->Layer().GetObjectHeight(h), 120);
    EXPECT_EQ(canvas->Layer().GetObjectWidth(h), 160);
    EXPECT_EQ(inspector->Value("Width"), "53.33");

    const struct
    {
        const char* key;
        const char* text;
        int pixels;
    } cases[] = {{"Left", "11.5", 34}, {"Left", "12.5", 38}, {"Top", "-0.5", -2}, {"Top", " 7 ", 21}};
    for (const auto& c : cases) {
        type(c.key, c.text);
        // Left rows are checked against the object's left, Top rows against its top.
        const int got = QString(c.key) == "Left" ? canvas->Layer().GetObjectLeft(h) : canvas->Layer().GetObjectTop(h);
        EXPECT_EQ(got, c.pixels) << c.key << " " << c.text;
    }
    EXPECT_EQ(canvas->Layer().GetObjectWidth(h), 160) << "moving keeps the size";
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.messages()[0];
}

TEST_F(InspectorTest, BadValuesRaiseTheMessageAndChangeNothing)
{
    const int h = placePhoto(400, 300);
    showInspector();
    canvas->Layer().SelectObject(h);
    // Cleared so that an edit which wrongly went through would show as a "CHG" mark.
    canvas->Layer().SetObjectName(h, "");
    const TPixelRect before = canvas->Layer().GetObjectRect(h);
    const struct
    {
        const char* key;
        const char* text;
        const char* message;
    } photoCases[] = {
        {"Left", "abc", "'abc' is not a valid floating point value"},
        {"Width", "12,5", "'12,5' is not a valid floating point value"},
        {"Height", "nan", "'nan' is not a valid floating point value"},
        {"Width", "0", "'0' is out of range: a width or height must come to at least one pixel and at most 2000 "
                       "millimetres."},
        {"Width", "99999", "'99999' is out of range: a width or height must come to at least one pixel and at most "
                           "2000 millimetres."},
    };
    for (const auto& c : photoCases) {
        // Cleared before each case, so each bad value must raise exactly one message, and an
        // error.
        dialogs.clear();
        type(c.key, c.text);
        ASSERT_EQ(dialogs.messages().size(), 1u) << c.text;
        EXPECT_EQ(dialogs.messages()[0], c.message);
        EXPECT_EQ(dialogs.asked()[0].type, MessageType::Error);
    }
    // None of the bad values moved or resized the photo.
    EXPECT_EQ(canvas->Layer().GetObjectRect(h), before);
    EXPECT_EQ(canvas->Layer().GetObjectName(h), "") << "no CHG mark";

    // Index 1 is the Page tab.
    inspector->TabControl1->setCurrentIndex(1);
    const TPageData page = main->PageData;
    dialogs.clear();
    // "$GG" is not a valid hex integer.
    type("Color", "$GG");
    type("Width", "wide");
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"'$GG' is not a valid integer value",
                                                           "'wide' is not a valid floating point value"}));
    EXPECT_EQ(main->PageData.Color, page.Color);
    EXPECT_EQ(main->PageData.Width, page.Width);
    // 891 pixels is still 297 mm at 3 pixels a millimetre.
    EXPECT_EQ(canvas->Bitmap().width(), 891);
}

TEST_F(InspectorTest, PageValuesTakeEffectAtOnceAndReachTheRecordWithSaveLayout)
{
    showInspector();
    inspector->TabControl1->setCurrentIndex(1);
    EXPECT_EQ(inspector->Value("Width"), "297");
    EXPECT_EQ(inspector->Value("Height"), "210");
    EXPECT_EQ(inspector->Value("Color"), "$00FFFFFF");

    type("Color", "$00FF0000");
    EXPECT_EQ(canvas->Bitmap().pixel(10, 10), 0xFF0000u) << "blue: red is the low byte";
    EXPECT_EQ(storedPage(1).Color, 0xFFFFFFu) << "the record keeps its colour until Save Layout";

    type("Width", "148.5");
    EXPECT_EQ(canvas->Bitmap().width(), roundEven(148.5 * 3)); // 445.5 -> 446
    EXPECT_EQ(inspector->Value("Width"), "148.5");
    type("Bookmark", "Harbour");
    // A page's bookmark becomes one of dm1's bookmarks, naming that page.
    ASSERT_EQ(dm1->Bookmarks.size(), 1u);
    EXPECT_EQ(dm1->Bookmarks[0].Text, "Harbour");
    EXPECT_EQ(dm1->Bookmarks[0].Page, 1);

    // Save Layout writes the page's values to its record.
    main->action("WriteLayout")->trigger();
    const TPageData stored = storedPage(1);
    EXPECT_EQ(stored.Color, 0xFF0000u);
    EXPECT_EQ(stored.Width, 148.5);
    EXPECT_EQ(stored.Bookmark, "Harbour");

    // The colour dialog starts from the row and commits what is chosen.
    dialogs.answerColor(0x0000FF00);
    // The ellipsis button of the colour row opens the colour dialog.
    inspector->ValueListEditor1EditButtonClick();
    ASSERT_EQ(dialogs.asked().back().kind, ScriptedDialogs::Asked::Color);
    EXPECT_EQ(inspector->Value("Color"), "$0000FF00");
    // The chosen colour reaches the canvas at once, just as a typed one does.
    EXPECT_EQ(canvas->Bitmap().pixel(0, 0), 0x00FF00u);
    EXPECT_TRUE(inspector->HasEditButton(inspector->RowOf("Color")));
}

TEST_F(InspectorTest, SendTakesTheSelectionToAnotherPage)
{
    const int a = placePhoto(400, 300);
    const int b = placePhoto(300, 400);
    const int c = placePhoto(200, 200);
    // Saves where the three photos stand; Send moves the records as they were last saved.
    main->WriteLayoutExecute();
    const auto saved = objectRecords(1);
    ASSERT_EQ(saved.size(), 3u);
    canvas->Layer().SetObjectLeft(a, 300); // not saved: not taken along
    canvas->Layer().SetObjectName(a, "CHG");
    showInspector();
    canvas->Layer().SelectObject(a);
    canvas->Layer().SelectObject(b);
    // Pick page 3 in the up-down and press Send.
    inspector->UpDown1->setValue(3);
    QTest::mouseClick(inspector->Button1, Qt::LeftButton);
    ASSERT_TRUE(dialogs.messages().empty()) << dialogs.messages()[0];
    // Only c stays on page 1, and the selection is emptied.
    EXPECT_EQ(canvas->Layer().ObjectCount(), 1);
    EXPECT_TRUE(canvas->Layer().IsObject(c));
    EXPECT_EQ(canvas->Layer().SelectedCount(), 0);
    EXPECT_EQ(objectRecords(1).size(), 1u);
    const auto onThree = objectRecords(3);
    ASSERT_EQ(onThree.size(), 2u);
    // Page 3 now shows the two photos that were sent.
    main->GotoPage(3);
    EXPECT_EQ(canvas->Layer().ObjectCount(), 2);
    for (const auto& [pk, place] : onThree)
        EXPECT_EQ(place, saved.at(pk)) << "at the last saved place";

    // To the page shown: gone until the page is shown anew.
    canvas->Layer().SelectAll();
    inspector->UpDown1->setValue(3);
    QTest::mouseClick(inspector->Button1, Qt::LeftButton);
    EXPECT_EQ(canvas->Layer().ObjectCount(), 0);
    main->LoadPage(3);
    EXPECT_EQ(canvas->Layer().ObjectCount(), 2);

    // Beyond the last page that can be shown: refused, nothing moves.
    canvas->Layer().SelectAll();
    // Page 21 is beyond the last page that can be shown.
    inspector->UpDown1->setValue(21);
    QTest::mouseClick(inspector->Button1, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{"Page 21 cannot be shown: objects can be sent to pages 1 to 20."});
    EXPECT_EQ(canvas->Layer().ObjectCount(), 2);
    EXPECT_EQ(objectRecords(3).size(), 2u);
    EXPECT_TRUE(objectRecords(21).empty());
}

TEST_F(InspectorTest, InfrontOfAndBehindRestackOnTheNextClick)
{
    const int a = placePhoto(400, 300); // (30, 30) 240 x 180
    const int b = placePhoto(400, 300); // (60, 60)
    const int c = placePhoto(400, 300); // (90, 90)
    // A fixed zoom and view, so the page points given to clickAt fall on the viewport where
    // expected.
    canvas->SetZoom(100);
    canvas->SetViewXY(0, 0);
    canvas->SetInteraction(viSelectObjects);
    // Object handles from the bottom up.
    auto zorder = [&] {
        std::vector<int> v;
        for (int i = 0; i < canvas->Layer().ObjectCount(); ++i)
            v.push_back(canvas->Layer().ObjectAt(i));
        return v;
    };
    auto clickAt = [&](int x, int y) {
        QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {},
                          at(x, y));
    };
    ASSERT_EQ(zorder(), (std::vector{a, b, c}));
    canvas->Layer().SelectObject(c);

    // After the Behind item, the next click names the object; the selected c goes under a, the
    // only object at (40, 40).
    main->menuItem("Behind1")->trigger();
    clickAt(40, 40); // only a lies there
    EXPECT_EQ(zorder(), (std::vector{c, a, b}));
    EXPECT_TRUE(canvas->Layer().IsSelected(c)) << "the click was taken for the restack";
    EXPECT_EQ(canvas->Layer().SelectedCount(), 1);

    main->menuItem("Infrontof1")->trigger();
    clickAt(100, 100); // b is uppermost there (c is now at the bottom)
    EXPECT_EQ(zorder(), (std::vector{a, b, c}));

    // Esc cancels: the next click selects as usual.
    main->menuItem("Infrontof1")->trigger();
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Escape);
    clickAt(40, 40);
    EXPECT_EQ(zorder(), (std::vector{a, b, c}));
    EXPECT_TRUE(canvas->Layer().IsSelected(a));

    // A click on empty page cancels and restacks nothing.
    main->menuItem("Behind1")->trigger();
    clickAt(700, 500);
    EXPECT_EQ(zorder(), (std::vector{a, b, c}));
    EXPECT_EQ(main->Restack, TfrmMain::TRestack::None);
}

TEST_F(InspectorTest, AlignDistributeRunsOnThePageAndMarksForTheSave)
{
    const int a = placePhoto(400, 300);
    const int b = placePhoto(300, 400);
    main->WriteLayoutExecute();
    canvas->Layer().SelectObject(b);
    canvas->Layer().SelectObject(a);
    // The align dialog is modal; the handler sets it up and accepts it in place of a user.
    onModal = [&](QDialog* d) {
        auto* align = qobject_cast<TfrmAlign*>(d);
        EXPECT_NE(align, nullptr);
        if (align)
            align->CheckBox4->setChecked(true); // Left, to the first selected (b at 60)
        return int(QDialog::Accepted);
    };
    showInspector();
    main->action("AlignDistribute")->trigger();
    EXPECT_EQ(shownModally, QStringList({"frmAlign"}));
    // 60 pixels is 20 mm, as the inspector shows.
    EXPECT_EQ(canvas->Layer().GetObjectLeft(a), 60);
    EXPECT_EQ(inspector->Value("Left"), "20.00") << "the inspector follows";
    main->WriteLayoutExecute();
    // Both photos now start at 20 mm, so the record with the smallest key is enough to check.
    EXPECT_EQ(objectRecords(1).begin()->second[0], 20.0) << "the move reached the record";
}

TEST_F(InspectorTest, SwitchingTabsDropsTheTextBeingTyped)
{
    const int h = placePhoto(400, 300);
    showInspector();
    canvas->Layer().SelectObject(h);
    grid->setCurrentCell(inspector->RowOf("Width"), 1);
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // "55" is typed but never committed.
    QTest::keyClicks(editor, "55");
    inspector->TabControl1->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // The uncommitted text is dropped: the page keeps 297 mm and the photo keeps 240 pixels (80
    // mm).
    EXPECT_EQ(main->PageData.Width, 297.0) << "the photo's width is not the page's";
    EXPECT_EQ(inspector->Value("Width"), "297");
    EXPECT_EQ(canvas->Layer().GetObjectWidth(h), 240);
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(InspectorTest, TheProgramEndsWhileACellIsEdited)
{
    // Taking the windows down moves the focus out of the open editor; its
    // commit must not reach the session, which is already gone.
    showInspector();
    inspector->TabControl1->setCurrentIndex(1);
    // The colour is committed first; a second editor is then left open with "100" typed into it.
    type("Color", "$00FF0000");
    grid->setCurrentCell(inspector->RowOf("Width"), 1);
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "100");
    EXPECT_EQ(main->PageData.Color, 0xFF0000u);
    // TearDown destroys the windows with the editor open.
}

} // namespace
