/*
 * Converts C-field bytes to and from UTF-8, storing text either as CP850 (one byte a character) or
 * as UTF-8 behind the mark. A table of CP850's 256 characters, built from iconv on first use,
 * serves both directions: byte to code point and code point to byte. Case mapping works on code
 * points for UTF-8 text and through 256-entry byte tables derived from the same table for CP850
 * bytes. fromUtf8 builds both candidate forms and keeps the one that holds more of the text.
 */
#include "dbase/oemtext.h"

#include "platform/textcodec.h"

#include <array>
#include <iconv.h>
#include <unordered_map>

namespace oemtext {

namespace {

const char Bom[] = "\xEF\xBB\xBF";

// The 256 characters of CP850, from glibc's iconv once.
struct Cp850
{
    std::array<char32_t, 256> decode{};
    std::unordered_map<char32_t, unsigned char> encode;

    Cp850()
    {
        iconv_t cd = iconv_open("UTF-32LE", "CP850");
        for (int b = 0; b < 256; ++b) {
            // Bytes below 128 stand for themselves; the others stay U+FFFD when iconv cannot be
            // opened or rejects the byte, which keeps them out of encode.
            char32_t cp = static_cast<char32_t>(b < 128 ? b : 0xFFFD);
            if (cd != reinterpret_cast<iconv_t>(-1) && b >= 128) {
                char in = static_cast<char>(b);
                unsigned char out[4] = {0, 0, 0, 0};
                char* ip = &in;
                char* op = reinterpret_cast<char*>(out);
                size_t il = 1, ol = 4;
                // ol reaching 0 means exactly one UTF-32LE code unit came out; its four bytes are
                // joined low byte first.
                if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 0)
                    cp = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
            }
            decode[static_cast<size_t>(b)] = cp;
            // emplace keeps the first byte found should two bytes decode to the same code point.
            if (cp != 0xFFFD)
                encode.emplace(cp, static_cast<unsigned char>(b));
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

const Cp850& cp850()
{
    // Built once, on the first call; C++ initializes a function-local static only once, even
    // across threads.
    static const Cp850 table;
    return table;
}

// The case partner of a letter CP850 holds in both cases, else cp itself:
// ASCII letters, and U+00E0-U+00FE (without U+00F7) against U+00C0-U+00DE.
char32_t upperOf(char32_t cp)
{
    if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7))
        return cp - 0x20;
    return cp;
}

char32_t lowerOf(char32_t cp)
{
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7))
        return cp + 0x20;
    return cp;
}

std::string mapUtf8(const std::string& text, char32_t (*map)(char32_t))
{
    // ASCII bytes are single code points, so the map applies byte by byte without decoding.
    if (isAscii(text)) {
        std::string out = text;
        for (char& c : out)
            c = static_cast<char>(map(static_cast<unsigned char>(c)));
        return out;
    }
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : utf8ToCodePoints(text))
        appendUtf8(out, map(cp));
    return out;
}

// A byte table of the CP850 form of map.
std::array<unsigned char, 256> byteTable(char32_t (*map)(char32_t))
{
    const Cp850& t = cp850();
    std::array<unsigned char, 256> out{};
    for (int b = 0; b < 256; ++b) {
        // Each byte keeps its value unless its mapped character has a CP850 byte; a byte that
        // decodes to U+FFFD therefore maps to itself.
        out[static_cast<size_t>(b)] = static_cast<unsigned char>(b);
        const auto it = t.encode.find(map(t.decode[static_cast<size_t>(b)]));
        if (it != t.encode.end())
            out[static_cast<size_t>(b)] = it->second;
    }
    return out;
}

std::string mapStored(const std::string& stored, char32_t (*map)(char32_t),
                      const std::array<unsigned char, 256>& bytes)
{
    // A mark followed by invalid UTF-8 is mapped as CP850 bytes, just as toUtf8 reads it.
    if (stored.compare(0, 3, Bom) == 0 && isValidUtf8(stored.substr(3)))
        return Bom + mapUtf8(stored.substr(3), map);
    std::string out = stored;
    for (char& c : out)
        c = static_cast<char>(bytes[static_cast<unsigned char>(c)]);
    return out;
}

size_t charactersIn(const std::string& utf8)
{
    size_t n = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), one for each character of
    // valid UTF-8.
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

bool isAscii(const std::string& bytes)
{
    for (unsigned char c : bytes)
        if (c >= 128)
            return false;
    return true;
}

std::string upperUtf8(const std::string& text)
{
    return mapUtf8(text, upperOf);
}

std::string lowerUtf8(const std::string& text)
{
    return mapUtf8(text, lowerOf);
}

std::string upperStored(const std::string& stored)
{
    static const auto table = byteTable(upperOf);
    return mapStored(stored, upperOf, table);
}

std::string lowerStored(const std::string& stored)
{
    static const auto table = byteTable(lowerOf);
    return mapStored(stored, lowerOf, table);
}

std::string toUtf8(const std::string& stored)
{
    if (stored.compare(0, 3, Bom) == 0) {
        std::string rest = stored.substr(3);
        if (isValidUtf8(rest))
            return rest;
    }
    std::string out;
    out.reserve(stored.size());
    const Cp850& t = cp850();
    for (unsigned char b : stored) {
        if (b < 128)
            out += static_cast<char>(b);
        else
            appendUtf8(out, t.decode[b]);
    }
    return out;
}

bool fitsCp850(const std::string& text)
{
    const Cp850& t = cp850();
    for (char32_t cp : utf8ToCodePoints(text))
        if (cp >= 128 && t.encode.find(cp) == t.encode.end())
            return false;
    return true;
}

std::string fromUtf8(const std::string& text, size_t maxBytes)
{
    const Cp850& t = cp850();
    const std::u32string cps = utf8ToCodePoints(text);
    // Text starting with the CP850 characters of the mark bytes would read back as UTF-8 if stored
    // as CP850, so only the UTF-8 form is built for it.
    const bool looksLikeMark = cps.size() >= 3 && cps[0] == t.decode[0xEF] && cps[1] == t.decode[0xBB] &&
                               cps[2] == t.decode[0xBF];
    // The CP850 characters from the start, as many as fit.
    std::string cp850Form;
    if (!looksLikeMark) {
        for (char32_t cp : cps) {
            if (cp850Form.size() >= maxBytes)
                break;
            if (cp < 128)
                cp850Form += static_cast<char>(cp);
            else if (const auto it = t.encode.find(cp); it != t.encode.end())
                cp850Form += static_cast<char>(it->second);
            else
                break;
        }
        // One byte per character, so equal sizes mean every character was encoded and none was
        // cut.
        if (cp850Form.size() == cps.size())
            return cp850Form; // all of it
    }
    std::string utf8Form;
    // Under 3 bytes the mark cannot fit; utf8Form stays empty, counts 0 characters, and for
    // mark-like text the result is empty.
    if (maxBytes >= 3) {
        utf8Form = Bom;
        for (char32_t cp : cps) {
            std::string one;
            appendUtf8(one, cp);
            // Example: maxBytes 10 and three CJK characters of 3 bytes each. The mark plus two
            // characters takes 9 bytes, the third would make 12, so two characters are kept. The
            // CP850 form holds none, so UTF-8 wins.
            if (utf8Form.size() + one.size() > maxBytes)
                break;
            utf8Form += one;
        }
    }
    const size_t utf8Characters = utf8Form.empty() ? 0 : charactersIn(utf8Form.substr(3));
    if (looksLikeMark || utf8Characters > cp850Form.size())
        return utf8Form;
    return cp850Form;
}

} // namespace oemtext
