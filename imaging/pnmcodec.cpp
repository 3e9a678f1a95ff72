// The portable pixmap family (.pbm, .pgm, .ppm, .pxm).
//
// A header of text tokens separated by white space, "#" starting a comment
// that runs to the end of the line: the magic "P1".."P6", the width, the
// height and (not for bitmaps) the largest sample value, 1..65535; then one
// white-space byte and the samples:
//   P1 / P4  bitmap, 1 = black; P1 as text digits, P4 packed 8 to a byte,
//            rows padded to whole bytes
//   P2 / P5  grey; P3 / P6 red, green, blue; text numbers, or binary samples
//            of one byte (largest value below 256) or two big-endian bytes
// Samples are scaled to 0..255; values above the largest are clamped.
// Bitmaps read as 1-bit, the others as 24-bit. Writing: .pbm P4 (a 24-bit
// picture is thresholded at half grey), .pgm P5, .ppm P6, .pxm P4 for a 1-bit
// bitmap and P6 for the rest.
#include "imaging/rastercodecs.h"

#include <algorithm>

namespace {

struct Reader
{
    const uint8_t* p;
    const uint8_t* end;

    void skipSpace()
    {
        while (p < end) {
            if (*p == '#') {
                while (p < end && *p != '\n' && *p != '\r')
                    ++p;
            } else if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
                ++p;
            } else {
                break;
            }
        }
    }
    // A decimal number; false at the end of the data or for anything else.
    bool number(uint32_t& v, uint32_t limit)
    {
        skipSpace();
        if (p >= end || *p < '0' || *p > '9')
            return false;
        uint64_t n = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            n = n * 10 + uint64_t(*p - '0');
            if (n > limit)
                n = uint64_t(limit) + 1; // keep reading digits without overflowing
            ++p;
        }
        v = uint32_t(std::min<uint64_t>(n, uint64_t(limit) + 1));
        return true;
    }
};

} // namespace

bool decodePNM(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    if (size < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
        return ctx.fail("Not a portable pixmap file (bad magic)");
    const int kind = data[1] - '0';
    const bool bitmap = kind == 1 || kind == 4, text = kind <= 3;
    const int channels = (kind == 3 || kind == 6) ? 3 : 1;
    Reader rd{data + 2, data + size};
    uint32_t w = 0, h = 0, maxval = 1;
    if (!rd.number(w, 0x7FFFFFFF) || !rd.number(h, 0x7FFFFFFF) || (!bitmap && !rd.number(maxval, 0x7FFFFFFF)))
        return ctx.fail("Damaged portable pixmap: header incomplete");
    if (maxval == 0 || maxval > 65535)
        return ctx.fail("Damaged portable pixmap: bad largest value " + std::to_string(maxval));
    if (w == 0 || h == 0)
        return ctx.fail("Damaged portable pixmap: no pixels");
    if (!TRasterBitmap::sizeAllowed(w, h))
        return ctx.fail("The picture is too large (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)");
    if (!text) {
        if (rd.p >= rd.end)
            return ctx.fail("Damaged portable pixmap: pixel data missing");
        ++rd.p; // the single white-space byte
    }
    const size_t avail = size_t(rd.end - rd.p);
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t rowBytes = bitmap ? (size_t(w) + 7) / 8 : size_t(w) * channels * sampleBytes;
    // Text needs at least one character per sample.
    const double needed = text ? double(w) * h * channels : double(rowBytes) * h;
    if (needed > double(avail))
        return ctx.fail("Damaged portable pixmap: pixel data are cut short");
    // Every pixel of a grey or colour picture is written below; bitmaps set bits.
    if (!codec::allocate(out, w, h, bitmap ? TPixelFormat::pf1bit : TPixelFormat::pf24bit, ctx, bitmap))
        return false;

    // Sample values to 0..255, one table for the whole picture.
    std::vector<uint8_t> scaled(size_t(maxval) + 1);
    for (uint32_t v = 0; v <= maxval; ++v)
        scaled[v] = uint8_t((v * 255u + maxval / 2) / maxval);
    auto scale = [&](uint32_t v) { return scaled[std::min(v, maxval)]; };
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* d = out.scanLine(int(y));
        if (!text && sampleBytes == 1 && !bitmap) {
            // Binary bytes: straight through the table.
            const uint8_t* s = rd.p + size_t(y) * rowBytes;
            if (channels == 3) {
                for (uint32_t x = 0; x < w; ++x, s += 3, d += 3) {
                    d[0] = scaled[std::min<uint32_t>(s[2], maxval)];
                    d[1] = scaled[std::min<uint32_t>(s[1], maxval)];
                    d[2] = scaled[std::min<uint32_t>(s[0], maxval)];
                }
            } else {
                for (uint32_t x = 0; x < w; ++x, d += 3)
                    d[0] = d[1] = d[2] = scaled[std::min<uint32_t>(s[x], maxval)];
            }
        } else if (kind == 4) {
            const uint8_t* s = rd.p + size_t(y) * rowBytes;
            for (size_t k = 0; k < rowBytes; ++k)
                d[k] = uint8_t(~s[k]);
        } else if (kind == 1) {
            for (uint32_t x = 0; x < w; ++x) {
                rd.skipSpace();
                if (rd.p >= rd.end || (*rd.p != '0' && *rd.p != '1'))
                    return ctx.fail("Damaged portable pixmap: bad bitmap digit");
                codec::setBit(d, int(x), *rd.p == '0');
                ++rd.p;
            }
        } else {
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t v[3] = {0, 0, 0};
                for (int c = 0; c < channels; ++c) {
                    if (text) {
                        if (!rd.number(v[c], 65535))
                            return ctx.fail("Damaged portable pixmap: pixel data are cut short");
                    } else {
                        const uint8_t* s = rd.p + size_t(y) * rowBytes + (size_t(x) * channels + size_t(c)) * sampleBytes;
                        v[c] = sampleBytes == 2 ? uint32_t(s[0] << 8 | s[1]) : s[0];
                    }
                }
                if (channels == 1)
                    d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2] = scale(v[0]);
                else {
                    d[x * 3] = scale(v[2]);
                    d[x * 3 + 1] = scale(v[1]);
                    d[x * 3 + 2] = scale(v[0]);
                }
            }
        }
        ctx.report(int(int64_t(y + 1) * 100 / h));
    }
    ctx.info.Format = "PNM";
    ctx.info.Width = int(w);
    ctx.info.Height = int(h);
    ctx.info.BitsPerPixel = bitmap ? 1 : int(channels * sampleBytes * 8);
    ctx.info.ColorSpace = bitmap || channels == 1 ? "Gray" : "RGB";
    return true;
}

bool encodePNM(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx, char kind)
{
    const int w = bmp.width(), h = bmp.height();
    char magic;
    if (kind == 'p' || (kind == 'x' && bmp.is1()))
        magic = '4';
    else if (kind == 'g')
        magic = '5';
    else
        magic = '6';
    const std::string header = std::string("P") + magic + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n"
        + (magic == '4' ? "" : "255\n");
    out.assign(header.begin(), header.end());
    const size_t rowBytes = magic == '4' ? (size_t(w) + 7) / 8 : magic == '5' ? size_t(w) : size_t(w) * 3;
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = bmp.scanLine(y);
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; ++x) {
            uint8_t b, g, r;
            if (bmp.is1()) {
                b = g = r = codec::getBit(s, x) ? 255 : 0;
            } else {
                b = s[x * 3];
                g = s[x * 3 + 1];
                r = s[x * 3 + 2];
            }
            const uint8_t grey = uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000);
            if (magic == '4') {
                if (grey < 128)
                    row[size_t(x) / 8] |= uint8_t(0x80 >> (x & 7)); // 1 is black
            } else if (magic == '5') {
                row[size_t(x)] = grey;
            } else {
                row[size_t(x) * 3] = r;
                row[size_t(x) * 3 + 1] = g;
                row[size_t(x) * 3 + 2] = b;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
        ctx.report(int(int64_t(y + 1) * 100 / h));
    }
    return true;
}
