// Separable resampling. Each output column (then row) gets a list of input
// positions and weights computed once: the kernel is centred on the output
// pixel's centre mapped into the input and, when shrinking, widened by the
// reduction factor so every input pixel contributes. Weights are normalised
// and kept as 14-bit fixed point; positions beyond the edge repeat the edge
// pixel. Each pass writes 8-bit pixels.
#include "imaging/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

// This is the radius beyond which resampleKernel returns zero. rfNone falls through to 0.5, which
// is the half-width of its box kernel.
double resampleSupport(TResampleFilter filter)
{
    switch (filter) {
    case TResampleFilter::rfTriangle: return 1.0;
    case TResampleFilter::rfHermite: return 1.0;
    case TResampleFilter::rfBell: return 1.5;
    case TResampleFilter::rfBSpline: return 2.0;
    case TResampleFilter::rfLanczos3: return 3.0;
    case TResampleFilter::rfMitchell: return 2.0;
    case TResampleFilter::rfNone: break;
    }
    return 0.5;
}

double resampleKernel(TResampleFilter filter, double x)
{
    // Every kernel is symmetric, so only the distance from the centre matters.
    x = std::fabs(x);
    switch (filter) {
    case TResampleFilter::rfTriangle:
        return x < 1.0 ? 1.0 - x : 0.0;
    case TResampleFilter::rfHermite:
        return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
    case TResampleFilter::rfBell:
        if (x < 0.5)
            return 0.75 - x * x;
        if (x < 1.5)
            return 0.5 * (x - 1.5) * (x - 1.5);
        return 0.0;
    case TResampleFilter::rfBSpline:
        if (x < 1.0)
            return 0.5 * x * x * x - x * x + 2.0 / 3.0;
        if (x < 2.0) {
            const double t = 2.0 - x;
            return t * t * t / 6.0;
        }
        return 0.0;
    case TResampleFilter::rfLanczos3: {
        if (x >= 3.0)
            return 0.0;
        // Near zero, sin(px) / px tends to 1; returning 1 here avoids dividing by zero at the
        // centre.
        if (x < 1e-8)
            return 1.0;
        const double px = std::numbers::pi * x;
        return (std::sin(px) / px) * (std::sin(px / 3.0) / (px / 3.0));
    }
    case TResampleFilter::rfMitchell: {
        // The Mitchell cubic is used with B = C = 1/3. At x = 0 it gives (6 - 2/3) / 6, about
        // 0.889. Its lobe between 1 and 2 goes negative, which is one reason clampByte clamps.
        constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
        if (x < 1.0)
            return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
        if (x < 2.0)
            return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6.0;
        return 0.0;
    }
    case TResampleFilter::rfNone: break;
    }
    // rfNone is a box: weight 1 within half a pixel, 0 beyond it.
    return x < 0.5 ? 1.0 : 0.0;
}

namespace {

// A full weight of 1.0 is 1 << 14 = 16384, and the weights of each output pixel add up to exactly
// that.
constexpr int WeightBits = 14;

// These are per-output-pixel tap lists, flattened so that every output pixel's taps sit
// contiguously in index and weights.
struct Contributions
{
    std::vector<int> start;   // first input index per output index
    std::vector<int> count;   // number of weights per output index
    std::vector<int> offset;  // where its weights begin in weights / index
    std::vector<int> index;   // input positions (edge-clamped)
    std::vector<int32_t> weights;
};

Contributions contributions(int srcSize, int dstSize, TResampleFilter filter)
{
    Contributions c;
    // Example: shrinking 100 to 50 gives scale 0.5 and stretch 2, so a triangle kernel reaches 2
    // input pixels either side. Output 0 has its centre at 0.5 and taps -2..3, with weights 0,
    // 0.25, 0.75, 0.75, 0.25, 0. Taps -2 and -1 are clamped to input 0.
    const double scale = double(dstSize) / srcSize;
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = resampleSupport(filter) * stretch;
    c.start.resize(size_t(dstSize));
    c.count.resize(size_t(dstSize));
    c.offset.resize(size_t(dstSize));
    std::vector<double> w;
    for (int i = 0; i < dstSize; ++i) {
        // This maps the output pixel's centre into input coordinates. When enlarging 2 to 4,
        // output 0 lands at -0.25.
        const double center = (i + 0.5) / scale - 0.5;
        const int left = int(std::floor(center - support));
        const int right = int(std::ceil(center + support));
        w.clear();
        double sum = 0;
        for (int j = left; j <= right; ++j) {
            // Dividing by stretch widens the kernel when shrinking; when enlarging, stretch is 1
            // and the kernel keeps its width.
            const double v = resampleKernel(filter, (j - center) / stretch);
            w.push_back(v);
            sum += v;
        }
        if (sum == 0) {
            // A kernel that misses every sample: take the nearest pixel.
            std::fill(w.begin(), w.end(), 0.0);
            w[size_t(std::clamp(int(std::lround(center)) - left, 0, int(w.size()) - 1))] = 1.0;
            sum = 1.0;
        }
        c.offset[size_t(i)] = int(c.index.size());
        c.start[size_t(i)] = left;
        int32_t total = 0;
        int biggest = -1;
        for (size_t k = 0; k < w.size(); ++k) {
            // Each weight is normalised by sum and rounded to fixed point. Negative lobes give
            // negative q.
            const int32_t q = int32_t(std::lround(w[k] / sum * (1 << WeightBits)));
            c.index.push_back(std::clamp(left + int(k), 0, srcSize - 1));
            c.weights.push_back(q);
            total += q;
            // When weights are equal, the first one is kept as the largest.
            if (biggest < 0 || q > c.weights[size_t(c.offset[size_t(i)] + biggest)])
                biggest = int(k);
        }
        // Rounding must not change the total: the largest weight takes the rest.
        c.weights[size_t(c.offset[size_t(i)] + biggest)] += (1 << WeightBits) - total;
        c.count[size_t(i)] = int(w.size());
    }
    return c;
}

// The sum is scaled back from fixed point, rounding to nearest by adding 8192 before the shift.
// Filters with negative lobes can push it below 0 or above 255, so it is clamped.
inline uint8_t clampByte(int32_t acc)
{
    const int32_t v = (acc + (1 << (WeightBits - 1))) >> WeightBits;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// This is nearest-neighbour scaling by integer mapping. Widening 3 pixels to 5 gives source
// columns 0, 0, 1, 1, 2.
TRasterBitmap stretch(const TRasterBitmap& src, int width, int height)
{
    TRasterBitmap dst(width, height, src.format());
    std::vector<int> xs(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        xs[size_t(x)] = int(int64_t(x) * src.width() / width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src.scanLine(int(int64_t(y) * src.height() / height));
        uint8_t* d = dst.scanLine(y);
        if (src.is24()) {
            for (int x = 0; x < width; ++x)
                std::memcpy(d + x * 3, s + xs[size_t(x)] * 3, 3);
        } else {
            // 1-bit rows are read most significant bit first. The loop only ORs in set bits, so a
            // clear source bit leaves the destination bit as it was when the bitmap was
            // constructed.
            for (int x = 0; x < width; ++x)
                if ((s[xs[size_t(x)] >> 3] >> (7 - (xs[size_t(x)] & 7))) & 1)
                    d[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
    return dst;
}

using PassProgress = std::function<void(int done, int total)>;

// Scales every row of src to width (the height stays).
TRasterBitmap horizontalPass(const TRasterBitmap& src, const Contributions& cx, int width, const PassProgress& report)
{
    // The output is always 24-bit, whatever format src has. The accumulators hold roughly 255 *
    // 16384 per channel, which fits in int32.
    TRasterBitmap out(width, src.height(), TPixelFormat::pf24bit);
    for (int y = 0; y < src.height(); ++y) {
        const uint8_t* s = src.scanLine(y);
        uint8_t* d = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int* idx = &cx.index[size_t(cx.offset[size_t(x)])];
            const int32_t* wt = &cx.weights[size_t(cx.offset[size_t(x)])];
            int32_t b = 0, g = 0, r = 0;
            for (int k = 0, n = cx.count[size_t(x)]; k < n; ++k) {
                const uint8_t* p = s + idx[k] * 3;
                b += p[0] * wt[k];
                g += p[1] * wt[k];
                r += p[2] * wt[k];
            }
            d[x * 3] = clampByte(b);
            d[x * 3 + 1] = clampByte(g);
            d[x * 3 + 2] = clampByte(r);
        }
        report(y + 1, src.height());
    }
    return out;
}

// Scales every column of src to height (the width stays).
TRasterBitmap verticalPass(const TRasterBitmap& src, const Contributions& cy, int height, const PassProgress& report)
{
    // All three channels of a row share one weight per tap, so the row is treated as one flat run
    // of bytes.
    const int rowBytes = src.width() * 3;
    TRasterBitmap out(src.width(), height, TPixelFormat::pf24bit);
    std::vector<int32_t> acc(static_cast<size_t>(rowBytes));
    for (int y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const int* idx = &cy.index[size_t(cy.offset[size_t(y)])];
        const int32_t* wt = &cy.weights[size_t(cy.offset[size_t(y)])];
        int32_t* __restrict a = acc.data(); // no aliasing: lets the compiler vectorise
        // For each tap, the whole weighted source row is added into acc; each output row reads
        // just the source rows of its own taps.
        for (int k = 0, n = cy.count[size_t(y)]; k < n; ++k) {
            const uint8_t* __restrict s = src.scanLine(idx[k]);
            const int32_t weight = wt[k];
            for (int i = 0; i < rowBytes; ++i)
                a[i] += s[i] * weight;
        }
        uint8_t* __restrict d = out.scanLine(y);
        for (int i = 0; i < rowBytes; ++i)
            d[i] = clampByte(a[i]);
        report(y + 1, height);
    }
    return out;
}

} // namespace

TRasterBitmap resampleBitmap(const TRasterBitmap& src, int width, int height, TResampleFilter filter,
                             const std::function<void(int)>& progress)
{
    // Sizes below 1 are raised to 1, so even a zero request yields a 1-pixel dimension.
    width = std::max(1, width);
    height = std::max(1, height);
    // An empty source gives a freshly constructed bitmap of the requested size. It keeps the
    // source's format, except that pfNone becomes 24-bit.
    if (src.empty())
        return TRasterBitmap(width, height, src.format() == TPixelFormat::pfNone ? TPixelFormat::pf24bit : src.format());
    // Plain stretching handles rfNone and every format other than 24-bit. It reports progress only
    // once, at 100.
    if (filter == TResampleFilter::rfNone || !src.is24()) {
        TRasterBitmap out = stretch(src, width, height);
        if (progress)
            progress(100);
        return out;
    }
    const int sw = src.width(), sh = src.height();
    // The tap lists are built once per axis and reused for every row or column.
    const Contributions cx = contributions(sw, width, filter);
    const Contributions cy = contributions(sh, height, filter);

    // A shrinking vertical pass goes first: it runs along whole rows (which
    // the compiler vectorises) and leaves the horizontal pass fewer rows.
    const auto report = [&](int base) {
        return [&, base](int done, int total) {
            if (progress)
                progress(base + int(int64_t(done) * 50 / total));
        };
    };
    if (height < sh) {
        const TRasterBitmap mid = verticalPass(src, cy, height, report(0));
        return horizontalPass(mid, cx, width, report(50));
    }
    const TRasterBitmap mid = horizontalPass(src, cx, width, report(0));
    return verticalPass(mid, cy, height, report(50));
}
