// Printing on Qt's PDF printer, read back with poppler's pdfinfo and pdftoppm.
#include "output/printpages.h"
#include "tests/output/outputtest.h"

#include "platform/qt/modal.h"

#include <QImage>
#include <QPrintDialog>
#include <QPrinter>

#include <regex>

namespace {

class PrintTest : public HolidayAlbum
{
protected:
    // A PDF printer whose sheet is 3508 x 2480 device pixels in landscape and
    // whose printable area starts 100 pixels from the left edge and 80 from
    // the top. A PDF counts in whole points, so the printer works at 288 dpi
    // (4 pixels a point): the sheet is 877 x 620 points, the margins 25 and 20.
    void setUpPrinter(QPrinter& printer)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setResolution(288);
        printer.setPageSize(QPageSize(QSize(620, 877), "sheet", QPageSize::ExactMatch));
        printer.setPageMargins(QMarginsF(25, 20, 25, 20), QPageLayout::Point);
    }

    // Sheet n of the PDF at the printer's 288 dpi without antialiasing.
    QImage sheet(int n)
    {
        const std::string png = dir.file("sheet");
        const ToolResult r = runTool("pdftoppm -r 288 -aa no -aaVector no -png -f " + std::to_string(n) + " -l " +
                                     std::to_string(n) + " -singlefile " + shellQuote(pdf) + " " + shellQuote(png));
        EXPECT_EQ(r.status, 0);
        return QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_RGB32);
    }

    // "W x H" in points of every sheet, as pdfinfo reports them.
    std::vector<std::string> sheetSizes()
    {
        const ToolResult r = runTool("pdfinfo -f 1 -l 99 " + shellQuote(pdf) + " 2>&1");
        std::vector<std::string> sizes;
        const std::regex size(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
        for (std::sregex_iterator it(r.out.begin(), r.out.end(), size), end; it != end; ++it)
            sizes.push_back(std::to_string(int(std::stod((*it)[1]) + 0.5)) + " x " +
                            std::to_string(int(std::stod((*it)[2]) + 0.5)));
        return sizes;
    }

    std::string pdf = dir.file("print.pdf");
    TPageRenderer renderer{data};
};

bool black(QRgb c)
{
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
}

TEST_F(PrintTest, PhotoLandsWhereTheSheetsDevicePixelsSay)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer);
    ASSERT_TRUE(PrintOnePage(renderer, printer, 1));
    EXPECT_EQ(printer.paperRect(QPrinter::DevicePixel).toRect(), QRect(0, 0, 3508, 2480));
    EXPECT_EQ(printer.pageRect(QPrinter::DevicePixel).toRect().topLeft(), QPoint(100, 80));
    EXPECT_EQ(sheetSizes(), std::vector<std::string>{"877 x 620"});
    const QImage s = sheet(1);
    ASSERT_EQ(s.size(), QSize(3508, 2480));
    // Drawn from (18, 38) to (963, 747) in the printable area's pixels, which
    // start at (100, 80) on the sheet: the frame runs along 118, 118 and
    // 1063, 827 of the sheet.
    for (const auto& [x, y] : {std::pair{118, 700}, {1063, 700}, {300, 118}, {300, 827}, {118, 118}, {1063, 827}})
        EXPECT_TRUE(black(s.pixel(x, y))) << x << "," << y;
    for (const auto& [x, y] : {std::pair{116, 700}, {1065, 700}, {300, 116}, {300, 829}})
        EXPECT_EQ(s.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    EXPECT_TRUE(nearColour(qRgb(qBlue(s.pixel(300, 700)), qGreen(s.pixel(300, 700)), qRed(s.pixel(300, 700))) & 0xFFFFFF,
                           rgbColor(0xE0, 0x20, 0x20), 24));
}

TEST_F(PrintTest, OrientationFollowsThePageAndColourIsNotPrinted)
{
    ASSERT_EQ(folivoCli("album page " + shellQuote(albumFile) + " 2 --width 210 --height 297 --color '#FFCC00'").status, 0);
    ASSERT_EQ(folivoCli("album page " + shellQuote(albumFile) + " 3 --width 200 --height 200").status, 0);
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer);
    // Page 4 has no page record and prints nothing.
    EXPECT_EQ(PrintPageRange(renderer, printer, 1, 4), 3);
    EXPECT_EQ(sheetSizes(), (std::vector<std::string>{"877 x 620", "620 x 877", "877 x 620"}));
    const QImage portrait = sheet(2);
    ASSERT_EQ(portrait.size(), QSize(2480, 3508));
    EXPECT_EQ(portrait.pixel(2000, 3000), qRgb(255, 255, 255));
}

TEST_F(PrintTest, AnUnreadablePhotoEndsTheJobWithWhatWasDrawn)
{
    ASSERT_EQ(std::remove(data.Archiver.FullPath(1, "00000004.jpe").c_str()), 0);
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer);
    EXPECT_THROW(PrintPageRange(renderer, printer, 1, 3), ERasterError);
    // The file is whole: pages 1 and 2 and the sheet of page 3.
    EXPECT_EQ(sheetSizes().size(), 3u);
}

TEST_F(PrintTest, DialogRangeChoosesThePages)
{
    struct Case
    {
        QPrinter::PrintRange range;
        int from, to;
        int printed;
    } cases[] = {
        {QPrinter::AllPages, 0, 0, 3},
        {QPrinter::PageRange, 2, 3, 2},
        {QPrinter::Selection, 0, 0, 1},
    };
    for (const Case& c : cases) {
        int minPage = 0, maxPage = 0;
        ScopedModalHandler modal([&](QDialog* d) {
            auto* dialog = static_cast<QPrintDialog*>(d);
            minPage = dialog->minPage();
            maxPage = dialog->maxPage();
            setUpPrinter(*dialog->printer());
            dialog->printer()->setPrintRange(c.range);
            if (c.range == QPrinter::PageRange)
                dialog->printer()->setFromTo(c.from, c.to);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(PrintPages(renderer, 2, nullptr), c.printed);
        EXPECT_EQ(sheetSizes().size(), size_t(c.printed));
        EXPECT_EQ(minPage, 1);
        EXPECT_EQ(maxPage, 20);
    }
    ScopedModalHandler cancel([](QDialog*) { return int(QDialog::Rejected); });
    EXPECT_EQ(PrintPages(renderer, 1, nullptr), 0);
}

} // namespace
