// TRasterProc and the effects: sizes, kernels, rotation, grey, effects.
#include "imaging/rastereffects.h"
#include "imaging/rasterproc.h"
#include "imaging/rotate.h"
#include "tests/imaging/imagingtest.h"

#include <gtest/gtest.h>

namespace {

TEST(RasterProc, ResampleSizes)
{
    struct Row { int w, h, expectW, expectH; };
    const Row rows[] = {
        {200, -1, 200, 150}, {-1, 100, 133, 100}, {-1, -1, 400, 300}, {0, 10, 400, 300},
        {-2, 10, 400, 300},  {1, -1, 1, 1},       {50, 60, 50, 60},
    };
    for (const Row& r : rows) {
        TRasterBitmap bmp = makeTestPicture(400, 300);
        TRasterProc proc;
        proc.SetAttachedBitmap(&bmp);
        proc.Resample(r.w, r.h, TResampleFilter::rfNone);
        EXPECT_EQ(bmp.width(), r.expectW) << r.w << "," << r.h;
        EXPECT_EQ(bmp.height(), r.expectH) << r.w << "," << r.h;
    }
    // An empty picture cannot give proportions.
    TRasterBitmap empty(0, 0, TPixelFormat::pf24bit);
    TRasterProc proc;
    proc.SetAttachedBitmap(&empty);
    proc.Resample(10, -1, TResampleFilter::rfBSpline);
    EXPECT_EQ(empty.width(), 0);
}

TEST(RasterProc, EveryFilterKeepsFlatAreasFlatAndAveragesDetail)
{
    const TResampleFilter filters[] = {TResampleFilter::rfTriangle, TResampleFilter::rfHermite, TResampleFilter::rfBell,
                                       TResampleFilter::rfBSpline, TResampleFilter::rfLanczos3, TResampleFilter::rfMitchell};
    for (TResampleFilter f : filters) {
        TRasterBitmap flat(40, 30, TPixelFormat::pf24bit);
        flat.fill(rgbColor(10, 200, 99));
        for (auto [w, h] : {std::pair{13, 7}, std::pair{97, 61}}) {
            const TRasterBitmap out = resampleBitmap(flat, w, h, f);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(out.pixel(x, y), rgbColor(10, 200, 99)) << int(f);
        }
        // A one-pixel checker shrunk by 8 becomes mid grey.
        TRasterBitmap checker(64, 64, TPixelFormat::pf24bit);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                checker.setPixel(x, y, (x + y) % 2 ? 0xFFFFFF : 0);
        const TRasterBitmap small = resampleBitmap(checker, 8, 8, f);
        for (int y = 1; y < 7; ++y)
            for (int x = 1; x < 7; ++x)
                EXPECT_NEAR(int(small.pixel(x, y) & 0xFF), 128, 3) << int(f);
    }
}

TEST(RasterProc, PlainStretchingCopiesPixelsAndOneBitStaysOneBit)
{
    const TRasterBitmap src = makeTestPicture(5, 4);
    const TRasterBitmap twice = resampleBitmap(src, 10, 8, TResampleFilter::rfNone);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(twice.pixel(x, y), src.pixel(x / 2, y / 2));
    const TRasterBitmap bw = makeBilevel(9, 9);
    const TRasterBitmap bw2 = resampleBitmap(bw, 18, 18, TResampleFilter::rfBSpline);
    ASSERT_TRUE(bw2.is1());
    EXPECT_EQ(bw2.pixel(4, 6), bw.pixel(2, 3));
}

TEST(RasterProc, QuarterTurnsAreExact)
{
    const TRasterBitmap src = makeTestPicture(7, 4);
    TRasterBitmap bmp = src;
    TRasterProc proc;
    proc.SetAttachedBitmap(&bmp);
    proc.Rotate(90, false);
    ASSERT_EQ(bmp.width(), 4);
    ASSERT_EQ(bmp.height(), 7);
    // Counter-clockwise: the top-right corner goes to the top-left.
    EXPECT_EQ(bmp.pixel(0, 0), src.pixel(6, 0));
    EXPECT_EQ(bmp.pixel(3, 6), src.pixel(0, 3));
    proc.Rotate(-90, false);
    EXPECT_TRUE(bmp.samePixels(src));
    proc.Rotate(-90, false); // clockwise: the top-left corner goes to the top-right
    EXPECT_EQ(bmp.pixel(3, 0), src.pixel(0, 0));
    proc.Rotate(450, false); // 450 = 360 + 90
    EXPECT_TRUE(bmp.samePixels(src));
    proc.Rotate(180, false);
    EXPECT_EQ(bmp.pixel(0, 0), src.pixel(6, 3));
    proc.Rotate(-180, true);
    EXPECT_TRUE(bmp.samePixels(src));
}

TEST(RasterProc, OtherAnglesShearWithTheBackgroundInTheCorners)
{
    TRasterBitmap bmp(60, 40, TPixelFormat::pf24bit);
    bmp.fill(rgbColor(200, 10, 10));
    // A blue mark at the right edge, middle height.
    for (int y = 18; y < 22; ++y)
        for (int x = 54; x < 60; ++x)
            bmp.setPixel(x, y, rgbColor(0, 0, 255));
    for (bool aa : {false, true}) {
        TRasterBitmap work = bmp;
        TRasterProc proc;
        proc.SetAttachedBitmap(&work);
        proc.SetBackground(rgbColor(0, 255, 0));
        proc.Rotate(30, aa);
        EXPECT_NEAR(work.width(), 60 * 0.866 + 40 * 0.5, 1.5);
        EXPECT_NEAR(work.height(), 60 * 0.5 + 40 * 0.866, 1.5);
        EXPECT_EQ(work.pixel(0, 0), rgbColor(0, 255, 0));
        EXPECT_EQ(work.pixel(work.width() - 1, work.height() - 1), rgbColor(0, 255, 0));
        EXPECT_EQ(work.pixel(work.width() / 2, work.height() / 2), rgbColor(200, 10, 10));
        // Counter-clockwise: the mark moved up from the middle row.
        int markY = -1;
        for (int y = 0; y < work.height() && markY < 0; ++y)
            for (int x = 0; x < work.width(); ++x)
                if (work.pixel(x, y) == rgbColor(0, 0, 255)) {
                    markY = y;
                    break;
                }
        ASSERT_GE(markY, 0);
        EXPECT_LT(markY, work.height() / 2 - 8);
    }
}

TEST(RasterProc, GreyLevelsUseWeightsThatAddUpTo99)
{
    struct Row { TColor in; uint8_t grey; };
    const Row rows[] = {{rgbColor(255, 0, 0), 53}, {rgbColor(0, 255, 0), 181}, {rgbColor(0, 0, 255), 17},
                        {rgbColor(255, 255, 255), 252}, {0, 0}};
    for (const Row& r : rows) {
        TRasterBitmap bmp(2, 2, TPixelFormat::pf24bit);
        bmp.fill(r.in);
        TRasterProc proc;
        proc.SetAttachedBitmap(&bmp);
        proc.ConvertToGray();
        EXPECT_EQ(bmp.pixel(1, 1), rgbColor(r.grey, r.grey, r.grey));
    }
}

class SelectingView : public TRasterHost
{
public:
    TRasterBitmap bitmap;
    TRasterBitmap& hostBitmap() override { return bitmap; }
    TColor hostBackground() const override { return 0xFFFFFF; }
    bool hostSelection(int& l, int& t, int& r, int& b) const override
    {
        l = 1;
        t = 1;
        r = 3;
        b = 2;
        return true;
    }
    void hostBitmapChanged() override {}
};

TEST(RasterProc, GreyOfASelectionTouchesOnlyTheSelection)
{
    SelectingView view;
    view.bitmap.allocate(4, 3, TPixelFormat::pf24bit);
    view.bitmap.fill(rgbColor(255, 0, 0));
    TRasterProc proc;
    proc.SetAttachedRaster(&view);
    int rows = 0;
    proc.OnProgress = [&](TRasterComponent*, int) { ++rows; };
    proc.ConvertToGray();
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(view.bitmap.pixel(1, 1), rgbColor(53, 53, 53));
    EXPECT_EQ(view.bitmap.pixel(2, 1), rgbColor(53, 53, 53));
    EXPECT_EQ(view.bitmap.pixel(3, 1), rgbColor(255, 0, 0));
    EXPECT_EQ(view.bitmap.pixel(1, 0), rgbColor(255, 0, 0));
}

TEST(RasterProc, OneBitPicturesAreNotRotatedOrGreyed)
{
    TRasterBitmap bmp = makeBilevel(5, 3);
    const TRasterBitmap before = bmp;
    TRasterProc proc;
    proc.SetAttachedBitmap(&bmp);
    proc.Rotate(90, false);
    proc.ConvertToGray();
    EXPECT_TRUE(bmp.samePixels(before));
}

TEST(RasterEffects, NeutralSettingsChangeNothingAndOthersDo)
{
    const TRasterBitmap src = makeTestPicture(20, 10);
    TRasterBitmap a = src;
    adjustContrast(a, 0, 0);
    adjustRGB(a, 0, 0, 0);
    const int identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    applyUserFilter(a, identity, 1, 0);
    EXPECT_TRUE(a.samePixels(src));
    adjustHSV(a, 0, 0, 0);
    adjustHSL(a, 0, 0, 0);
    EXPECT_LE(maxDifference(a, src), 1);

    TRasterBitmap b = src;
    adjustRGB(b, 300, -300, 0);
    EXPECT_EQ(b.pixel(3, 3) & 0xFFFF, 0x00FFu); // red full, green none

    TRasterBitmap c(4, 1, TPixelFormat::pf24bit);
    for (int x = 0; x < 4; ++x)
        c.setPixel(x, 0, rgbColor(uint8_t(100 + x * 10), uint8_t(100 + x * 10), uint8_t(100 + x * 10)));
    equalize(c);
    EXPECT_EQ(c.pixel(0, 0), 0u);
    EXPECT_EQ(c.pixel(3, 0), 0xFFFFFFu);

    TRasterBitmap d(3, 1, TPixelFormat::pf24bit);
    d.fill(rgbColor(255, 0, 0));
    adjustHSV(d, 120, 0, 0); // red turned by 120 degrees is green
    EXPECT_EQ(d.pixel(1, 0), rgbColor(0, 255, 0));

    TRasterBitmap e(3, 3, TPixelFormat::pf24bit);
    e.fill(rgbColor(10, 10, 10));
    e.setPixel(1, 1, rgbColor(100, 100, 100));
    const int blur[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    applyUserFilter(e, blur, 9, 0);
    EXPECT_EQ(e.pixel(1, 1), rgbColor(20, 20, 20));
}

} // namespace
