#pragma once
// TRasterProc changes the bitmap of its target (a view or a bare bitmap):
// resampling, rotation, grey conversion and the effects dialog. Each
// operation raises OnProgress while it works and repaints an attached view
// when done. Rotation, grey conversion and effects act only on 24-bit
// bitmaps; any other bitmap is left alone without a report. When the target
// is a view with a selection, ConvertToGray and ShowEffectsDialog act on the
// selected rectangle only.

#include "imaging/rastercomponent.h"
#include "imaging/resample.h"

class TRasterProc : public TRasterComponent
{
public:
    // Scales the whole picture to newWidth x newHeight; -1 for one of them
    // keeps the proportions (derived as other x width div height). Nothing
    // happens without a target, for (-1, -1), for a zero or other negative
    // size, or when a size must be derived from an empty picture. A derived
    // size is at least 1.
    void Resample(int newWidth, int newHeight, TResampleFilter filter);

    // Turns the picture by angle degrees counter-clockwise (negative:
    // clockwise): exact quarter turns until the rest lies within -45..45, the
    // rest by shearing with Background in the uncovered corners.
    void Rotate(int angle, bool antiAlias);

    // Each pixel of the picture, or of the view's selection, becomes
    // R = G = B = (21 R + 71 G + 7 B) div 100. Progress once per row.
    void ConvertToGray();

    // Runs the modal effects dialog on a copy of the picture or of the
    // selected area; on "OK" the result replaces it and the function returns
    // true. False at once for a picture that is not 24-bit or whose width and
    // height are both below 2. Defined in the widget library
    // (folivo_imaging_view), which a program that calls it links.
    bool ShowEffectsDialog();

    // The rectangle processing acts on: the view's selection clipped to the
    // picture, or the whole picture. False when it is empty.
    bool workArea(int& left, int& top, int& right, int& bottom) const;
    // Copies the pixels of rect out of / into the target (24-bit).
    TRasterBitmap copyArea(int left, int top, int right, int bottom) const;
    void pasteArea(const TRasterBitmap& part, int left, int top);
};
