#pragma once
// The picture effects offered by the effects dialog, as plain functions on
// 24-bit bitmaps (a bitmap of another format is left alone).

#include "imaging/rasterbitmap.h"

// contrast and brightness -100..100; 0 leaves the picture as it is.
void adjustContrast(TRasterBitmap& bmp, int contrast, int brightness);
// hue -180..180 degrees; saturation and value -100..100 percent.
void adjustHSV(TRasterBitmap& bmp, int hue, int saturation, int value);
// hue -180..180 degrees; saturation and lightness -100..100 percent.
void adjustHSL(TRasterBitmap& bmp, int hue, int saturation, int lightness);
// Adds to each channel, -255..255.
void adjustRGB(TRasterBitmap& bmp, int red, int green, int blue);
// A 3 x 3 convolution (row by row, kernel[4] the centre); the sum is divided
// by divisor (0 counts as 1) and bias added. Edge pixels repeat.
void applyUserFilter(TRasterBitmap& bmp, const int kernel[9], int divisor, int bias);
// Spreads each channel's histogram over the full range.
void equalize(TRasterBitmap& bmp);
