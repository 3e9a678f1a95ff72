#pragma once
// Making one thumbnail the way the grid does, shared by the grid and
// "folivo-cli image thumb".
//
// The loader gets a fresh 1 x 1 bitmap; JPEG files are decoded at the
// reduced DCT scale (1/2, 1/4, 1/8) that comes closest to width x height. A
// photo whose EXIF orientation says it is stored turned is turned upright.
// The picture is then fitted into width x height (fitInto: small
// pictures are enlarged): a 1-bit picture by plain stretching that keeps it
// 1-bit, any other with the B-spline filter.

#include "imaging/rasterio.h"

#include <string>

// Loads file into bitmap through io (which it attaches to bitmap). False when
// the file cannot be decoded (io.Failed(), io.FailReason()); raises
// ERasterError when it cannot be opened.
bool LoadThumbnail(TRasterIO& io, TRasterBitmap& bitmap, const std::string& file, int width, int height);
