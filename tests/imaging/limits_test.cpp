// The size limit applies to what is decoded and comes from the machine, and
// no stale memory reaches a written file through the padding of a row.
#include "imaging/rasterio.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

// A grey JPEG of width x height with a horizontal ramp, written row by row
// through libjpeg, so that a picture larger than the program would open
// whole costs no more memory than a row.
void writeRampJpeg(const std::string& path, int width, int height)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        row[static_cast<size_t>(x)] = JSAMPLE(x * 255 / (width - 1));
    JSAMPROW rows[1] = {row.data()};
    for (int y = 0; y < height; ++y)
        jpeg_write_scanlines(&c, rows, 1);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// A stitched panorama of 151 million pixels opens at a reduced scale for
// its thumbnail, as djpeg decodes it.
TEST(ImagingLimits, APanoramaGivesItsThumbnail)
{
    TempDir dir;
    const std::string path = dir.file("panorama.jpg");
    writeRampJpeg(path, 14204, 10652);
    TRasterBitmap bmp;
    TRasterIO io;
    io.SetAttachedBitmap(&bmp);
    io.Params.JPEGScale = TJPEGScale::jsAuto;
    io.Params.RequestedWidth = 160;
    io.Params.RequestedHeight = 120;
    io.LoadFromFile(path);
    ASSERT_FALSE(io.Failed()) << io.FailReason();
    EXPECT_EQ(io.FileInfo().ScaleDenominator, 8);
    EXPECT_EQ(bmp.width(), 1776); // libjpeg rounds the scaled size up
    EXPECT_EQ(bmp.height(), 1332);
    const TRasterBitmap theirs = readPnmFrom("djpeg -scale 1/8 -pnm " + shellQuote(path));
    ASSERT_FALSE(theirs.empty()) << "djpeg (libjpeg-turbo-progs) must be installed";
    EXPECT_LE(maxDifference(bmp.to24(), theirs.to24()), 1);
}

// What no machine here holds is refused with a reason, before anything is
// allocated: a header that claims 65500 x 65500 pixels, read whole.
TEST(ImagingLimits, ThePictureDecodedMustFitTheMachine)
{
    EXPECT_TRUE(TRasterBitmap::sizeAllowed(14204, 10652) || TRasterBitmap::MaxBytes() < 454LL * 1024 * 1024);
    EXPECT_FALSE(TRasterBitmap::sizeAllowed(65535, 65535));
    EXPECT_LE(TRasterBitmap::MaxBytes(), TRasterBitmap::MaxBytesCeiling);

    TempDir dir;
    writeRampJpeg(dir.file("small.jpg"), 16, 16);
    std::string bytes = readFileBytes(dir.file("small.jpg"));
    const size_t sof = bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    bytes[sof + 5] = bytes[sof + 7] = '\xFF'; // height and width 65500 (0xFFDC)
    bytes[sof + 6] = bytes[sof + 8] = '\xDC';
    TRasterIO io;
    bool ok = true;
    loadPicture(dir.write("huge.jpg", bytes), &ok, &io);
    EXPECT_FALSE(ok);
    EXPECT_NE(io.FailReason().find("too large"), std::string::npos) << io.FailReason();
}

// Rows are padded to 4 bytes. Decoders write every pixel but not the
// padding, and the BMP writer once copied whole rows: memory left over from
// earlier work went into the Thumbs copies of an album.
TEST(ImagingLimits, RowPaddingIsZeroInMemoryAndInFiles)
{
    TempDir dir;
    writeRampJpeg(dir.file("five.jpg"), 5, 3); // 15 bytes a row, 1 of padding
    for (int round = 0; round < 4; ++round) {
        {
            std::vector<uint8_t> stale(16 * 3, 0xAB); // what the heap holds before the decoder's bitmap
            (void)stale;
        }
        bool ok = false;
        const TRasterBitmap bmp = loadPicture(dir.file("five.jpg"), &ok);
        ASSERT_TRUE(ok);
        for (int y = 0; y < bmp.height(); ++y)
            EXPECT_EQ(bmp.scanLine(y)[15], 0) << "row " << y;
    }
    // The writer, from bitmaps whose padding (and spare bits) hold garbage.
    const struct { TPixelFormat format; int width; size_t dataBytes; } cases[] = {
        {TPixelFormat::pf24bit, 5, 15}, {TPixelFormat::pf1bit, 5, 1}};
    for (const auto& c : cases) {
        TRasterBitmap bmp(c.width, 2, c.format);
        bmp.fill(rgbColor(255, 255, 255));
        for (int y = 0; y < 2; ++y)
            std::memset(bmp.scanLine(y) + c.dataBytes, 0xAB, bmp.stride() - c.dataBytes);
        if (c.format == TPixelFormat::pf1bit)
            bmp.scanLine(0)[0] |= 0x07; // the three bits past the fifth pixel
        const std::string path = dir.file("out.bmp");
        savePicture(bmp, path);
        const std::string file = readFileBytes(path);
        const size_t pixels = uint8_t(file[10]) | uint8_t(file[11]) << 8;
        for (int row = 0; row < 2; ++row) {
            const size_t start = pixels + row * bmp.stride();
            for (size_t i = c.dataBytes; i < bmp.stride(); ++i)
                EXPECT_EQ(file[start + i], 0) << "row " << row << " byte " << i;
            if (c.format == TPixelFormat::pf1bit) {
                EXPECT_EQ(uint8_t(file[start]) & 0x07, 0) << "row " << row;
            }
        }
    }
}

} // namespace
