#pragma once
// Printing album pages through Qt's print support, so "Print to File (PDF)"
// works from the dialog on any machine.
//
// Each page is stretched over the whole sheet, each axis on its own: the
// scales are the sheet's full size in device pixels divided by the page's
// millimetres, and the printable area's offsets from the sheet's edge are
// subtracted, so positions count from the edge of the paper. A page prints
// in portrait when it is higher than wide, else in landscape (a square page
// too). The page colour is not printed (white paper); every photo gets a
// black frame one device pixel wide, captions none.
//
// Jobs. A printer gets one job per page, ended also when the page raised an
// error (the sheet carries what was drawn before it). A file (PDF) would be
// written anew by every job, keeping only the last page, so printing to a
// file puts the whole range into one job, each page on its own sheet in its
// own orientation.
//
// The dialog's range: pages 1 to 20, the pages an album can have. "All"
// prints every page of 1 to 20 that has a page record (the others print
// nothing), a range the pages from..to, "Selection" and "Current page" the
// page shown.

#include "output/render/pagerender.h"

class QPainter;
class QPrinter;
class QWidget;

// Prints Page on Printer in a job of its own, or with Job (a painter active
// on Printer) on the job's next sheet (FirstSheet: its first). False when the
// page has no page record and nothing was printed.
bool PrintOnePage(TPageRenderer& Renderer, QPrinter& Printer, int Page, QPainter* Job = nullptr,
                  bool FirstSheet = true);

// Prints the pages First to Last in ascending order (see above for jobs);
// returns the number printed. The first error ends the printing and is
// raised.
int PrintPageRange(TPageRenderer& Renderer, QPrinter& Printer, int First, int Last);

// Opens the print dialog (through showModal) and prints the chosen pages;
// CurrentPage is the page shown. Returns the number of pages printed.
int PrintPages(TPageRenderer& Renderer, int CurrentPage, QWidget* Parent = nullptr);
