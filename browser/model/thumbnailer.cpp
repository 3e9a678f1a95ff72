/*
 * Loads a photo as a thumbnail. It asks the reader for a reduced decode near width x height, turns
 * the result upright from the loaded parameters, then resizes it to fit the box exactly. It
 * returns false only when loading fails.
 */
#include "browser/model/thumbnailer.h"

#include "browser/model/gridlayout.h"
#include "imaging/exiforientation.h"
#include "imaging/resample.h"

bool LoadThumbnail(TRasterIO& io, TRasterBitmap& bitmap, const std::string& file, int width, int height)
{
    bitmap.allocate(1, 1, TPixelFormat::pf24bit);
    io.SetAttachedBitmap(&bitmap);
    io.Params.JPEGScale = TJPEGScale::jsAuto;
    io.Params.RequestedWidth = width;
    io.Params.RequestedHeight = height;
    io.LoadFromFile(file);
    if (io.Failed())
        return false;
    orientLoadedPhoto(bitmap, io.Params);
    int w, h;
    fitInto(bitmap.width(), bitmap.height(), width, height, w, h);
    // Resamples only when the fitted size differs, which also enlarges small pictures; 1-bit
    // bitmaps use rfNone, all others B-spline.
    if (w != bitmap.width() || h != bitmap.height())
        bitmap = resampleBitmap(bitmap, w, h, bitmap.is1() ? TResampleFilter::rfNone : TResampleFilter::rfBSpline);
    return true;
}
