#pragma once
// The album's pages as one PDF file (folivo-cli album print-pdf): each page
// on a sheet of its own size and orientation (the page record's millimetres,
// 297 x 210 unless it says otherwise), filled with the page colour, photos
// at full resolution, captions rendered at 600 dpi.
//
// A stored JPEG photo (8-bit grey or YCbCr, baseline or progressive) goes
// into the file as its own bytes, unchanged, which PDF readers decode
// themselves (the DCTDecode filter): no loss and no growth, so the file is
// about as large as the photos it shows. A photo on several pages is stored
// once. Other photos, and JPEGs of other kinds (CMYK, Adobe transforms,
// 12-bit), are decoded and stored losslessly compressed (FlateDecode).
//
// Placement follows the page renderer: a photo's rectangle is rounded, halves
// to even, on a grid of 1200 per inch, then written in points (1/72 inch).
// Objects are drawn in table order, the first at the bottom. No frames are
// drawn: a PDF has no device pixel to frame with.
//
// The PDF structure written (PDF 1.4): catalog, page tree, per page a page
// object, its content stream and its resources; image XObjects; the cross
// reference table; the trailer.

#include "album/albumtable.h"

#include <functional>
#include <string>

// Writes pages First to Last (pages without a page record are left out) to
// FileName and returns the number of pages written. Raises on a photo that
// cannot be read and on a file that cannot be created or written (the
// partial file is removed).
int WriteAlbumPdf(TAlbumData& Data, const std::string& FileName, int First, int Last,
                  const std::function<void(int Page)>& OnPage = {});

// The facts of a JPEG file a PDF reader needs to show it unchanged; false for
// a file that is not a plain 8-bit grey or YCbCr JPEG.
struct TJpegFacts
{
    int Width = 0;
    int Height = 0;
    int Components = 0;
};
bool ReadJpegFacts(const uint8_t* Data, size_t Size, TJpegFacts& Facts);
