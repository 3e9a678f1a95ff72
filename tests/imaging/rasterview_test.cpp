// TRasterView on the offscreen platform: mapping, zoom, backgrounds, the
// mouse selection with its grips, and a subclass that constrains it.
#include "imaging/rasterio.h"
#include "imaging/rasterproc.h"
#include "imaging/view/rasterview.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A view of a given client size (no frame, so client = widget).
std::unique_ptr<TRasterView> makeView(int w, int h, const TRasterBitmap& bmp)
{
    auto view = std::make_unique<TRasterView>();
    view->SetBorderStyle(bsNone);
    view->resize(w, h);
    view->SetBitmap(bmp);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->Update();
    return view;
}

QColor clientPixel(TRasterView& view, int x, int y)
{
    return view.viewport()->grab().toImage().pixelColor(x, y);
}

TEST(RasterView, ClickZoomSteps)
{
    struct Row { double from; bool in; double to; };
    const Row rows[] = {{99, true, 100}, {100, true, 200}, {250, false, 150}, {150, false, 100}, {2, false, 2},
                        {1, true, 2},    {30, true, 33},   {33, false, 25},   {75, false, 50},  {200, false, 100}};
    for (const Row& r : rows)
        EXPECT_EQ(r.in ? zoomInStep(r.from) : zoomOutStep(r.from), r.to) << r.from;
}

TEST(RasterView, MappingFollowsZoomScrollAndCentre)
{
    auto view = makeView(200, 100, makeTestPicture(400, 300));
    view->SetScrollBars(ssNone);
    view->Update();
    EXPECT_EQ(view->BitmapToScreenX(10), 10);
    EXPECT_EQ(view->ScreenToBitmapX(10), 10);
    view->SetViewXY(50, 20);
    EXPECT_EQ(view->ViewX(), 50);
    EXPECT_EQ(view->BitmapToScreenX(60), 10);
    EXPECT_EQ(view->ScreenToBitmapY(0), 20);

    // At 50 % every screen pixel covers two bitmap pixels; halves go to even.
    view->SetViewXY(0, 0);
    view->SetZoom(50);
    EXPECT_EQ(view->ZoomedWidth(), 200);
    EXPECT_EQ(view->BitmapToScreenX(1), 0);  // 0.5 rounds to 0
    EXPECT_EQ(view->BitmapToScreenX(3), 2);  // 1.5 rounds to 2
    EXPECT_EQ(view->ScreenToBitmapX(3), 6);
    view->SetViewXY(5, 0);
    EXPECT_EQ(view->ViewX(), 0) << "no horizontal scrolling when the picture fits";

    // A picture smaller than the client is centred.
    view->SetCenter(true);
    view->SetZoom(20); // 80 x 60 in 200 x 100
    EXPECT_EQ(view->OffsetX(), 60);
    EXPECT_EQ(view->OffsetY(), 20);
    EXPECT_EQ(view->VisibleWidth(), 80);
    EXPECT_EQ(view->BitmapToScreenX(0), 60);
    EXPECT_EQ(view->ScreenToBitmapX(65), 25);
    view->SetZoom(0);
    view->SetZoom(-5);
    EXPECT_EQ(view->Zoom(), 20);
}

TEST(RasterView, ZoomKeepsTheCentreAndFitWithoutABorderUsesTheWholeControl)
{
    auto view = makeView(200, 100, makeTestPicture(400, 300));
    view->SetScrollBars(ssNone);
    view->SetZoom(200);
    // The bitmap point at the centre (100, 50) stays there.
    EXPECT_EQ(view->ScreenToBitmapX(100), 100);
    EXPECT_EQ(view->ScreenToBitmapY(50), 50);
    view->Fit();
    EXPECT_DOUBLE_EQ(view->Zoom(), std::min(100 / 3.0, 200 / 4.0));
}

TEST(RasterView, FitInABorderedViewShowsTheWholePictureWithoutScrollBars)
{
    // A 4000 x 3000 photo in a bordered preview with scroll bars as needed.
    for (const auto& [w, h] : {std::pair{1000, 750}, std::pair{1002, 600}, std::pair{640, 900}}) {
        auto view = std::make_unique<TRasterView>();
        view->SetScrollBars(ssBoth);
        view->resize(w, h);
        view->SetBitmap(TRasterBitmap(4000, 3000, TPixelFormat::pf24bit));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->Fit();
        QCoreApplication::processEvents();
        const QRect inside = view->contentsRect();
        EXPECT_LT(inside.width(), w) << "the view has a border";
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << w << "x" << h;
        EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << w << "x" << h;
        EXPECT_DOUBLE_EQ(view->Zoom(), std::min(inside.width() / 40.0, inside.height() / 30.0));
        EXPECT_EQ(view->ScreenToBitmapX(view->OffsetX()), 0);
        EXPECT_GE(view->ScreenToBitmapX(view->OffsetX() + view->VisibleWidth() - 1), 3990);
    }
}

TEST(RasterView, ChessboardAndDiagonalBackgrounds)
{
    TRasterBitmap tiny(4, 4, TPixelFormat::pf24bit);
    tiny.fill(rgbColor(255, 0, 0));
    auto view = makeView(100, 80, tiny);
    view->SetCenter(true);
    view->SetBackground(0xFFFFFF);
    view->SetBackgroundStyle(rsbsChessboard);
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0, 0, 0)); // the complement of white
    EXPECT_EQ(shot.pixelColor(15, 15), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(16, 0), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(0, 16), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(17, 17), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(view->OffsetX() + 1, view->OffsetY() + 1), QColor(255, 0, 0));

    view->SetBackground(rgbColor(0, 0, 255));
    view->SetBackgroundStyle(rsbsDiagonals);
    const QImage diag = view->viewport()->grab().toImage();
    EXPECT_EQ(diag.pixelColor(0, 0), QColor(255, 255, 0)); // on a diagonal, in the complement
    EXPECT_EQ(diag.pixelColor(99, 0), QColor(255, 255, 0));
    EXPECT_EQ(diag.pixelColor(10, 20), QColor(0, 0, 255));
    view->SetBackgroundStyle(rsbsSolid);
    EXPECT_EQ(clientPixel(*view, 10, 10), QColor(0, 0, 255));
}

TEST(RasterView, ZoomedPicturePixelsLandWhereTheMappingSays)
{
    TRasterBitmap bmp(10, 10, TPixelFormat::pf24bit);
    bmp.fill(0);
    bmp.setPixel(3, 2, rgbColor(0, 255, 0));
    auto view = makeView(100, 100, bmp);
    view->SetZoom(400);
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(view->BitmapToScreenX(3) + 1, view->BitmapToScreenY(2) + 1), QColor(0, 255, 0));
    EXPECT_EQ(shot.pixelColor(view->BitmapToScreenX(4) + 1, view->BitmapToScreenY(2) + 1), QColor(0, 0, 0));
    // A 1-bit picture shows black and white.
    view->SetBitmap(makeBilevel(10, 10));
    const QImage mono = view->viewport()->grab().toImage();
    EXPECT_EQ(mono.pixelColor(1, 1), view->Bitmap().pixel(0, 0) ? QColor(255, 255, 255) : QColor(0, 0, 0));
}

// At a zoom where the picture's last screen column covers only part of a
// bitmap column, that column must still be painted: the background (white
// here) must not show inside the picture.
TEST(RasterView, TheLastScreenColumnAndRowShowThePicture)
{
    // Enlarged and slightly reduced a small picture; reduced, where one
    // screen pixel covers several bitmap columns, a photo as the preview
    // shows it fitted or turned.
    struct Case { int bw, bh, cw, ch; std::vector<double> zooms; };
    const Case cases[] = {{100, 80, 300, 200, {100.4, 127.3, 66.7, 250.0}},
                          {3000, 4000, 1000, 1000, {25.2, 24.867, 12.34, 5.17, 33.1}}};
    for (const Case& c : cases) {
        TRasterBitmap bmp(c.bw, c.bh, TPixelFormat::pf24bit);
        bmp.fill(rgbColor(255, 0, 0));
        auto view = makeView(c.cw, c.ch, bmp);
        view->SetBackground(rgbColor(255, 255, 255));
        for (double zoom : c.zooms) {
            view->SetZoom(zoom);
            const QImage shot = view->viewport()->grab().toImage();
            const int right = view->OffsetX() + view->VisibleWidth() - 1;
            const int bottom = view->OffsetY() + view->VisibleHeight() - 1;
            EXPECT_EQ(shot.pixelColor(right, view->OffsetY()), QColor(255, 0, 0)) << zoom;
            EXPECT_EQ(shot.pixelColor(view->OffsetX(), bottom), QColor(255, 0, 0)) << zoom;
            EXPECT_EQ(shot.pixelColor(right, bottom), QColor(255, 0, 0)) << zoom;
        }
    }
}

TEST(RasterView, DraggingSelectsAndGripsResize)
{
    auto view = makeView(300, 200, makeTestPicture(200, 150));
    view->SetMouseInteract(miSelect);
    view->SetSelectionBase(rssbBitmap);
    int changes = 0;
    view->OnSelectionChange = [&](TRasterView* sender) {
        EXPECT_EQ(sender, view.get());
        ++changes;
    };
    QWidget* vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(vp, QPoint(60, 50));
    QTest::mouseMove(vp, QPoint(80, 70));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(80, 70));
    ASSERT_TRUE(view->HasSelection());
    EXPECT_EQ(view->SelectionRect(), (TRSRect{20, 30, 81, 71}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view->Zoom(), 100) << "a drag is not a click";

    // The right edge's grip sits at (81, 50): drag it to 120.
    EXPECT_EQ(view->GripAt(81, 50), 5);
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(81, 50));
    QTest::mouseMove(vp, QPoint(120, 50));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(120, 50));
    EXPECT_EQ(view->SelectionRect(), (TRSRect{20, 30, 121, 71}));

    // Dragging the bottom-right grip past the top-left corner mirrors it.
    EXPECT_EQ(view->DragGrip(2, 5, 10), 0);
    EXPECT_EQ(view->SelectionRect(), (TRSRect{6, 11, 20, 30}));
    // Beyond the picture the selection is clamped.
    view->DragGrip(0, -50, -50);
    EXPECT_EQ(view->SelectionRect().Left, 0);
    EXPECT_EQ(view->SelectionRect().Top, 0);

    TRasterBitmap copy;
    view->SetSelectionRect({2, 3, 12, 8});
    view->CopySelection(copy);
    ASSERT_EQ(copy.width(), 10);
    ASSERT_EQ(copy.height(), 5);
    EXPECT_EQ(copy.pixel(0, 0), view->Bitmap().pixel(2, 3));
    EXPECT_EQ(copy.pixel(9, 4), view->Bitmap().pixel(11, 7));

    // The selection is drawn with the inverting pen.
    const QImage shot = vp->grab().toImage();
    const QColor under = QColor(colorRed(view->Bitmap().pixel(2, 5)), colorGreen(view->Bitmap().pixel(2, 5)),
                                colorBlue(view->Bitmap().pixel(2, 5)));
    EXPECT_EQ(shot.pixelColor(view->BitmapToScreenX(2), view->BitmapToScreenY(5)),
              QColor(255 - under.red(), 255 - under.green(), 255 - under.blue()));

    changes = 0;
    view->ClearSelection();
    view->ClearSelection();
    EXPECT_FALSE(view->HasSelection());
    EXPECT_EQ(changes, 1);
}

TEST(RasterView, ClientAreaSelectionsConvertTheCorners)
{
    auto view = makeView(300, 200, makeTestPicture(200, 150));
    view->SetZoom(200);
    view->SetSelectionBase(rssbClientArea);
    view->SelectRectangle(10, 10, 10, 40); // x1 = x2: ignored
    EXPECT_FALSE(view->HasSelection());
    view->SelectRectangle(10, 20, 50, 60);
    EXPECT_EQ(view->SelectionRect(), (TRSRect{view->ScreenToBitmapX(10), view->ScreenToBitmapY(20),
                                              view->ScreenToBitmapX(50) + 1, view->ScreenToBitmapY(60) + 1}));
}

TEST(RasterView, ClicksZoomAboutThePointAndDragsScroll)
{
    auto view = makeView(200, 200, makeTestPicture(400, 400));
    view->SetScrollBars(ssNone);
    view->SetMouseInteract(miZoom | miScroll);
    QWidget* vp = view->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_EQ(view->Zoom(), 200);
    // The clicked point (150, 50) is now the centre, as far as the range allows.
    EXPECT_EQ(view->ScreenToBitmapX(100), 150);
    EXPECT_EQ(view->ViewY(), 0);
    QTest::mouseClick(vp, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(view->Zoom(), 100);

    view->SetViewXY(100, 100);
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(vp, QPoint(70, 90));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(70, 90));
    EXPECT_EQ(view->ViewX(), 130);
    EXPECT_EQ(view->ViewY(), 110);
    EXPECT_EQ(view->Zoom(), 100);
}

// A view whose selection keeps height / width = ratio, as a photo preview needs.
class RatioView : public TRasterView
{
public:
    double ratio = 0.75;
    void SelectRectangle(int x1, int y1, int x2, int y2, bool add) override
    {
        TRasterView::SelectRectangle(x1, y1, x2, y2, add);
        if (!HasSelection())
            return;
        TRSRect r = SelectionRect();
        r.Bottom = r.Top + roundEven(r.width() * ratio);
        SetSelectionRect(r);
    }
};

TEST(RasterView, ASubclassConstrainsTheSelection)
{
    RatioView view;
    view.SetBorderStyle(bsNone);
    view.resize(400, 300);
    view.SetBitmap(makeTestPicture(300, 250));
    view.SetMouseInteract(miSelect);
    view.SetSelectionBase(rssbBitmap);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(view.viewport(), QPoint(209, 40));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(209, 40));
    EXPECT_EQ(view.SelectionRect(), (TRSRect{10, 10, 210, 160}));
}

TEST(RasterView, LoadingThroughAnAttachedIORepaintsAndDetachesOnDestruction)
{
    TempDir dir;
    savePicture(makeTestPicture(64, 32), dir.file("p.png"));
    TRasterIO io;
    {
        auto view = makeView(100, 100, TRasterBitmap());
        view->SetBackground(rgbColor(1, 2, 3));
        view->SetSelectionRect({70, 0, 90, 10});
        io.SetAttachedRaster(view.get());
        EXPECT_EQ(io.Background(), rgbColor(1, 2, 3));
        io.LoadFromFile(dir.file("p.png"));
        EXPECT_EQ(view->Bitmap().width(), 64);
        EXPECT_FALSE(view->HasSelection()) << "a picture of another size takes the selection with it";
        // A selection reaching below the picture (held to a ratio) survives a change of pixels.
        view->SetSelectionRect({0, 20, 40, 50});
        TRasterProc proc;
        proc.SetAttachedRaster(view.get());
        proc.ConvertToGray();
        EXPECT_TRUE(view->HasSelection());
        EXPECT_EQ(view->Bitmap().pixel(5, 25) & 0xFF, (view->Bitmap().pixel(5, 25) >> 8) & 0xFF);
    }
    EXPECT_EQ(io.AttachedRaster(), nullptr);
}

} // namespace
