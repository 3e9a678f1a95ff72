#pragma once
// The decoders and encoders behind TRasterIO. Each decoder reads a whole file
// held in memory, treats every byte as untrusted (every length and offset is
// checked before use, sizes are checked against TRasterBitmap's limits before
// anything is allocated, loops over counts from the file are bounded by the
// data actually present) and on failure returns false with a reason, leaving
// the output bitmap in an unspecified but valid state.

#include "imaging/rasterio.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct CodecContext
{
    TColor background = 0xFFFFFF;
    TRasterIOParams* params = nullptr;   // JPEG settings in, resolution and markers out
    TRasterFileInfo info;                 // filled by decoders
    std::string error;                    // reason of a failure
    std::function<void(int)> progress;    // percent; must not throw

    bool fail(const std::string& reason)
    {
        if (error.empty())
            error = reason;
        return false;
    }
    void report(int percent)
    {
        if (progress)
            progress(percent);
    }
};

// A file made in memory by an encoder.
using ByteBuffer = std::vector<uint8_t>;

bool decodeJPEG(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);
bool decodePNG(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);
bool decodeTIFF(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);
bool decodeGIF(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);
bool decodeBMP(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);
bool decodePCX(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);
bool decodeTarga(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);
bool decodePNM(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);
bool decodeIcon(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);
bool decodeWebP(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);
bool decodeHEIF(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx);

// Decodes a device-independent bitmap that starts with its information header
// (no file header). icon: the height covers the picture and its AND mask, which
// makes the masked pixels transparent (filled with the background).
bool decodeDIB(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx, bool icon);

// Encoders get a bitmap that is not empty (TRasterIO refuses empty ones).
bool encodeJPEG(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx);
bool encodePNG(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx);
bool encodeTIFF(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx);
bool encodeGIF(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx);
bool encodeBMP(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx);
bool encodePCX(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx);
bool encodeTarga(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx);
bool encodeWebP(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx);
// kind: 'p' .pbm, 'g' .pgm, 'c' .ppm, 'x' .pxm (P4 for 1-bit, P6 otherwise)
bool encodePNM(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx, char kind);

// Little helpers shared by the codecs.
namespace codec {

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline void put16(ByteBuffer& b, unsigned v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
inline void put32(ByteBuffer& b, uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }

// Blends a colour channel over the background channel by alpha (0..255).
inline uint8_t blend(unsigned value, unsigned background, unsigned alpha)
{
    return uint8_t((value * alpha + background * (255 - alpha) + 127) / 255);
}

// Stores r, g, b blended by alpha over the background colour into a BGR pixel.
inline void blendOver(uint8_t* bgr, unsigned r, unsigned g, unsigned b, unsigned alpha, TColor background)
{
    bgr[0] = blend(b, colorBlue(background), alpha);
    bgr[1] = blend(g, colorGreen(background), alpha);
    bgr[2] = blend(r, colorRed(background), alpha);
}

// Grey level of a BGR pixel (the weights the program's grey conversion uses).
inline int greyOf(const uint8_t* bgr) { return (21 * bgr[2] + 71 * bgr[1] + 7 * bgr[0]) / 100; }

// Writes a 1-bit pixel (true = white).
inline void setBit(uint8_t* row, int x, bool white)
{
    if (white)
        row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    else
        row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
}
inline bool getBit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Allocates out as width x height; on a refused size or lack of memory sets
// the reason and returns false.
// zeroed false: the decoder writes every pixel itself.
bool allocate(TRasterBitmap& out, int64_t width, int64_t height, TPixelFormat format, CodecContext& ctx,
              bool zeroed = true);

// Compressed data give at most this many pixels per byte of file in any
// format read here (deflate and LZW stay far below it, a blank fax page
// reaches a few thousand). A picture that claims more is refused before its
// bitmap is allocated: a few hundred hostile bytes must not cost a gigabyte.
constexpr double MaxPixelsPerByte = 16384;
bool plausibleSize(int64_t width, int64_t height, size_t fileSize, CodecContext& ctx);

// A palette of up to 256 colours and whether it is plain black and white
// (entry 0 black, entry 1 white, or the reverse: inverted true).
struct Palette
{
    uint8_t b[256] = {}, g[256] = {}, r[256] = {};
    int count = 0;
    bool isBlackWhite(bool& inverted) const;
};

} // namespace codec
