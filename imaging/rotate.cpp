/*
 * Rotates 24-bit bitmaps. rotateQuarterTurns reduces the turn count to 0..3 and copies each pixel
 * to its turned position. rotateByShear chains three shear passes, each into a larger bitmap
 * pre-filled with the background. It then cuts the rotated picture's bounding box from the middle
 * with cropCentre. Both functions return the source as it is for an empty bitmap, for a bitmap
 * that is not 24-bit, or for no turn at all. Each intermediate shear bitmap is cleared as soon as
 * the next pass has read it.
 */
#include "imaging/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

TRasterBitmap rotateQuarterTurns(const TRasterBitmap& src, int quarters)
{
    // This normalises any count into 0..3, because C++ % keeps the sign. -1 becomes 3, a single
    // clockwise turn, and so does -5.
    const int q = ((quarters % 4) + 4) % 4;
    if (q == 0 || src.empty() || !src.is24())
        return src;
    const int w = src.width(), h = src.height();
    // A half turn keeps the size and reverses both the row order and the pixel order within each
    // row.
    if (q == 2) {
        TRasterBitmap out(w, h, TPixelFormat::pf24bit);
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = src.scanLine(y);
            uint8_t* d = out.scanLine(h - 1 - y);
            for (int x = 0; x < w; ++x)
                std::memcpy(d + (w - 1 - x) * 3, s + x * 3, 3);
        }
        return out;
    }
    // A quarter turn swaps width and height. q == 1 is counter-clockwise and q == 3 is clockwise.
    TRasterBitmap out(h, w, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // Counter-clockwise: (x, y) -> (y, w-1-x); clockwise: (x, y) -> (h-1-y, x).
            uint8_t* d = q == 1 ? out.scanLine(w - 1 - x) + y * 3 : out.scanLine(x) + (h - 1 - y) * 3;
            std::memcpy(d, s + x * 3, 3);
        }
    }
    return out;
}

namespace {

// One shear pass. Horizontal: row y of the output takes the input row shifted
// by factor * (y - centre); vertical: the same for columns.
TRasterBitmap shear(const TRasterBitmap& src, double factor, bool horizontal, TColor bg, bool antiAlias)
{
    const int sw = src.width(), sh = src.height();
    // The output grows by the largest shift. A horizontal shear with factor 0.2 on a 101-row
    // picture adds ceil(0.2 * 100) = 20 columns.
    const int grow = int(std::ceil(std::fabs(factor) * ((horizontal ? sh : sw) - 1)));
    const int ow = horizontal ? sw + grow : sw;
    const int oh = horizontal ? sh : sh + grow;
    TRasterBitmap out(ow, oh, TPixelFormat::pf24bit);
    // The bitmap is pre-filled because samples that fall off the source are skipped and must keep
    // the background.
    out.fill(bg);
    const double scx = (sw - 1) / 2.0, scy = (sh - 1) / 2.0;
    const double ocx = (ow - 1) / 2.0, ocy = (oh - 1) / 2.0;
    const uint8_t bgc[3] = {colorBlue(bg), colorGreen(bg), colorRed(bg)};
    const int lines = horizontal ? oh : ow;
    const int length = horizontal ? ow : oh;
    const int srcLength = horizontal ? sw : sh;
    for (int line = 0; line < lines; ++line) {
        // Position along the other axis, relative to the centre (same in and out).
        const double across = horizontal ? line - ocy : line - ocx;
        const double shift = factor * across;
        // Input coordinate along the line for output index i: i - oc + sc - shift.
        const double base = (horizontal ? scx - ocx : scy - ocy) - shift;
        for (int i = 0; i < length; ++i) {
            const double pos = i + base;
            auto sample = [&](int k) -> const uint8_t* {
                if (k < 0 || k >= srcLength)
                    return bgc;
                return horizontal ? src.scanLine(line) + k * 3 : src.scanLine(k) + line * 3;
            };
            uint8_t* d = horizontal ? out.scanLine(line) + i * 3 : out.scanLine(i) + line * 3;
            if (antiAlias) {
                // Linear interpolation between positions k and k + 1. k = -1 is allowed so that
                // the first pixel blends with the background. For example, pos = -0.25 gives 0.25
                // background plus 0.75 of pixel 0.
                const double f = std::floor(pos);
                const int k = int(f);
                const double t = pos - f;
                if (k < -1 || k >= srcLength)
                    continue;
                const uint8_t* a = sample(k);
                const uint8_t* b = sample(k + 1);
                for (int c = 0; c < 3; ++c)
                    d[c] = uint8_t(std::lround(a[c] * (1 - t) + b[c] * t));
            } else {
                // Rounds to the nearest source pixel, with halves going up.
                const int k = int(std::floor(pos + 0.5));
                if (k < 0 || k >= srcLength)
                    continue;
                std::memcpy(d, sample(k), 3);
            }
        }
    }
    return out;
}

// Centres src on a width x height canvas. With a positive offset the edges of src are cut off;
// with a negative one the uncovered border keeps bg.
TRasterBitmap cropCentre(const TRasterBitmap& src, int width, int height, TColor bg)
{
    TRasterBitmap out(width, height, TPixelFormat::pf24bit);
    out.fill(bg);
    const int ox = (src.width() - width) / 2, oy = (src.height() - height) / 2;
    for (int y = 0; y < height; ++y) {
        const int sy = y + oy;
        if (sy < 0 || sy >= src.height())
            continue;
        for (int x = 0; x < width; ++x) {
            const int sx = x + ox;
            if (sx >= 0 && sx < src.width())
                std::memcpy(out.scanLine(y) + x * 3, src.scanLine(sy) + sx * 3, 3);
        }
    }
    return out;
}

} // namespace

TRasterBitmap rotateByShear(const TRasterBitmap& src, double degrees, TColor background, bool antiAlias)
{
    // A zero angle returns the source as it is, without shearing.
    if (src.empty() || !src.is24() || degrees == 0)
        return src;
    const double theta = degrees * std::numbers::pi / 180.0;
    // On screen (y pointing down) a counter-clockwise turn maps (x, y) to
    // (x cos + y sin, -x sin + y cos): shear x by tan(theta/2), y by -sin(theta),
    // x by tan(theta/2).
    const double a = std::tan(theta / 2), b = -std::sin(theta);
    // The three factors follow the decomposition in the comment above, and each pass takes the
    // previous pass's output as its input.
    TRasterBitmap one = shear(src, a, true, background, antiAlias);
    TRasterBitmap two = shear(one, b, false, background, antiAlias);
    one.clear();
    TRasterBitmap three = shear(two, a, true, background, antiAlias);
    two.clear();
    // These are the bounding box of the turned picture. A 100 x 50 picture at 30 degrees gives w =
    // round(86.6 + 25) = 112 and h = round(50 + 43.3) = 93.
    const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    const int w = std::max(1, int(std::lround(src.width() * c + src.height() * s)));
    const int h = std::max(1, int(std::lround(src.width() * s + src.height() * c)));
    // The min keeps the crop within the sheared bitmap.
    return cropCentre(three, std::min(w, three.width()), std::min(h, three.height()), background);
}
