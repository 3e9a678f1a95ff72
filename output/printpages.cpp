/*
 * Prints album pages through a QPrinter, one sheet for each page that has a page record.
 * preparePage reads the page's record and sets the sheet orientation, and renderOnSheet scales the
 * page over the sheet and has the TPageRenderer draw it. Both run for each page, in that order,
 * because the orientation must be set before the sheet begins. PrintOnePage joins the two for one
 * page. PrintPageRange walks a range, using either one job per page or one job for a file, and
 * PrintPages takes the range from the print dialog.
 */
#include "output/printpages.h"

#include "album/session.h"
#include "platform/qt/modal.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <stdexcept>

namespace {

// Puts the page's orientation in force; false without a page record.
bool preparePage(TPageRenderer& Renderer, QPrinter& Printer, int Page)
{
    TPageData PD;
    if (!Renderer.Data().ReadPageData(Page, PD))
        return false;
    // A square page has Height equal to Width and so prints landscape.
    Printer.setPageOrientation(PD.Height > PD.Width ? QPageLayout::Portrait : QPageLayout::Landscape);
    return true;
}

void renderOnSheet(TPageRenderer& Renderer, QPrinter& Printer, QPainter& Painter, int Page)
{
    TPageData PD;
    // The record is read again here; callers run preparePage first, and it has already returned
    // false for a page without one.
    Renderer.Data().ReadPageData(Page, PD);
    const QRect paper = Printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect printable = Printer.pageRect(QPrinter::DevicePixel).toRect();
    // Example: a sheet 4960 device pixels wide and a page 210 wide give ScaleX of about 23.6; the
    // two scales differ when the page's proportions differ from the sheet's.
    const double ScaleY = paper.height() / PD.Height;
    const double ScaleX = paper.width() / PD.Width;
    // The printable area's offset from the paper edge, passed to the renderer together with the
    // scales.
    const int OffsetX = printable.left() - paper.left();
    const int OffsetY = printable.top() - paper.top();
    Renderer.RenderPage(Painter, OffsetX, ScaleX, ScaleY, OffsetY, Page, nullptr, 1);
}

} // namespace

bool PrintOnePage(TPageRenderer& Renderer, QPrinter& Printer, int Page, QPainter* Job, bool FirstSheet)
{
    if (!preparePage(Renderer, Printer, Page))
        return false;
    if (Job) {
        // QPainter::begin starts the job's first sheet, so only later pages ask for a new one.
        if (!FirstSheet && !Printer.newPage())
            throw std::runtime_error("The printer did not start a new sheet");
        renderOnSheet(Renderer, Printer, *Job, Page);
        return true;
    }
    QPainter painter;
    if (!painter.begin(&Printer))
        throw std::runtime_error("Printing could not start: the printer or file is not available");
    try {
        renderOnSheet(Renderer, Printer, painter, Page);
    } catch (...) {
        // The painter is ended before rethrowing, so the job closes whether or not the page was
        // fully drawn.
        painter.end();
        throw;
    }
    painter.end();
    return true;
}

int PrintPageRange(TPageRenderer& Renderer, QPrinter& Printer, int First, int Last)
{
    int printed = 0;
    // No output file means a real printer: each page becomes its own job through PrintOnePage's
    // path without a painter.
    if (Printer.outputFileName().isEmpty()) {
        for (int p = First; p <= Last; ++p)
            printed += PrintOnePage(Renderer, Printer, p) ? 1 : 0;
        return printed;
    }
    // One job for a file. The first page's orientation must be in force
    // before the job begins.
    int p = First;
    // Leading pages without a record are skipped, and the loop stops with the first printable
    // page's orientation set. Example: First 1, Last 5, no record for page 1: p is 2 when the job
    // begins.
    while (p <= Last && !preparePage(Renderer, Printer, p))
        ++p;
    if (p > Last)
        return 0;
    QPainter painter;
    if (!painter.begin(&Printer))
        throw std::runtime_error("Printing could not start: cannot write " + Printer.outputFileName().toStdString());
    try {
        for (; p <= Last; ++p)
            printed += PrintOnePage(Renderer, Printer, p, &painter, printed == 0) ? 1 : 0;
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
    return printed;
}

int PrintPages(TPageRenderer& Renderer, int CurrentPage, QWidget* Parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(1, MaxAlbumPage);
    QPrintDialog dialog(&printer, Parent);
    dialog.setObjectName("PrintDialog1"); // F1 there opens the page on printing
    dialog.setMinMax(1, MaxAlbumPage);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection |
                      QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintToFile);
    if (showModal(&dialog) != QDialog::Accepted)
        return 0;
    int first = 1, last = MaxAlbumPage;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        // The clamps keep the range inside 1..MaxAlbumPage; a from value of 0 becomes 1.
        first = std::max(1, printer.fromPage());
        last = std::min(MaxAlbumPage, printer.toPage());
        break;
    case QPrinter::Selection:
    case QPrinter::CurrentPage:
        // Both choices print only the page shown.
        first = last = CurrentPage;
        break;
    case QPrinter::AllPages:
        break;
    }
    return PrintPageRange(Renderer, printer, first, last);
}
