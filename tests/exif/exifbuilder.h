#pragma once
// Builds small TIFF structures (header, directories, values) in either byte
// order, and wraps them as a JPEG APP1 "Exif" section or a TIFF file, so
// that each test states the few entries it is about.

#include <cstdint>
#include <string>
#include <vector>

class ExifBuilder
{
public:
    explicit ExifBuilder(bool motorola = false) : m_motorola(motorola) { m_dirs.emplace_back(); }

    // Adds a directory (not linked yet) and returns its number; 0 is the
    // first directory.
    int directory()
    {
        m_dirs.emplace_back();
        return static_cast<int>(m_dirs.size()) - 1;
    }

    // An entry with its value bytes given in file order.
    ExifBuilder& raw(uint16_t tag, uint16_t format, uint32_t count, const std::string& value, int dir = 0)
    {
        m_dirs[static_cast<size_t>(dir)].push_back({tag, format, count, value, -1, false});
        return *this;
    }
    // An entry whose 4-byte value field is given as it is, whatever the
    // count says (offsets that lead nowhere, counts that do not fit).
    ExifBuilder& field(uint16_t tag, uint16_t format, uint32_t count, uint32_t value, int dir = 0)
    {
        m_dirs[static_cast<size_t>(dir)].push_back({tag, format, count, u32(value), -1, true});
        return *this;
    }
    ExifBuilder& ascii(uint16_t tag, const std::string& text, int dir = 0)
    {
        return raw(tag, 2, static_cast<uint32_t>(text.size() + 1), text + '\0', dir);
    }
    ExifBuilder& shortValue(uint16_t tag, uint16_t value, int dir = 0) { return raw(tag, 3, 1, u16(value), dir); }
    ExifBuilder& longValue(uint16_t tag, uint32_t value, int dir = 0) { return raw(tag, 4, 1, u32(value), dir); }
    ExifBuilder& rational(uint16_t tag, uint32_t num, uint32_t den, int dir = 0)
    {
        return raw(tag, 5, 1, u32(num) + u32(den), dir);
    }
    ExifBuilder& srational(uint16_t tag, int32_t num, int32_t den, int dir = 0)
    {
        return raw(tag, 10, 1, u32(static_cast<uint32_t>(num)) + u32(static_cast<uint32_t>(den)), dir);
    }
    // An offset tag (8769, A005) naming directory target.
    ExifBuilder& link(uint16_t tag, int target, int dir = 0)
    {
        m_dirs[static_cast<size_t>(dir)].push_back({tag, 4, 1, std::string(4, '\0'), target, false});
        return *this;
    }

    // Where the header says the first directory is; the directories then
    // start there (the bytes between are zeros).
    ExifBuilder& firstDirectoryAt(uint32_t offset)
    {
        m_firstOffset = offset;
        return *this;
    }

    // The TIFF structure: header, the directories one after another, then
    // the values longer than 4 bytes.
    std::string tiff() const
    {
        std::vector<uint32_t> dirOffset(m_dirs.size());
        uint32_t pos = m_firstOffset;
        for (size_t d = 0; d < m_dirs.size(); ++d) {
            dirOffset[d] = pos;
            pos += static_cast<uint32_t>(2 + 12 * m_dirs[d].size() + 4);
        }
        std::string out = (m_motorola ? "MM" : "II") + u16(42) + u32(m_firstOffset);
        out.resize(m_firstOffset, '\0');
        std::string values;
        for (size_t d = 0; d < m_dirs.size(); ++d) {
            out += u16(static_cast<uint16_t>(m_dirs[d].size()));
            for (const Entry& e : m_dirs[d]) {
                out += u16(e.tag) + u16(e.format) + u32(e.count);
                if (e.target >= 0) {
                    out += u32(dirOffset[static_cast<size_t>(e.target)]);
                } else if (e.verbatim || e.value.size() <= 4) {
                    out += e.value + std::string(4 - e.value.size(), '\0');
                } else {
                    out += u32(pos + static_cast<uint32_t>(values.size()));
                    values += e.value;
                }
            }
            out += u32(0); // no next directory
        }
        return out + values;
    }

    // The whole APP1 section: FF E1, length, "Exif" 00 00, the structure.
    std::string app1() const { return section(0xE1, std::string("Exif\0\0", 6) + tiff()); }

    // A TIFF file padded to the size given (at least the structure).
    std::string tiffFile(size_t size = 4096) const
    {
        std::string t = tiff();
        if (t.size() < size)
            t.resize(size, '\0');
        return t;
    }

    // Numbers in this builder's byte order.
    std::string u16(uint16_t v) const
    {
        const char a = static_cast<char>(v >> 8), b = static_cast<char>(v & 0xFF);
        return m_motorola ? std::string{a, b} : std::string{b, a};
    }
    std::string u32(uint32_t v) const
    {
        const std::string hi = u16(static_cast<uint16_t>(v >> 16)), lo = u16(static_cast<uint16_t>(v & 0xFFFF));
        return m_motorola ? hi + lo : lo + hi;
    }

    // A JPEG section: FF, marker, big-endian length (counting itself), payload.
    static std::string section(int marker, const std::string& payload)
    {
        const size_t length = payload.size() + 2;
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                           static_cast<char>(length & 0xFF)} +
               payload;
    }
    // A JPEG file: start of image, the sections, a start of scan and a few
    // bytes of image data, end of image.
    static std::string jpeg(const std::vector<std::string>& sections)
    {
        std::string out = "\xFF\xD8";
        for (const std::string& s : sections)
            out += s;
        return out + section(0xDA, std::string(10, '\0')) + "\x12\x34\xFF\xD9";
    }
    static std::string jfif() { return section(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)); }
    static std::string quantTable() { return section(0xDB, std::string(65, '\1')); }
    static std::string comment(const std::string& text) { return section(0xFE, text); }

private:
    struct Entry
    {
        uint16_t tag;
        uint16_t format;
        uint32_t count;
        std::string value;
        int target;
        bool verbatim;
    };

    bool m_motorola;
    uint32_t m_firstOffset = 8;
    std::vector<std::vector<Entry>> m_dirs;
};
