// An album worked in the main window as a user works it, offscreen with real
// mouse and key events: a new album, photos placed, one dragged and one
// resized with the mouse, Save Layout, Undo, a page turned and turned back,
// captions from the caption editor, deleting, and the full-screen view.
#include "album/pagegeometry.h"
#include "app/forms.h"
#include "app/global.h"
#include "app/main.h"
#include "browser/showimge.h"
#include "canvas/fvrsvect.h"
#include "canvas/textedit.h"
#include "imaging/rasterio.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qt/desktop.h"
#include "platform/qt/modal.h"
#include "tests/app/formstest.h"
#include "tests/support/tempdir.h"

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <array>
#include <map>
#include <gtest/gtest.h>

namespace {

// The windows, showing a new album "Holiday".
class AlbumWindowTest : public AlbumFormsTest
{
protected:
    // A 1600 x 1200 photo stored in the album, as the browser's Add stores it.
    std::string storePhoto()
    {
        const std::string file = albums.file("photo.jpg");
        if (!fileExists(file)) {
            TRasterBitmap b(1600, 1200, TPixelFormat::pf24bit);
            for (int y = 0; y < b.height(); ++y)
                for (int x = 0; x < b.width(); ++x)
                    b.setPixel(x, y, rgbColor(uint8_t(x / 8), uint8_t(y / 6), 128));
            TRasterIO io;
            io.SetAttachedBitmap(&b);
            io.SaveToFileJPEG(file);
        }
        return dm1->Archiver.StoreFile(1, file);
    }

    void drag(QPoint from, QPoint to)
    {
        QWidget* vp = canvas->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, (from + to) / 2);
        QTest::mouseMove(vp, to);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    }

    std::string thumbOf(int h) { return dm1->Archiver.FullPath(2, main->Session.MoreInfo(h)->Thumb); }
};

TEST_F(AlbumWindowTest, PhotosPlacedDraggedResizedSavedAndShownAgain)
{
    EXPECT_EQ(main->windowTitle(), main->BaseCaption + " - Holiday.fvb");
    EXPECT_EQ(Global.LastOpen.toStdString(), albums.file("Holiday/Holiday.fvb"));
    EXPECT_EQ(canvas->Bitmap().width(), 891) << "page 1 of 297 x 210 mm";
    EXPECT_EQ(canvas->Bitmap().height(), 630);

    for (int k = 0; k < 3; ++k)
        main->Session.AddToPage(storePhoto(), k);
    TVectLayer& layer = canvas->Layer();
    ASSERT_EQ(layer.ObjectCount(), 3);
    const int first = layer.ObjectAt(0), third = layer.ObjectAt(2);
    EXPECT_EQ(layer.GetObjectRect(first), (TPixelRect{30, 30, 269, 209}));
    EXPECT_EQ(layer.GetObjectRect(third), (TPixelRect{90, 90, 329, 269}));
    EXPECT_EQ(objectRecords(1).size(), 3u);

    // Snapping off, so the mouse alone decides where things go.
    main->menuItem("SnaptoObjects1")->trigger();
    ASSERT_FALSE(canvas->SnapToObjects);
    const std::string thirdCopy = readFileBytes(thumbOf(third));

    // Select the third photo, then drag it by (200, 100) from a point only it covers.
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, at(310, 250)); // a click selects it
    drag(at(310, 250), at(510, 350));
    EXPECT_EQ(layer.GetObjectRect(third), (TPixelRect{290, 190, 529, 369}));
    EXPECT_EQ(layer.GetObjectName(third), "CHG");
    EXPECT_EQ(canvas->SelectedCount(), 1);
    EXPECT_TRUE(main->action("EditDelete1")->isEnabled()) << "the commands follow the selection";

    // Select the first photo and pull its bottom-right grip to width 300.
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, at(40, 40));
    ASSERT_TRUE(layer.IsSelected(first));
    drag(at(269, 209), at(329, 254));
    EXPECT_EQ(layer.GetObjectWidth(first), 300);
    EXPECT_EQ(layer.GetObjectHeight(first), 225) << "the photo keeps its proportions";

    int bigMaximum = 0;
    QObject::connect(main->Big, &QProgressBar::valueChanged, [&](int) { bigMaximum = qMax(bigMaximum, main->Big->maximum()); });
    QTest::mouseClick(main->SpeedButton3, Qt::LeftButton); // Save Layout
    EXPECT_EQ(bigMaximum, 2) << "the lower bar counted the two changed photos";
    EXPECT_EQ(main->Big->value(), 0) << "and both bars are empty again";
    EXPECT_EQ(main->Small->value(), 0);
    auto records = objectRecords(1);
    const long long firstKey = main->Session.MoreInfo(first)->PK, thirdKey = main->Session.MoreInfo(third)->PK;
    EXPECT_DOUBLE_EQ(records[thirdKey][0], 96.67);
    EXPECT_DOUBLE_EQ(records[thirdKey][1], 63.33);
    EXPECT_EQ(records[firstKey][2], 100.0);
    EXPECT_EQ(records[firstKey][3], 75.0);
    EXPECT_EQ(readFileBytes(thumbOf(third)), thirdCopy) << "the moved photo keeps its page copy";
    TRasterIO io;
    TRasterBitmap copy;
    io.SetAttachedBitmap(&copy);
    io.LoadFromFile(thumbOf(first));
    EXPECT_EQ(copy.width(), 300) << "the resized one gets a new copy 300 pixels wide";
    EXPECT_EQ(copy.height(), 225);

    // Move it again without saving; Undo brings back the saved page.
    const std::vector<TPixelRect> saved = objectRects();
    drag(at(100, 100), at(150, 150));
    QTest::keyClick(main, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(objectRects(), saved);
    for (int z = 0; z < layer.ObjectCount(); ++z)
        EXPECT_EQ(layer.GetObjectName(layer.ObjectAt(z)), "");

    // A page turned and turned back shows the same page again.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_EQ(main->CurrentPage, 2);
    EXPECT_EQ(layer.ObjectCount(), 0);
    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_EQ(main->CurrentPage, 1);
    EXPECT_EQ(objectRects(), saved);
    EXPECT_TRUE(dialogs.messages().empty()) << "nothing went wrong on the way";
}

TEST_F(AlbumWindowTest, DeletingThreeWithTheKeysLeavesTheSelectionCommandsOff)
{
    for (int k = 0; k < 3; ++k)
        main->Session.AddToPage(storePhoto(), k);
    canvas->setFocus();
    QTest::keyClick(main, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(canvas->SelectedCount(), 3);
    EXPECT_TRUE(main->action("DuplicateObjects")->isEnabled());
    QTest::keyClick(main, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(canvas->Layer().ObjectCount(), 0);
    EXPECT_TRUE(objectRecords(1).empty());
    for (const char* name : {"EditDelete1", "AlignDistribute", "DuplicateObjects", "EditObject"})
        EXPECT_FALSE(main->action(name)->isEnabled()) << name;
}

TEST_F(AlbumWindowTest, CaptionsComeFromTheCaptionEditor)
{
    onModal = [&](QDialog* d) {
        auto* editor = qobject_cast<TfrmTextEdit*>(d);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return int(QDialog::Rejected);
        editor->Memo1->setPlainText("Harbour\nat dawn");
        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton); // Add
        return int(QDialog::Rejected);
    };
    main->action("AddCaptions")->trigger();
    EXPECT_EQ(shownModally, QStringList({"frmTextEdit"}));
    TVectLayer& layer = canvas->Layer();
    ASSERT_EQ(layer.ObjectCount(), 1) << (dialogs.messages().empty() ? "" : dialogs.messages()[0]);
    const int caption = layer.ObjectAt(0);
    EXPECT_TRUE(main->Session.MoreInfo(caption)->IsText);
    EXPECT_EQ(layer.GetObjectLeft(caption), 30) << "at the first cascade place";
    EXPECT_EQ(layer.GetObjectHeight(caption), 60) << "two lines of 30 pixels";

    // Editing it opens the editor on its file; what it adds is a new object.
    layer.SelectObject(caption);
    onModal = [&](QDialog* d) {
        auto* editor = qobject_cast<TfrmTextEdit*>(d);
        EXPECT_EQ(editor->Memo1->toPlainText(), "Harbour\nat dawn");
        EXPECT_EQ(editor->CaptionName, main->Session.MoreInfo(caption)->Image);
        QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    QTest::mouseDClick(canvas->viewport(), Qt::LeftButton, {}, at(40, 40));
    QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, at(40, 40));
    EXPECT_EQ(shownModally.size(), 2);
    EXPECT_EQ(layer.ObjectCount(), 2);
    EXPECT_EQ(objectRecords(1).size(), 2u);
}

// Add Photos opens the photo browser on the album's store, and what its Add
// hands on lands on the page; Edit Object on a photo opens it in edit mode.
TEST_F(AlbumWindowTest, ThePhotoBrowserAddsToThePageShown)
{
    std::string edited;
    onModal = [&](QDialog* d) {
        auto* browser = qobject_cast<TfrmShowImage*>(d);
        EXPECT_NE(browser, nullptr);
        if (!browser)
            return int(QDialog::Rejected);
        EXPECT_EQ(browser->Archiver(), &dm1->Archiver);
        if (browser->AddToPage && edited.empty())
            browser->AddToPage(storePhoto(), 0);
        return int(QDialog::Rejected);
    };
    main->action("AddImages")->trigger();
    EXPECT_EQ(shownModally, QStringList({"frmShowImage"}));
    TVectLayer& layer = canvas->Layer();
    ASSERT_EQ(layer.ObjectCount(), 1);
    EXPECT_EQ(objectRecords(1).size(), 1u);

    edited = main->Session.MoreInfo(layer.ObjectAt(0))->Image;
    layer.SelectObject(layer.ObjectAt(0));
    main->action("EditObject")->trigger();
    EXPECT_EQ(shownModally.size(), 2);
    EXPECT_EQ(frmShowImage->CurrentFile, dm1->Archiver.FullPath(1, edited)) << "the stored photo in edit mode";
    EXPECT_EQ(layer.ObjectCount(), 1);
}

TEST_F(AlbumWindowTest, QuickstartOpensTheBrowserWithItsHelpOnTheQuickStartAlbum)
{
    TempDir program;
    main->ProgramDirectory = program.path();
    // What the browser shows as it opens: its quick-start panel and Autofit.
    bool quickStartHelp = false, panelShown = false, autofit = false;
    onModal = [&](QDialog* d) {
        if (auto* browser = qobject_cast<TfrmShowImage*>(d)) {
            quickStartHelp = browser->ShowQuickStart;
            browser->show();
            panelShown = browser->Panel3->isVisible();
            autofit = browser->CheckBox1->isChecked();
            browser->hide();
        }
        return int(QDialog::Rejected);
    };
    main->action("Quickstart")->trigger();
    EXPECT_EQ(main->windowTitle(), main->BaseCaption + " - QuickStart.fvb");
    EXPECT_TRUE(fileExists(program.file("QuickStart/QuickStart.fvb")));
    EXPECT_EQ(shownModally, QStringList({"frmShowImage"})) << "the photo browser opens on the album";
    EXPECT_TRUE(quickStartHelp);
    EXPECT_TRUE(panelShown) << "the QUICKSTART panel";
    EXPECT_TRUE(autofit);

    // Add Photos later in the run shows the panel again.
    panelShown = false;
    main->action("AddImages")->trigger();
    EXPECT_EQ(shownModally.size(), 2);
    EXPECT_TRUE(panelShown);
}

TEST_F(AlbumWindowTest, FullScreenOnABluePage)
{
    TPageData blue = main->PageData;
    blue.Color = 0xFF0000; // red in the low byte: blue
    dm1->WritePageData(2, blue);
    main->GotoPage(2);
    main->action("ShowFull")->trigger();
    EXPECT_TRUE(main->FullScreen);
    EXPECT_FALSE(main->Panel1->isVisible());
    EXPECT_FALSE(main->MainMenu->isVisible());
    EXPECT_EQ(canvas->Background(), 0xFF0000u) << "blue around the page";
    EXPECT_EQ(canvas->BackgroundStyle(), rsbsSolid);
    EXPECT_LT(canvas->Zoom(), 100.0) << "the page fits the screen";

    // Paging keeps the surroundings in the page's colour.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_EQ(canvas->Background(), 0xFFFFFFu) << "page 1 is white";
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_EQ(canvas->Background(), 0xFF0000u);

    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_FALSE(main->FullScreen);
    EXPECT_TRUE(main->Panel1->isVisible());
    EXPECT_TRUE(main->MainMenu->isVisible());
    EXPECT_EQ(canvas->Background(), 0xFFFFFFu);
    EXPECT_EQ(canvas->BackgroundStyle(), rsbsChessboard);
    EXPECT_EQ(canvas->Zoom(), 100.0);
}

} // namespace

namespace {

// Show Data Table opens its window over the middle of the main window,
// wherever that stands, and never partly off the screen.
TEST_F(AlbumWindowTest, TheDataTableOpensCentredOnTheMainWindow)
{
    main->showNormal();
    const QRect screen = main->screen()->availableGeometry();
    const QSize size(screen.width() - 120, screen.height() - 100);
    ASSERT_GT(size.width(), dm1->width());
    struct Case
    {
        QPoint topLeft;
        bool centred; // false: the main window stands partly off the screen
    };
    for (const Case& c : {Case{screen.topLeft() + QPoint(10, 10), true}, Case{screen.topLeft() + QPoint(110, 90), true},
                          Case{screen.topRight() - QPoint(200, -40), false}}) {
        SCOPED_TRACE("main window at " + std::to_string(c.topLeft.x()) + "," + std::to_string(c.topLeft.y()));
        main->setGeometry(QRect(c.topLeft, size));
        QCoreApplication::processEvents();
        main->action("Showtable")->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dm1));
        const QPoint off = dm1->frameGeometry().center() - main->frameGeometry().center();
        if (c.centred)
            EXPECT_LE(off.manhattanLength(), 2) << "off by " << off.x() << "," << off.y();
        EXPECT_TRUE(screen.contains(dm1->frameGeometry())) << "wholly on the screen";
        dm1->close();
    }
}

} // namespace
