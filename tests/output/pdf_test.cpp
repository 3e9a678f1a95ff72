// folivo-cli album print-pdf, read back with poppler (pdfinfo, pdfimages,
// pdftoppm).
#include "output/render/pdfalbum.h"
#include "tests/output/outputtest.h"

#include "imaging/rasterbitmap.h"

#include <QImage>

#include <regex>

namespace {

using PrintPdfTest = HolidayAlbum;

TEST_F(PrintPdfTest, PagesInTheirSizesWithJpegsUnchanged)
{
    // Page 2 becomes A4 portrait with a yellow page colour, so the PDF has to carry a separate
    // size and background for each page.
    ASSERT_EQ(folivoCli("album page " + shellQuote(albumFile) + " 2 --width 210 --height 297 --color '#FFCC00'").status, 0);
    const std::string pdf = dir.file("album.pdf");
    const ToolResult r = folivoCli("album print-pdf " + shellQuote(albumFile) + " --out " + shellQuote(pdf));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, pdf + ": 3 pages\n");

    // Asking for pages 1 to 9 lists the size of every page the file has.
    const ToolResult info = runTool("pdfinfo -f 1 -l 9 " + shellQuote(pdf) + " 2>&1");
    // 297 mm is 841.89 pt and 210 mm is 595.276 pt at 72 pt per 25.4 mm, so page 1 is landscape
    // and page 2 is portrait.
    EXPECT_NE(info.out.find("Page    1 size:  841.89 x 595.276 pts (A4)"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Page    2 size:  595.276 x 841.89 pts (A4)"), std::string::npos) << info.out;

    // Every photo is a JPEG in the file; the one on pages 1 and 3 is stored once.
    const ToolResult list = runTool("pdfimages -list " + shellQuote(pdf));
    // Each match is one row of the pdfimages table, capturing page, width, height, encoding and
    // object number. Header lines do not match because they lack the leading digit columns.
    const std::regex row(R"(\n +(\d) +\d+ image +(\d+) +(\d+) +\w+ +\d +\d +(\w+) +\w+ +(\d+))");
    std::vector<std::string> images;
    for (std::sregex_iterator it(list.out.begin(), list.out.end(), row), end; it != end; ++it)
        images.push_back("page " + (*it)[1].str() + " " + (*it)[2].str() + "x" + (*it)[3].str() + " " +
                         (*it)[4].str() + " object " + (*it)[5].str());
    // There are five images: one photo on each page, the rendered caption on page 1, and the
    // second a.jpg record on page 3.
    ASSERT_EQ(images.size(), 5u) << list.out;
    EXPECT_EQ(images[0].substr(0, 23), "page 1 400x300 jpeg obj");
    EXPECT_EQ(images[1].substr(0, 13), "page 1 2822x4"); // the caption at 600 dpi
    EXPECT_EQ(images[2].substr(0, 23), "page 2 300x400 jpeg obj");
    EXPECT_EQ(images[3].substr(0, 23), "page 3 200x150 jpeg obj");
    EXPECT_EQ(images[4].substr(0, 14), "page 3 400x300");
    // The same object number on both rows shows that a.jpg is embedded once and referenced from
    // pages 1 and 3.
    EXPECT_EQ(images[4].substr(images[4].find("object")), images[0].substr(images[0].find("object")));

    // The JPEG data is the stored file itself.
    ASSERT_EQ(runTool("pdfimages -j -f 1 -l 1 " + shellQuote(pdf) + " " + shellQuote(dir.file("img"))).status, 0);
    // pdfimages -j writes JPEG streams as they are, so byte equality shows the stored file was
    // embedded without re-encoding.
    EXPECT_EQ(readFileBytes(dir.file("img-000.jpg")), readFileBytes(testDataDir() + "/output/a.jpg"));

    // At 254 dpi a millimetre is 10 pixels: the photo at 10,10 mm, 80 x 60 mm
    // covers 100..899 x 100..699.
    ASSERT_EQ(runTool("pdftoppm -r 254 -png -f 1 -l 2 " + shellQuote(pdf) + " " + shellQuote(dir.file("p"))).status, 0);
    const QImage p1 = QImage(QString::fromStdString(dir.file("p-1.png"))).convertToFormat(QImage::Format_RGB32);
    const auto colour = [](QRgb c) { return rgbColor(qRed(c), qGreen(c), qBlue(c)); };
    // The two tests of 102,650 and 897,697 fall just inside the left edge and the bottom-right
    // corner. The two tests of 97 and 902 fall just outside, on page 1, which has no colour.
    EXPECT_TRUE(nearColour(colour(p1.pixel(102, 650)), rgbColor(0xE0, 0x20, 0x20)));
    EXPECT_TRUE(nearColour(colour(p1.pixel(897, 697)), rgbColor(0xE0, 0x20, 0x20)));
    EXPECT_EQ(colour(p1.pixel(97, 650)), 0xFFFFFFu);
    EXPECT_EQ(colour(p1.pixel(902, 650)), 0xFFFFFFu);
    // The page colour fills the sheet.
    const QImage p2 = QImage(QString::fromStdString(dir.file("p-2.png"))).convertToFormat(QImage::Format_RGB32);
    // 1500,2500 is 150,250 mm, well clear of page 2's photo at 10..90 x 10..116.67 mm.
    EXPECT_EQ(colour(p2.pixel(1500, 2500)), rgbColor(0xFF, 0xCC, 0x00));
}

TEST_F(PrintPdfTest, ErrorsLeaveNoPartialFile)
{
    // With c.jpe's stored file removed, page 3 can no longer be drawn.
    ASSERT_EQ(std::remove(data.Archiver.FullPath(1, "00000004.jpe").c_str()), 0);
    const std::string pdf = dir.file("album.pdf");
    // A failure on page 3 still leaves the output empty on read-back, even though pages 1 and 2
    // were already rendered.
    EXPECT_THROW(WriteAlbumPdf(data, pdf, 1, 3), std::runtime_error);
    EXPECT_EQ(readFileBytes(pdf), "");
    // The range 1..2 avoids the broken page and returns the number of pages written.
    EXPECT_EQ(WriteAlbumPdf(data, pdf, 1, 2), 2);
    EXPECT_THROW(WriteAlbumPdf(data, dir.file("no/such/folder/a.pdf"), 1, 2), std::runtime_error);
    const ToolResult r = folivoCli("album print-pdf " + shellQuote(albumFile) + " --out " + shellQuote(pdf));
    // The tool exits with status 1 and names the stored file it could not read.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("00000004.jpe"), std::string::npos) << r.out;
}

TEST(JpegFacts, OnlyPlainJpegsPassThrough)
{
    // The lambda builds an SOI marker, a short APP0 segment and a frame header. The header holds
    // the given marker, sample precision, height 0x012C = 300, width 0x0190 = 400, the component
    // count and one component specification.
    const auto sof = [](uint8_t marker, uint8_t precision, uint8_t components) {
        std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F'};
        const std::vector<uint8_t> frame = {0xFF, marker, 0x00, 0x0B, precision, 0x01, 0x2C, 0x01, 0x90, components,
                                            1, 0x11, 0, 0, 0};
        b.insert(b.end(), frame.begin(), frame.end());
        return b;
    };
    const std::vector<uint8_t> whole = sof(0xC0, 8, 3);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool plain;
    } cases[] = {
        {"baseline YCbCr", sof(0xC0, 8, 3), true},
        {"progressive grey", sof(0xC2, 8, 1), true},
        {"12-bit", sof(0xC1, 12, 3), false},
        {"CMYK", sof(0xC0, 8, 4), false},
        {"lossless", sof(0xC3, 8, 3), false},
        {"arithmetic", sof(0xC9, 8, 3), false},
        {"truncated", std::vector<uint8_t>(whole.begin(), whole.begin() + 14), false},
        {"not a JPEG", {0x89, 'P', 'N', 'G', 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        TJpegFacts f;
        EXPECT_EQ(ReadJpegFacts(c.bytes.data(), c.bytes.size(), f), c.plain) << c.name;
        if (c.plain) {
            EXPECT_EQ(f.Width, 400) << c.name;
            EXPECT_EQ(f.Height, 300) << c.name;
        }
    }
    // An APP14 "Adobe" segment replaces APP0 ahead of the same baseline three-component frame. The
    // frame is taken from offset 8, which skips the lambda's SOI and APP0.
    std::vector<uint8_t> adobe = {0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1};
    const std::vector<uint8_t> frame = sof(0xC0, 8, 3);
    adobe.insert(adobe.end(), frame.begin() + 8, frame.end());
    TJpegFacts f;
    // The frame alone would pass, as the baseline case shows, so the rejection comes from the
    // Adobe segment before it.
    EXPECT_FALSE(ReadJpegFacts(adobe.data(), adobe.size(), f));
}

} // namespace
