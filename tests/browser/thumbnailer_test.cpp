// Thumbnails as the grid makes them, and photos turned upright by their EXIF
// orientation, compared with ImageMagick's -auto-orient.
#include "browser/model/thumbnailer.h"
#include "imaging/exiforientation.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

// Sample pictures for the orientation tests are named goexif_f1-exif.jpg to goexif_f8-exif.jpg,
// the digit being the orientation each one carries.
std::string exifData(const std::string& name)
{
    return testDataDir() + "/exif/" + name;
}

// The markers of a JPEG file as TRasterIO reads them.
std::vector<TRasterMarker> markersOf(const std::string& file)
{
    TRasterIO io;
    // No success flag is asked for here, so the result is whatever markers io.Params holds once
    // the load returns.
    loadPicture(file, nullptr, &io);
    return io.Params.Markers;
}

} // namespace

TEST(Orientation, EveryOrientationTurnsUprightAsImageMagickTurnsIt)
{
    ASSERT_TRUE(toolExists("convert")) << "install scripts/deps/test-imaging.txt";
    // The values 1 to 8 cover every EXIF orientation, and each sample file carries the value named
    // in it.
    for (int o = 1; o <= 8; ++o) {
        const std::string file = exifData("goexif_f" + std::to_string(o) + "-exif.jpg");
        TRasterIO io;
        bool ok = false;
        TRasterBitmap ours = loadPicture(file, &ok, &io);
        ASSERT_TRUE(ok) << file;
        // orientLoadedPhoto turns ours in place and returns the tag it read, so the result must
        // equal the file's own number.
        EXPECT_EQ(orientLoadedPhoto(ours, io.Params), o) << file;
        const TRasterBitmap theirs = readPnmFrom("convert " + shellQuote(file) + " -auto-orient ppm:-");
        // For orientations 5 to 8 the upright picture swaps width and height, so checking the
        // width alone catches a quarter turn that was skipped.
        EXPECT_EQ(ours.width(), 40) << file << ": every one shows an upright F, 40 x 80";
        // A difference of up to 2 per channel is allowed, for small decoding differences between
        // the two programs.
        EXPECT_LE(maxDifference(ours, theirs), 2) << file;
    }
    // 1-bit pictures turn as well and stay 1-bit.
    const TRasterBitmap bilevel = makeBilevel(13, 7);
    // Orientation 6 is a quarter turn clockwise, so the 13 x 7 picture becomes 7 x 13.
    const TRasterBitmap turned = orientUpright(bilevel, 6);
    ASSERT_TRUE(turned.is1());
    EXPECT_EQ(turned.width(), 7);
    EXPECT_EQ(turned.pixel(0, 0), bilevel.pixel(0, 6)) << "turned clockwise: the bottom-left comes to the top-left";
    // The bottom-right of the 7 x 13 result, (6, 12), takes the old top-right, (12, 0).
    EXPECT_EQ(turned.pixel(6, 12), bilevel.pixel(12, 0));
}

TEST(Orientation, DamagedOrMissingTagsReadAsOneAndRewritingTouchesOnlyTheValue)
{
    // This sample gives a real EXIF segment with orientation 6 to rewrite and to damage.
    std::vector<TRasterMarker> markers = markersOf(exifData("goexif_f6-exif.jpg"));
    ASSERT_EQ(exifOrientation(markers), 6);
    const std::vector<TRasterMarker> before = markers;
    ASSERT_TRUE(setExifOrientation(markers, 1));
    EXPECT_EQ(exifOrientation(markers), 1);
    // changed counts differing bytes over every marker, and the sizes must match first, so a
    // rewrite may neither grow nor shrink a segment.
    size_t changed = 0;
    for (size_t i = 0; i < markers.size(); ++i) {
        ASSERT_EQ(markers[i].Data.size(), before[i].Data.size());
        for (size_t k = 0; k < markers[i].Data.size(); ++k)
            changed += markers[i].Data[k] != before[i].Data[k];
    }
    EXPECT_EQ(changed, 1u) << "only the low byte of the value changes (6 to 1)";

    // Cut short, wrong byte order mark, directory beyond the end, a value out
    // of range, no EXIF at all: all read as 1, and nothing is rewritten.
    std::vector<TRasterMarker> damaged;
    const TRasterMarker& exif = *std::find_if(before.begin(), before.end(), [](auto& m) { return m.Code == 0xE1; });
    // Each length cuts the segment inside its headers, and std::min keeps a cut from lengthening
    // shorter data.
    for (size_t cut : {size_t(3), size_t(10), size_t(16), size_t(20)}) {
        TRasterMarker m = exif;
        m.Data.resize(std::min(cut, m.Data.size()));
        damaged = {m};
        EXPECT_EQ(exifOrientation(damaged), 1) << "cut at " << cut;
    }
    TRasterMarker bad = exif;
    // Byte 6 follows the six-byte "Exif" prefix and starts the TIFF byte order mark, which 'X' no
    // longer matches.
    bad.Data[6] = 'X';
    damaged = {bad};
    EXPECT_EQ(exifOrientation(damaged), 1);
    // A segment that cannot be parsed is not written to, and the call reports false.
    EXPECT_FALSE(setExifOrientation(damaged, 1));
    bad = exif;
    // Bytes 10 to 13 hold the IFD0 offset, and all 0xFF puts it about 4 GiB past the TIFF header.
    bad.Data[10] = bad.Data[11] = bad.Data[12] = bad.Data[13] = 0xFF; // IFD0 far away
    damaged = {bad};
    EXPECT_EQ(exifOrientation(damaged), 1);
    std::vector<TRasterMarker> nine = before;
    // 9 lies outside 1 to 8; whatever the write does, the read must still give 1.
    setExifOrientation(nine, 9);
    EXPECT_EQ(exifOrientation(nine), 1);
    // An empty marker list stands for a file with no EXIF at all.
    EXPECT_EQ(exifOrientation({}), 1);
}

TEST(Thumbnailer, PhotosAreDecodedReducedAndFittedUpright)
{
    TempDir dir;
    TRasterIO writer;
    // At 1/8, libjpeg gives 500 x 375, still larger than the 100 x 100 box, so the final fit still
    // has to scale.
    TRasterBitmap photo = makeSmoothPicture(4000, 3000);
    writer.SetAttachedBitmap(&photo);
    writer.Params.JPEGQuality = 90;
    writer.SaveToFile(dir.file("wide.jpg"));
    // The same pixels stored turned, with a phone's orientation 6 (upright it is 3000 x 4000).
    writer.Params.Markers = markersOf(exifData("goexif_f6-exif.jpg"));
    writer.SaveToFile(dir.file("phone.jpg"));
    const TRasterBitmap bilevel = makeBilevel(300, 200);
    savePicture(bilevel, dir.file("fax.png"));
    dir.write("text.jpg", "not a photo");

    TRasterIO io;
    TRasterBitmap thumb;
    // 4000 x 3000 fitted into 100 x 100 keeps its aspect: 4000 / 100 = 40, and 3000 / 40 = 75.
    ASSERT_TRUE(LoadThumbnail(io, thumb, dir.file("wide.jpg"), 100, 100));
    EXPECT_EQ(io.FileInfo().ScaleDenominator, 8) << "decoded at 1/8 by libjpeg";
    EXPECT_EQ(thumb.width(), 100);
    EXPECT_EQ(thumb.height(), 75);

    // Upright, the picture is 3000 x 4000, so the fit is 75 x 100.
    ASSERT_TRUE(LoadThumbnail(io, thumb, dir.file("phone.jpg"), 100, 100));
    EXPECT_EQ(thumb.width(), 75);
    EXPECT_EQ(thumb.height(), 100);
    // Upright, the stored top-left (dark) corner lies at the top-right.
    EXPECT_LT(colorRed(thumb.pixel(72, 2)) + colorGreen(thumb.pixel(72, 2)), 40);
    EXPECT_GT(colorGreen(thumb.pixel(2, 2)), 200) << "the stored bottom-left (green) corner is at the top-left";

    // 300 x 200 scaled by 1/3 is 100 x 66.7, rounded to 67.
    ASSERT_TRUE(LoadThumbnail(io, thumb, dir.file("fax.png"), 100, 100));
    EXPECT_TRUE(thumb.is1()) << "1-bit pictures stay 1-bit";
    EXPECT_EQ(thumb.width(), 100);
    EXPECT_EQ(thumb.height(), 67);

    // Content that cannot be decoded gives false and marks io as failed, while a file that does
    // not exist throws instead.
    EXPECT_FALSE(LoadThumbnail(io, thumb, dir.file("text.jpg"), 100, 100));
    EXPECT_TRUE(io.Failed());
    EXPECT_THROW(LoadThumbnail(io, thumb, dir.file("gone.jpg"), 100, 100), ERasterError);
}
