/*
 * Colour and filter effects on 24-bit bitmaps stored blue, green, red, each returning at once on
 * any other format. Effects where each output byte depends only on the same input byte (contrast,
 * RGB offset, equalize) build 256-entry tables and run them through applyTables. The hue-based
 * adjustments convert every pixel to doubles in 0..1 through rgbToHsv and hsvToRgb. The
 * convolution reads neighbours from a copy of the bitmap.
 */
#include "imaging/rastereffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

uint8_t clampByte(double v)
{
    // Rounds to nearest before clamping, so 255.6 gives 255 and -0.4 gives 0.
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// Applies one lookup table per channel (b, g, r).
void applyTables(TRasterBitmap& bmp, const uint8_t* tb, const uint8_t* tg, const uint8_t* tr)
{
    for (int y = 0; y < bmp.height(); ++y) {
        uint8_t* p = bmp.scanLine(y);
        for (int x = 0; x < bmp.width(); ++x, p += 3) {
            p[0] = tb[p[0]];
            p[1] = tg[p[1]];
            p[2] = tr[p[2]];
        }
    }
}

void rgbToHsv(double r, double g, double b, double& h, double& s, double& v)
{
    // Takes inputs in 0..1 and gives h in degrees 0..360, with s and v in 0..1; grey (d == 0) gets
    // hue 0 and, when black, saturation 0.
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    v = mx;
    s = mx > 0 ? d / mx : 0;
    if (d == 0)
        h = 0;
    else if (mx == r)
        h = 60 * std::fmod((g - b) / d + 6, 6);
    else if (mx == g)
        h = 60 * ((b - r) / d + 2);
    else
        h = 60 * ((r - g) / d + 4);
}

void hsvToRgb(double h, double s, double v, double& r, double& g, double& b)
{
    const double c = v * s;
    // hp is the 60-degree sector; callers pass hues wrapped into 0..360, so int(hp) picks one of
    // cases 0 to 5.
    const double hp = std::fmod(h / 60.0, 6.0);
    // x is the middle component: at h = 90, hp = 1.5, fmod gives 1.5, and x = c * 0.5.
    const double x = c * (1 - std::fabs(std::fmod(hp, 2) - 1));
    double r1 = 0, g1 = 0, b1 = 0;
    switch (int(hp)) {
    case 0: r1 = c; g1 = x; break;
    case 1: r1 = x; g1 = c; break;
    case 2: g1 = c; b1 = x; break;
    case 3: g1 = x; b1 = c; break;
    case 4: r1 = x; b1 = c; break;
    default: r1 = c; b1 = x; break;
    }
    const double m = v - c;
    r = r1 + m;
    g = g1 + m;
    b = b1 + m;
}

double wrapHue(double h)
{
    // fmod keeps the sign of h, so -30 stays -30 and is then lifted to 330.
    h = std::fmod(h, 360.0);
    return h < 0 ? h + 360.0 : h;
}

// Scales a 0..1 quantity by a percentage: -100 gives 0, +100 moves it all the way to 1.
double scaleUnit(double v, int percent)
{
    // Example with v = 0.4: +50 gives 0.4 + 0.6 * 0.5 = 0.7, and -50 gives 0.4 * 0.5 = 0.2.
    if (percent >= 0)
        return v + (1 - v) * percent / 100.0;
    return v * (100 + percent) / 100.0;
}

} // namespace

void adjustContrast(TRasterBitmap& bmp, int contrast, int brightness)
{
    if (!bmp.is24())
        return;
    contrast = std::clamp(contrast, -100, 100);
    brightness = std::clamp(brightness, -100, 100);
    // Contrast turns about mid grey: factor 0 at -100, 1 at 0, steep at +100.
    const double factor = contrast >= 0 ? 100.0 / (100.0 - contrast * 0.99) : (100 + contrast) / 100.0;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = clampByte((i - 127.5) * factor + 127.5 + brightness * 2.55);
    applyTables(bmp, table, table, table);
}

void adjustHSV(TRasterBitmap& bmp, int hue, int saturation, int value)
{
    if (!bmp.is24())
        return;
    for (int y = 0; y < bmp.height(); ++y) {
        uint8_t* p = bmp.scanLine(y);
        for (int x = 0; x < bmp.width(); ++x, p += 3) {
            double h, s, v, r, g, b;
            rgbToHsv(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, h, s, v);
            hsvToRgb(wrapHue(h + hue), scaleUnit(s, saturation), scaleUnit(v, value), r, g, b);
            p[0] = clampByte(b * 255);
            p[1] = clampByte(g * 255);
            p[2] = clampByte(r * 255);
        }
    }
}

void adjustHSL(TRasterBitmap& bmp, int hue, int saturation, int lightness)
{
    if (!bmp.is24())
        return;
    for (int y = 0; y < bmp.height(); ++y) {
        uint8_t* p = bmp.scanLine(y);
        for (int x = 0; x < bmp.width(); ++x, p += 3) {
            const double r = p[2] / 255.0, g = p[1] / 255.0, b = p[0] / 255.0;
            const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
            double l = (mx + mn) / 2, s = 0, h = 0, dummy;
            if (mx != mn)
                s = (mx - mn) / (1 - std::fabs(2 * l - 1));
            // HSL and HSV share the same hue, so it is borrowed from rgbToHsv and the HSV
            // saturation and value are discarded.
            rgbToHsv(r, g, b, h, dummy, dummy);
            h = wrapHue(h + hue);
            s = std::clamp(scaleUnit(s, saturation), 0.0, 1.0);
            l = std::clamp(scaleUnit(l, lightness), 0.0, 1.0);
            // HSL to RGB through chroma.
            const double c = (1 - std::fabs(2 * l - 1)) * s;
            const double vv = l + c / 2;
            const double sv = vv > 0 ? c / vv : 0;
            double rr, gg, bb;
            hsvToRgb(h, sv, vv, rr, gg, bb);
            p[0] = clampByte(bb * 255);
            p[1] = clampByte(gg * 255);
            p[2] = clampByte(rr * 255);
        }
    }
}

void adjustRGB(TRasterBitmap& bmp, int red, int green, int blue)
{
    if (!bmp.is24())
        return;
    uint8_t tr[256], tg[256], tb[256];
    for (int i = 0; i < 256; ++i) {
        // Offsets saturate at the ends: a value of 250 with red +10 gives 255.
        tr[i] = uint8_t(std::clamp(i + red, 0, 255));
        tg[i] = uint8_t(std::clamp(i + green, 0, 255));
        tb[i] = uint8_t(std::clamp(i + blue, 0, 255));
    }
    applyTables(bmp, tb, tg, tr);
}

void applyUserFilter(TRasterBitmap& bmp, const int kernel[9], int divisor, int bias)
{
    if (!bmp.is24() || bmp.empty())
        return;
    if (divisor == 0)
        divisor = 1;
    // Sums are read from this copy, so pixels already written in this pass never feed their
    // neighbours.
    const TRasterBitmap src = bmp;
    const int w = bmp.width(), h = bmp.height();
    for (int y = 0; y < h; ++y) {
        // Rows and columns past the edge are clamped to the nearest ones, so at y = 0 the top row
        // is used twice.
        const uint8_t* rows[3] = {src.scanLine(std::max(0, y - 1)), src.scanLine(y), src.scanLine(std::min(h - 1, y + 1))};
        uint8_t* d = bmp.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int xs[3] = {std::max(0, x - 1), x, std::min(w - 1, x + 1)};
            for (int c = 0; c < 3; ++c) {
                long sum = 0;
                for (int ky = 0; ky < 3; ++ky)
                    for (int kx = 0; kx < 3; ++kx)
                        sum += long(kernel[ky * 3 + kx]) * rows[ky][xs[kx] * 3 + c];
                // Division truncates toward zero before the bias is added; an all-ones kernel with
                // divisor 9 gives a box blur.
                d[x * 3 + c] = uint8_t(std::clamp(sum / divisor + bias, 0L, 255L));
            }
        }
    }
}

void equalize(TRasterBitmap& bmp)
{
    if (!bmp.is24() || bmp.empty())
        return;
    // Counts are kept per channel in byte order (blue, green, red), and the tables are applied in
    // the same order.
    uint64_t hist[3][256] = {};
    for (int y = 0; y < bmp.height(); ++y) {
        const uint8_t* p = bmp.scanLine(y);
        for (int x = 0; x < bmp.width(); ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                hist[c][p[c]]++;
    }
    const uint64_t total = uint64_t(bmp.width()) * bmp.height();
    uint8_t table[3][256];
    for (int c = 0; c < 3; ++c) {
        uint64_t first = 0; // count of the darkest level present
        for (int i = 0; i < 256; ++i)
            if (hist[c][i]) {
                first = hist[c][i];
                break;
            }
        uint64_t acc = 0;
        for (int i = 0; i < 256; ++i) {
            acc += hist[c][i];
            // The darkest level present maps to 0 and the full count to 255. Levels 10, 10, 20, 30
            // give first = 2, so 10 → 0, 20 → round(1 * 255 / 2) = 128, and 30 → 255. min(acc,
            // first) keeps levels below the darkest from wrapping, and a channel with only one
            // level keeps the identity table.
            table[c][i] = total > first ? uint8_t(std::clamp<int64_t>(
                              int64_t(std::llround(double(acc - std::min(acc, first)) * 255.0 / double(total - first))), 0, 255))
                                        : uint8_t(i);
        }
    }
    applyTables(bmp, table[0], table[1], table[2]);
}
