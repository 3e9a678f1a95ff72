// The page canvas inside the main window: how it is set up, the right button
// with the object menu, the double click, the snap controls and the keys
// (Alt with an arrow nudges and turns no page).
#include "app/global.h"
#include "app/main.h"
#include "canvas/fvrsvect.h"
#include "platform/dialogs.h"
#include "platform/qt/modal.h"
#include "tests/support/tempdir.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class MainCanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global = TGlobal();
        main = std::make_unique<TfrmMain>();
        main->FirstActivation = false; // no welcome chooser
        canvas = main->RasterVect1;
    }

    // Shows the window with an open album's page of 600 x 400 and the object tool on.
    void showPage()
    {
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        TRasterBitmap page(600, 400, TPixelFormat::pf24bit);
        page.fill(0xFFFFFF);
        canvas->SetBitmap(page);
        canvas->SetZoom(100);
        canvas->SetViewXY(0, 0);
        canvas->Update();
        canvas->SetInteraction(viSelectObjects);
        main->AlbumOpen = true;
        main->CurrentPage = 3;
        main->EnableActions();
        canvas->setFocus();
    }

    int photo(TPixelRect r)
    {
        TVectLayer& layer = canvas->Layer();
        const int h = layer.AddObject();
        layer.SetObjectKind(h, okBitmap);
        layer.SetObjectRect(h, r);
        layer.SetObjectStyle(h, PhotoStyle);
        return h;
    }

    QPoint at(int x, int y) const { return QPoint(canvas->BitmapToScreenX(x), canvas->BitmapToScreenY(y)); }

    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path()};
    ScopedScriptedDialogs dialogs;
    ScopedModalHandler modal{[](QDialog*) { return int(QDialog::Rejected); }};
    std::unique_ptr<TfrmMain> main;
    TfvRSVect* canvas = nullptr;
};

TEST_F(MainCanvasTest, TheCanvasIsSetUpForPages)
{
    EXPECT_EQ(canvas->objectName(), "RasterVect1");
    EXPECT_EQ(canvas->Background(), 0xFFFFFFu);
    EXPECT_EQ(canvas->BackgroundStyle(), rsbsChessboard);
    EXPECT_TRUE(canvas->Center());
    EXPECT_EQ(canvas->ScrollBars(), ssBoth);
    EXPECT_EQ(canvas->SelectionBase(), rssbBitmap);
    EXPECT_EQ(canvas->MouseInteract(), unsigned(miSelect)) << "the view's selection until an object is placed";
    EXPECT_EQ(canvas->Layer().Interaction(), 0u);
    EXPECT_EQ(canvas->FloatPrecision, 12);
    EXPECT_EQ(canvas->SnapDistance, 5);
    // The template's bitmap, the program's icon at 64 x 64, is the first pool entry.
    ASSERT_NE(canvas->Layer().PoolBitmap(0), nullptr);
    EXPECT_EQ(canvas->Layer().Object(TemplateHandle).BitmapIndex, 0);
    EXPECT_EQ(canvas->Layer().PoolBitmap(0)->width(), 64);
    EXPECT_EQ(canvas->Layer().PoolBitmap(0)->height(), 64);

    // The snap controls set the rules the mouse follows.
    main->ComboBox3->setCurrentIndex(main->ComboBox3->findText("12"));
    emit main->ComboBox3->activated(main->ComboBox3->currentIndex());
    EXPECT_EQ(canvas->Rules().SnapDistance, 12);
    main->menuItem("SnaptoObjects1")->trigger();
    EXPECT_FALSE(canvas->Rules().SnapToObjects);
}

TEST_F(MainCanvasTest, TheRightButtonSelectsAndOpensTheObjectMenu)
{
    showPage();
    TVectLayer& layer = canvas->Layer();
    const int a = photo({20, 20, 119, 99}), b = photo({200, 20, 299, 99}), c = photo({20, 200, 119, 299});

    // Empty page: no menu, the selection stays.
    layer.SelectObject(a);
    QTest::mouseClick(canvas->viewport(), Qt::RightButton, {}, at(400, 300));
    EXPECT_FALSE(main->PopupMenu1->isVisible());
    EXPECT_EQ(layer.SelectedCount(), 1);

    // One selected: the object under the mouse alone.
    QTest::mouseClick(canvas->viewport(), Qt::RightButton, {}, at(250, 50));
    EXPECT_TRUE(main->PopupMenu1->isVisible());
    EXPECT_EQ(layer.SelectedCount(), 1);
    EXPECT_TRUE(layer.IsSelected(b));
    EXPECT_EQ(main->PopupMenu1->pos(), canvas->viewport()->mapToGlobal(at(250, 50))) << "opened at the mouse";
    main->PopupMenu1->close();

    // Two selected: the third joins them.
    layer.SelectObject(a);
    QTest::mouseClick(canvas->viewport(), Qt::RightButton, {}, at(60, 250));
    EXPECT_TRUE(main->PopupMenu1->isVisible());
    EXPECT_EQ(layer.SelectedCount(), 3);
    EXPECT_TRUE(layer.IsSelected(c));
    main->PopupMenu1->close();
}

TEST_F(MainCanvasTest, ADoubleClickEditsTheObjectItSelected)
{
    showPage();
    photo({20, 20, 119, 99});
    QSignalSpy edits(main->action("EditObject"), &QAction::triggered);
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, at(50, 50));
    QTest::mouseDClick(canvas->viewport(), Qt::LeftButton, {}, at(50, 50));
    QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, at(50, 50));
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(canvas->SelectedCount(), 1);

    // With two objects selected there is nothing single to edit.
    canvas->Layer().SelectObject(photo({200, 20, 299, 99}));
    QTest::mouseDClick(canvas->viewport(), Qt::LeftButton, {}, at(500, 300));
    QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, at(500, 300));
    EXPECT_EQ(edits.count(), 1);
}

TEST_F(MainCanvasTest, AltWithAnArrowNudgesAndTurnsNoPage)
{
    showPage();
    const int h = photo({20, 20, 119, 99});
    canvas->Layer().SelectObject(h);

    QTest::keyClick(canvas, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(canvas->Layer().GetObjectLeft(h), 19);
    EXPECT_EQ(main->CurrentPage, 3);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(canvas->Layer().GetObjectLeft(h), 29);
    EXPECT_EQ(main->CurrentPage, 3);
    // Alt let go before the arrow: still no page turn.
    QTest::keyPress(canvas, Qt::Key_Left, Qt::AltModifier);
    QTest::keyRelease(canvas, Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(main->CurrentPage, 3);
    EXPECT_EQ(canvas->Layer().GetObjectLeft(h), 28);
    // A plain arrow turns the page as before.
    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_EQ(main->CurrentPage, 2);
}

} // namespace
