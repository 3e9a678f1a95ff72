// Folivo's codecs against independent tools that read and write the same
// formats: djpeg/cjpeg (libjpeg-turbo-progs), ImageMagick, pngcheck and
// tiffinfo (libtiff-tools). The tools are installed by the test setup.
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

// Each tool is looked up with toolExists. A missing one is a fatal failure whose message names the
// tool and the dependency list.
void requireTools()
{
    for (const char* tool : {"djpeg", "cjpeg", "convert", "pngcheck", "tiffinfo"})
        ASSERT_TRUE(toolExists(tool)) << tool << " is missing: install scripts/deps/test-imaging.txt";
}

// Each corpus JPEG is decoded with each DCT method at full size. The slow integer method is also
// used at 1/2, 1/4 and 1/8. That is 6 decodes per file, and each must match djpeg with the same
// flags exactly.
TEST(PeerJpeg, EveryCorpusPhotoDecodesLikeDjpeg)
{
    requireTools();
    struct Method { TJPEGDCTMethod method; const char* flag; };
    const Method methods[] = {{TJPEGDCTMethod::jdmIntegerSlow, "-dct int"},
                              {TJPEGDCTMethod::jdmIntegerFast, "-dct fast"},
                              {TJPEGDCTMethod::jdmFloat, "-dct float"}};
    struct Scale { TJPEGScale scale; const char* flag; };
    const Scale scales[] = {{TJPEGScale::jsFullSize, ""}, {TJPEGScale::jsHalf, "-scale 1/2"},
                            {TJPEGScale::jsQuarter, "-scale 1/4"}, {TJPEGScale::jsEighth, "-scale 1/8"}};
    int files = 0;
    for (const std::string& path : filesIn(imagingData("jpeg"))) {
        ++files;
        for (const Method& m : methods)
            for (const Scale& s : scales) {
                // The fast and float methods are tried only at full size. This keeps the run at 3
                // + 3 decodes per file instead of 12.
                if (m.method != TJPEGDCTMethod::jdmIntegerSlow && s.scale != TJPEGScale::jsFullSize)
                    continue;
                TRasterIO io;
                io.Params.JPEGDCTMethod = m.method;
                io.Params.JPEGScale = s.scale;
                bool ok = false;
                const TRasterBitmap ours = loadPicture(path, &ok, &io);
                ASSERT_TRUE(ok) << path << ": " << io.FailReason();
                const TRasterBitmap theirs =
                    readPnmFrom(std::string("djpeg -pnm ") + m.flag + " " + s.flag + " " + shellQuote(path) + " 2>/dev/null");
                ASSERT_FALSE(theirs.empty()) << path;
                // The same library and method: the same pixels.
                EXPECT_EQ(maxDifference(ours, theirs), 0) << path << " " << m.flag << " " << s.flag;
            }
    }
    // Without this lower bound, an empty or missing corpus folder would pass.
    EXPECT_GE(files, 30);
}

// Writes 5 colour spaces, each as baseline and as progressive: 10 files. Each has smoothing,
// optimal Huffman tables when progressive, and an extra marker with code 0xFE. djpeg must decode
// each one with a zero status and print nothing on stderr.
TEST(PeerJpeg, OurFilesReadCleanlyWithDjpeg)
{
    requireTools();
    TempDir dir;
    const TRasterBitmap src = makeTestPicture(101, 67);
    for (TJPEGColorSpace space : {TJPEGColorSpace::jcYCbCr, TJPEGColorSpace::jcGray, TJPEGColorSpace::jcRGB,
                                  TJPEGColorSpace::jcCMYK, TJPEGColorSpace::jcYCCK})
        for (bool progressive : {false, true}) {
            TRasterIO io;
            io.Params.JPEGColorSpace = space;
            io.Params.JPEGProgressive = progressive;
            io.Params.JPEGQuality = 90;
            io.Params.JPEGSmoothing = 10;
            io.Params.JPEGOptimalHuffman = progressive;
            io.Params.Markers.push_back({0xFE, {'h', 'i'}});
            const std::string path = dir.file("out.jpg");
            savePicture(src, path, &io);
            int rc = 0;
            // The order of the redirections matters. 2>&1 first points stderr at the captured
            // pipe, then >/dev/null throws away stdout, so err holds only djpeg's messages.
            const std::string err = runCommand("djpeg -pnm " + shellQuote(path) + " 2>&1 >/dev/null", &rc);
            EXPECT_EQ(rc, 0) << err;
            // A warning that djpeg prints while still exiting with 0 fails the test too.
            EXPECT_EQ(err, "") << int(space);
        }
}

// Five cjpeg option sets encode the same PPM, which we wrote ourselves. Our decoder must then give
// exactly djpeg's pixels for each result.
TEST(PeerJpeg, CjpegFilesDecodeLikeDjpeg)
{
    requireTools();
    TempDir dir;
    savePicture(makeTestPicture(64, 48), dir.file("src.ppm"));
    for (const char* opts : {"-quality 90", "-progressive -quality 60", "-grayscale", "-rgb -quality 95", "-sample 1x1 -optimize"}) {
        const std::string jpg = dir.file("c.jpg");
        int rc = 0;
        runCommand(std::string("cjpeg ") + opts + " -outfile " + shellQuote(jpg) + " " + shellQuote(dir.file("src.ppm")), &rc);
        ASSERT_EQ(rc, 0) << opts;
        bool ok = false;
        const TRasterBitmap ours = loadPicture(jpg, &ok);
        ASSERT_TRUE(ok) << opts;
        EXPECT_EQ(maxDifference(ours, readPnmFrom("djpeg -pnm " + shellQuote(jpg))), 0) << opts;
    }
}

// One ImageMagick output file and the convert options that produce it.
struct MagickCase
{
    const char* name;      // file written by ImageMagick
    const char* options;   // options for writing it
};

// Files ImageMagick writes from our test picture; ours must decode them as
// ImageMagick itself does (flattened on white where there is transparency).
class PeerMagick : public ::testing::TestWithParam<MagickCase> {};

// convert writes c.name from our PPM. We decode it with a white background, and ImageMagick
// decodes the first frame, auto-oriented and flattened on white. The two may differ by at most 1
// per channel.
TEST_P(PeerMagick, DecodesLikeImageMagick)
{
    requireTools();
    const MagickCase& c = GetParam();
    TempDir dir;
    savePicture(makeTestPicture(45, 31), dir.file("src.ppm"));
    const std::string file = dir.file(c.name);
    int rc = 0;
    // An option list ending in "FORMAT:" names the output coder.
    const std::string options = c.options;
    // For "-colors 16 PNG8:" the coder prefix must touch the path with no space, giving "PNG8:"
    // followed directly by the quoted file name. Other option lists get a separating space.
    const bool coder = !options.empty() && options.back() == ':';
    runCommand("convert " + shellQuote(dir.file("src.ppm")) + " " + options + (coder ? "" : " ") + shellQuote(file), &rc);
    ASSERT_EQ(rc, 0) << c.name;
    TRasterIO io;
    // The same white that ImageMagick flattens onto, so transparent pixels are blended toward the
    // same colour on both sides.
    io.SetBackground(0xFFFFFF);
    bool ok = false;
    const TRasterBitmap ours = loadPicture(file, &ok, &io);
    ASSERT_TRUE(ok) << c.name << ": " << io.FailReason();
    const TRasterBitmap theirs =
        readPnmFrom("convert " + shellQuote(file) + "[0] -auto-orient -background white -flatten -depth 8 ppm:- 2>/dev/null");
    ASSERT_FALSE(theirs.empty());
    EXPECT_LE(maxDifference(ours, theirs), 1) << c.name; // blending may round differently
}

INSTANTIATE_TEST_SUITE_P(Formats, PeerMagick,
    ::testing::Values(MagickCase{"rgb.png", ""}, MagickCase{"palette.png", "-colors 16 PNG8:"},
                      MagickCase{"grey.png", "-colorspace gray"}, MagickCase{"grey16.png", "-colorspace gray -depth 16"},
                      MagickCase{"rgb16.png", "-depth 16"}, MagickCase{"interlaced.png", "-interlace PNG"},
                      MagickCase{"alpha.png", "-alpha set -channel A -fx 'i/w' +channel"},
                      MagickCase{"mono.png", "-monochrome"},
                      MagickCase{"plain.tif", "-compress none"}, MagickCase{"lzw.tif", "-compress lzw"},
                      MagickCase{"zip.tif", "-compress zip"}, MagickCase{"g4.tif", "-monochrome -compress group4"},
                      MagickCase{"palette.tif", "-colors 16 -type palette"}, MagickCase{"planar.tif", "-interlace plane"},
                      MagickCase{"tiled.tif", "-define tiff:tile-geometry=16x16"}, MagickCase{"rgb16.tif", "-depth 16"},
                      MagickCase{"alpha.tif", "-alpha set -channel A -fx 'i/w' +channel"},
                      MagickCase{"jpeg.tif", "-compress jpeg"},
                      MagickCase{"a.gif", "-colors 64"}, MagickCase{"i.gif", "-colors 64 -interlace GIF"},
                      MagickCase{"m.gif", "-monochrome"},
                      MagickCase{"24.bmp", ""}, MagickCase{"32.bmp", "-define bmp:format=bmp4"},
                      MagickCase{"p8.bmp", "-colors 200 -type palette"}, MagickCase{"p4.bmp", "-colors 16 -type palette"},
                      MagickCase{"m.bmp", "-monochrome"}, MagickCase{"rle8.bmp", "-colors 100 -compress RLE BMP3:"},
                      MagickCase{"core.bmp", "BMP2:"}, MagickCase{"16.bmp", "-define bmp:subtype=RGB565"},
                      MagickCase{"24.pcx", ""}, MagickCase{"p.pcx", "-colors 100 -type palette"},
                      MagickCase{"m.pcx", "-monochrome"},
                      MagickCase{"24.tga", ""}, MagickCase{"rle.tga", "-compress RLE"},
                      MagickCase{"p.tga", "-colors 32 -type palette"}, MagickCase{"g.tga", "-colorspace gray"},
                      MagickCase{"a.ppm", ""}, MagickCase{"t.ppm", "-compress none"}, MagickCase{"g.pgm", "-colorspace gray"},
                      MagickCase{"m.pbm", "-monochrome"}, MagickCase{"d16.ppm", "-depth 16"},
                      MagickCase{"icon.ico", "-resize 32x32!"}),
    [](const ::testing::TestParamInfo<MagickCase>& info) {
        // gtest allows only letters, digits and underscores in parameter names, so "rgb16.png"
        // becomes "rgb16_png".
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Each corpus TIFF is decoded without a background and compared exactly with the first page that
// convert prints.
TEST(PeerMagick, CorpusTiffsDecodeLikeImageMagick)
{
    requireTools();
    for (const std::string& path : filesIn(imagingData("tiff"))) {
        bool ok = false;
        const TRasterBitmap ours = loadPicture(path, &ok);
        ASSERT_TRUE(ok) << path;
        EXPECT_EQ(maxDifference(ours, readPnmFrom("convert " + shellQuote(path) + "[0] -depth 8 ppm:- 2>/dev/null")), 0)
            << path;
    }
}

// Each writer extension is used with a colour source and a 1-bit source: 9 x 2 files. ImageMagick
// must read them back with the same pixels, apart from the cases that are skipped. After that,
// pngcheck and tiffinfo check the PNG and TIFF structure.
TEST(PeerWriters, OtherProgramsReadWhatWeWrite)
{
    requireTools();
    TempDir dir;
    const TRasterBitmap colour = makeTestPicture(45, 31);
    const TRasterBitmap few = makeFewColours(45, 31);
    const TRasterBitmap bw = makeBilevel(45, 31);
    for (const char* ext : {".png", ".tif", ".bmp", ".pcx", ".tga", ".gif", ".ppm", ".pgm", ".pbm"})
        for (const TRasterBitmap* src : {&colour, &bw}) {
            const bool gif = ext == std::string(".gif");
            // The colour source has too many colours for GIF, so makeFewColours stands in for it.
            // That lets an exact comparison still hold.
            const TRasterBitmap& picture = gif && src == &colour ? few : *src;
            const std::string path = dir.file(std::string("ours") + ext);
            savePicture(picture, path);
            // ImageMagick 6 reads every 1-bit PCX inverted, whatever its palette says.
            if (ext == std::string(".pcx") && src == &bw)
                continue;
            const TRasterBitmap theirs = readPnmFrom("convert " + shellQuote(path) + " -auto-orient -depth 8 ppm:- 2>/dev/null");
            ASSERT_FALSE(theirs.empty()) << ext;
            // A colour picture written as .pgm becomes grey, so only that convert can read it is
            // checked.
            if (ext == std::string(".pgm") && src == &colour) {
                EXPECT_GT(theirs.width(), 0);
                continue; // a .pgm file is grey
            }
            if (ext == std::string(".pbm") && src == &colour)
                continue; // a .pbm file is thresholded to black and white
            EXPECT_EQ(maxDifference(picture, theirs), 0) << ext << (src == &bw ? " 1-bit" : "");
        }
    int rc = 0;
    savePicture(colour, dir.file("check.png"));
    const std::string png = runCommand("pngcheck " + shellQuote(dir.file("check.png")) + " 2>&1", &rc);
    EXPECT_EQ(rc, 0) << png;
    EXPECT_NE(png.find("OK"), std::string::npos) << png;
    for (const TRasterBitmap* src : {&colour, &bw}) {
        savePicture(*src, dir.file("check.tif"));
        const std::string info = runCommand("tiffinfo " + shellQuote(dir.file("check.tif")) + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << info;
        // "rror" and "arning" match both the capitalised and the lower-case forms of "error" and
        // "warning".
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        EXPECT_EQ(info.find("arning"), std::string::npos) << info;
    }
}

} // namespace
