#pragma once
// The EXIF orientation of a JPEG photo, read from the markers TRasterIO keeps,
// and the turn or mirror that shows such a photo upright.
//
// Phones and cameras store the sensor's pixels as they come and say in the
// EXIF tag 0112 (Orientation) how they must be turned to be seen upright:
//   1 as stored           2 mirrored left-right    3 turned 180 degrees
//   4 mirrored top-bottom 5 mirrored along the main diagonal (transpose)
//   6 turned 90 degrees clockwise to be upright
//   7 mirrored along the other diagonal (transverse)
//   8 turned 90 degrees counter-clockwise to be upright
//
// The APP1 "Exif" segment (Data of a TRasterMarker with Code 0xE1):
//   offset size  field
//   0      6     "Exif" 00 00
//   6      2     "II" (little-endian) or "MM" (big-endian); offsets below
//                count from here
//   8      2     42
//   10     4     offset of the first directory (IFD0)
//   IFD0:  2     number of entries n, then n entries of 12 bytes:
//                tag (2), type (2), count (4), value or offset (4)
//   Orientation is tag 0112, type SHORT (3), count 1, its value in the first
//   two bytes of the value field.
// Everything is untrusted: a segment that is too short, a directory outside
// it or an entry of another type or count reads as orientation 1.

#include "imaging/rasterio.h"

#include <vector>

// The orientation 1..8 of the first APP1 "Exif" segment, 1 when there is none
// or it is damaged or out of range.
int exifOrientation(const std::vector<TRasterMarker>& markers);

// Rewrites the orientation value in place (other bytes untouched); false when
// the markers hold no orientation entry.
bool setExifOrientation(std::vector<TRasterMarker>& markers, int orientation);

// The bitmap as it is seen upright for an orientation 1..8 (a copy for 1 and
// out-of-range values). 1-bit bitmaps are turned as well, keeping their format.
TRasterBitmap orientUpright(const TRasterBitmap& bitmap, int orientation);

// Turns the bitmap of a photo just read upright when params.Markers carry an
// orientation other than 1; returns the orientation found.
int orientLoadedPhoto(TRasterBitmap& bitmap, const TRasterIOParams& params);
