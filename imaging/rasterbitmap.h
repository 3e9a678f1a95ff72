#pragma once
// TRasterBitmap: the in-memory raster every imaging operation works on.
//
// Two pixel formats occur: 24 bits per pixel, stored blue, green, red, and
// 1 bit per pixel for bilevel pictures (bit 7 of a byte is the leftmost pixel,
// 0 is black and 1 is white). Rows are stored top row first, each padded to a
// multiple of 4 bytes, which is the layout Qt's QImage::Format_BGR888 and
// QImage::Format_Mono use, so a view wraps the pixel memory in a QImage
// without copying it.
//
// Sizes are limited (MaxDimension, and MaxBytes() for what a 24-bit bitmap
// of that size takes) so that a file that claims an absurd size is refused
// before anything is allocated, and every size computation is done in 64
// bits. The byte limit comes from the machine: half its memory, at most
// 2 GiB, so a stitched panorama of 150 million pixels opens where it fits,
// and a decoder checks it on what it decodes (a JPEG thumbnail at 1/8 scale
// needs a 64th of the full picture).

#include "platform/rounding.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A colour as the program stores it: red in the low byte, then green, then blue.
using TColor = uint32_t;

constexpr uint8_t colorRed(TColor c) { return uint8_t(c & 0xFF); }
constexpr uint8_t colorGreen(TColor c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t colorBlue(TColor c) { return uint8_t((c >> 16) & 0xFF); }
constexpr TColor rgbColor(uint8_t r, uint8_t g, uint8_t b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }

enum class TPixelFormat { pfNone, pf1bit, pf24bit };

// Frees a bitmap's pixel memory: from the heap, or for large bitmaps mapped
// directly from the system (already zero, and eligible for huge pages, which
// makes the first touch of a photo-sized bitmap several times cheaper).
struct TRasterPixelMemory
{
    size_t mappedBytes; // 0: allocated with new[]
    TRasterPixelMemory(size_t mapped = 0) : mappedBytes(mapped) {}
    void operator()(uint8_t* p) const;
};

class TRasterBitmap
{
public:
    static constexpr int MaxDimension = 65535;
    static constexpr int64_t MaxBytesCeiling = (int64_t(1) << 31) - 1; // just under 2 GiB
    // The largest bitmap this machine may hold: half its physical memory, at
    // most MaxBytesCeiling.
    static int64_t MaxBytes();

    TRasterBitmap() = default;
    TRasterBitmap(int width, int height, TPixelFormat format) { allocate(width, height, format); }
    TRasterBitmap(const TRasterBitmap& other);
    TRasterBitmap& operator=(const TRasterBitmap& other);
    TRasterBitmap(TRasterBitmap&& other) noexcept;
    TRasterBitmap& operator=(TRasterBitmap&& other) noexcept;

    // Whether a bitmap of that size may be made: both sides within
    // 0..MaxDimension and its 24-bit pixels within MaxBytes().
    static bool sizeAllowed(int64_t width, int64_t height);
    static size_t strideFor(int width, TPixelFormat format);

    // Makes the bitmap width x height in the format; the pixels are zero
    // (black) unless zeroed is false (for a decoder that writes every pixel).
    // Throws std::length_error for a size sizeAllowed() refuses and
    // std::bad_alloc when memory runs out. A zero width or height gives an
    // empty bitmap that keeps its format.
    void allocate(int width, int height, TPixelFormat format, bool zeroed = true);
    // allocate() without exceptions: false (and the bitmap unchanged) when
    // the size is refused or memory runs out.
    bool tryAllocate(int width, int height, TPixelFormat format, bool zeroed = true);
    void clear();

    int width() const { return m_width; }
    int height() const { return m_height; }
    TPixelFormat format() const { return m_format; }
    bool is24() const { return m_format == TPixelFormat::pf24bit; }
    bool is1() const { return m_format == TPixelFormat::pf1bit; }
    bool empty() const { return m_width <= 0 || m_height <= 0; }
    size_t stride() const { return m_stride; }
    size_t byteCount() const { return m_stride * size_t(m_height); }

    uint8_t* bits() { return m_data.get(); }
    const uint8_t* bits() const { return m_data.get(); }
    uint8_t* scanLine(int y) { return m_data.get() + m_stride * size_t(y); }
    const uint8_t* scanLine(int y) const { return m_data.get() + m_stride * size_t(y); }

    // Pixel access for tests and small jobs (no range checks beyond asserts).
    TColor pixel(int x, int y) const;
    void setPixel(int x, int y, TColor color);
    void fill(TColor color);

    // Same size, format and pixels (row padding ignored).
    bool samePixels(const TRasterBitmap& other) const;

    void swap(TRasterBitmap& other) noexcept;

    // A 24-bit copy (a 1-bit bitmap expanded to black and white).
    TRasterBitmap to24() const;

private:
    int m_width = 0;
    int m_height = 0;
    TPixelFormat m_format = TPixelFormat::pfNone;
    size_t m_stride = 0;
    std::unique_ptr<uint8_t[], TRasterPixelMemory> m_data;
};

