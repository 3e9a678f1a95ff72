#pragma once
// The geometry every page shares. The album keeps positions and sizes in
// millimetres (two decimals); the page canvas works in page-bitmap pixels.
// ScaleX and ScaleY are the canvas pixels per millimetre, and a page without
// a page record of its own is PageWidth x PageHeight millimetres.
//
// Millimetres become pixels rounded to the nearest whole number, halves to the
// even neighbour (roundEven); pixels become millimetres by plain division, so
// 80 mm is 240 pixels and 240 pixels are 80 mm again.
//
// The values are fixed: the settings file records the default page size for
// other programs to read, but never changes it.

#include "platform/rounding.h"

struct TPageGeometry
{
    double ScaleX = 3.0;       // canvas pixels per millimetre, horizontal
    double ScaleY = 3.0;       // canvas pixels per millimetre, vertical
    double PageWidth = 297.0;  // default page width, millimetres
    double PageHeight = 210.0; // default page height, millimetres

    int MMToPixelsX(double mm) const { return roundEven(mm * ScaleX); }
    int MMToPixelsY(double mm) const { return roundEven(mm * ScaleY); }
    double PixelsToMMX(int pixels) const { return pixels / ScaleX; }
    double PixelsToMMY(int pixels) const { return pixels / ScaleY; }
};
