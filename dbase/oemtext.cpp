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
            char32_t cp = static_cast<char32_t>(b < 128 ? b : 0xFFFD);
            if (cd != reinterpret_cast<iconv_t>(-1) && b >= 128) {
                char in = static_cast<char>(b);
                unsigned char out[4] = {0, 0, 0, 0};
                char* ip = &in;
                char* op = reinterpret_cast<char*>(out);
                size_t il = 1, ol = 4;
                if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 0)
                    cp = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
            }
            decode[static_cast<size_t>(b)] = cp;
            if (cp != 0xFFFD)
                encode.emplace(cp, static_cast<unsigned char>(b));
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

const Cp850& cp850()
{
    static const Cp850 table;
    return table;
}

} // namespace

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
    const bool looksLikeMark = cps.size() >= 3 && cps[0] == t.decode[0xEF] && cps[1] == t.decode[0xBB] &&
                               cps[2] == t.decode[0xBF];
    if (!looksLikeMark && fitsCp850(text)) {
        std::string out;
        out.reserve(std::min(cps.size(), maxBytes));
        for (char32_t cp : cps) {
            if (out.size() >= maxBytes)
                break;
            out += static_cast<char>(cp < 128 ? cp : t.encode.at(cp));
        }
        return out;
    }
    if (maxBytes < 3)
        return {};
    std::string out = Bom;
    for (char32_t cp : cps) {
        std::string one;
        appendUtf8(one, cp);
        if (out.size() + one.size() > maxBytes)
            break;
        out += one;
    }
    return out;
}

} // namespace oemtext
