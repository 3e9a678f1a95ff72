// The page renderer: the rectangles' arithmetic, the map list, page pictures
// and photo copies, on an album made with folivo-cli.
#include "output/render/pagerender.h"
#include "tests/output/outputtest.h"

#include "imaging/rasterio.h"
#include "platform/paths.h"

#include <QPainter>

namespace {

// These are the photos' fill colours. After JPEG they are compared through nearColour rather than
// for exact equality.
const TColor Red = rgbColor(0xE0, 0x20, 0x20);
const TColor Blue = rgbColor(0x20, 0x40, 0xD0);
const TColor Green = rgbColor(0x20, 0xB0, 0x40);
const TColor White = 0xFFFFFF;

struct RectCase
{
    const char* name;
    // Positions and sizes are in millimetres, the scales are pixels per millimetre, and the
    // offsets are pixels subtracted from every edge.
    double left, top, width, height, scaleX, scaleY;
    int offsetX, offsetY;
    TPhotoRect expected;
};

TEST(PhotoRect, PrinterAndPicturePixelsHalvesToEven)
{
    // Each edge is rounded position times scale, minus the offset. For the printer, the right edge
    // is 90 mm × 3508/297 = 1063.0, minus 100 gives 963. The bottom edge is 70 × 2480/210 = 826.7,
    // which rounds to 827, minus 80 gives 747.
    const RectCase cases[] = {
        // A landscape sheet of 3508 x 2480 device pixels with margins 100 and 80.
        {"printer", 10, 10, 80, 60, 3508.0 / 297, 2480.0 / 210, 100, 80, {18, 38, 963, 747}},
        // An 800-pixel page picture of a 297 x 210 mm page (800 x 566).
        {"page picture", 10, 10, 80, 60, 800.0 / 297, 566.0 / 210, 0, 0, {27, 27, 242, 189}},
        // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4.
        {"halves", 0.5, 1.5, 2.0, 2.0, 1.0, 1.0, 0, 0, {0, 2, 2, 4}},
        {"canvas scale", 10, 20, 80, 60, 3.0, 3.0, 0, 0, {30, 60, 270, 240}},
    };
    for (const RectCase& c : cases)
        EXPECT_EQ(PhotoRect(c.left, c.top, c.width, c.height, c.scaleX, c.scaleY, c.offsetX, c.offsetY), c.expected)
            << c.name;
    // The format is the four edges, then a colon and the stored name.
    EXPECT_EQ(MapEntry({30, 30, 270, 210}, "00000001.jpg"), "30,30,270,210:00000001.jpg");
}

using PageRenderer = HolidayAlbum;

TEST_F(PageRenderer, MapListHasPhotosInRecordOrderAndNoCaptions)
{
    TPageRenderer r(data);
    std::vector<std::string> map{"left over"};
    TRasterBitmap b;
    ASSERT_TRUE(r.RenderPageToBitmap(b, 800, 1, &map, 0));
    // The "left over" entry is gone, so the list is replaced rather than appended to. The caption
    // adds no entry.
    EXPECT_EQ(map, std::vector<std::string>{"27,27,242,189:00000001.jpg"});
    ASSERT_TRUE(r.RenderPageToBitmap(b, 800, 3, &map, 0));
    // The second record at 100,50 mm, 80 x 60 mm maps to 100×800/297 = 269.4 → 269, 50×566/210 =
    // 134.8 → 135, 485 and 296.
    EXPECT_EQ(map, (std::vector<std::string>{"27,27,242,189:00000004.jpe", "269,135,485,296:00000001.jpg"}));
    // Drawn in record order: the later record lies on top where they overlap.
    EXPECT_TRUE(nearColour(b.pixel(100, 100), Green));
    EXPECT_TRUE(nearColour(b.pixel(300, 200), Red));
}

TEST_F(PageRenderer, PagePictureHasThePageSizeColourPhotosAndCaption)
{
    ASSERT_EQ(folivoCli("album page " + shellQuote(albumFile) + " 2 --color '#FFCC00'").status, 0);
    ASSERT_EQ(folivoCli("album page " + shellQuote(albumFile) + " 3 --width 200 --height 200").status, 0);
    TPageRenderer r(data);
    TRasterBitmap b;
    ASSERT_TRUE(r.RenderPageToBitmap(b, 800, 1, nullptr, 0));
    EXPECT_EQ(b.width(), 800);
    // The height is 800 × 210/297 = 565.7, rounded to 566.
    EXPECT_EQ(b.height(), 566);
    EXPECT_TRUE(b.is24());
    EXPECT_EQ(b.pixel(5, 5), White);
    EXPECT_TRUE(nearColour(b.pixel(40, 40), Red));
    // The caption at 20,20 mm lies over the photo with its background colour.
    EXPECT_EQ(b.pixel(60, 56), rgbColor(0xFF, 0xFF, 0xE0));

    ASSERT_TRUE(r.RenderPageToBitmap(b, 800, 2, nullptr, 0));
    EXPECT_EQ(b.pixel(5, 5), rgbColor(0xFF, 0xCC, 0x00));
    // The far corner pixel also has the page colour, so the fill covers the whole bitmap.
    EXPECT_EQ(b.pixel(799, 565), rgbColor(0xFF, 0xCC, 0x00));
    EXPECT_TRUE(nearColour(b.pixel(100, 200), Blue));

    ASSERT_TRUE(r.RenderPageToBitmap(b, 600, 3, nullptr, 0));
    EXPECT_EQ(b.width(), 600);
    // A 200 x 200 mm page is square, so it is as tall as it is wide.
    EXPECT_EQ(b.height(), 600);
}

TEST_F(PageRenderer, PageWithoutRecordDrawsNothing)
{
    TPageRenderer r(data);
    TRasterBitmap b(7, 5, TPixelFormat::pf24bit);
    std::vector<std::string> map;
    // With no record for page 4, the call returns false, leaves the bitmap at its 7 x 5 size and
    // adds nothing to the map, even with a border requested.
    EXPECT_FALSE(r.RenderPageToBitmap(b, 800, 4, &map, 1));
    EXPECT_EQ(b.width(), 7);
    EXPECT_EQ(b.height(), 5);
    EXPECT_TRUE(map.empty());
}

TEST_F(PageRenderer, BorderFramesPhotosOnlyAlongTheirRectangle)
{
    TPageRenderer r(data);
    TRasterBitmap plain, framed;
    ASSERT_TRUE(r.RenderPageToBitmap(plain, 800, 1, nullptr, 0));
    // The last argument 1 asks for borders, which are drawn in pure black (0).
    ASSERT_TRUE(r.RenderPageToBitmap(framed, 800, 1, nullptr, 1));
    // The photo covers 27..241 x 27..188; its frame runs along 27 and 242, 27 and 189.
    for (const auto& [x, y] : {std::pair{27, 100}, {242, 40}, {100, 27}, {100, 189}}) {
        EXPECT_EQ(framed.pixel(x, y), 0u) << x << "," << y;
        EXPECT_NE(plain.pixel(x, y), 0u) << x << "," << y;
    }
    // Column 243 lies one pixel past the frame and shows the white page.
    EXPECT_EQ(framed.pixel(243, 150), White);
    // The caption (54..375 x 54..107) gets no frame.
    for (const auto& [x, y] : {std::pair{300, 54}, {300, 107}, {375, 80}})
        EXPECT_EQ(framed.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
}

TEST_F(PageRenderer, MissingPhotoStopsThePageWithItsName)
{
    const std::string photo = data.Archiver.FullPath(1, "00000004.jpe");
    ASSERT_EQ(std::remove(photo.c_str()), 0);
    TPageRenderer r(data);
    TRasterBitmap b;
    std::vector<std::string> map;
    try {
        r.RenderPageToBitmap(b, 800, 3, &map, 0);
        FAIL() << "no error";
    } catch (const ERasterError& e) {
        EXPECT_NE(std::string(e.what()).find("00000004.jpe"), std::string::npos) << e.what();
    }
    // The map gets no entries for a page that fails part way.
    EXPECT_TRUE(map.empty());
}

TEST_F(PageRenderer, ResampleImageWritesCopiesInTheirFormatAndSwallowsErrors)
{
    TPageRenderer r(data);
    struct Case
    {
        const char* image;
        const char* dest;
        int percent;
        bool written;
        int width, height;
    } cases[] = {
        {"00000001.jpg", "half.jpg", 50, true, 200, 150},
        {"00000003.JPG", "b.png", 25, true, 75, 100},
        {"00000001.jpg", "double.bmp", 200, true, 800, 600},
        {"00000004.jpe", "c.jpe", 50, false, -1, -1},    // no writer for .jpe
        {"00000001.jpg", "a.targa", 50, false, -1, -1},  // nor for .targa
        {"00000099.jpg", "gone.jpg", 50, false, -1, -1}, // nothing stored under the name
        {"../album.dbf", "bad.jpg", 50, false, -1, -1},  // a name leading out of the store
    };
    // The failing cases must leave w and h at -1 and write no file.
    for (const Case& c : cases) {
        int w = -1, h = -1;
        EXPECT_EQ(r.ResampleImage(c.image, dir.file(c.dest), c.percent, w, h), c.written) << c.dest;
        EXPECT_EQ(w, c.width) << c.dest;
        EXPECT_EQ(h, c.height) << c.dest;
        EXPECT_EQ(fileExists(dir.file(c.dest)), c.written) << c.dest;
    }
    // Read back by another program.
    const ToolResult d = runTool("djpeg " + shellQuote(dir.file("half.jpg")) + " | head -c 20");
    // djpeg decodes the copy to PPM, whose P6 header gives the 200 x 150 size.
    EXPECT_EQ(d.out.substr(0, 11), "P6\n200 150\n");
}

} // namespace
