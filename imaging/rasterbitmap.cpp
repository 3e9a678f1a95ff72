/*
 * Implements TRasterBitmap's storage. allocate() sizes rows with strideFor(), checks the size with
 * sizeAllowed() against MaxBytes(), and takes memory either from new[] or, at LargeBytes and
 * above, from an anonymous mmap. The TRasterPixelMemory deleter in the unique_ptr records which of
 * the two was used, so the memory is freed the matching way. Copying allocates a fresh buffer and
 * memcpys into it, while moving swaps members, so each bitmap owns its own buffer. The pixel
 * helpers read and write the BGR or leftmost-bit-first 1-bit layout through scanLine().
 */
#include "imaging/rasterbitmap.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>

namespace {
// Sanitizer builds keep every bitmap on the heap, where overruns are caught.
#if defined(__SANITIZE_ADDRESS__)
#define FOLIVO_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLIVO_PLAIN_HEAP 1
#endif
#endif
#ifdef FOLIVO_PLAIN_HEAP
// With the heap forced, no byte count reaches this threshold, so allocate() never maps memory.
constexpr size_t LargeBytes = ~size_t(0);
#else
constexpr size_t LargeBytes = size_t(4) << 20;
#endif
constexpr size_t HugePage = size_t(2) << 20;
}

void TRasterPixelMemory::operator()(uint8_t* p) const
{
    // A nonzero mappedBytes is the rounded length given to mmap, which munmap needs back; zero
    // means the block came from new[].
    if (mappedBytes)
        munmap(p, mappedBytes);
    else
        delete[] p;
}

int64_t TRasterBitmap::MaxBytes()
{
    // Computed once, on the first call. Example: 8 GiB of physical memory gives 4 GiB, which the
    // ceiling cuts to just under 2 GiB; if sysconf reports nothing usable, the ceiling itself is
    // the limit.
    static const int64_t limit = [] {
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return MaxBytesCeiling;
        return std::min<int64_t>(MaxBytesCeiling, int64_t(pages) * pageSize / 2);
    }();
    return limit;
}

bool TRasterBitmap::sizeAllowed(int64_t width, int64_t height)
{
    // The 24-bit stride is used for every format, so a 1-bit bitmap is held to the larger size.
    // Example: 65535 x 65535 has rows of 196608 bytes, about 12.9 GB in all, so it is refused. The
    // side checks run first, so the int cast cannot truncate.
    return width >= 0 && height >= 0 && width <= MaxDimension && height <= MaxDimension
        && int64_t(strideFor(int(width), TPixelFormat::pf24bit)) * height <= MaxBytes();
}

size_t TRasterBitmap::strideFor(int width, TPixelFormat format)
{
    size_t bitsPerRow = format == TPixelFormat::pf24bit ? size_t(width) * 24 : format == TPixelFormat::pf1bit ? size_t(width) : 0;
    // Rows round up to whole 32-bit words. Example: 1-bit width 10 is 10 bits, so 4 bytes; 24-bit
    // width 5 is 120 bits, so 16 bytes with one byte of padding. pfNone gives 0.
    return ((bitsPerRow + 31) / 32) * 4;
}

void TRasterBitmap::allocate(int width, int height, TPixelFormat format, bool zeroed)
{
    if (!sizeAllowed(width, height))
        throw std::length_error("Bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
    const size_t stride = strideFor(width, format);
    const size_t bytes = stride * size_t(height);
    std::unique_ptr<uint8_t[], TRasterPixelMemory> data;
    if (bytes >= LargeBytes) {
        // The mapping is rounded up to whole 2 MiB huge pages, so 5 MiB maps 6 MiB. Anonymous
        // mappings arrive zero-filled, so zeroed needs no handling here.
        const size_t mapped = (bytes + HugePage - 1) / HugePage * HugePage;
        void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        madvise(p, mapped, MADV_HUGEPAGE); // a hint; without it the pages are ordinary
        data = std::unique_ptr<uint8_t[], TRasterPixelMemory>(static_cast<uint8_t*>(p), TRasterPixelMemory(mapped));
    } else if (bytes > 0) {
        data.reset(zeroed ? new uint8_t[bytes]() : new uint8_t[bytes]);
        if (!zeroed) {
            // A decoder writes every pixel, never the padding of a row: it is
            // zeroed here, so that stale memory never reaches a written file.
            const size_t used = format == TPixelFormat::pf24bit ? size_t(width) * 3 : (size_t(width) + 7) / 8;
            // Example: 24-bit width 5 uses 15 of 16 bytes, so one byte per row is cleared; when
            // used equals stride the loop does nothing.
            for (size_t y = 0; used < stride && y < size_t(height); ++y)
                std::memset(data.get() + y * stride + used, 0, stride - used);
        }
    }
    // Members change only once the memory is obtained, so a throw above leaves the bitmap as it
    // was; the old pixels are freed by this move.
    m_data = std::move(data);
    m_width = width;
    m_height = height;
    m_format = format;
    m_stride = stride;
}

bool TRasterBitmap::tryAllocate(int width, int height, TPixelFormat format, bool zeroed)
{
    // Checking here keeps allocate() from throwing length_error, so only bad_alloc is left to
    // catch.
    if (!sizeAllowed(width, height))
        return false;
    try {
        allocate(width, height, format, zeroed);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void TRasterBitmap::clear()
{
    m_data.reset();
    m_width = m_height = 0;
    m_stride = 0;
    m_format = TPixelFormat::pfNone;
}

TRasterBitmap::TRasterBitmap(const TRasterBitmap& other)
{
    *this = other;
}

TRasterBitmap& TRasterBitmap::operator=(const TRasterBitmap& other)
{
    if (this == &other)
        return *this;
    TRasterBitmap copy;
    // The copy is built in a temporary and then swapped in, so a failed allocation leaves this
    // bitmap unchanged. An empty source gets no buffer and the memcpy is skipped.
    copy.allocate(other.m_width, other.m_height, other.m_format);
    if (other.byteCount() > 0)
        std::memcpy(copy.m_data.get(), other.m_data.get(), other.byteCount());
    swap(copy);
    return *this;
}

TRasterBitmap::TRasterBitmap(TRasterBitmap&& other) noexcept
{
    swap(other);
}

TRasterBitmap& TRasterBitmap::operator=(TRasterBitmap&& other) noexcept
{
    if (this != &other) {
        // other ends up empty, and this bitmap's old pixels leave with gone at the end of the
        // block.
        TRasterBitmap gone;
        gone.swap(other);
        swap(gone);
    }
    return *this;
}

void TRasterBitmap::swap(TRasterBitmap& other) noexcept
{
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_format, other.m_format);
    std::swap(m_stride, other.m_stride);
    std::swap(m_data, other.m_data);
}

TColor TRasterBitmap::pixel(int x, int y) const
{
    assert(x >= 0 && y >= 0 && x < m_width && y < m_height);
    const uint8_t* row = scanLine(y);
    if (m_format == TPixelFormat::pf24bit)
        return rgbColor(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    // A set bit reads as white 0xFFFFFF and a clear one as black.
    return (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFF : 0;
}

void TRasterBitmap::setPixel(int x, int y, TColor color)
{
    assert(x >= 0 && y >= 0 && x < m_width && y < m_height);
    uint8_t* row = scanLine(y);
    if (m_format == TPixelFormat::pf24bit) {
        row[x * 3] = colorBlue(color);
        row[x * 3 + 1] = colorGreen(color);
        row[x * 3 + 2] = colorRed(color);
    } else if (m_format == TPixelFormat::pf1bit) {
        // Light colours become white.
        const int grey = (colorRed(color) * 21 + colorGreen(color) * 71 + colorBlue(color) * 7) / 100;
        // The weights are 21/71/7 per hundred. Example: pure red gives 53 and turns black; pure
        // green gives 181 and turns white. pfNone writes nothing.
        if (grey >= 128)
            row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else
            row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    }
}

void TRasterBitmap::fill(TColor color)
{
    if (empty())
        return;
    if (m_format == TPixelFormat::pf1bit) {
        const int grey = (colorRed(color) * 21 + colorGreen(color) * 71 + colorBlue(color) * 7) / 100;
        std::memset(m_data.get(), grey >= 128 ? 0xFF : 0x00, byteCount());
        return;
    }
    uint8_t* row0 = scanLine(0);
    for (int x = 0; x < m_width; ++x) {
        row0[x * 3] = colorBlue(color);
        row0[x * 3 + 1] = colorGreen(color);
        row0[x * 3 + 2] = colorRed(color);
    }
    // Row 0 is built once and then copied to every other row; row padding is left as it is.
    for (int y = 1; y < m_height; ++y)
        std::memcpy(scanLine(y), row0, size_t(m_width) * 3);
}

bool TRasterBitmap::samePixels(const TRasterBitmap& other) const
{
    if (m_width != other.m_width || m_height != other.m_height || m_format != other.m_format)
        return false;
    if (empty())
        return true;
    const size_t fullBytes = m_format == TPixelFormat::pf24bit ? size_t(m_width) * 3 : size_t(m_width) / 8;
    const int restBits = m_format == TPixelFormat::pf1bit ? m_width % 8 : 0;
    // Keeps the leading restBits bits of the partial last byte. Example: 1-bit width 10 gives
    // fullBytes 1, restBits 2 and mask 0xC0. With no partial byte the mask is 0 and goes unused.
    const uint8_t restMask = uint8_t(0xFF << (8 - restBits));
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* a = scanLine(y);
        const uint8_t* b = other.scanLine(y);
        if (std::memcmp(a, b, fullBytes) != 0)
            return false;
        if (restBits && ((a[fullBytes] ^ b[fullBytes]) & restMask))
            return false;
    }
    return true;
}

TRasterBitmap TRasterBitmap::to24() const
{
    // Both pfNone and 24-bit bitmaps return a plain copy.
    if (m_format != TPixelFormat::pf1bit)
        return *this;
    TRasterBitmap out(m_width, m_height, TPixelFormat::pf24bit);
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* s = scanLine(y);
        uint8_t* d = out.scanLine(y);
        for (int x = 0; x < m_width; ++x) {
            const uint8_t v = (s[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2] = v;
        }
    }
    return out;
}
