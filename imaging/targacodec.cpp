// Truevision Targa files (.tga and its aliases).
//
// Header (18 bytes, little-endian):
//   0 1 ID length          1 1 colour map type (0, 1)
//   2 1 image type: 1 colour-mapped, 2 true colour, 3 grey; +8 run-length coded
//   3 2 first map entry    5 2 map length      7 1 map entry bits (15, 16, 24, 32)
//   8 2 x origin          10 2 y origin       12 2 width       14 2 height
//   16 1 bits per pixel (8, 15, 16, 24, 32)
//   17 1 descriptor: bits 0-3 alpha bits, bit 4 right-to-left, bit 5 top-down
// Then the ID, the colour map and the pixels (blue, green, red, alpha; 15/16
// bits are 5-5-5 with an attribute bit). Run-length packets: a header byte,
// bit 7 set for a run of (n & 0x7F) + 1 copies of one pixel, clear for that
// many literal pixels; packets may cross rows.
//
// Alpha blends over the background colour, except when every alpha value is
// zero, which writers use to mean "no alpha". Written files are run-length
// coded true colour (type 10) or, for 1-bit bitmaps, grey (type 11),
// bottom-up.
#include "imaging/rastercodecs.h"

#include <algorithm>

namespace {

// Converts one stored pixel to 8-bit r, g, b and an alpha. hasAttr is set only for formats that
// carry alpha or an attribute bit: 2-byte grey, 2-byte and 4-byte colour. 3-byte colour leaves a
// at 255 and hasAttr unchanged. Colour-map entries are read with pal null and grey false, so their
// 2-, 3- or 4-byte form goes through the switch.
void readPixel(const uint8_t* s, int bytes, const codec::Palette* pal, bool grey, uint8_t& r, uint8_t& g, uint8_t& b,
               uint8_t& a, bool& hasAttr)
{
    a = 255;
    if (pal) {
        // The index is one byte, or 16 bits little-endian. An index at or beyond pal->count gives
        // black.
        const unsigned index = bytes == 1 ? s[0] : codec::le16(s);
        if (int(index) < pal->count) {
            r = pal->r[index];
            g = pal->g[index];
            b = pal->b[index];
        } else {
            r = g = b = 0;
        }
        return;
    }
    if (grey) {
        r = g = b = s[0];
        if (bytes == 2) {
            a = s[1];
            hasAttr = true;
        }
        return;
    }
    switch (bytes) {
    case 2: {
        const unsigned v = codec::le16(s);
        // 5-bit channels are scaled to 0..255. 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
        r = uint8_t(((v >> 10) & 31) * 255 / 31);
        g = uint8_t(((v >> 5) & 31) * 255 / 31);
        b = uint8_t((v & 31) * 255 / 31);
        // The top bit is treated as alpha that is either fully opaque or fully clear.
        a = (v & 0x8000) ? 255 : 0;
        hasAttr = true;
        break;
    }
    case 3:
        b = s[0];
        g = s[1];
        r = s[2];
        break;
    default:
        b = s[0];
        g = s[1];
        r = s[2];
        a = s[3];
        hasAttr = true;
        break;
    }
}

} // namespace

bool decodeTarga(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    if (size < 18)
        return ctx.fail("Not a Targa file (too short)");
    const unsigned idLength = data[0], mapType = data[1], type = data[2];
    const unsigned mapFirst = codec::le16(data + 3), mapLength = codec::le16(data + 5), mapBits = data[7];
    const int64_t w = codec::le16(data + 12), h = codec::le16(data + 14);
    const unsigned depth = data[16], descriptor = data[17];
    // Clearing bit 3 separates the base type from run-length coding; type 9, for example, is
    // colour-mapped and run-length coded. type > 11 rejects higher values that also have bit 3
    // set.
    const unsigned baseType = type & ~8u;
    const bool rle = type & 8;
    if (mapType > 1 || (baseType != 1 && baseType != 2 && baseType != 3) || type > 11)
        return ctx.fail("Not a Targa file (unknown picture type " + std::to_string(type) + ")");
    const bool mapped = baseType == 1, grey = baseType == 3;
    if ((mapped && depth != 8 && depth != 16) || (grey && depth != 8 && depth != 16)
        || (baseType == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32))
        return ctx.fail("Unsupported Targa file: " + std::to_string(depth) + " bits per pixel");
    if (mapped && mapType != 1)
        return ctx.fail("Damaged Targa file: colour map missing");
    if (w <= 0 || h <= 0)
        return ctx.fail("Damaged Targa file: no pixels");
    if (!TRasterBitmap::sizeAllowed(w, h))
        return ctx.fail("The picture is too large (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)");

    // The ID field is skipped unread.
    size_t pos = 18 + idLength;
    codec::Palette pal;
    if (mapType == 1) {
        // 15- and 16-bit entries take 2 bytes, 24-bit take 3 and 32-bit take 4. Smaller entry
        // sizes fail the check below.
        const size_t entryBytes = (mapBits + 7) / 8;
        if (entryBytes < 2 || entryBytes > 4)
            return ctx.fail("Damaged Targa file: bad colour map entry size");
        const size_t mapBytes = entryBytes * mapLength;
        // pos is compared with size before the subtraction, so the unsigned difference cannot
        // wrap.
        if (pos > size || mapBytes > size - pos)
            return ctx.fail("Damaged Targa file: colour map cut short");
        for (unsigned i = 0; i < mapLength; ++i) {
            const unsigned index = mapFirst + i;
            // Entries whose index would pass 255 are not stored, but pos still skips the whole map
            // below.
            if (index >= 256)
                break;
            uint8_t r, g, b, a;
            bool attr = false;
            readPixel(data + pos + i * entryBytes, int(entryBytes), nullptr, false, r, g, b, a, attr);
            pal.r[index] = r;
            pal.g[index] = g;
            pal.b[index] = b;
            pal.count = std::max(pal.count, int(index) + 1);
        }
        pos += mapBytes;
    }
    if (pos > size)
        return ctx.fail("Damaged Targa file: pixel data missing");
    const int bytes = int((depth + 7) / 8);
    const size_t pixels = size_t(w) * size_t(h);
    const size_t avail = size - pos;
    // A run packet of 1 + bytes bytes gives at most 128 pixels.
    if (rle ? double(pixels) > double(avail) / double(1 + bytes) * 128.0 : pixels * size_t(bytes) > avail)
        return ctx.fail("Damaged Targa file: pixel data are cut short");

    std::vector<uint8_t> raw;
    try {
        // A size that passed the checks can still be too large to allocate, so failure is caught
        // and reported.
        raw.resize(pixels * size_t(bytes));
    } catch (const std::bad_alloc&) {
        return ctx.fail("Not enough memory for the Targa picture");
    }
    if (!rle) {
        std::memcpy(raw.data(), data + pos, raw.size());
    } else {
        size_t done = 0, i = pos;
        // raw is one flat pixel array, so a packet can run on into the next row. The count is cut
        // at the pixels still missing, so a final packet that overshoots is truncated.
        while (done < pixels) {
            if (i >= size)
                return ctx.fail("Damaged Targa file: pixel data are cut short");
            const unsigned head = data[i++];
            const size_t count = std::min<size_t>((head & 0x7F) + 1, pixels - done);
            if (head & 0x80) {
                // A run packet needs exactly one stored pixel, which is copied count times.
                if (size_t(bytes) > size - i)
                    return ctx.fail("Damaged Targa file: pixel data are cut short");
                for (size_t k = 0; k < count; ++k)
                    std::memcpy(raw.data() + (done + k) * size_t(bytes), data + i, size_t(bytes));
                i += size_t(bytes);
            } else {
                const size_t n = count * size_t(bytes);
                if (n > size - i)
                    return ctx.fail("Damaged Targa file: pixel data are cut short");
                std::memcpy(raw.data() + done * size_t(bytes), data + i, n);
                i += n;
            }
            done += count;
        }
    }

    if (!codec::allocate(out, w, h, TPixelFormat::pf24bit, ctx))
        return false;
    const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    const unsigned alphaBits = descriptor & 15;
    // Decide first whether alpha means anything.
    bool useAlpha = false;
    // Only 16- and 32-bit pictures that are not colour-mapped are scanned, and only when the
    // descriptor declares alpha bits. If every alpha value or attribute bit is zero, the pixels
    // are drawn opaque.
    if (alphaBits > 0 && !mapped && (depth == 32 || depth == 16)) {
        for (size_t k = 0; k < pixels && !useAlpha; ++k) {
            const uint8_t* s = raw.data() + k * size_t(bytes);
            // For 16-bit colour, s[1] & 0x80 is bit 15 of the little-endian value, the same bit
            // that readPixel uses.
            if (grey ? s[1] : depth == 32 ? s[3] : (s[1] & 0x80))
                useAlpha = true;
        }
    }
    const TColor bg = ctx.background;
    for (int64_t y = 0; y < h; ++y) {
        // Rows are stored bottom-up unless the top-down bit is set.
        const int64_t outY = topDown ? y : h - 1 - y;
        uint8_t* d = out.scanLine(int(outY));
        const uint8_t* s = raw.data() + size_t(y) * size_t(w) * size_t(bytes);
        for (int64_t x = 0; x < w; ++x) {
            // The right-to-left bit mirrors each row.
            const int64_t outX = rightToLeft ? w - 1 - x : x;
            uint8_t r = 0, g = 0, b = 0, a = 255;
            bool attr = false;
            readPixel(s + size_t(x) * size_t(bytes), bytes, mapped ? &pal : nullptr, grey, r, g, b, a, attr);
            if (useAlpha && attr) {
                // Pixels with alpha are composited onto the background colour by codec::blendOver
                // instead of being copied.
                codec::blendOver(d + outX * 3, r, g, b, a, bg);
                continue;
            }
            d[outX * 3] = b;
            d[outX * 3 + 1] = g;
            d[outX * 3 + 2] = r;
        }
        // Progress is reported once per row, as a whole percentage of rows done.
        ctx.report(int((y + 1) * 100 / h));
    }
    ctx.info.Format = "Targa";
    ctx.info.Width = int(w);
    ctx.info.Height = int(h);
    // This reports the file's own depth, although the decoded bitmap is always 24-bit.
    ctx.info.BitsPerPixel = int(depth);
    ctx.info.ColorSpace = mapped ? "Palette" : grey ? "Gray" : "RGB";
    return true;
}

bool encodeTarga(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx)
{
    const int w = bmp.width(), h = bmp.height();
    const bool one = bmp.is1();
    const int bytes = one ? 1 : 3;
    out.assign(18, 0);
    // Type 11 is run-length coded grey and type 10 is run-length coded true colour.
    out[2] = one ? 11 : 10;
    // Width and height are stored as 16-bit values, low byte first.
    out[12] = uint8_t(w);
    out[13] = uint8_t(w >> 8);
    out[14] = uint8_t(h);
    out[15] = uint8_t(h >> 8);
    out[16] = uint8_t(bytes * 8);
    out[17] = 0; // bottom-up, no alpha
    std::vector<uint8_t> row(size_t(w) * size_t(bytes));
    // Rows are written last scan line first, which matches the bottom-up descriptor.
    for (int y = h - 1; y >= 0; --y) {
        const uint8_t* s = bmp.scanLine(y);
        if (one)
            for (int x = 0; x < w; ++x)
                row[size_t(x)] = codec::getBit(s, x) ? 255 : 0;
        else
            std::memcpy(row.data(), s, row.size());
        // Packets stay within the row.
        int x = 0;
        while (x < w) {
            int run = 1;
            // This counts equal pixels from x, up to 128, which is the largest count that fits the
            // 7-bit packet length.
            while (x + run < w && run < 128
                   && std::memcmp(&row[size_t(x + run) * bytes], &row[size_t(x) * bytes], size_t(bytes)) == 0)
                ++run;
            if (run > 1) {
                // For example, five equal pixels give header 0x84 followed by one pixel.
                out.push_back(uint8_t(0x80 | (run - 1)));
                out.insert(out.end(), &row[size_t(x) * bytes], &row[size_t(x) * bytes] + bytes);
                x += run;
                continue;
            }
            // Literal packet up to the next run of at least two.
            int lit = 1;
            // A literal packet stops before a pair of equal pixels so that the pair can start a
            // run. For the row A B C C, this writes literal 0x01 A B, then run 0x81 C.
            while (x + lit < w && lit < 128
                   && !(x + lit + 1 < w
                        && std::memcmp(&row[size_t(x + lit) * bytes], &row[size_t(x + lit + 1) * bytes], size_t(bytes)) == 0))
                ++lit;
            out.push_back(uint8_t(lit - 1));
            // This copies lit pixels, lit * bytes bytes, starting at x.
            out.insert(out.end(), &row[size_t(x) * bytes], &row[size_t(x + lit) * bytes - 1] + 1);
            x += lit;
        }
        // Progress counts rows written, from the bottom row upwards.
        ctx.report(int(int64_t(h - y) * 100 / h));
    }
    return true;
}
