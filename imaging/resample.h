#pragma once
// Scaling a bitmap to a new size: plain pixel stretching (rfNone, and always
// for 1-bit bitmaps, which keep their format) or a separable filter kernel.

#include "imaging/rasterbitmap.h"

#include <functional>

enum class TResampleFilter { rfNone, rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell };

// The kernel's value at x and its support (the kernel is zero beyond it).
double resampleKernel(TResampleFilter filter, double x);
double resampleSupport(TResampleFilter filter);

// Returns src scaled to width x height (both at least 1). progress gets
// percentages.
TRasterBitmap resampleBitmap(const TRasterBitmap& src, int width, int height, TResampleFilter filter,
                             const std::function<void(int)>& progress = {});
