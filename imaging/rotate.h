#pragma once
// Rotating 24-bit bitmaps: exact quarter turns by moving pixels, and any
// other angle by three shears.

#include "imaging/rasterbitmap.h"

// quarters > 0 turns counter-clockwise, < 0 clockwise (any count).
TRasterBitmap rotateQuarterTurns(const TRasterBitmap& src, int quarters);

// Rotates counter-clockwise by degrees (meant for -45..45) as three shears
// (horizontal, vertical, horizontal). The result is the rotated picture's
// bounding box; corners the picture does not cover get background. With
// antiAlias each shear interpolates between neighbouring pixels, else it
// takes the nearest one.
TRasterBitmap rotateByShear(const TRasterBitmap& src, double degrees, TColor background, bool antiAlias);
