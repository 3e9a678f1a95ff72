// Page copies made from full-size photos: the smallest JPEG scale that covers
// the copy, the full size recorded all the same, and failures as errors.
#include "album/pagecopy.h"
#include "imaging/rasterio.h"
#include "imaging/resample.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

TEST(PageCopy, JpegIsDecodedAtTheSmallestScaleThatCoversTheCopy)
{
    TempDir dir;
    struct Row
    {
        int w, h, width;  // photo and copy width
        int copyHeight;   // Round(h * width / w)
        int denominator;  // the scale decoded at
    };
    const Row rows[] = {
        {1600, 1200, 240, 180, 4}, // 1/8 would give 200 pixels: too few
        {4000, 3000, 240, 180, 8},
        {1200, 1600, 240, 320, 4}, // portrait
        {1001, 333, 300, 100, 2},  // 99.8 rounds to 100
        {200, 150, 240, 180, 1},   // smaller than the copy: full size, stretched
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
        const std::string file = dir.file("photo.jpg");
        savePicture(makeSmoothPicture(r.w, r.h), file);
        TRasterIO io;
        TRasterBitmap copy;
        int ow = 0, oh = 0;
        MakePhotoCopy(io, file, r.width, copy, ow, oh);
        EXPECT_EQ(copy.width(), r.width);
        EXPECT_EQ(copy.height(), r.copyHeight);
        EXPECT_EQ(ow, r.w) << "the full size is recorded, not the decoded one";
        EXPECT_EQ(oh, r.h);
        EXPECT_EQ(io.FileInfo().ScaleDenominator, r.denominator);
        EXPECT_EQ(io.Params.JPEGScale, TJPEGScale::jsFullSize) << "the component's settings are restored";

        // The same picture as from a full-size decode, up to the DCT's own rounding.
        const TRasterBitmap full = loadPicture(file);
        const TRasterBitmap reference = resampleBitmap(full, r.width, r.copyHeight, TResampleFilter::rfNone);
        EXPECT_GT(psnr(copy, reference), 30.0);
    }
}

TEST(PageCopy, OtherFormatsAndFailures)
{
    TempDir dir;
    TRasterIO io;
    TRasterBitmap copy;
    int ow = 0, oh = 0;
    savePicture(makeTestPicture(90, 60), dir.file("p.png"));
    MakePhotoCopy(io, dir.file("p.png"), 30, copy, ow, oh);
    EXPECT_EQ(copy.width(), 30);
    EXPECT_EQ(copy.height(), 20);
    EXPECT_EQ(ow, 90);

    // A file that cannot be decoded, one of a type no reader knows and a
    // missing one are errors that name the file; the bitmap is kept.
    const std::string damaged = dir.write("bad.jpg", std::string("\xFF\xD8\xFF\xE0garbage", 11));
    const std::string unknown = dir.write("notes.doc", "text");
    for (const std::string& file : {damaged, unknown, dir.file("missing.jpg")}) {
        SCOPED_TRACE(file);
        try {
            MakePhotoCopy(io, file, 30, copy, ow, oh);
            ADD_FAILURE() << "no error";
        } catch (const ERasterError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
        EXPECT_EQ(copy.width(), 30);
    }
    EXPECT_EQ(ProportionalHeight(0, 50, 30), 50) << "no division by a zero width";
}

} // namespace
