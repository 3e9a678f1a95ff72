/*
 * Implements UTF-8 handling that never loses bytes. sequenceAt is the single validator. Every
 * decoder, counter and cutter steps through text with it and takes each byte it rejects as one
 * unit of its own. utf8ToCodePoints escapes such bytes into U+DC80..U+DCFF, and appendUtf8 turns
 * those back into the raw byte, so the pair round-trips any input. decodeLegacyText instead reads
 * rejected bytes as Windows-1252, and encodeLegacyText is its checked inverse.
 */
#include "platform/textcodec.h"

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when there is none.
size_t sequenceAt(const std::string& s, size_t i, char32_t* cp)
{
    // The lead byte's high bits give the sequence length and its payload bits; each continuation
    // byte adds six more bits.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t len;
    char32_t v;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        v = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        v = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        v = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so its bytes are taken one at a time.
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. Example: C0 80 decodes to 0,
    // which is below min 0x80, so it is invalid and C0 becomes a single rejected byte.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return len;
}

} // namespace

void appendUtf8(std::string& out, char32_t cp)
{
    // Only bytes 0x80..0xFF can ever be escaped, since sequenceAt accepts every ASCII byte; a code
    // point in this range is written as the single raw byte it stands for.
    if (cp >= 0xDC80 && cp <= 0xDCFF) { // an escaped raw byte
        out += static_cast<char>(cp - 0xDC00);
    } else if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string utf8ToCodePoints(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        const size_t n = sequenceAt(text, i, &cp);
        if (n == 0) {
            out += static_cast<char32_t>(0xDC00 + static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out += cp;
            i += n;
        }
    }
    return out;
}

std::string codePointsToUtf8(const std::u32string& codePoints)
{
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t cp : codePoints)
        appendUtf8(out, cp);
    return out;
}

bool isValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        const size_t n = sequenceAt(text, i, &cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

char32_t windows1252ToCodePoint(unsigned char byte)
{
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    if (byte >= 0x80 && byte < 0xA0)
        return high[byte - 0x80];
    return byte;
}

std::optional<std::string> encodeLegacyText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : utf8ToCodePoints(text)) {
        // Code points below 0x80 and from 0xA0 to 0xFF have the same value as their Windows-1252
        // byte; only the 32 bytes 0x80..0x9F need the table.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        int byte = 0x80;
        // Linear search of the 32 table entries for the code point; an escaped raw byte, or any
        // character outside Windows-1252, finds none and the text cannot be encoded.
        while (byte < 0xA0 && windows1252ToCodePoint(static_cast<unsigned char>(byte)) != cp)
            ++byte;
        if (byte == 0xA0)
            return std::nullopt;
        out += static_cast<char>(byte);
    }
    // The output bytes may happen to form valid UTF-8, which decodeLegacyText keeps as UTF-8
    // instead of mapping byte by byte; the comparison refuses such texts.
    if (decodeLegacyText(out) != text)
        return std::nullopt;
    return out;
}

std::string decodeLegacyText(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        const size_t n = sequenceAt(bytes, i, &cp);
        if (n == 0) {
            appendUtf8(out, windows1252ToCodePoint(static_cast<unsigned char>(bytes[i])));
            ++i;
        } else {
            // Valid sequences are copied as they are, so text that is already UTF-8 comes out
            // unchanged.
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out;
}

size_t utf8Length(const std::string& text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        const size_t n = sequenceAt(text, i, &cp);
        // A rejected byte counts as one code point, matching the escaped character
        // utf8ToCodePoints makes for it.
        i += n == 0 ? 1 : n;
        ++count;
    }
    return count;
}

std::string utf8Left(const std::string& text, size_t count)
{
    size_t i = 0;
    // Steps exactly as utf8Length does, so the cut falls between code points and never inside a
    // valid sequence; a count past the end returns the whole text, and zero returns an empty
    // string.
    for (size_t k = 0; k < count && i < text.size(); ++k) {
        char32_t cp;
        const size_t n = sequenceAt(text, i, &cp);
        i += n == 0 ? 1 : n;
    }
    return text.substr(0, i);
}
