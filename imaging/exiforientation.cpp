/*
 * Finds the first APP1 "Exif" marker and walks its TIFF header to the Orientation entry of the
 * first directory. It reports where that entry's two value bytes lie in Data, so exifOrientation
 * reads them and setExifOrientation overwrites them at the same place. orientUpright remaps pixels
 * for an orientation. orientLoadedPhoto joins reading and remapping for a photo just loaded.
 */
#include "imaging/exiforientation.h"

#include <cstring>

namespace {

constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t TypeShort = 3;

// Where the orientation value lies in a marker's data, and the byte order.
struct OrientationField
{
    // Counts from the start of Data, not from the TIFF header, so it already includes the 6-byte
    // "Exif" prefix.
    size_t offset = 0; // of the two value bytes in Data
    bool motorola = false;
};

bool findOrientation(const TRasterMarker& m, OrientationField& field)
{
    const std::vector<uint8_t>& d = m.Data;
    if (m.Code != 0xE1 || d.size() < 14 || std::memcmp(d.data(), "Exif\0\0", 6) != 0)
        return false;
    const uint8_t* tiff = d.data() + 6;
    const size_t size = d.size() - 6;
    bool mm;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        mm = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        mm = false;
    else
        return false;
    auto get16 = [&](size_t at) -> uint32_t {
        return mm ? uint32_t(tiff[at] << 8 | tiff[at + 1]) : uint32_t(tiff[at] | tiff[at + 1] << 8);
    };
    auto get32 = [&](size_t at) -> uint32_t { return mm ? get16(at) << 16 | get16(at + 2) : get16(at) | get16(at + 2) << 16; };
    // The TIFF magic number is read with the byte order just chosen, so a mismatched order fails
    // here.
    if (get16(2) != 42)
        return false;
    // Held in 64 bits so a directory offset near the top of the 32-bit range cannot wrap when 2 or
    // an entry's 12 bytes are added in the bounds checks.
    const uint64_t ifd = get32(4);
    if (ifd + 2 > size)
        return false;
    const uint32_t count = get16(size_t(ifd));
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = ifd + 2 + uint64_t(i) * 12;
        if (entry + 12 > size)
            return false;
        if (get16(size_t(entry)) != OrientationTag)
            continue;
        // A matching tag of another type or count ends the search with no orientation instead of
        // looking further.
        if (get16(size_t(entry) + 2) != TypeShort || get32(size_t(entry) + 4) != 1)
            return false;
        // The value field starts 8 bytes into the entry, and adding 6 turns a TIFF offset into a
        // Data offset. For example, with the IFD at 8 and the first entry at 10, the offset is 6 +
        // 10 + 8 = 24.
        field.offset = 6 + size_t(entry) + 8;
        field.motorola = mm;
        return true;
    }
    return false;
}

const TRasterMarker* exifMarker(const std::vector<TRasterMarker>& markers)
{
    for (const TRasterMarker& m : markers)
        if (m.Code == 0xE1 && m.Data.size() >= 6 && std::memcmp(m.Data.data(), "Exif\0\0", 6) == 0)
            return &m;
    return nullptr;
}

} // namespace

int exifOrientation(const std::vector<TRasterMarker>& markers)
{
    const TRasterMarker* m = exifMarker(markers);
    OrientationField f;
    if (!m || !findOrientation(*m, f))
        return 1;
    const uint8_t* p = m->Data.data() + f.offset;
    const int v = f.motorola ? (p[0] << 8 | p[1]) : (p[0] | p[1] << 8);
    return v >= 1 && v <= 8 ? v : 1;
}

bool setExifOrientation(std::vector<TRasterMarker>& markers, int orientation)
{
    TRasterMarker* m = const_cast<TRasterMarker*>(exifMarker(markers));
    OrientationField f;
    if (!m || !findOrientation(*m, f))
        return false;
    uint8_t* p = m->Data.data() + f.offset;
    if (f.motorola) {
        p[0] = uint8_t(orientation >> 8);
        p[1] = uint8_t(orientation);
    } else {
        p[0] = uint8_t(orientation);
        p[1] = uint8_t(orientation >> 8);
    }
    return true;
}

TRasterBitmap orientUpright(const TRasterBitmap& src, int orientation)
{
    // Orientation 1, values outside 2..8 and empty bitmaps come back as an unchanged copy.
    if (orientation < 2 || orientation > 8 || src.empty())
        return src;
    const int w = src.width(), h = src.height();
    // Orientations 5 to 8 turn by a quarter or mirror along a diagonal, so width and height trade
    // places.
    const bool swapped = orientation >= 5;
    TRasterBitmap out(swapped ? h : w, swapped ? w : h, src.format());
    const int ow = out.width(), oh = out.height();
    // For each pixel (x, y) of the upright picture, the stored pixel it shows.
    auto source = [&](int x, int y, int& sx, int& sy) {
        switch (orientation) {
        case 2: sx = w - 1 - x; sy = y; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sx = x; sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        // Example for 6 with a stored 4 x 3 bitmap: the upright bitmap is 3 x 4, and its top-left
        // pixel (0,0) comes from stored (0,2), the bottom-left stored pixel.
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        default: sx = w - 1 - y; sy = x; break; // 8
        }
    };
    for (int y = 0; y < oh; ++y) {
        uint8_t* d = out.scanLine(y);
        for (int x = 0; x < ow; ++x) {
            int sx, sy;
            source(x, y, sx, sy);
            const uint8_t* s = src.scanLine(sy);
            if (src.is24()) {
                std::memcpy(d + x * 3, s + sx * 3, 3);
            } else if ((s[sx >> 3] >> (7 - (sx & 7))) & 1) {
                d[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
        }
    }
    return out;
}

int orientLoadedPhoto(TRasterBitmap& bitmap, const TRasterIOParams& params)
{
    const int orientation = exifOrientation(params.Markers);
    if (orientation != 1)
        bitmap = orientUpright(bitmap, orientation);
    return orientation;
}
