// folivo-cli image, run as a user would.
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

std::string cli(const std::string& args, int* rc)
{
    // stderr is merged into the captured text, so error messages can be searched along with normal
    // output.
    return runCommand(std::string(FOLIVO_CLI) + " image " + args + " 2>&1", rc);
}

TEST(CliImage, InfoConvertAndErrors)
{
    TempDir dir;
    int rc = 0;
    const std::string canon = shellQuote(imagingData("jpeg/exiftool_Canon.jpg"));
    const std::string info = cli("info " + canon, &rc);
    EXPECT_EQ(rc, 0) << info;
    EXPECT_NE(info.find("format: JPEG"), std::string::npos) << info;
    EXPECT_NE(info.find("colour space: YCbCr"), std::string::npos) << info;
    // info on the Canon sample must name the format, the colour space and an APP1 section.
    EXPECT_NE(info.find("APP1"), std::string::npos) << info;

    const std::string out = dir.file("c.jpg");
    cli("convert " + canon + " " + shellQuote(out) + " --quality 95", &rc);
    EXPECT_EQ(rc, 0);
    // The converted file must still report Exif, so converting at quality 95 keeps the metadata.
    EXPECT_NE(cli("info " + shellQuote(out), &rc).find("Exif"), std::string::npos);

    cli("info " + shellQuote(dir.file("missing.jpg")), &rc);
    // Exit code 1 means an operation on a file failed: here a missing input, then a truncated
    // JPEG, then an output name ending in .jpe.
    EXPECT_EQ(rc, 1);
    const std::string bad = cli("info " + shellQuote(imagingData("bad/pillow_truncated_jpeg.jpg")), &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(bad.find("Premature end"), std::string::npos) << bad;
    cli("convert " + canon + " " + shellQuote(dir.file("x.jpe")), &rc);
    EXPECT_EQ(rc, 1);
    cli("resample a b c d", &rc);
    // Exit code 2 means a usage error: wrong arguments for resample, or an unknown command.
    EXPECT_EQ(rc, 2);
    cli("frobnicate", &rc);
    EXPECT_EQ(rc, 2);
}

TEST(CliImage, ThumbResampleRotateGray)
{
    TempDir dir;
    savePicture(makeTestPicture(400, 300), dir.file("land.jpg"));
    savePicture(makeTestPicture(300, 400), dir.file("port.png"));
    int rc = 0;
    const std::string log = cli("thumb --out " + shellQuote(dir.file("thumbs")) + " " + shellQuote(dir.file("land.jpg")) + " "
                                    + shellQuote(dir.file("port.png")) + " " + shellQuote(dir.file("gone.jpg")),
                                &rc);
    EXPECT_EQ(rc, 1) << log; // one file is missing, the others are made
    bool ok = false;
    TRasterBitmap t = loadPicture(dir.file("thumbs/land.jpg.bmp"), &ok);
    ASSERT_TRUE(ok);
    // 400 x 300 fits into 100 x 100 as 100 x 75 with the ratio kept, and the portrait becomes 75 x
    // 100; each thumbnail is named after its full source name plus .bmp.
    EXPECT_EQ(t.width(), 100);
    EXPECT_EQ(t.height(), 75);
    t = loadPicture(dir.file("thumbs/port.png.bmp"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(t.width(), 75);
    EXPECT_EQ(t.height(), 100);
    // A photo stored turned (EXIF orientation 6, 80 x 40 as stored) comes out upright.
    const std::string phone = testDataDir() + "/exif/goexif_f6-exif.jpg";
    cli("thumb --out " + shellQuote(dir.file("thumbs")) + " " + shellQuote(phone), &rc);
    EXPECT_EQ(rc, 0);
    t = loadPicture(dir.file("thumbs/goexif_f6-exif.jpg.bmp"), &ok);
    ASSERT_TRUE(ok);
    // Turned upright, the 80 x 40 stored image is 40 x 80, which scales to 50 x 100.
    EXPECT_EQ(t.width(), 50);
    EXPECT_EQ(t.height(), 100);

    // A width of -1 follows the height: 300 x 400 scaled to height 100 gives width 75.
    cli("resample " + shellQuote(dir.file("port.png")) + " " + shellQuote(dir.file("r.bmp")) + " -1 100 --filter lanczos3", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(loadPicture(dir.file("r.bmp")).width(), 75);
    cli("rotate " + shellQuote(dir.file("port.png")) + " " + shellQuote(dir.file("r.png")) + " 90", &rc);
    EXPECT_EQ(rc, 0);
    // Turning the 300 x 400 picture by 90 degrees makes it 400 wide.
    EXPECT_EQ(loadPicture(dir.file("r.png")).width(), 400);
    cli("gray " + shellQuote(dir.file("port.png")) + " " + shellQuote(dir.file("g.png")), &rc);
    EXPECT_EQ(rc, 0);
    const TRasterBitmap g = loadPicture(dir.file("g.png"));
    // In a gray picture the lowest and third bytes of a pixel, blue and red, are equal.
    EXPECT_EQ(g.pixel(10, 10) & 0xFF, (g.pixel(10, 10) >> 16) & 0xFF);
}

TEST(CliImage, AWriteThatFailsHalfWayReportsAndLeavesNoPartialFile)
{
    // A file size limit stands in for a full disk: writes beyond it fail.
    TempDir dir;
    savePicture(makeTestPicture(300, 200), dir.file("big.ppm"));
    int rc = 0;
    const std::string out = dir.file("out.bmp");
    // trap '' XFSZ makes bash ignore the signal sent when the file size limit is exceeded, so the
    // write fails with an error instead of killing the process; ulimit -f 16 caps files at 16
    // blocks, well below the converted bitmap.
    const std::string log = runCommand("bash -c " + shellQuote("trap '' XFSZ; ulimit -f 16; " + std::string(FOLIVO_CLI)
                                                               + " image convert " + shellQuote(dir.file("big.ppm")) + " "
                                                               + shellQuote(out)) + " 2>&1",
                                       &rc);
    EXPECT_EQ(rc, 1) << log;
    EXPECT_NE(log.find("Cannot write file " + out), std::string::npos) << log;
    // The output must be absent or empty, not a cut-off bitmap.
    EXPECT_TRUE(readFileBytes(out).empty()) << "the partial file is removed";
}

} // namespace
