/*
 * Carries out the TRasterProc operations on the bitmap that target() returns. Each operation
 * checks the target and its pixel format, calls progressRestart, reports progress, and ends with
 * targetChanged. Resample and Rotate build a new bitmap with resampleBitmap or the rotate helpers
 * and swap it into the target. ConvertToGray rewrites scan lines in place, but only inside the
 * rectangle that workArea gives. copyArea and pasteArea move 24-bit rectangles between the target
 * and a separate bitmap, and they expect a target to exist.
 */
#include "imaging/rasterproc.h"

#include "imaging/rotate.h"

#include <algorithm>
#include <cstring>

void TRasterProc::Resample(int newWidth, int newHeight, TResampleFilter filter)
{
    TRasterBitmap* bmp = target();
    if (!bmp)
        return;
    // (-1, -1) leaves no side to derive the other from, so the call does nothing.
    if (newWidth < 0 && newHeight < 0)
        return;
    // After this check, each size is either positive or exactly -1.
    if (newWidth == 0 || newHeight == 0 || newWidth < -1 || newHeight < -1)
        return;
    // The sizes are widened to 64 bits so that products such as nh * w cannot overflow before the
    // division.
    const int64_t w = bmp->width(), h = bmp->height();
    int64_t nw = newWidth, nh = newHeight;
    if (nw < 0) {
        if (h == 0)
            return;
        // For example, an 800 x 600 picture with (-1, 300) gets nw = 300 * 800 / 600 = 400. A 1 x
        // 1000 picture with (-1, 10) computes 0, which the max raises to 1.
        nw = std::max<int64_t>(1, nh * w / h);
    }
    if (nh < 0) {
        if (w == 0)
            return;
        nh = std::max<int64_t>(1, nw * h / w);
    }
    if (!TRasterBitmap::sizeAllowed(nw, nh))
        return;
    progressRestart();
    // The lambda forwards each percentage that resampleBitmap reports to this component's
    // progress.
    TRasterBitmap out = resampleBitmap(*bmp, int(nw), int(nh), filter, [this](int p) { progress(p); });
    // The swap puts the new pixels into the target; the old pixels leave with out at the end of
    // the scope.
    bmp->swap(out);
    targetChanged();
}

void TRasterProc::Rotate(int angle, bool antiAlias)
{
    TRasterBitmap* bmp = target();
    if (!bmp || !bmp->is24() || bmp->empty())
        return;
    // % keeps the sign of angle. For 200, the loop takes rest from 200 to 110 to 20, which gives
    // two quarter turns and a 20 degree shear. For -100, it gives -10 and quarters = -1.
    int rest = angle % 360;
    int quarters = 0;
    while (rest > 45) {
        rest -= 90;
        ++quarters;
    }
    while (rest < -45) {
        rest += 90;
        --quarters;
    }
    progressRestart();
    progress(0);
    TRasterBitmap out = rotateQuarterTurns(*bmp, quarters);
    // The shear pass runs only when the remainder is non-zero, so whole quarter turns stay exact.
    if (rest != 0)
        out = rotateByShear(out, rest, Background(), antiAlias);
    bmp->swap(out);
    progress(100);
    targetChanged();
}

bool TRasterProc::workArea(int& left, int& top, int& right, int& bottom) const
{
    const TRasterBitmap* bmp = target();
    if (!bmp)
        return false;
    left = 0;
    top = 0;
    right = bmp->width();
    bottom = bmp->height();
    int l, t, r, b;
    // A selection replaces the whole picture. Each edge is clamped separately, so a selection that
    // lies partly outside is cut back to the picture.
    if (AttachedRaster() && AttachedRaster()->hostSelection(l, t, r, b)) {
        left = std::clamp(l, 0, bmp->width());
        right = std::clamp(r, 0, bmp->width());
        top = std::clamp(t, 0, bmp->height());
        bottom = std::clamp(b, 0, bmp->height());
    }
    // A selection that lies wholly outside the picture clamps to zero width or height and gives
    // false.
    return right > left && bottom > top;
}

void TRasterProc::ConvertToGray()
{
    TRasterBitmap* bmp = target();
    if (!bmp || !bmp->is24())
        return;
    int left, top, right, bottom;
    if (!workArea(left, top, right, bottom))
        return;
    progressRestart();
    for (int y = top; y < bottom; ++y) {
        // Pixels are stored as B, G, R, so p[2] is red and p[0] is blue.
        uint8_t* p = bmp->scanLine(y) + left * 3;
        for (int x = left; x < right; ++x, p += 3) {
            // The weights add up to 99, so pure white (255, 255, 255) becomes 99 * 255 / 100 =
            // 252.
            const uint8_t v = uint8_t((21 * p[2] + 71 * p[1] + 7 * p[0]) / 100);
            p[0] = p[1] = p[2] = v;
        }
        // The percentage is the share of rows done; it is computed in 64 bits and reaches 100 on
        // the last row.
        progress(int(int64_t(y - top + 1) * 100 / (bottom - top)));
    }
    targetChanged();
}

TRasterBitmap TRasterProc::copyArea(int left, int top, int right, int bottom) const
{
    const TRasterBitmap& bmp = *target();
    // The rectangle must lie inside the picture with right > left and bottom > top, because
    // nothing here clips it.
    TRasterBitmap part(right - left, bottom - top, TPixelFormat::pf24bit);
    for (int y = top; y < bottom; ++y)
        std::memcpy(part.scanLine(y - top), bmp.scanLine(y) + left * 3, size_t(right - left) * 3);
    return part;
}

void TRasterProc::pasteArea(const TRasterBitmap& part, int left, int top)
{
    TRasterBitmap& bmp = *target();
    // The part is cut at the right and bottom edges of the target. When left is beyond the width,
    // w is negative and max(0, w) copies no bytes. left and top must not be negative.
    const int w = std::min(part.width(), bmp.width() - left);
    const int h = std::min(part.height(), bmp.height() - top);
    for (int y = 0; y < h; ++y)
        std::memcpy(bmp.scanLine(top + y) + left * 3, part.scanLine(y), size_t(std::max(0, w)) * 3);
}
