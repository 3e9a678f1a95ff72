/*
 * Makes page copies of photos. LoadPhotoAtLeast decodes through the caller's shared TRasterIO into
 * a local bitmap, changing the reader's scale request only for the load. MakePhotoCopy then
 * stretches that bitmap to the requested width, with a height from ProportionalHeight. The full
 * size comes from the reader's file information, not from the decoded bitmap.
 */
#include "album/pagecopy.h"

#include "imaging/rasterio.h"
#include "imaging/resample.h"

#include <algorithm>

int ProportionalHeight(int OWidth, int OHeight, int Width)
{
    // With no known source width the source height stands in, still at least 1.
    if (OWidth <= 0)
        return std::max(1, OHeight);
    // Example: a 4000 x 3000 photo copied 240 wide gives 3000 * 240 / 4000 = 180.
    return std::max(1, roundEven(double(OHeight) * Width / OWidth));
}

void LoadPhotoAtLeast(TRasterIO& io, const std::string& FileName, int MinWidth, int MinHeight,
                      TRasterBitmap& Bitmap, int& OWidth, int& OHeight)
{
    TRasterBitmap loaded;
    TRasterBitmap* previousTarget = io.AttachedBitmap();
    const TRasterIOParams previous = io.Params;
    io.Params.JPEGScale = TJPEGScale::jsAtLeast;
    io.Params.RequestedWidth = std::max(0, MinWidth);
    io.Params.RequestedHeight = std::max(0, MinHeight);
    io.SetAttachedBitmap(&loaded);
    // Puts the attached bitmap and the three changed parameters back on every exit, throws
    // included, so the shared reader is left as the caller had it.
    struct Restore
    {
        TRasterIO& io;
        TRasterBitmap* target;
        const TRasterIOParams& params;
        ~Restore()
        {
            io.SetAttachedBitmap(target);
            io.Params.JPEGScale = params.JPEGScale;
            io.Params.RequestedWidth = params.RequestedWidth;
            io.Params.RequestedHeight = params.RequestedHeight;
        }
    } restore{io, previousTarget, previous};
    // The decoded pixels go into the local bitmap, so a failed load cannot touch the caller's
    // Bitmap.
    io.LoadFromFile(FileName);
    // A picture the reader cannot decode is an error here: a page copy
    // cannot be made of nothing.
    if (io.Failed())
        throw ERasterError("Cannot load " + FileName + ": " + io.FailReason());
    if (loaded.empty() || io.FileInfo().Width <= 0 || io.FileInfo().Height <= 0)
        throw ERasterError("Cannot load " + FileName + ": the picture is empty");
    OWidth = io.FileInfo().Width;
    OHeight = io.FileInfo().Height;
    // Bitmap is replaced only after both checks pass, so on any throw it stays as it was.
    Bitmap.swap(loaded);
}

void MakePhotoCopy(TRasterIO& io, const std::string& FileName, int Width, TRasterBitmap& Bitmap, int& OWidth,
                   int& OHeight)
{
    // A width of 0 or less becomes 1, so the copy is at least one pixel wide.
    Width = std::max(1, Width);
    TRasterBitmap loaded;
    int ow = 0, oh = 0;
    LoadPhotoAtLeast(io, FileName, Width, 0, loaded, ow, oh);
    const int height = ProportionalHeight(ow, oh, Width);
    // Stretched with no filter to exactly Width x height.
    Bitmap = resampleBitmap(loaded, Width, height, TResampleFilter::rfNone);
    // The outputs are set only after resampling, so a throw leaves them unchanged.
    OWidth = ow;
    OHeight = oh;
}
