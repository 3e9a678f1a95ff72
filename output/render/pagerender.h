#pragma once
// The page renderer: draws an album page from the album table, not from the
// canvas, at any resolution. Photos are read from the Images store, captions
// are rendered afresh from their caption files at the output's scale. The
// program prints with it, the HTML export makes its page pictures with it,
// and folivo-cli uses it without a window.
//
// Geometry. Scales are device pixels per millimetre, one per axis; offsets
// are device pixels subtracted from every coordinate (a printer's unprintable
// margins, so that positions count from the sheet's edge). A record's
// rectangle in device pixels, Round going halves to even:
//   left   = Round(ScaleX x LEFT) - OffsetX
//   top    = Round(ScaleY x TOP) - OffsetY
//   right  = Round(ScaleX x (LEFT + WIDTH)) - OffsetX
//   bottom = Round(ScaleY x (TOP + HEIGHT)) - OffsetY
// A photo covers left..right-1 and top..bottom-1; its frame (Border > 0) is
// drawn along left, top, right and bottom.
//
// The map list has one entry per photo drawn, none for captions, in drawing
// order: "left,top,right,bottom:IMAGE" (IMAGE the record's store name), the
// rectangles an HTML image map needs.

#include "album/albumtable.h"
#include "imaging/rasterio.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

class QPainter;

struct TPhotoRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TPhotoRect&) const = default;
};

TPhotoRect PhotoRect(double Left, double Top, double Width, double Height, double ScaleX, double ScaleY, int OffsetX,
                     int OffsetY);

// "left,top,right,bottom:IMAGE"
std::string MapEntry(const TPhotoRect& R, const std::string& Image);

// A QImage over a 24-bit bitmap's pixels, without copying them.
QImage BitmapImage(const TRasterBitmap& Bitmap);

// Draws Bitmap stretched into Target as a plain copy of its pixels (no
// smoothing): the helper every photo on a printer is drawn with, also by the
// photo browser's printing. Nothing is drawn for an empty bitmap or target.
void DrawBitmapStretched(QPainter& Canvas, const QRect& Target, const TRasterBitmap& Bitmap);

// Photo copies and page pictures that cannot be encoded in the stored
// photo's own format (HEIC and HEIF, which this program and most browsers
// cannot write or show) are written as JPEG instead.
bool CopyWrittenAsJpeg(const std::string& StoreName);

// One object record of a page: its stored file and millimetres.
struct TPageObject
{
    std::string Image;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool IsCaption() const;
};

class TPageRenderer
{
public:
    explicit TPageRenderer(TAlbumData& Data) : m_data(Data) {}

    // Reads the photos and writes the photo copies. Its JPEG settings are
    // the program's defaults (quality 50) and are never changed here.
    TRasterIO RasterIO1;

    // The object records of Page in table order. The album table's filter
    // is left on the page.
    std::vector<TPageObject> PageObjects(int Page);

    // Draws the objects of Page onto Canvas, in table order (the first one at
    // the bottom); the page's background is not drawn. MapList, when given,
    // is emptied and filled. The album table's filter is left on the page.
    // A photo that cannot be read raises ERasterError: the rest of the page
    // is not drawn. Every photo is read at the smallest scale that still
    // covers its rectangle, which for a JPEG is a DCT-scaled decode.
    void RenderPage(QPainter& Canvas, int OffsetX, double ScaleX, double ScaleY, int OffsetY, int Page,
                    std::vector<std::string>* MapList, int Border);

    // Renders Page into Bitmap, Width pixels wide and Round(Width x H / W)
    // high (at least 1), 24 bits, filled with the page colour. A page without
    // a page record draws nothing and leaves Bitmap as it is: false.
    bool RenderPageToBitmap(TRasterBitmap& Bitmap, int Width, int Page, std::vector<std::string>* MapList,
                            int Border);

    // Writes a copy of the stored photo Image (a store name in place 1) to
    // DestFile, resampled without a filter to Round(Percent x width / 100)
    // pixels wide with the height in proportion, in the format DestFile's
    // extension names, keeping the photo's markers (EXIF). Errors are
    // swallowed: Width and Height then keep the caller's values, and the
    // return is false (so callers that care can log it).
    bool ResampleImage(const std::string& Image, const std::string& DestFile, int Percent, int& Width,
                       int& Height);

    // The full-size pixels of each photo of the last map list, entry by
    // entry (as read from the files).
    std::vector<QSize> FullSizes;

    TAlbumData& Data() const { return m_data; }

private:
    TAlbumData& m_data;
};
