// Rendering captions: sizes worked out by hand from the faces' own metrics,
// pixels against reference pictures looked at once by eye, and a PDF drawn
// through the same routine and read back by another program.
#include "caption/captionfont.h"
#include "caption/rendercaption.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace {

std::string captionData(const std::string& name)
{
    return testDataDir() + "/caption/" + name;
}

TCaption caption(const std::string& face, int size, std::vector<std::string> lines)
{
    TCaption c;
    c.Font.Name = face;
    c.Font.Size = size;
    c.Lines = std::move(lines);
    return c;
}

QImage asImage(const TRasterBitmap& b)
{
    return QImage(b.bits(), b.width(), b.height(), qsizetype(b.stride()), QImage::Format_BGR888).copy();
}

struct SizeCase
{
    const char* name;
    TCaption caption;
    double scale;
    int width, height;
};

class CaptionSizeTest : public ::testing::TestWithParam<SizeCase>
{
};

// Widths are the faces' advance widths in font units (from their hmtx
// tables: Liberation Sans H 1479, i 455, W 1933, space 569, bold i 569;
// Liberation Serif i 569; Liberation Mono 1229 each) times the cell height
// over the Windows ascent plus descent (Sans 1854 + 434, Serif 1825 + 443,
// Mono 1705 + 615), rounded.
TEST_P(CaptionSizeTest, SizedByTextAndFont)
{
    const SizeCase& c = GetParam();
    TRasterBitmap b;
    RenderCaption(c.caption, b, c.scale);
    EXPECT_EQ(b.width(), c.width);
    EXPECT_EQ(b.height(), c.height);
    EXPECT_TRUE(b.is24() || b.empty());
    EXPECT_EQ(CaptionSize(c.caption, c.scale), QSize(c.width, c.height));
}

TCaption bold(TCaption c)
{
    c.Font.Bold = true;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionSizeTest,
    ::testing::Values(
        SizeCase{"HiAsHiWInOne30PixelLine", caption("Arial", 10, {"Hi"}), 3.0, 51, 30}, // 3867 x 30 / 2288 = 50.7
        SizeCase{"SecondLineEmpty", caption("Arial", 10, {"Hi", ""}), 3.0, 51, 60},
        SizeCase{"EmptyLineIsOneW", caption("Arial", 10, {""}), 3.0, 25, 30},          // 1933 x 30 / 2288
        SizeCase{"TrailingBlanksCount", caption("Arial", 10, {"Hi   "}), 3.0, 73, 30},  // 5574 x 30 / 2288
        SizeCase{"WidestLineWins", caption("Arial", 10, {"i", "Hi", "H"}), 3.0, 51, 90},
        SizeCase{"HalfRoundsToEvenDown", caption("Arial", 5, {"Hi"}), 2.5, 20, 12},   // 12.5 -> 12
        SizeCase{"HalfRoundsToEvenUp", caption("Arial", 7, {"Hi"}), 2.5, 30, 18},     // 17.5 -> 18
        SizeCase{"PrinterScale", caption("Arial", 10, {"Hi"}), 23.6, 399, 236},        // 3867 x 236 / 2288
        SizeCase{"BoldFace", bold(caption("Arial", 10, {"Hi"})), 3.0, 52, 30},         // 3981 x 30 / 2288
        SizeCase{"SerifFace", caption("Times New Roman", 10, {"Hi"}), 3.0, 53, 30},   // 3981 x 30 / 2268
        SizeCase{"MonoFace", caption("courier new", 10, {"Hi"}), 3.0, 48, 30},       // 3687 x 30 / 2320
        SizeCase{"MissingFaceAsArial", caption("No Such Face", 10, {"Hi"}), 3.0, 51, 30},
        SizeCase{"SizeBelowOneAsTen", caption("Arial", 0, {"Hi"}), 3.0, 51, 30},
        SizeCase{"NoLinesNoPixels", caption("Arial", 10, {}), 3.0, 0, 0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(RenderCaptionTest, FacesTheMachineLacksRenderAsTheDefault)
{
    EXPECT_EQ(CaptionFontFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(CaptionFontFamily("ARIAL"), "Liberation Sans");
    EXPECT_EQ(CaptionFontFamily("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(CaptionFontFamily("dejavu sans"), "DejaVu Sans");
    EXPECT_EQ(CaptionFontFamily("No Such Face"), "Liberation Sans");

    TRasterBitmap arial, missing;
    RenderCaption(caption("Arial", 10, {"Same pixels"}), arial, 3.0);
    RenderCaption(caption("No Such Face", 10, {"Same pixels"}), missing, 3.0);
    EXPECT_TRUE(arial.samePixels(missing));
}

TEST(RenderCaptionTest, BackgroundFillsTheCaptionAndTextIsInItsColour)
{
    TCaption c = caption("Arial", 10, {"Hill", ""});
    c.Font.Color = 0x8000FF;
    c.BackColor = 0xE0FFFF;
    TRasterBitmap b;
    RenderCaption(c, b, 3.0);
    // The margin one W wide and the empty line are background only.
    for (int y = 0; y < b.height(); ++y)
        for (int x = b.width() - 20; x < b.width(); ++x)
            ASSERT_EQ(b.pixel(x, y), 0xE0FFFFu) << x << "," << y;
    for (int x = 0; x < b.width(); ++x)
        ASSERT_EQ(b.pixel(x, 45), 0xE0FFFFu);
    // The stems of "H", "i" and "l" are wider than a pixel: some pixels are
    // wholly the text colour, and none is outside the two colours' range.
    int solid = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < b.width(); ++x) {
            const TColor p = b.pixel(x, y);
            solid += p == 0x8000FFu;
            ASSERT_EQ(colorRed(p), 0xFF) << "red is 0xFF in both colours";
        }
    EXPECT_GT(solid, 40);
}

TEST(RenderCaptionTest, DrawsOntoAnyPainterAtItsPlace)
{
    TCaption c = caption("Arial", 10, {"Placed", "here"});
    c.Font.Italic = true;
    c.BackColor = 0xFFFF00; // cyan
    TRasterBitmap alone;
    RenderCaption(c, alone, 3.0);

    QImage page(300, 200, QImage::Format_RGB32);
    page.fill(Qt::red);
    QRect drawn;
    {
        QPainter p(&page);
        drawn = RenderCaption(c, p, 3.0, 70, 40);
    }
    EXPECT_EQ(drawn, QRect(40, 70, alone.width(), alone.height()));
    EXPECT_EQ(page.copy(drawn).convertToFormat(QImage::Format_BGR888), asImage(alone));
    // Nothing outside the rectangle is touched: glyphs are clipped to it.
    int outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            outside += !drawn.contains(x, y) && page.pixel(x, y) != qRgb(255, 0, 0);
    EXPECT_EQ(outside, 0);
}

TEST(RenderCaptionTest, UnusableCaptionsGiveClearErrors)
{
    TempDir dir;
    const std::string huge = dir.write("huge.txt", "[FONT]\nSize=30000\n[GENERAL]\nLines=1\n[BODY]\n0=x\n");
    TRasterBitmap b;
    try {
        RenderCaption(huge, b, 3.0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), huge + ": The caption's font is too large to render at this scale.");
    }
    const std::string wide = dir.write("wide.txt", "[FONT]\nSize=2000\n[GENERAL]\nLines=1\n[BODY]\n0=" + std::string(60, 'W') + "\n");
    EXPECT_THROW(RenderCaption(wide, b, 3.0), std::runtime_error) << "wider than a bitmap may be";
    // A damaged line count is refused before any line is laid out.
    const std::string tall = dir.write("tall.txt", "[GENERAL]\nLines=2000000000\n[BODY]\n0=x\n");
    try {
        RenderCaption(tall, b, 3.0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), tall + ": The caption is too large to render at this scale (? x 1966050 pixels).");
    }
    QImage canvas(10, 10, QImage::Format_RGB32);
    QPainter p(&canvas);
    EXPECT_THROW(RenderCaption(tall, p, 3.0, 0, 0), std::runtime_error);
    EXPECT_THROW(RenderCaption(caption("Arial", 10, {"x"}), b, 0.0), std::invalid_argument);
    EXPECT_THROW(RenderCaption(caption("Arial", 10, {"x"}), b, std::nan("")), std::invalid_argument);

    // A missing file is the default caption, which has no text.
    RenderCaption(dir.file("missing.txt"), b, 3.0);
    EXPECT_TRUE(b.empty());
}

// Compares with a reference picture made once by this program and looked at
// by eye. Antialiased edges may differ a little between versions of the
// rasteriser: at most 1 pixel in 200 may differ by more than 24 in a channel.
// A glyph shifted by one pixel or a different face differs in far more.
// FOLIVO_UPDATE_REFERENCES=1 writes the reference instead.
void expectLikeReference(const TRasterBitmap& b, const std::string& name)
{
    const std::string path = captionData(name);
    if (qEnvironmentVariableIntValue("FOLIVO_UPDATE_REFERENCES")) {
        savePicture(b, path);
        GTEST_SKIP() << "wrote " << path;
    }
    bool ok = false;
    const TRasterBitmap ref = loadPicture(path, &ok);
    ASSERT_TRUE(ok) << path;
    ASSERT_EQ(b.width(), ref.width());
    ASSERT_EQ(b.height(), ref.height());
    int64_t off = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const TColor p = b.pixel(x, y), q = ref.pixel(x, y);
            const int d = std::max({std::abs(colorRed(p) - colorRed(q)), std::abs(colorGreen(p) - colorGreen(q)),
                                    std::abs(colorBlue(p) - colorBlue(q))});
            off += d > 24;
        }
    EXPECT_LE(off * 200, int64_t(b.width()) * b.height()) << off << " pixels differ from " << name;
}

TEST(RenderCaptionTest, PixelsLikeTheReferences)
{
    struct Reference
    {
        const char* file;
        double scale;
        const char* picture;
        int width, height;
    };
    const Reference refs[] = {
        // Liberation Sans Bold, the second line 27361 units with its W.
        {"holiday.txt", 3.0, "holiday-3.0.png", 359, 60},
        {"holiday.txt", 23.6, "holiday-23.6.png", 2822, 472},
        // Liberation Serif Italic, the second line 17988 units with its W.
        {"harbour.txt", 3.0, "harbour-3.0.png", 238, 60},
        {"harbour.txt", 23.6, "harbour-23.6.png", 1872, 472},
    };
    for (const Reference& r : refs) {
        SCOPED_TRACE(r.picture);
        TRasterBitmap b;
        RenderCaption(captionData(r.file), b, r.scale);
        EXPECT_EQ(b.width(), r.width);
        EXPECT_EQ(b.height(), r.height);
        expectLikeReference(b, r.picture);
    }
}

// A caption drawn into a PDF at 600 dpi and rasterised by pdftoppm covers the
// same pixels as the caption rendered into a bitmap at that scale.
TEST(RenderCaptionTest, PdfReadByAnotherProgramMatchesTheBitmap)
{
    if (!toolExists("pdftoppm"))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    TempDir dir;
    const std::string pdf = dir.file("caption.pdf");
    const double scale = 600 / 25.4;
    const int left = 236, top = 472;
    QRect drawn;
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QSizeF(120, 50), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        drawn = RenderCaption(captionData("harbour.txt"), p, scale, top, left);
    }
    TRasterBitmap alone;
    RenderCaption(captionData("harbour.txt"), alone, scale);
    ASSERT_EQ(drawn.size(), QSize(alone.width(), alone.height()));

    const TRasterBitmap page = readPnmFrom("pdftoppm -r 600 " + shellQuote(pdf));
    ASSERT_FALSE(page.empty());
    ASSERT_GE(page.width(), left + alone.width());
    ASSERT_GE(page.height(), top + alone.height());
    const auto ink = [](TColor c) { return colorRed(c) + colorGreen(c) + colorBlue(c) < 3 * 128; };
    int64_t inked = 0, differ = 0, outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const bool a = ink(page.pixel(x, y));
            if (!drawn.contains(x, y)) {
                outside += a;
                continue;
            }
            const bool b = ink(alone.pixel(x - left, y - top));
            inked += b;
            differ += a != b;
        }
    EXPECT_GT(inked, 10000);
    EXPECT_EQ(outside, 0);
    EXPECT_LT(differ * 50, inked) << differ << " of " << inked << " inked pixels differ";
}

} // namespace
