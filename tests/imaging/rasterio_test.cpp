// TRasterIO: extension tables, errors, round trips through every writer,
// JPEG settings, scales and markers, damaged files.
#include "imaging/rasterio.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Opening the file for reading counts as existing, so a file that cannot be read would also count
// as missing.
bool exists(const std::string& path)
{
    std::ifstream f(path);
    return f.good();
}

// Writers cover fewer extensions than readers: .jpe, .targa, .dib, .rle, .vst, metafiles, icons
// and cursors are read only. "dir.jpg/a" shows that a dot in a folder name does not count as an
// extension.
TEST(RasterIO, ExtensionsChooseReaderAndWriterCaseInsensitively)
{
    struct Row { const char* name; TRasterFileFormat reader, writer; };
    const Row rows[] = {
        {"a.jpg", TRasterFileFormat::JPEG, TRasterFileFormat::JPEG},
        {"A.JPG", TRasterFileFormat::JPEG, TRasterFileFormat::JPEG},
        {"a.JPEG", TRasterFileFormat::JPEG, TRasterFileFormat::JPEG},
        {"a.jpe", TRasterFileFormat::JPEG, TRasterFileFormat::None},
        {"a.targa", TRasterFileFormat::Targa, TRasterFileFormat::None},
        {"a.dib", TRasterFileFormat::BMP, TRasterFileFormat::None},
        {"a.rle", TRasterFileFormat::BMP, TRasterFileFormat::None},
        {"a.Tga", TRasterFileFormat::Targa, TRasterFileFormat::Targa},
        {"a.vst", TRasterFileFormat::Targa, TRasterFileFormat::None},
        {"a.TIFF", TRasterFileFormat::TIFF, TRasterFileFormat::TIFF},
        {"a.wmf", TRasterFileFormat::Metafile, TRasterFileFormat::None},
        {"a.ico", TRasterFileFormat::Icon, TRasterFileFormat::None},
        {"a.cur", TRasterFileFormat::Cursor, TRasterFileFormat::None},
        {"a.pxm", TRasterFileFormat::PortablePixmap, TRasterFileFormat::PortablePixmap},
        {"a.pbm", TRasterFileFormat::PortablePixmap, TRasterFileFormat::PortablePixmap},
        {"dir.jpg/a", TRasterFileFormat::None, TRasterFileFormat::None},
        {"a.txt", TRasterFileFormat::None, TRasterFileFormat::None},
        {"noext", TRasterFileFormat::None, TRasterFileFormat::None},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(readerForFile(r.name), r.reader) << r.name;
        EXPECT_EQ(writerForFile(r.name), r.writer) << r.name;
    }
}

TEST(RasterIO, UnknownExtensionsFailWithoutTouchingTargetOrDisk)
{
    TempDir dir;
    TRasterBitmap bmp = makeTestPicture(8, 6);
    const TRasterBitmap before = bmp;
    TRasterIO io;
    io.SetAttachedBitmap(&bmp);
    for (const char* name : {"x.jpe", "x.targa", "x.dib", "x.txt"}) {
        io.SaveToFile(dir.file(name));
        EXPECT_TRUE(io.Failed()) << name;
        EXPECT_FALSE(exists(dir.file(name))) << name;
    }
    const std::string text = dir.write("photo.txt", "hello");
    io.LoadFromFile(text);
    EXPECT_TRUE(io.Failed());
    EXPECT_TRUE(bmp.samePixels(before));
    // A known extension, in any case, clears Failed again.
    io.SaveToFile(dir.file("UP.JPG"));
    EXPECT_FALSE(io.Failed());
    io.LoadFromFile(dir.file("UP.JPG"));
    EXPECT_FALSE(io.Failed());
    EXPECT_EQ(io.FileInfo().Format, "JPEG");
}

// Unlike a format problem, which only sets Failed, a file that cannot be opened or created throws
// ERasterError with the exact path in its message.
TEST(RasterIO, OpenAndCreateErrorsRaiseTheirMessages)
{
    TempDir dir;
    TRasterBitmap bmp = makeTestPicture(4, 4);
    TRasterIO io;
    io.SetAttachedBitmap(&bmp);
    const std::string missing = dir.file("missing.jpg");
    try {
        io.LoadFromFile(missing);
        FAIL() << "no exception";
    } catch (const ERasterError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
    }
    const std::string nowhere = dir.file("no/such/folder/out.png");
    try {
        io.SaveToFile(nowhere);
        FAIL() << "no exception";
    } catch (const ERasterError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + nowhere);
    }
}

// With no bitmap or raster attached, loading a missing file neither throws nor fails, and saving
// writes nothing.
TEST(RasterIO, WithoutTargetNothingHappens)
{
    TempDir dir;
    TRasterIO io;
    io.LoadFromFile(dir.file("missing.jpg")); // would raise with a target
    EXPECT_FALSE(io.Failed());
    io.SaveToFile(dir.file("out.bmp"));
    EXPECT_FALSE(exists(dir.file("out.bmp")));
}

TEST(RasterIO, MetafilesFailWithAReason)
{
    TempDir dir;
    TRasterBitmap bmp;
    TRasterIO io;
    io.SetAttachedBitmap(&bmp);
    // The extension is in upper case, so the metafile reader is chosen regardless of case. The
    // reason must contain "metafile".
    io.LoadFromFile(dir.write("drawing.WMF", std::string("\xD7\xCD\xC6\x9A", 4) + std::string(40, '\0')));
    EXPECT_TRUE(io.Failed());
    EXPECT_NE(io.FailReason().find("metafile"), std::string::npos);
}

// One writer case: the extension, whether the source is 1-bit, whether it must read back as 1-bit,
// and the allowed difference.
struct RoundTrip
{
    const char* ext;
    bool oneBit;        // write a 1-bit bitmap
    bool keepsOneBit;   // read back as 1-bit
    int tolerance;      // largest channel difference allowed (JPEG: minimum PSNR instead)
};

class RasterIORoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RasterIORoundTrip, WrittenFilesReadBackTheSamePixels)
{
    const RoundTrip& rt = GetParam();
    TempDir dir;
    const std::string ext = rt.ext;
    // At 37 x 23 a 24-bit row has 111 bytes and a 1-bit row 37 bits, so each row ends in a partial
    // word or byte. GIF gets few colours and JPEG gets smooth gradients, the inputs those formats
    // can keep.
    TRasterBitmap src = rt.oneBit ? makeBilevel(37, 23)
        : ext == ".gif"           ? makeFewColours(37, 23)
        : ext == ".jpg"           ? makeSmoothPicture(37, 23)
                                  : makeTestPicture(37, 23);
    const std::string path = dir.file(std::string("picture") + rt.ext);
    savePicture(src, path);
    bool ok = false;
    const TRasterBitmap back = loadPicture(path, &ok);
    ASSERT_TRUE(ok) << path;
    ASSERT_EQ(back.width(), 37);
    ASSERT_EQ(back.height(), 23);
    EXPECT_EQ(back.is1(), rt.keepsOneBit);
    // A colour JPEG is measured by PSNR above 35 dB. A 1-bit picture through JPEG is measured by
    // its tolerance field, 40.
    if (ext == ".jpg" && !rt.oneBit)
        EXPECT_GT(psnr(back, src), 35.0);
    else
        EXPECT_LE(maxDifference(back, src), rt.tolerance);
}

// The 1-bit .tga case reads back as a picture that is not 1-bit, as does the 1-bit .jpg case.
// Every other case keeps its depth and must be exact.
INSTANTIATE_TEST_SUITE_P(Writers, RasterIORoundTrip,
    ::testing::Values(RoundTrip{".bmp", false, false, 0}, RoundTrip{".bmp", true, true, 0},
                      RoundTrip{".png", false, false, 0}, RoundTrip{".png", true, true, 0},
                      RoundTrip{".tif", false, false, 0}, RoundTrip{".tiff", true, true, 0},
                      RoundTrip{".pcx", false, false, 0}, RoundTrip{".pcx", true, true, 0},
                      RoundTrip{".tga", false, false, 0}, RoundTrip{".tga", true, false, 0},
                      RoundTrip{".gif", false, false, 0}, RoundTrip{".gif", true, true, 0},
                      RoundTrip{".ppm", false, false, 0}, RoundTrip{".pxm", true, true, 0},
                      RoundTrip{".pbm", true, true, 0}, RoundTrip{".jpg", false, false, 0},
                      RoundTrip{".jpg", true, false, 40}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
        // The leading dot is dropped, so ".tiff" with oneBit gives "tiff_1bit". Each extension and
        // depth pair appears only once, so the names do not collide.
        return std::string(info.param.ext + 1) + (info.param.oneBit ? "_1bit" : "_24bit");
    });

// The 64 x 48 test picture has more colours than GIF can hold, so a reduced palette must still
// reach 28 dB.
TEST(RasterIO, GifOfManyColoursGetsAReasonablePalette)
{
    TempDir dir;
    const TRasterBitmap src = makeTestPicture(64, 48);
    savePicture(src, dir.file("many.gif"));
    bool ok = false;
    const TRasterBitmap back = loadPicture(dir.file("many.gif"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_GT(psnr(back, src), 28.0);
}

// Samples are scaled to 0-255. With maxval 4, value 2 gives 128, since 2*255/4 = 127.5 rounds up,
// and 4 gives 255. With 16-bit samples, 0xFFFF gives 255, 0 gives 0 and 0x8000 gives 128. In P1,
// "0101" makes pixel 0 white and pixel 1 black.
TEST(RasterIO, GreyAndSixteenBitPortableMapsScale)
{
    TempDir dir;
    // P2 text grey with maxval 4, and P6 with 16-bit samples.
    bool ok = false;
    TRasterBitmap g = loadPicture(dir.write("g.pgm", "P2\n# comment\n3 1\n4\n0 2 4\n"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(g.pixel(1, 0), rgbColor(128, 128, 128));
    EXPECT_EQ(g.pixel(2, 0), 0xFFFFFFu);
    const std::string p6 = std::string("P6 1 1 65535\n") + std::string("\xFF\xFF\x00\x00\x80\x00", 6);
    TRasterBitmap c = loadPicture(dir.write("c.ppm", p6), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(c.pixel(0, 0), rgbColor(255, 0, 128));
    TRasterBitmap b = loadPicture(dir.write("b.pbm", "P1 4 1 0101"), &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(b.is1());
    EXPECT_EQ(b.pixel(0, 0), 0xFFFFFFu); // 0 is white in a bitmap
    EXPECT_EQ(b.pixel(1, 0), 0u);
}

TEST(RasterIO, TransparentPixelsTakeTheBackground)
{
    TempDir dir;
    // A 2 x 1 Targa with alpha: opaque red, fully transparent green.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 32;
    tga[17] = 0x28; // 8 alpha bits, top-down
    tga += std::string("\x00\x00\xFF\xFF\x00\xFF\x00\x00", 8);
    // The second pixel is fully transparent, so it must come out exactly as the SetBackground
    // colour, not blended toward its own colour.
    TRasterIO io;
    io.SetBackground(rgbColor(10, 20, 30));
    bool ok = false;
    TRasterBitmap bmp = loadPicture(dir.write("a.tga", tga), &ok, &io);
    ASSERT_TRUE(ok) << io.FailReason();
    EXPECT_EQ(bmp.pixel(0, 0), rgbColor(255, 0, 0));
    EXPECT_EQ(bmp.pixel(1, 0), rgbColor(10, 20, 30));
}

// jsAuto picks the scale whose area is nearest to the requested area. For 400 x 300 and 180 x 135
// (24300), 1/2 gives 30000, which is 5700 away, and 1/4 gives 7500, which is 16800 away, so 2
// wins. A zero width or height means full size. jsAtLeast picks the smallest scale that is no
// smaller than each dimension asked for. The fixed scales ignore the request.
TEST(RasterIO, ChoosesTheJpegScaleClosestToTheRequest)
{
    struct Row { TJPEGScale scale; int w, h, rw, rh, expected; };
    const Row rows[] = {
        {TJPEGScale::jsAuto, 2048, 1536, 100, 100, 8},
        {TJPEGScale::jsAuto, 2048, 1536, 1024, 768, 2},
        {TJPEGScale::jsAuto, 2048, 1536, 2048, 1536, 1},
        {TJPEGScale::jsAuto, 2048, 1536, 0, 0, 1},
        {TJPEGScale::jsAuto, 2048, 1536, 100, 0, 1},
        {TJPEGScale::jsAuto, 400, 300, 180, 135, 2},   // 200x150 is nearer than 100x75
        {TJPEGScale::jsAuto, 400, 300, 150, 112, 4},   // 100x75 is nearer than 200x150
        {TJPEGScale::jsAuto, 8, 8, 5, 2, 2},           // 4x4 (16) and 2x2 (4) both 6 away: the smaller denominator
        {TJPEGScale::jsFullSize, 2048, 1536, 100, 100, 1},
        {TJPEGScale::jsHalf, 2048, 1536, 0, 0, 2},
        {TJPEGScale::jsQuarter, 2048, 1536, 0, 0, 4},
        {TJPEGScale::jsEighth, 2048, 1536, 0, 0, 8},
        // The smallest scale that still covers the request.
        {TJPEGScale::jsAtLeast, 4000, 3000, 240, 0, 8},  // 500 wide
        {TJPEGScale::jsAtLeast, 1600, 1200, 240, 0, 4},  // 1/8 gives 200, 1/4 400
        {TJPEGScale::jsAtLeast, 2000, 1500, 250, 0, 8},  // exactly 250
        {TJPEGScale::jsAtLeast, 1999, 1500, 250, 0, 4},  // 249.9 is too little
        {TJPEGScale::jsAtLeast, 4000, 3000, 240, 400, 4}, // the height decides
        {TJPEGScale::jsAtLeast, 300, 200, 240, 0, 1},    // smaller than asked: full size
        {TJPEGScale::jsAtLeast, 4000, 3000, 0, 0, 8},
    };
    for (const Row& r : rows)
        EXPECT_EQ(chooseJpegScaleDenominator(r.scale, r.w, r.h, r.rw, r.rh), r.expected)
            << r.w << "x" << r.h << " for " << r.rw << "x" << r.rh;
}

// A 2048 x 1536 file with a 100 x 100 request decodes at 1/8, giving 256 x 192. At 1/8, 65 x 49
// becomes 9 x 7 because it is rounded up from 8.125 x 6.125. FileInfo().Width still reports the
// size stored in the file.
TEST(RasterIO, JpegIsDecodedAtTheReducedScale)
{
    TempDir dir;
    TRasterBitmap big(2048, 1536, TPixelFormat::pf24bit);
    big.fill(rgbColor(90, 140, 200));
    savePicture(big, dir.file("big.jpg"));
    savePicture(makeTestPicture(65, 49), dir.file("odd.jpg"));
    struct Row { const char* file; TJPEGScale scale; int rw, rh, w, h; };
    const Row rows[] = {
        {"big.jpg", TJPEGScale::jsAuto, 100, 100, 256, 192},
        {"big.jpg", TJPEGScale::jsAuto, 0, 0, 2048, 1536},
        {"big.jpg", TJPEGScale::jsHalf, 0, 0, 1024, 768},
        {"big.jpg", TJPEGScale::jsQuarter, 0, 0, 512, 384},
        {"odd.jpg", TJPEGScale::jsEighth, 0, 0, 9, 7}, // libjpeg rounds up
    };
    for (const Row& r : rows) {
        TRasterIO io;
        io.Params.JPEGScale = r.scale;
        io.Params.RequestedWidth = r.rw;
        io.Params.RequestedHeight = r.rh;
        bool ok = false;
        const TRasterBitmap bmp = loadPicture(dir.file(r.file), &ok, &io);
        ASSERT_TRUE(ok);
        EXPECT_EQ(bmp.width(), r.w) << r.file;
        EXPECT_EQ(bmp.height(), r.h) << r.file;
        EXPECT_EQ(io.FileInfo().Width, r.file == std::string("big.jpg") ? 2048 : 65);
    }
}

// Loading a JPEG stores its markers in io.Params, and saving through the same io writes them
// again. Loading a PNG into that io empties the markers, so a later JPEG save writes none. Markers
// with code 0xE0 are left out of the comparison.
TEST(RasterIO, JpegMarkersAreKeptAfterAJpegAndDroppedAfterAPng)
{
    TempDir dir;
    TRasterIO io;
    bool ok = false;
    TRasterBitmap bmp = loadPicture(imagingData("jpeg/exiftool_Canon.jpg"), &ok, &io);
    ASSERT_TRUE(ok);
    ASSERT_FALSE(io.Params.Markers.empty());
    const std::vector<TRasterMarker> original = io.Params.Markers;
    EXPECT_EQ(original[0].Code, 0xE1);
    EXPECT_EQ(std::string(original[0].Data.begin(), original[0].Data.begin() + 4), "Exif");

    // Read a JPEG, write it again: its markers are in the new file.
    savePicture(bmp, dir.file("again.jpg"), &io);
    TRasterIO reader;
    loadPicture(dir.file("again.jpg"), &ok, &reader);
    ASSERT_TRUE(ok);
    std::vector<TRasterMarker> kept;
    for (const TRasterMarker& m : reader.Params.Markers)
        if (m.Code != 0xE0) // libjpeg's own JFIF header
            kept.push_back(m);
    EXPECT_EQ(kept, original);

    // Read a JPEG, then a PNG, then write JPEG: no markers are written.
    savePicture(makeTestPicture(8, 8), dir.file("plain.png"));
    loadPicture(dir.file("plain.png"), &ok, &io);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(io.Params.Markers.empty());
    savePicture(bmp, dir.file("none.jpg"), &io);
    loadPicture(dir.file("none.jpg"), &ok, &reader);
    for (const TRasterMarker& m : reader.Params.Markers)
        EXPECT_EQ(m.Code, 0xE0) << "only libjpeg's JFIF header";
}

TEST(RasterIO, JpegWritingHonoursTheParams)
{
    TempDir dir;
    const TRasterBitmap src = makeSmoothPicture(48, 32);
    struct Row { TJPEGColorSpace space; bool progressive; double minPsnr; };
    // Grey gets a PSNR bound of 0 because its colours are lost. The other spaces keep enough
    // detail for 35 dB at quality 95.
    const Row rows[] = {
        {TJPEGColorSpace::jcYCbCr, false, 35}, {TJPEGColorSpace::jcRGB, true, 35},
        {TJPEGColorSpace::jcCMYK, false, 35},  {TJPEGColorSpace::jcYCCK, true, 35},
        {TJPEGColorSpace::jcGray, false, 0},
    };
    for (const Row& r : rows) {
        TRasterIO io;
        io.Params.JPEGColorSpace = r.space;
        io.Params.JPEGProgressive = r.progressive;
        io.Params.JPEGQuality = 95;
        io.Params.JPEGOptimalHuffman = true;
        io.Params.DpiX = 300;
        io.Params.DpiY = 150;
        savePicture(src, dir.file("p.jpg"), &io);
        TRasterIO reader;
        // Starting the reader at 1 dpi means that reading 300 and 150 proves the values came from
        // the file.
        reader.Params.DpiX = reader.Params.DpiY = 1;
        bool ok = false;
        const TRasterBitmap back = loadPicture(dir.file("p.jpg"), &ok, &reader);
        ASSERT_TRUE(ok);
        EXPECT_EQ(reader.Params.JPEGColorSpace, r.space);
        EXPECT_EQ(reader.Params.JPEGProgressive, r.progressive);
        EXPECT_GT(psnr(back, src), r.minPsnr);
        // The resolution is checked only for YCbCr and grey files. CMYK, YCCK and RGB files are
        // left out of the check.
        if (r.space != TJPEGColorSpace::jcCMYK && r.space != TJPEGColorSpace::jcYCCK && r.space != TJPEGColorSpace::jcRGB) {
            EXPECT_EQ(reader.Params.DpiX, 300);
            EXPECT_EQ(reader.Params.DpiY, 150);
        }
        if (r.space == TJPEGColorSpace::jcGray) {
            // The lowest byte and the next byte of a grey pixel must be equal.
            EXPECT_EQ(back.pixel(5, 5) & 0xFF, (back.pixel(5, 5) >> 8) & 0xFF);
        }
    }
}

// The same io loads a JPEG and then saves a PNG, and JPEGQuality must still be 100. Neither step
// resets Params.
TEST(RasterIO, ParamsSurviveFromOneSaveToTheNext)
{
    TempDir dir;
    TRasterIO io;
    io.Params.JPEGQuality = 100;
    savePicture(makeTestPicture(16, 16), dir.file("a.jpg"), &io);
    loadPicture(dir.file("a.jpg"), nullptr, &io);
    savePicture(makeTestPicture(16, 16), dir.file("b.png"), &io);
    EXPECT_EQ(io.Params.JPEGQuality, 100);
}

// Each callback must name io as its sender. There must be at least 3 calls, starting at 0, ending
// at 100, and never going down.
TEST(RasterIO, ProgressRunsFromZeroToHundred)
{
    TempDir dir;
    savePicture(makeTestPicture(64, 64), dir.file("p.png"));
    std::vector<int> seen;
    TRasterIO io;
    io.OnProgress = [&](TRasterComponent* sender, int percent) {
        EXPECT_EQ(sender, &io);
        seen.push_back(percent);
    };
    loadPicture(dir.file("p.png"), nullptr, &io);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// Each file in the damaged corpus must set Failed with a non-empty reason and leave the attached
// bitmap's pixels as they were.
TEST(RasterIO, DamagedFilesFailWithAReason)
{
    for (const std::string& path : filesIn(imagingData("bad"))) {
        TRasterBitmap bmp = makeTestPicture(3, 3);
        const TRasterBitmap before = bmp;
        TRasterIO io;
        io.SetAttachedBitmap(&bmp);
        io.LoadFromFile(path);
        EXPECT_TRUE(io.Failed()) << path;
        EXPECT_FALSE(io.FailReason().empty()) << path;
        EXPECT_TRUE(bmp.samePixels(before)) << path;
    }
}

// Each header claims a picture far too large. BMP 2147483647 x 1 at 24 bits is about 6.4 GB, and
// PPM 60000 x 60000 x 3 is 10.8 GB but holds only 10 data bytes. PCX and TGA claim dimensions
// around 65535 or 65536. Each must fail with a reason.
TEST(RasterIO, HugeSizesAreRefusedBeforeAllocating)
{
    TempDir dir;
    std::string bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = bmp[19] = bmp[20] = '\xFF'; bmp[21] = 0x7F;   // width 2^31-1
    bmp[22] = 1;                                             // height 1
    bmp[26] = 1;
    bmp[28] = 24;
    const std::string big = "P6 60000 60000 255\n" + std::string(10, 'x');
    std::string pcx(128, '\0');
    pcx[0] = 10; pcx[1] = 5; pcx[2] = 1; pcx[3] = 8; pcx[65] = 3;
    pcx[8] = pcx[9] = pcx[10] = pcx[11] = '\xFF';          // 65536 x 65536
    pcx[66] = pcx[67] = '\xFF';
    std::string tga(18, '\0');
    tga[2] = 10; tga[12] = tga[13] = tga[14] = tga[15] = '\xFF'; tga[16] = 24;
    tga += std::string(64, '\x7F');
    const std::pair<const char*, std::string> files[] = {
        {"huge.bmp", bmp}, {"huge.ppm", big}, {"huge.pcx", pcx}, {"huge.tga", tga}};
    for (const auto& [name, bytes] : files) {
        TRasterIO io;
        bool ok = true;
        loadPicture(dir.write(name, bytes), &ok, &io);
        EXPECT_FALSE(ok) << name;
        EXPECT_FALSE(io.FailReason().empty()) << name;
    }
}

// Each file is cut at about 40 points, starting at 0. Example: an 800-byte file is cut at 0, 20,
// ..., 780. An accepted cut must still report width 21, and a refused one must give a reason.
TEST(RasterIO, EveryCutOfAGoodFileFailsCleanly)
{
    // Truncations of files of each format: a decoder may accept a file that
    // lost only trailing bytes, but must never crash or misreport.
    TempDir dir;
    const TRasterBitmap src = makeTestPicture(21, 13);
    for (const char* ext : {".jpg", ".png", ".tif", ".gif", ".bmp", ".pcx", ".tga", ".ppm"}) {
        const std::string path = dir.file(std::string("whole") + ext);
        savePicture(ext == std::string(".gif") ? makeFewColours(21, 13) : src, path);
        const std::string bytes = readFileBytes(path);
        // std::max keeps the step at 1 for files shorter than 40 bytes, so the loop always moves
        // forward.
        for (size_t cut = 0; cut < bytes.size(); cut += std::max<size_t>(1, bytes.size() / 40)) {
            TRasterIO io;
            bool ok = false;
            const TRasterBitmap bmp = loadPicture(dir.write(std::string("cut") + ext, bytes.substr(0, cut)), &ok, &io);
            if (ok) {
                EXPECT_EQ(bmp.width(), 21) << ext << " cut at " << cut;
            } else {
                EXPECT_FALSE(io.FailReason().empty()) << ext << " cut at " << cut;
            }
        }
    }
}

TEST(RasterIO, IconsAndCursorsUseTheLargestPictureAndItsMask)
{
    TempDir dir;
    // One 2 x 2 entry, 24 bits, with an AND mask making pixel (1, 0) transparent.
    std::string ico = std::string("\0\0\1\0\1\0", 6);
    std::string dib(40, '\0');
    // The height of 4 covers the colour rows and the mask rows of a 2 x 2 entry.
    dib[0] = 40; dib[4] = 2; dib[8] = 4; dib[12] = 1; dib[14] = 24;
    // Rows bottom-up, 8 bytes each (6 + padding): bottom row blue, top row red.
    dib += std::string("\xFF\0\0\xFF\0\0\0\0", 8);
    dib += std::string("\0\0\xFF\0\0\xFF\0\0", 8);
    // Mask rows bottom-up, 4 bytes each: bottom row opaque, top row's second pixel transparent.
    dib += std::string("\0\0\0\0", 4);
    // Mask bits run from the most significant bit, so 0x40 marks the second pixel. The top row is
    // stored last because the rows are bottom-up.
    dib += std::string("\x40\0\0\0", 4);
    std::string entry(16, '\0');
    entry[0] = 2; entry[1] = 2; entry[6] = 24;
    entry[8] = char(dib.size());
    entry[12] = 22;
    ico += entry + dib;
    TRasterIO io;
    io.SetBackground(rgbColor(1, 2, 3));
    bool ok = false;
    TRasterBitmap bmp = loadPicture(dir.write("a.ico", ico), &ok, &io);
    ASSERT_TRUE(ok) << io.FailReason();
    ASSERT_EQ(bmp.width(), 2);
    ASSERT_EQ(bmp.height(), 2);
    EXPECT_EQ(bmp.pixel(0, 0), rgbColor(255, 0, 0));
    EXPECT_EQ(bmp.pixel(1, 0), rgbColor(1, 2, 3));
    EXPECT_EQ(bmp.pixel(0, 1), rgbColor(0, 0, 255));
    // Byte 2 is the type word. Setting it to 2 makes the file a cursor, and FileInfo must then
    // report "Cursor".
    ico[2] = 2; // the same as a cursor
    loadPicture(dir.write("a.cur", ico), &ok, &io);
    EXPECT_TRUE(ok);
    EXPECT_EQ(io.FileInfo().Format, "Cursor");
}

TEST(RasterIO, BitmapRunLengthCodesDecode)
{
    TempDir dir;
    // 4 x 2 RLE8: bottom row run of 3 x index 1, then a literal index 2;
    // top row delta (+1, 0) then one index 1, end of picture.
    std::string rle = std::string("\x03\x01\x00\x03\x02\x02\x02\x00\x00\x00", 10);
    rle += std::string("\x00\x02\x01\x00\x01\x01\x00\x01", 8);
    std::string bmp(14 + 40, '\0');
    bmp[0] = 'B'; bmp[1] = 'M';
    // The pixel data starts after the 14-byte file header, the 40-byte info header and 3 palette
    // entries of 4 bytes each: 66 bytes in.
    const int offset = 14 + 40 + 3 * 4;
    bmp[10] = char(offset);
    bmp[14] = 40; bmp[18] = 4; bmp[22] = 2; bmp[26] = 1; bmp[28] = 8; bmp[30] = 1; // RLE8
    bmp[46] = 3; // three colours
    bmp += std::string("\0\0\0\0\0\0\xFF\0\xFF\0\0\0", 12); // black, red, blue
    bmp += rle;
    bool ok = false;
    TRasterIO io;
    TRasterBitmap pic = loadPicture(dir.write("r.bmp", bmp), &ok, &io);
    ASSERT_TRUE(ok) << io.FailReason();
    // The rows are stored bottom-up, so y = 1 is the first row encoded. The delta skips (0, 0),
    // which keeps palette index 0, black.
    EXPECT_EQ(pic.pixel(0, 1), rgbColor(255, 0, 0));
    EXPECT_EQ(pic.pixel(2, 1), rgbColor(255, 0, 0));
    EXPECT_EQ(pic.pixel(3, 1), rgbColor(0, 0, 255));
    EXPECT_EQ(pic.pixel(0, 0), rgbColor(0, 0, 0)); // skipped by the delta
    EXPECT_EQ(pic.pixel(1, 0), rgbColor(255, 0, 0));
}

// A host that hands out its own bitmap, reports a fixed background of 0x00FF00 and counts each
// notice that its bitmap changed.
class FakeView : public TRasterHost
{
public:
    TRasterBitmap bitmap;
    int changes = 0;
    TRasterBitmap& hostBitmap() override { return bitmap; }
    TColor hostBackground() const override { return 0x00FF00; }
    void hostBitmapChanged() override { ++changes; }
};

// Attaching the view takes io's background from the host. Loading notifies the host once.
// Attaching a bitmap clears the raster target. Once the view is destroyed, io must report neither
// target.
TEST(RasterIO, AViewTargetIsRepaintedAndDroppedWhenItGoes)
{
    TempDir dir;
    savePicture(makeTestPicture(10, 5), dir.file("p.bmp"));
    TRasterIO io;
    {
        FakeView view;
        io.SetAttachedRaster(&view);
        EXPECT_EQ(io.Background(), 0x00FF00u);
        io.LoadFromFile(dir.file("p.bmp"));
        EXPECT_EQ(view.bitmap.width(), 10);
        EXPECT_EQ(view.changes, 1);
        TRasterBitmap own;
        io.SetAttachedBitmap(&own); // setting one target clears the other
        EXPECT_EQ(io.AttachedRaster(), nullptr);
        io.SetAttachedRaster(&view);
    }
    EXPECT_EQ(io.AttachedRaster(), nullptr);
    EXPECT_EQ(io.AttachedBitmap(), nullptr);
}

} // namespace
