// ZSoft PCX files.
//
// Header (128 bytes, little-endian):
//   0 1 manufacturer 0x0A        1 1 version (0..5)       2 1 encoding (1 RLE, 0 none)
//   3 1 bits per pixel and plane (1, 2, 4, 8)
//   4 2 xmin  6 2 ymin  8 2 xmax  10 2 ymax (inclusive)
//   12 2 horizontal dpi  14 2 vertical dpi  16 48 16-colour palette (RGB)
//   64 1 reserved  65 1 planes  66 2 bytes per line and plane  68 2 palette info
// Each row holds its planes one after another, bytesPerLine bytes each. RLE:
// a byte with its two top bits set repeats the next byte (low 6 bits) times;
// any other byte stands for itself; runs may cross rows. An 8-bit one-plane
// picture keeps its 256-colour palette in the last 769 bytes (0x0C, then RGB).
//
// Pictures read: 1 bit (bilevel, kept 1-bit), 1 bit x 2..4 planes and 2 or 4
// bits (header palette), 8 bits (end palette, else grey), 8 bits x 3 or 4
// planes (RGB, a fourth plane ignored). Written: 24-bit as 8 bits x 3 planes,
// 1-bit as 1 bit x 1 plane, both RLE.
#include "imaging/rastercodecs.h"

#include <algorithm>

bool decodePCX(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    if (size < 128 || data[0] != 0x0A || data[1] > 5 || data[2] > 1)
        return ctx.fail("Not a PCX file (bad header)");
    const int bpp = data[3];
    const int planes = data[65];
    const int64_t w = int64_t(codec::le16(data + 8)) - codec::le16(data + 4) + 1;
    const int64_t h = int64_t(codec::le16(data + 10)) - codec::le16(data + 6) + 1;
    const size_t bytesPerLine = codec::le16(data + 66);
    const bool rle = data[2] == 1;
    const bool supported = (bpp == 1 && planes >= 1 && planes <= 4) || ((bpp == 2 || bpp == 4) && planes == 1)
        || (bpp == 8 && (planes == 1 || planes == 3 || planes == 4));
    if (!supported)
        return ctx.fail("Unsupported PCX file: " + std::to_string(bpp) + " bits x " + std::to_string(planes) + " planes");
    if (w <= 0 || h <= 0)
        return ctx.fail("Damaged PCX file: no pixels");
    if (!TRasterBitmap::sizeAllowed(w, h))
        return ctx.fail("The picture is too large (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)");
    if (bytesPerLine * 8 < size_t(w) * size_t(bpp))
        return ctx.fail("Damaged PCX file: rows shorter than the picture");
    const size_t lineSize = bytesPerLine * size_t(planes);
    const size_t dataSize = size - 128;
    // Every two bytes of RLE data give at most 63 bytes: refuse pictures the
    // file cannot hold before allocating them.
    if (double(lineSize) * double(h) > double(dataSize) * (rle ? 31.5 : 1.0))
        return ctx.fail("Damaged PCX file: pixel data are cut short");

    codec::Palette pal;
    if (bpp == 8 && planes == 1) {
        pal.count = 256;
        if (size >= 128 + 769 && data[size - 769] == 0x0C) {
            const uint8_t* p = data + size - 768;
            for (int i = 0; i < 256; ++i) {
                pal.r[i] = p[i * 3];
                pal.g[i] = p[i * 3 + 1];
                pal.b[i] = p[i * 3 + 2];
            }
        } else {
            for (int i = 0; i < 256; ++i)
                pal.r[i] = pal.g[i] = pal.b[i] = uint8_t(i);
        }
    } else if (bpp * planes <= 4) {
        pal.count = 1 << (bpp * planes);
        for (int i = 0; i < pal.count; ++i) {
            pal.r[i] = data[16 + i * 3];
            pal.g[i] = data[16 + i * 3 + 1];
            pal.b[i] = data[16 + i * 3 + 2];
        }
    }
    // Mono files keep black and white unless the palette says white comes first.
    bool inverted = false;
    const bool oneBit = bpp == 1 && planes == 1;
    if (oneBit && !pal.isBlackWhite(inverted))
        inverted = false;
    if (!codec::allocate(out, w, h, oneBit ? TPixelFormat::pf1bit : TPixelFormat::pf24bit, ctx))
        return false;

    std::vector<uint8_t> line(lineSize);
    const uint8_t* p = data + 128;
    const uint8_t* end = data + size;
    unsigned runLeft = 0;
    uint8_t runValue = 0;
    for (int64_t y = 0; y < h; ++y) {
        for (size_t i = 0; i < lineSize; ++i) {
            if (!rle) {
                if (p >= end)
                    return ctx.fail("Damaged PCX file: pixel data are cut short");
                line[i] = *p++;
                continue;
            }
            while (runLeft == 0) { // an empty run (0xC0) gives nothing
                if (p >= end)
                    return ctx.fail("Damaged PCX file: pixel data are cut short");
                const uint8_t c = *p++;
                if ((c & 0xC0) == 0xC0) {
                    if (p >= end)
                        return ctx.fail("Damaged PCX file: pixel data are cut short");
                    runLeft = c & 0x3F;
                    runValue = *p++;
                } else {
                    runLeft = 1;
                    runValue = c;
                }
            }
            line[i] = runValue;
            --runLeft;
        }
        uint8_t* d = out.scanLine(int(y));
        if (oneBit) {
            for (size_t k = 0; k < (size_t(w) + 7) / 8; ++k)
                d[k] = inverted ? uint8_t(~line[k]) : line[k];
            continue;
        }
        for (int64_t x = 0; x < w; ++x) {
            uint8_t r, g, b;
            if (bpp == 8 && planes >= 3) {
                r = line[size_t(x)];
                g = line[bytesPerLine + size_t(x)];
                b = line[2 * bytesPerLine + size_t(x)];
            } else {
                unsigned index = 0;
                if (bpp == 1) {
                    for (int pl = 0; pl < planes; ++pl)
                        index |= unsigned(codec::getBit(line.data() + size_t(pl) * bytesPerLine, int(x))) << pl;
                } else if (bpp == 2) {
                    index = (line[size_t(x) / 4] >> (6 - 2 * (x % 4))) & 3;
                } else if (bpp == 4) {
                    index = (x & 1) ? (line[size_t(x) / 2] & 15) : (line[size_t(x) / 2] >> 4);
                } else {
                    index = line[size_t(x)];
                }
                r = pal.r[index];
                g = pal.g[index];
                b = pal.b[index];
            }
            d[x * 3] = b;
            d[x * 3 + 1] = g;
            d[x * 3 + 2] = r;
        }
        ctx.report(int((y + 1) * 100 / h));
    }
    const int dpiX = codec::le16(data + 12), dpiY = codec::le16(data + 14);
    if (dpiX > 0 && dpiY > 0) {
        ctx.params->DpiX = dpiX;
        ctx.params->DpiY = dpiY;
    }
    ctx.info.Format = "PCX";
    ctx.info.Width = int(w);
    ctx.info.Height = int(h);
    ctx.info.BitsPerPixel = bpp * planes;
    ctx.info.ColorSpace = bpp * planes >= 24 ? "RGB" : oneBit ? "Gray" : "Palette";
    return true;
}

static void pcxPutLine(ByteBuffer& out, const uint8_t* line, size_t n)
{
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 63 && line[i + run] == line[i])
            ++run;
        if (run > 1 || (line[i] & 0xC0) == 0xC0)
            out.push_back(uint8_t(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
}

bool encodePCX(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx)
{
    const int w = bmp.width(), h = bmp.height();
    const bool one = bmp.is1();
    const size_t bytesPerLine = one ? ((size_t(w) + 15) / 16) * 2 : ((size_t(w) + 1) / 2) * 2;
    out.assign(128, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = one ? 1 : 8;
    out[8] = uint8_t(w - 1);
    out[9] = uint8_t((w - 1) >> 8);
    out[10] = uint8_t(h - 1);
    out[11] = uint8_t((h - 1) >> 8);
    const int dpiX = std::clamp(ctx.params->DpiX, 0, 65535), dpiY = std::clamp(ctx.params->DpiY, 0, 65535);
    out[12] = uint8_t(dpiX);
    out[13] = uint8_t(dpiX >> 8);
    out[14] = uint8_t(dpiY);
    out[15] = uint8_t(dpiY >> 8);
    if (one)
        out[19] = out[20] = out[21] = 255; // palette: black, white
    out[65] = one ? 1 : 3;
    out[66] = uint8_t(bytesPerLine);
    out[67] = uint8_t(bytesPerLine >> 8);
    out[68] = 1;
    std::vector<uint8_t> line(bytesPerLine, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = bmp.scanLine(y);
        if (one) {
            std::fill(line.begin(), line.end(), 0);
            std::memcpy(line.data(), s, (size_t(w) + 7) / 8);
            pcxPutLine(out, line.data(), bytesPerLine);
        } else {
            for (int plane = 0; plane < 3; ++plane) {
                std::fill(line.begin(), line.end(), 0);
                for (int x = 0; x < w; ++x)
                    line[size_t(x)] = s[x * 3 + (2 - plane)];
                pcxPutLine(out, line.data(), bytesPerLine);
            }
        }
        ctx.report(int(int64_t(y + 1) * 100 / h));
    }
    return true;
}
