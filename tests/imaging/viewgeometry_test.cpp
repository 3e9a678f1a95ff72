// The view mapping and the grip geometry, with expectations worked out by
// hand from the formulas (zoom, scroll, centring, halves to even, truncation
// toward zero), never with the functions under test.
#include "imaging/viewgeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewGeometry, LayoutCentresAPictureSmallerThanTheClient)
{
    // 400 x 300 at 20 % is 80 x 60 in a client of 200 x 100.
    const TViewMapping m = viewLayout(400, 300, 20, 200, 100, true);
    EXPECT_EQ(m.ZoomedWidth(), 80);
    EXPECT_EQ(m.VisibleWidth, 80);
    EXPECT_EQ(m.VisibleHeight, 60);
    EXPECT_EQ(m.OffsetX, 60);
    EXPECT_EQ(m.OffsetY, 20);
    EXPECT_EQ(m.BitmapToScreenX(0), 60);
    EXPECT_EQ(m.ScreenToBitmapX(65), 25);

    // Not centred, or larger than the client: no offset, visible size cut to the client.
    const TViewMapping left = viewLayout(400, 300, 20, 200, 100, false);
    EXPECT_EQ(left.OffsetX, 0);
    const TViewMapping big = viewLayout(891, 630, 33, 200, 100, true);
    EXPECT_EQ(big.ZoomedWidth(), 294); // 294.03
    EXPECT_EQ(big.ZoomedHeight(), 208); // 207.9
    EXPECT_EQ(big.VisibleWidth, 200);
    EXPECT_EQ(big.OffsetX, 0);
    // 891 x 630 at 127 % fits 1280 x 800 across: 1131.57 -> 1132, 800.1 -> 800.
    const TViewMapping fit = viewLayout(891, 630, 127, 1280, 800, true);
    EXPECT_EQ(fit.OffsetX, 74);
    EXPECT_EQ(fit.OffsetY, 0);
}

TEST(ViewGeometry, MappingRoundsHalvesToEvenAndTruncatesTowardZero)
{
    struct Row
    {
        const char* what;
        double zoom;
        int viewX, offsetX;
        int bitmapX, screenX; // BitmapToScreenX(bitmapX) = screenX
    };
    const Row toScreen[] = {
        {"100 %, no scroll", 100, 0, 0, 10, 10},
        {"100 %, scrolled 50", 100, 50, 0, 60, 10},
        {"50 %: 0.5 goes to 0", 50, 0, 0, 1, 0},
        {"50 %: 1.5 goes to 2", 50, 0, 0, 3, 2},
        {"50 %: 2.5 goes to 2", 50, 0, 0, 5, 2},
        {"50 %: 3.5 goes to 4", 50, 0, 0, 7, 4},
        {"200 %, scrolled 3: -1.5 goes to -2", 200, 3, 0, 10, 16},
        {"200 %, scrolled 30", 200, 30, 0, 10, -10},
        {"33 %: 0.99 goes to 1", 33, 0, 0, 3, 1},
        {"offset added after rounding", 50, 0, 7, 5, 9},
        {"negative bitmap coordinate", 100, 0, 12, -20, -8},
    };
    for (const Row& r : toScreen) {
        TViewMapping m = viewLayout(400, 300, r.zoom, 1000, 1000, false, r.viewX, 0);
        m.OffsetX = r.offsetX;
        EXPECT_EQ(m.BitmapToScreenX(r.bitmapX), r.screenX) << r.what;
    }

    struct Back
    {
        const char* what;
        double zoom;
        int viewX, offsetX;
        int screenX, bitmapX; // ScreenToBitmapX(screenX) = bitmapX
    };
    const Back toBitmap[] = {
        {"100 %", 100, 0, 0, 10, 10},
        {"50 %: two bitmap pixels per client pixel", 50, 0, 0, 3, 6},
        {"200 %, scrolled 30: first column 15", 200, 30, 0, 11, 20},
        {"300 %: -1/3 truncates to 0", 300, 0, 0, -1, 0},
        {"300 %: -4/3 truncates to -1", 300, 0, 0, -4, -1},
        {"left of the offset", 100, 0, 60, 50, -10},
    };
    for (const Back& r : toBitmap) {
        TViewMapping m = viewLayout(400, 300, r.zoom, 100, 100, false, r.viewX, 0);
        m.OffsetX = r.offsetX;
        EXPECT_EQ(m.ScreenToBitmapX(r.screenX), r.bitmapX) << r.what;
    }

    // Absurd coordinates land far away instead of overflowing.
    const TViewMapping wide = viewLayout(400, 300, 200, 100, 100, false);
    EXPECT_EQ(wide.BitmapToScreenX(2147483647), 1000000000);
    EXPECT_EQ(wide.BitmapToScreenY(-2147483647 - 1), -1000000000);
    EXPECT_EQ(viewLayout(400, 300, 10, 100, 100, false).ScreenToBitmapX(-2147483647 - 1), -1000000000);

    // The vertical mapping follows ViewY and OffsetY, not the horizontal ones.
    TViewMapping m = viewLayout(400, 300, 200, 100, 100, false, 0, 30);
    m.OffsetY = 5;
    EXPECT_EQ(m.BitmapToScreenY(10), -5);
    EXPECT_EQ(m.ScreenToBitmapY(27), 26);
}

TEST(ViewGeometry, VisiblePartAndClamping)
{
    // 200 %, scrolled to (100, 40) in a 300 x 200 client: bitmap 50..200 across, 20..120 down.
    const TViewMapping m = viewLayout(400, 300, 200, 300, 200, false, 100, 40);
    EXPECT_EQ(m.VisibleBitmapRect(), (TPixelRect{50, 20, 200, 120}));
    EXPECT_EQ(m.VisibleClientRect(), (TPixelRect{0, 0, 299, 199}));

    // A centred 80 x 60 picture at (60, 20): a press may lie one past the last column, a drag not.
    const TViewMapping c = viewLayout(400, 300, 20, 200, 100, true);
    EXPECT_EQ(c.ClampToPicture({500, -5}, 1), (TViewPoint{140, 20}));
    EXPECT_EQ(c.ClampToPicture({500, 500}, 0), (TViewPoint{139, 79}));
    EXPECT_EQ(c.ClampToPicture({70, 30}, 0), (TViewPoint{70, 30}));
    // Without a picture every point goes to the offset, never out of range.
    const TViewMapping none = viewLayout(0, 0, 100, 200, 100, true);
    EXPECT_EQ(none.ClampToPicture({5, 5}, 0), (TViewPoint{100, 50}));
}

TEST(ViewGeometry, GripsOfARectangleAndTheirHitSquares)
{
    const auto g = rectangleGrips(10, 20, 30, 41);
    const TViewPoint expected[8] = {{10, 20}, {30, 20}, {30, 41}, {10, 41}, {10, 30}, {30, 30}, {20, 20}, {20, 41}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g[i], expected[i]) << "grip " << i;

    // x - 4 <= px < x + 4: eight pixels, the drawn square covers exactly those.
    const TViewPoint p{10, 20};
    struct Hit { int x, y; bool hit; };
    const Hit hits[] = {{6, 16, true}, {13, 23, true}, {14, 20, false}, {5, 20, false},
                        {10, 24, false}, {10, 15, false}, {10, 20, true}};
    for (const Hit& h : hits)
        EXPECT_EQ(gripHit(p, h.x, h.y), h.hit) << h.x << "," << h.y;
    EXPECT_EQ(gripSquare(p), (TPixelRect{6, 16, 13, 23}));

    EXPECT_EQ(rectCentre({10, 20, 29, 39}), (TViewPoint{20, 30}));
    EXPECT_EQ(rectCentre({29, 39, 10, 20}), (TViewPoint{20, 30})) << "normalised first";
    EXPECT_EQ(rectCentre({0, 0, 2, 2}), (TViewPoint{1, 1}));
}

TEST(ViewGeometry, RectanglesNormaliseAndIntersectWithTouchingEdges)
{
    EXPECT_EQ((TPixelRect{9, 8, 1, 2}).normalized(), (TPixelRect{1, 2, 9, 8}));
    const TPixelRect a{0, 0, 10, 10};
    EXPECT_TRUE(a.intersects({10, 10, 20, 20}));
    EXPECT_FALSE(a.intersects({11, 0, 20, 10}));
    EXPECT_TRUE(a.intersects({20, 5, 5, 6})) << "the other rectangle reversed";
    EXPECT_TRUE(a.contains(10, 0));
    EXPECT_FALSE(a.contains(11, 0));
}

} // namespace
