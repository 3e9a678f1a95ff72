/*
 * Turns album records into pixels. PageObjects reads a page's records through the table's filter,
 * and RenderPage maps each record from millimetres to device pixels with PhotoRect. RenderPage
 * draws a record as a caption or a stretched photo, and collects image-map entries and full sizes
 * side by side. RenderPageToBitmap wraps RenderPage with a page-coloured Qt image, copied into a
 * 24-bit bitmap. ResampleImage reuses RasterIO1 with a bitmap of its own to write photo copies.
 * FullSizes is only meaningful after a RenderPage call with a map list, and the page filter stays
 * set after either call.
 */
#include "output/render/pagerender.h"

#include "album/pagecopy.h"
#include "caption/rendercaption.h"
#include "imaging/resample.h"
#include "platform/paths.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstring>

TPhotoRect PhotoRect(double Left, double Top, double Width, double Height, double ScaleX, double ScaleY, int OffsetX,
                     int OffsetY)
{
    // Each edge is rounded on its own, so a width can differ by a pixel from Round(Scale x Width).
    // With ScaleX 2, Left 10.25, Width 5 and OffsetX 3: Round(20.5) = 20 and Round(30.5) = 30,
    // giving left 17 and right 27.
    return {roundEven(ScaleX * Left) - OffsetX, roundEven(ScaleY * Top) - OffsetY,
            roundEven(ScaleX * (Left + Width)) - OffsetX, roundEven(ScaleY * (Top + Height)) - OffsetY};
}

std::string MapEntry(const TPhotoRect& R, const std::string& Image)
{
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom) + ":" + Image;
}

QImage BitmapImage(const TRasterBitmap& Bitmap)
{
    if (Bitmap.empty())
        return {};
    // A 1-bit bitmap is shown as Qt's mono format, index 0 black and 1 white. Every other bitmap
    // is read as three bytes per pixel in blue, green, red order, with the bitmap's own row
    // stride.
    if (Bitmap.is1()) {
        QImage img(Bitmap.bits(), Bitmap.width(), Bitmap.height(), qsizetype(Bitmap.stride()), QImage::Format_Mono);
        img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        return img;
    }
    return QImage(Bitmap.bits(), Bitmap.width(), Bitmap.height(), qsizetype(Bitmap.stride()),
                  QImage::Format_BGR888);
}

void DrawBitmapStretched(QPainter& Canvas, const QRect& Target, const TRasterBitmap& Bitmap)
{
    if (Bitmap.empty() || Target.width() <= 0 || Target.height() <= 0)
        return;
    Canvas.save();
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The QImage only wraps Bitmap's pixels, which stay alive for this call. Smoothing is switched
    // off, and save/restore puts the painter's hints back.
    Canvas.drawImage(Target, BitmapImage(Bitmap));
    Canvas.restore();
}

bool CopyWrittenAsJpeg(const std::string& StoreName)
{
    return readerForFile(StoreName) == TRasterFileFormat::HEIF;
}

bool TPageObject::IsCaption() const
{
    return upperCaseText(extensionOf(Image)) == ".TXT";
}

std::vector<TPageObject> TPageRenderer::PageObjects(int Page)
{
    // Filtering first makes tb_Images step through this page's records only; the filter is not
    // lifted afterwards.
    m_data.FilterPage(Page);
    TLedgerDataSet& t = m_data.tb_Images;
    std::vector<TPageObject> objects;
    for (t.First(); !t.Eof(); t.Next())
        objects.push_back({t.FieldByName("IMAGE").AsString(), t.FieldByName("LEFT").AsFloat(),
                           t.FieldByName("TOP").AsFloat(), t.FieldByName("WIDTH").AsFloat(),
                           t.FieldByName("HEIGHT").AsFloat()});
    return objects;
}

void TPageRenderer::RenderPage(QPainter& Canvas, int OffsetX, double ScaleX, double ScaleY, int OffsetY, int Page,
                               std::vector<std::string>* MapList, int Border)
{
    if (MapList)
        MapList->clear();
    // FullSizes is cleared on every call but filled only when MapList is given, so its entries
    // stay paired, index for index, with the map list.
    FullSizes.clear();
    for (const TPageObject& r : PageObjects(Page)) {
        const TPhotoRect R = PhotoRect(r.Left, r.Top, r.Width, r.Height, ScaleX, ScaleY, OffsetX, OffsetY);
        const std::string F = m_data.Archiver.FullPath(1, r.Image);
        // Captions get no map entry and no full size.
        if (r.IsCaption()) {
            RenderCaption(F, Canvas, ScaleY, R.Top, R.Left);
            continue;
        }
        int ow = 0, oh = 0;
        {
            TRasterBitmap B;
            // The requested size is at least 1 x 1 so a record of zero width still asks for a
            // readable size; ow and oh receive the file's full-size pixels.
            LoadPhotoAtLeast(RasterIO1, F, std::max(1, R.Right - R.Left), std::max(1, R.Bottom - R.Top), B, ow, oh);
            DrawBitmapStretched(Canvas, QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top), B);
        }
        if (MapList) {
            MapList->push_back(MapEntry(R, r.Image));
            FullSizes.push_back(QSize(ow, oh));
        }
        // The frame runs along the exclusive right and bottom edges, so on those sides it lies
        // just outside the photo's last column and row.
        if (Border > 0) {
            Canvas.save();
            Canvas.setRenderHint(QPainter::Antialiasing, false);
            Canvas.setPen(QPen(Qt::black, Border, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            Canvas.setBrush(Qt::NoBrush);
            const QPoint frame[] = {{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom},
                                    {R.Left, R.Top}};
            Canvas.drawPolyline(frame, 5);
            Canvas.restore();
        }
    }
}

bool TPageRenderer::RenderPageToBitmap(TRasterBitmap& Bitmap, int Width, int Page, std::vector<std::string>* MapList,
                                       int Border)
{
    TPageData PD;
    if (!m_data.ReadPageData(Page, PD))
        return false;
    if (Width < 1)
        throw ERasterError("The page picture's width must be at least 1 pixel");
    const int Height = std::max(1, roundEven(Width * PD.Height / PD.Width));
    if (!TRasterBitmap::sizeAllowed(Width, Height))
        throw ERasterError("A page picture of " + std::to_string(Width) + " x " + std::to_string(Height) +
                           " pixels is too large");
    // Qt paints on its own 32-bit format; the result is copied into the
    // 24-bit bitmap.
    QImage img(Width, Height, QImage::Format_RGB32);
    img.fill(QColor(colorRed(PD.Color), colorGreen(PD.Color), colorBlue(PD.Color)));
    {
        QPainter p(&img);
        RenderPage(p, 0, double(Width) / PD.Width, double(Height) / PD.Height, 0, Page, MapList, Border);
    }
    // Rows are copied one at a time because a QImage row may be padded beyond Width x 3 bytes.
    const QImage bgr = img.convertToFormat(QImage::Format_BGR888);
    TRasterBitmap out(Width, Height, TPixelFormat::pf24bit);
    for (int y = 0; y < Height; ++y)
        std::memcpy(out.scanLine(y), bgr.constScanLine(y), size_t(Width) * 3);
    // Bitmap is replaced only after everything has succeeded.
    Bitmap.swap(out);
    return true;
}

bool TPageRenderer::ResampleImage(const std::string& Image, const std::string& DestFile, int Percent, int& Width,
                                  int& Height)
{
    TRasterBitmap B;
    // RasterIO1 loads into whatever bitmap is attached. The local B is attached for this call, and
    // Restore puts the previous bitmap back on every exit, returns and exceptions alike.
    TRasterBitmap* previous = RasterIO1.AttachedBitmap();
    RasterIO1.SetAttachedBitmap(&B);
    struct Restore
    {
        TRasterIO& io;
        TRasterBitmap* target;
        ~Restore() { io.SetAttachedBitmap(target); }
    } restore{RasterIO1, previous};
    try {
        const std::string F = m_data.Archiver.FullPath(1, Image);
        // Full-size decoding is asked for explicitly, so the copy is scaled from every pixel of
        // the file.
        RasterIO1.Params.JPEGScale = TJPEGScale::jsFullSize;
        RasterIO1.LoadFromFile(F);
        if (RasterIO1.Failed() || B.empty())
            return false;
        // At 50 percent of a 4001-pixel width, Round(2000.5) gives 2000 (halves go to even), and
        // never less than 1.
        const int w = std::max(1, roundEven(double(Percent) * B.width() / 100.0));
        const int h = ProportionalHeight(B.width(), B.height(), w);
        if (!TRasterBitmap::sizeAllowed(w, h))
            return false;
        // B is the attached bitmap, so assigning the resampled result is what the save below
        // writes.
        B = resampleBitmap(B, w, h, TResampleFilter::rfNone);
        if (CopyWrittenAsJpeg(Image))
            RasterIO1.SaveToFileJPEG(DestFile);
        else
            RasterIO1.SaveToFile(DestFile);
        if (RasterIO1.Failed())
            return false;
        Width = B.width();
        Height = B.height();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
