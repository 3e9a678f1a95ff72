// WebP and HEIC/HEIF photos: files written by ImageMagick decode as
// ImageMagick decodes them, WebP files Folivo writes read back in
// ImageMagick, and damaged files fail with a reason.
#include "platform/paths.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

// Each name is paired with the format chosen for reading and for writing. Upper-case names give
// the same result as lower case. HEIF names get no writer, so a HEIC file can be opened but not
// saved, and "a.hei" matches neither.
TEST(WebPHeif, ExtensionsChooseTheReadersAndTheWebPWriter)
{
    struct Row { const char* name; TRasterFileFormat reader, writer; };
    const Row rows[] = {
        {"a.webp", TRasterFileFormat::WebP, TRasterFileFormat::WebP},
        {"A.WEBP", TRasterFileFormat::WebP, TRasterFileFormat::WebP},
        {"IMG_1.HEIC", TRasterFileFormat::HEIF, TRasterFileFormat::None},
        {"a.heif", TRasterFileFormat::HEIF, TRasterFileFormat::None},
        {"a.hei", TRasterFileFormat::None, TRasterFileFormat::None},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(readerForFile(r.name), r.reader) << r.name;
        EXPECT_EQ(writerForFile(r.name), r.writer) << r.name;
    }
}

TEST(WebPHeif, FilesFromImageMagickDecodeAsImageMagickDecodesThem)
{
    // ASSERT ends the test as soon as convert is missing, rather than letting every case fail on
    // its exit status.
    ASSERT_TRUE(toolExists("convert")) << "install scripts/deps/test-imaging.txt";
    TempDir dir;
    const std::string ppm = dir.file("source.ppm");
    savePicture(makeSmoothPicture(160, 120), ppm);
    // tolerance is the largest per-pixel difference maxDifference may report between our decode
    // and ImageMagick's flattened decode of the same file.
    struct Case { const char* file; const char* options; int tolerance; };
    const Case cases[] = {
        {"lossy.webp", "-quality 80", 0},
        {"lossless.webp", "-define webp:lossless=true", 0},
        {"alpha.webp", "-alpha set -channel A -fx 'i/w' +channel -define webp:lossless=true", 1},
        {"photo.heic", "-quality 80", 2},
        {"best.heic", "-quality 95", 2},
    };
    for (const Case& c : cases) {
        const std::string file = dir.file(c.file);
        int rc = -1;
        runCommand("convert " + shellQuote(ppm) + " " + c.options + " " + shellQuote(file), &rc);
        ASSERT_EQ(rc, 0) << c.file;
        TRasterIO io;
        // The reference is flattened with -background white, so the alpha case can only compare if
        // transparent pixels are composed over the same white here.
        io.SetBackground(0xFFFFFF);
        bool ok = false;
        const TRasterBitmap ours = loadPicture(file, &ok, &io);
        ASSERT_TRUE(ok) << c.file << ": " << io.FailReason();
        EXPECT_EQ(ours.width(), 160) << c.file;
        EXPECT_EQ(ours.height(), 120) << c.file;
        const TRasterBitmap theirs =
            readPnmFrom("convert " + shellQuote(file) + " -background white -flatten -depth 8 ppm:-");
        EXPECT_LE(maxDifference(ours, theirs), c.tolerance) << c.file;
        // The options string chooses the last check. Without alpha, the decode must still resemble
        // the source, with PSNR above 30 against a fresh makeSmoothPicture of the same size. With
        // -fx 'i/w', alpha is 0 in column 0, so pixel (0,0) must come out pure white.
        if (std::string(c.options).find("alpha") == std::string::npos)
            EXPECT_GT(psnr(ours, makeSmoothPicture(160, 120)), 30) << c.file << " is the picture written";
        else
            EXPECT_EQ(ours.pixel(0, 0), 0xFFFFFFu) << c.file << ": transparent corner over the white background";
    }
}

TEST(WebPHeif, WebPFilesFolivoWritesReadBackInImageMagick)
{
    TempDir dir;
    const TRasterBitmap picture = makeSmoothPicture(200, 100);
    TRasterIO io;
    // The save works on its own copy, so `picture` stays as the unchanged reference for the PSNR
    // check against ImageMagick's decode.
    TRasterBitmap copy = picture;
    io.SetAttachedBitmap(&copy);
    io.Params.JPEGQuality = 90;
    io.SaveToFile(dir.file("out.webp"));
    ASSERT_FALSE(io.Failed()) << io.FailReason();
    const TRasterBitmap theirs = readPnmFrom("convert " + shellQuote(dir.file("out.webp")) + " -depth 8 ppm:-");
    EXPECT_GT(psnr(theirs, picture), 35);
    // A 1-bit picture is written in colour.
    TRasterBitmap bilevel = makeBilevel(40, 30);
    io.SetAttachedBitmap(&bilevel);
    io.SaveToFile(dir.file("bw.webp"));
    ASSERT_FALSE(io.Failed()) << io.FailReason();
    EXPECT_EQ(loadPicture(dir.file("bw.webp")).width(), 40);
    // A .heic name has no writer (see the first test), so the save must fail and must leave no
    // file behind, not even an empty one.
    io.SaveToFile(dir.file("no.heic"));
    EXPECT_TRUE(io.Failed()) << "HEIC pictures are read, not written";
    EXPECT_FALSE(fileExists(dir.file("no.heic")));
}

TEST(WebPHeif, DamagedFilesFailWithAReason)
{
    TempDir dir;
    const std::string ppm = dir.file("source.ppm");
    savePicture(makeSmoothPicture(64, 48), ppm);
    runCommand("convert " + shellQuote(ppm) + " " + shellQuote(dir.file("good.webp")));
    runCommand("convert " + shellQuote(ppm) + " " + shellQuote(dir.file("good.heic")));
    // Each good file is cut four ways: its first 20 bytes, its first half, a bare "RIFF" and 300
    // zero bytes. Requiring more than 100 bytes makes the 20-byte and half-length cuts shorter
    // than the whole file.
    for (const char* name : {"good.webp", "good.heic"}) {
        const std::string bytes = readFileBytes(dir.file(name));
        ASSERT_GT(bytes.size(), 100u) << name;
        const std::string ext = extensionOf(name);
        for (const std::string& broken : {bytes.substr(0, 20), bytes.substr(0, bytes.size() / 2), std::string("RIFF"),
                                          std::string(300, '\0')}) {
            // The broken copy keeps the good file's extension, so the WebP or HEIF reader is the
            // one that meets the damage.
            const std::string file = dir.write("broken" + ext, broken);
            // A 3 x 3 picture and a copy of it are kept, so a failed load can be shown to leave
            // the attached bitmap as it was, neither cleared nor partly overwritten.
            TRasterBitmap bmp = makeTestPicture(3, 3);
            const TRasterBitmap before = bmp;
            TRasterIO io;
            io.SetAttachedBitmap(&bmp);
            io.LoadFromFile(file);
            EXPECT_TRUE(io.Failed()) << name << " cut to " << broken.size();
            EXPECT_FALSE(io.FailReason().empty());
            EXPECT_TRUE(bmp.samePixels(before)) << "the target keeps its picture";
        }
    }
}
