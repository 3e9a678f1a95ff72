// Windows bitmaps (.bmp, .dib, .rle), and the cursor and icon files that hold
// them.
//
// File header (14 bytes, little-endian; a ".dib" file may lack it):
//   0  2  "BM"                 6  4  reserved
//   2  4  file size (ignored)  10 4  offset of the pixel data
// Information header (offset 14):
//   0  4  header size: 12 (OS/2 core), 16..64 (OS/2 2.x), 40, 52, 56, 108, 124
//   core (12):  4 2 width, 6 2 height, 8 2 planes, 10 2 bits per pixel;
//               palette entries of 3 bytes (blue, green, red)
//   others:     4 4 width, 8 4 height (negative: rows top-down), 12 2 planes,
//               14 2 bits per pixel (1, 4, 8, 16, 24, 32), 16 4 compression
//               (0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with
//               alpha), 20 4 image size, 24 4 / 28 4 pixels per metre x / y,
//               32 4 colours used, 36 4 important colours; 40 12 red, green,
//               blue masks and 52 4 alpha mask when the header holds them
//               (with a 40-byte header, bit fields follow it);
//               palette entries of 4 bytes (blue, green, red, 0)
// Rows are padded to 4 bytes and stored bottom-up unless the height is
// negative. RLE8 / RLE4: pairs (count, value) give runs; count 0 is an escape:
// 0 end of row, 1 end of picture, 2 delta (dx, dy), n >= 3 n literal pixels
// padded to a 16-bit boundary.
//
// Icon and cursor files (.ico, .cur):
//   0 2 reserved 0, 2 2 type (1 icon, 2 cursor), 4 2 entry count, then
//   16-byte entries: 0 1 width (0 = 256), 1 1 height, 2 1 colours, 3 1 0,
//   4 2 planes or hot spot x, 6 2 bits or hot spot y, 8 4 size, 12 4 offset.
// Each entry is a PNG file or an information header whose height covers the
// picture and, after it, a 1-bit AND mask (1 = transparent).
#include "imaging/rastercodecs.h"

#include <algorithm>
#include <bit>

namespace {

struct Masks
{
    uint32_t m[4] = {}; // red, green, blue, alpha
};

inline uint8_t extract(uint32_t pixel, uint32_t mask)
{
    if (!mask)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t field = mask >> shift;
    const uint64_t maxValue = field; // masks may have gaps; treat them as their span
    const uint64_t v = (pixel & mask) >> shift;
    return uint8_t((v * 255 + maxValue / 2) / maxValue);
}

struct DibInfo
{
    int64_t width = 0, height = 0;
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    int32_t ppmX = 0, ppmY = 0;
    size_t headerSize = 0;
    size_t paletteEntrySize = 4;
    Masks masks;
    bool hasMasks = false;
};

bool readInfo(const uint8_t* data, size_t size, DibInfo& info, size_t& afterHeader, CodecContext& ctx)
{
    if (size < 4)
        return ctx.fail("Damaged bitmap: no information header");
    const uint32_t hs = codec::le32(data);
    if (hs < 12 || hs > size || (hs > 12 && hs < 16) || hs > 124)
        return ctx.fail("Damaged bitmap: bad information header size " + std::to_string(hs));
    info.headerSize = hs;
    if (hs == 12) {
        info.width = codec::le16(data + 4);
        info.height = codec::le16(data + 6);
        info.bpp = codec::le16(data + 10);
        info.paletteEntrySize = 3;
    } else {
        int32_t w = int32_t(codec::le32(data + 4));
        int32_t h = int32_t(codec::le32(data + 8));
        info.bpp = codec::le16(data + 14);
        info.compression = hs >= 20 ? codec::le32(data + 16) : 0;
        info.ppmX = hs >= 28 ? int32_t(codec::le32(data + 24)) : 0;
        info.ppmY = hs >= 32 ? int32_t(codec::le32(data + 28)) : 0;
        info.colorsUsed = hs >= 36 ? codec::le32(data + 32) : 0;
        info.width = w;
        if (h < 0) {
            if (h == INT32_MIN)
                return ctx.fail("Damaged bitmap: bad height");
            info.topDown = true;
            h = -h;
        }
        info.height = h;
    }
    afterHeader = hs;
    if (info.compression == 3 || info.compression == 6) {
        const size_t count = info.compression == 6 ? 4 : 3;
        if (hs >= 40 + count * 4) {
            for (size_t i = 0; i < count; ++i)
                info.masks.m[i] = codec::le32(data + 40 + i * 4);
        } else {
            if (size < hs + count * 4)
                return ctx.fail("Damaged bitmap: bit fields missing");
            for (size_t i = 0; i < count; ++i)
                info.masks.m[i] = codec::le32(data + hs + i * 4);
            afterHeader = hs + count * 4;
        }
        if (hs >= 56 && info.compression == 3)
            info.masks.m[3] = codec::le32(data + 52);
        info.hasMasks = true;
    } else if (hs >= 56 && info.compression == 0 && (info.bpp == 32 || info.bpp == 16)) {
        // V4/V5 headers carry an alpha mask that also applies to plain pixels.
        info.masks.m[3] = codec::le32(data + 52);
    }
    return true;
}

} // namespace

// Decodes the DIB in data (starting with its information header). pixelOffset
// is where the pixel data start within data, or 0 to take them right after
// the palette.
static bool decodeDibAt(const uint8_t* data, size_t size, size_t pixelOffset, TRasterBitmap& out, CodecContext& ctx,
                        bool icon)
{
    DibInfo info;
    size_t pos = 0;
    if (!readInfo(data, size, info, pos, ctx))
        return false;
    const int bpp = info.bpp;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return ctx.fail("Unsupported bitmap: " + std::to_string(bpp) + " bits per pixel");
    const uint32_t comp = info.compression;
    const bool rle8 = comp == 1, rle4 = comp == 2;
    if (comp > 3 && comp != 6)
        return ctx.fail("Unsupported bitmap compression " + std::to_string(comp));
    if ((rle8 && bpp != 8) || (rle4 && bpp != 4) || ((comp == 3 || comp == 6) && bpp != 16 && bpp != 32))
        return ctx.fail("Damaged bitmap: compression does not fit the pixel depth");
    if ((rle8 || rle4) && info.topDown)
        return ctx.fail("Damaged bitmap: compressed rows cannot be top-down");
    int64_t height = info.height;
    if (icon)
        height /= 2; // the AND mask follows the picture
    if (info.width <= 0 || height <= 0)
        return ctx.fail("Damaged bitmap: no pixels");
    if (!TRasterBitmap::sizeAllowed(info.width, height))
        return ctx.fail("The picture is too large (" + std::to_string(info.width) + " x " + std::to_string(height) + " pixels)");
    const int w = int(info.width), h = int(height);

    codec::Palette pal;
    if (bpp <= 8) {
        size_t count = info.colorsUsed ? info.colorsUsed : (size_t(1) << bpp);
        if (count > 256)
            count = 256;
        const size_t avail = (size - std::min(size, pos)) / info.paletteEntrySize;
        count = std::min(count, avail);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = data + pos + i * info.paletteEntrySize;
            pal.b[i] = e[0];
            pal.g[i] = e[1];
            pal.r[i] = e[2];
        }
        pal.count = int(count);
        pos += (info.colorsUsed ? std::min<size_t>(info.colorsUsed, 256) : (size_t(1) << bpp)) * info.paletteEntrySize;
    }
    if (pixelOffset == 0 || pixelOffset >= size)
        pixelOffset = pos;
    if (pixelOffset >= size)
        return ctx.fail("Damaged bitmap: no pixel data");
    const uint8_t* px = data + pixelOffset;
    const size_t pxSize = size - pixelOffset;
    const size_t rowBytes = ((size_t(w) * size_t(bpp) + 31) / 32) * 4;

    bool bw = false, inverted = false;
    if (bpp == 1 && !icon)
        bw = pal.isBlackWhite(inverted);

    // Indexes for RLE pictures (skipped pixels keep index 0).
    std::vector<uint8_t> indexes;
    if (rle8 || rle4) {
        if (!codec::plausibleSize(w, h, pxSize, ctx))
            return false;
        try {
            indexes.assign(size_t(w) * size_t(h), 0);
        } catch (const std::bad_alloc&) {
            return ctx.fail("Not enough memory for the bitmap");
        }
        size_t i = 0;
        int64_t x = 0, y = 0; // y counts rows from the bottom
        bool ended = false;
        while (!ended && i + 1 < pxSize && y < h) {
            const unsigned count = px[i], value = px[i + 1];
            i += 2;
            if (count > 0) {
                for (unsigned k = 0; k < count; ++k, ++x) {
                    if (x < w)
                        indexes[size_t(y) * w + size_t(x)] = uint8_t(rle8 ? value : ((k & 1) ? (value & 15) : (value >> 4)));
                }
                continue;
            }
            switch (value) {
            case 0: x = 0; ++y; break;
            case 1: ended = true; break;
            case 2:
                if (i + 1 >= pxSize) {
                    ended = true;
                    break;
                }
                x += px[i];
                y += px[i + 1];
                i += 2;
                break;
            default: {
                const size_t bytes = rle8 ? value : (value + 1) / 2;
                if (bytes > pxSize - i)
                    return ctx.fail("Damaged bitmap: compressed data end inside a run");
                for (unsigned k = 0; k < value; ++k, ++x) {
                    const uint8_t b = px[i + (rle8 ? k : k / 2)];
                    if (x < w)
                        indexes[size_t(y) * w + size_t(x)] = uint8_t(rle8 ? b : ((k & 1) ? (b & 15) : (b >> 4)));
                }
                i += bytes + (bytes & 1);
                break;
            }
            }
        }
    } else if (rowBytes * size_t(h) > pxSize) {
        return ctx.fail("Damaged bitmap: pixel data are cut short");
    }

    if (!codec::allocate(out, w, h, bw ? TPixelFormat::pf1bit : TPixelFormat::pf24bit, ctx))
        return false;

    Masks masks = info.masks;
    if (!info.hasMasks) {
        if (bpp == 16) {
            masks.m[0] = 0x7C00;
            masks.m[1] = 0x03E0;
            masks.m[2] = 0x001F;
        } else if (bpp == 32) {
            masks.m[0] = 0xFF0000;
            masks.m[1] = 0xFF00;
            masks.m[2] = 0xFF;
            if (icon)
                masks.m[3] = 0xFF000000u; // icons with 32 bits carry alpha
        }
    }
    // An alpha channel that is zero everywhere means "no alpha".
    bool useAlpha = false;
    if ((bpp == 16 || bpp == 32) && masks.m[3]) {
        for (int y = 0; y < h && !useAlpha; ++y) {
            const uint8_t* s = px + size_t(y) * rowBytes;
            for (int x = 0; x < w; ++x) {
                const uint32_t p = bpp == 32 ? codec::le32(s + x * 4) : codec::le16(s + x * 2);
                if (p & masks.m[3]) {
                    useAlpha = true;
                    break;
                }
            }
        }
    }
    const TColor bg = ctx.background;
    for (int y = 0; y < h; ++y) {
        ctx.report(int(int64_t(y) * 100 / h));
        const int fileRow = y;
        const int outRow = info.topDown ? y : h - 1 - y;
        uint8_t* d = out.scanLine(outRow);
        if (bw) {
            const uint8_t* s = px + size_t(fileRow) * rowBytes;
            for (size_t k = 0; k < (size_t(w) + 7) / 8; ++k)
                d[k] = inverted ? uint8_t(~s[k]) : s[k];
            continue;
        }
        const uint8_t* s = (rle8 || rle4) ? nullptr : px + size_t(fileRow) * rowBytes;
        if (bpp == 24) {
            std::memcpy(d, s, size_t(w) * 3); // the file's order is the bitmap's
            continue;
        }
        for (int x = 0; x < w; ++x) {
            uint8_t r, g, b;
            if (bpp <= 8) {
                unsigned index;
                if (s) {
                    if (bpp == 8)
                        index = s[x];
                    else if (bpp == 4)
                        index = (x & 1) ? (s[x / 2] & 15) : (s[x / 2] >> 4);
                    else
                        index = codec::getBit(s, x);
                } else {
                    index = indexes[size_t(fileRow) * w + x];
                }
                if (int(index) >= pal.count)
                    index = 0; // out-of-palette indexes show the first colour
                r = pal.r[index];
                g = pal.g[index];
                b = pal.b[index];
            } else if (bpp == 24) {
                b = s[x * 3];
                g = s[x * 3 + 1];
                r = s[x * 3 + 2];
            } else {
                const uint32_t p = bpp == 32 ? codec::le32(s + x * 4) : codec::le16(s + x * 2);
                r = extract(p, masks.m[0]);
                g = extract(p, masks.m[1]);
                b = extract(p, masks.m[2]);
                if (useAlpha) {
                    codec::blendOver(d + x * 3, r, g, b, extract(p, masks.m[3]), bg);
                    continue;
                }
            }
            d[x * 3] = b;
            d[x * 3 + 1] = g;
            d[x * 3 + 2] = r;
        }
    }

    if (icon && !useAlpha) {
        // The AND mask after the picture: 1 marks a transparent pixel.
        const size_t maskRow = ((size_t(w) + 31) / 32) * 4;
        const size_t maskStart = (rle8 || rle4) ? pxSize : rowBytes * size_t(h);
        if (maskStart <= pxSize && maskRow * size_t(h) <= pxSize - maskStart) {
            for (int y = 0; y < h; ++y) {
                const uint8_t* m = px + maskStart + size_t(y) * maskRow;
                uint8_t* d = out.scanLine(h - 1 - y);
                for (int x = 0; x < w; ++x)
                    if (codec::getBit(m, x)) {
                        d[x * 3] = colorBlue(bg);
                        d[x * 3 + 1] = colorGreen(bg);
                        d[x * 3 + 2] = colorRed(bg);
                    }
            }
        }
    }

    if (info.ppmX > 0 && info.ppmY > 0 && info.ppmX < 10000000 && info.ppmY < 10000000) {
        ctx.params->DpiX = std::max(1, roundEven(info.ppmX * 0.0254));
        ctx.params->DpiY = std::max(1, roundEven(info.ppmY * 0.0254));
    }
    ctx.info.Width = w;
    ctx.info.Height = h;
    ctx.info.BitsPerPixel = bpp;
    ctx.info.ColorSpace = bpp <= 8 ? "Palette" : "RGB";
    return true;
}

bool decodeDIB(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx, bool icon)
{
    return decodeDibAt(data, size, 0, out, ctx, icon);
}

bool decodeBMP(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    ctx.info.Format = "BMP";
    if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
        const uint32_t offBits = codec::le32(data + 10);
        const size_t pixelOffset = offBits >= 14 && offBits < size ? offBits - 14 : 0;
        return decodeDibAt(data + 14, size - 14, pixelOffset, out, ctx, false);
    }
    // A packed DIB without the file header.
    if (size >= 4) {
        const uint32_t hs = codec::le32(data);
        if (hs == 12 || hs == 40 || hs == 52 || hs == 56 || hs == 64 || hs == 108 || hs == 124)
            return decodeDibAt(data, size, 0, out, ctx, false);
    }
    return ctx.fail("Not a Windows bitmap file (no \"BM\" header)");
}

bool decodeIcon(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    if (size < 6 || codec::le16(data) != 0 || (codec::le16(data + 2) != 1 && codec::le16(data + 2) != 2))
        return ctx.fail("Not an icon or cursor file");
    const bool cursor = codec::le16(data + 2) == 2;
    const size_t count = codec::le16(data + 4);
    if (count == 0 || 6 + count * 16 > size)
        return ctx.fail("Damaged icon file: entries missing");
    // The largest picture, the deepest on a tie.
    size_t best = 0;
    int64_t bestArea = -1;
    int bestBits = -1;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + i * 16;
        const int64_t wd = e[0] ? e[0] : 256, ht = e[1] ? e[1] : 256;
        const int bits = cursor ? 0 : codec::le16(e + 6);
        if (wd * ht > bestArea || (wd * ht == bestArea && bits > bestBits)) {
            best = i;
            bestArea = wd * ht;
            bestBits = bits;
        }
    }
    const uint8_t* e = data + 6 + best * 16;
    const uint32_t length = codec::le32(e + 8), offset = codec::le32(e + 12);
    if (offset >= size || length > size - offset || length < 4)
        return ctx.fail("Damaged icon file: picture outside the file");
    bool ok;
    if (length >= 8 && std::memcmp(data + offset, "\x89PNG", 4) == 0)
        ok = decodePNG(data + offset, length, out, ctx);
    else
        ok = decodeDIB(data + offset, length, out, ctx, true);
    if (ok) {
        if (out.is1())
            out = out.to24();
        ctx.info.Format = cursor ? "Cursor" : "Icon";
    }
    return ok;
}

// ---------------------------------------------------------------- writing

bool encodeBMP(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx)
{
    const bool one = bmp.is1();
    const size_t paletteBytes = one ? 8 : 0;
    const size_t rowBytes = bmp.stride(); // already padded to 4 bytes, as the file wants
    const uint64_t imageBytes = uint64_t(rowBytes) * bmp.height();
    const uint64_t fileSize = 14 + 40 + paletteBytes + imageBytes;
    if (fileSize > 0xFFFFFFFFull)
        return ctx.fail("The picture is too large for a Windows bitmap");
    out.clear();
    out.reserve(size_t(fileSize));
    out.push_back('B');
    out.push_back('M');
    codec::put32(out, uint32_t(fileSize));
    codec::put32(out, 0);
    codec::put32(out, uint32_t(14 + 40 + paletteBytes));
    codec::put32(out, 40);
    codec::put32(out, uint32_t(bmp.width()));
    codec::put32(out, uint32_t(bmp.height()));
    codec::put16(out, 1);
    codec::put16(out, one ? 1 : 24);
    codec::put32(out, 0);
    codec::put32(out, uint32_t(imageBytes));
    codec::put32(out, uint32_t(roundEven(std::max(0, ctx.params->DpiX) / 0.0254)));
    codec::put32(out, uint32_t(roundEven(std::max(0, ctx.params->DpiY) / 0.0254)));
    codec::put32(out, one ? 2 : 0);
    codec::put32(out, 0);
    if (one) {
        codec::put32(out, 0x000000);
        codec::put32(out, 0xFFFFFF);
    }
    // Only the pixels come from memory: the padding to 4 bytes (and the
    // unused low bits of a 1-bit row's last byte) are written as zeros, so
    // no stale memory ever reaches a file.
    const size_t dataBytes = one ? (size_t(bmp.width()) + 7) / 8 : size_t(bmp.width()) * 3;
    const int spareBits = one ? (8 - bmp.width() % 8) % 8 : 0;
    for (int y = bmp.height() - 1; y >= 0; --y) {
        const uint8_t* row = bmp.scanLine(y);
        out.insert(out.end(), row, row + dataBytes);
        if (spareBits && dataBytes > 0)
            out.back() = uint8_t(out.back() & (0xFF << spareBits));
        out.insert(out.end(), rowBytes - dataBytes, 0);
    }
    ctx.report(100);
    return true;
}
