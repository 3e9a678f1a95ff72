#pragma once
// Page copies: every object on a page is shown from a bitmap of the size it
// has on the canvas, kept as a BMP file in the album's Thumbs store, so that a
// page opens without decoding a single full-size photo. These functions make
// such a copy from the full-size photo in the Images store.
//
// A JPEG photo is decoded at the smallest DCT scale (1/8, 1/4, 1/2) that still
// covers the copy's size and then stretched (no filter) to exactly that size;
// the full-size dimensions are taken from the file all the same, since the
// album records them (OWIDTH, OHEIGHT) for later use at full size.

#include "imaging/rasterbitmap.h"

#include <string>

class TRasterIO;

// The height of a copy Width pixels wide of a picture OWidth x OHeight:
// Round(OHeight x Width / OWidth), at least 1.
int ProportionalHeight(int OWidth, int OHeight, int Width);

// Loads a photo into Bitmap at a size covering MinWidth x MinHeight (0: that
// side is free), through io (its progress callback reports). OWidth and
// OHeight get the photo's full size. Raises ERasterError when the file cannot
// be opened or decoded (its reason in the message), leaving Bitmap unchanged.
void LoadPhotoAtLeast(TRasterIO& io, const std::string& FileName, int MinWidth, int MinHeight,
                      TRasterBitmap& Bitmap, int& OWidth, int& OHeight);

// The page copy of a photo Width pixels wide with the photo's proportions:
// Bitmap becomes Width x ProportionalHeight(...). Raises as LoadPhotoAtLeast.
void MakePhotoCopy(TRasterIO& io, const std::string& FileName, int Width, TRasterBitmap& Bitmap, int& OWidth,
                   int& OHeight);
