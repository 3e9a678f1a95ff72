// The general functions of expressions, registered once in TlgFunctionReg.
// Each behaves as a dBase user expects; lengths that come from arguments are
// bounded by the largest character field (65535), so no argument can make a
// function allocate without limit.
#include "dbase/lgexpr.h"

#include "dbase/dbfvalues.h"
#include "dbase/oemtext.h"

#include <algorithm>
#include <cmath>

namespace {

// Kept as a double so that it compares directly with std::trunc results in lengthArg and with
// string sizes in STRTRAN, where the size is converted to double.
constexpr double MaxLength = 65535;

// Gives the type word used in argument error messages; every type code other than Character, Date
// and Logical is reported as "Numeric".
const char* typeName(int type)
{
    switch (type) {
    case lgtype::Character: return "Character";
    case lgtype::Date: return "Date";
    case lgtype::Logical: return "Logical";
    default: return "Numeric";
    }
}

size_t lengthArg(double v)
{
    // This test is written as a negation so that zero, negative values and NaN all give 0 (NaN > 0
    // is false), e.g. -2 → 0.
    if (!(v > 0))
        return 0;
    // Fractions are cut toward zero and then capped, e.g. 3.7 → 3 and 1e9 → 65535, so the cast to
    // size_t always gets a value in range.
    return static_cast<size_t>(std::min(std::trunc(v), MaxLength));
}

// Upper case of table text: every letter CP850 holds in both cases, in
// either stored form (oemtext.h), as the table's code page upper-cases it.
std::string upperText(const std::string& s) { return oemtext::upperStored(s); }

// dBase STR(): right-justified in width, asterisks when it does not fit.
std::string strText(double x, int width, int decimals)
{
    std::string s = dbfvalue::formatNumber(x, width, decimals);
    // If the formatted number is longer than width, e.g. 4 characters for a width of 3, the result
    // is width asterisks ("***"); an empty formatting result also becomes asterisks.
    if (static_cast<int>(s.size()) > width || s.empty())
        s = std::string(static_cast<size_t>(width), '*');
    return s;
}

} // namespace

// Returns normally when argument n (counting from 1) exists and fits type; otherwise it throws
// ELedgerExpression, e.g. "Numeric needed for Argument 2 of LEFT". Callers pass n of at least 1.
void TlgUserDefFunction::need(const std::vector<TlgValue>& args, size_t n, int type) const
{
    // The size test comes first, so args[n - 1] is read only when it exists. A Numeric requirement
    // accepts any numeric type except Date, while a Date requirement is met only by an exact Date,
    // because Date is excluded on both sides.
    const bool ok = n <= args.size() && (args[n - 1].type == type ||
                                         (lgtype::isNumeric(type) && type != lgtype::Date &&
                                          lgtype::isNumeric(args[n - 1].type) && args[n - 1].type != lgtype::Date));
    if (ok)
        return;
    std::string m = std::string(typeName(type)) + " needed for Argument " + std::to_string(n) + " of " + m_name;
    throw ELedgerExpression(m);
}

namespace {

// Defines one function class. ResultExpr may read the compile-time argument types (DESCEND and IIF
// do), and the (void) cast keeps other functions from warning that types is unused. The body goes
// through __VA_ARGS__ so that commas inside its braces do not split it into extra macro arguments.
#define LG_UDF(ClassName, NameText, ResultExpr, ...)                                    \
    class ClassName : public TlgUserDefFunction                                            \
    {                                                                                      \
    public:                                                                                \
        ClassName() : TlgUserDefFunction(NameText) {}                                      \
        int resultType(const std::vector<int>& types) const override                       \
        {                                                                                  \
            (void)types;                                                                   \
            return ResultExpr;                                                             \
        }                                                                                  \
        TlgValue Execute(const std::vector<TlgValue>& a) const override __VA_ARGS__             \
    };

using namespace lgtype;

// Each class made here lives in the anonymous namespace and can be reached only through the
// instance that the TlgFunctionReg constructor pushes.
LG_UDF(TlgUDFAllTrim, "ALLTRIM", Character, {
    need(a, 1, Character);
    return TlgValue::character(dbfvalue::trim(a[0].text));
})
LG_UDF(TlgUDFAsc, "ASC", Numeric, {
    need(a, 1, Character);
    return TlgValue::numeric(a[0].text.empty() ? 0 : static_cast<unsigned char>(a[0].text[0]));
})
LG_UDF(TlgUDFAt, "AT", Numeric, {
    need(a, 1, Character);
    need(a, 2, Character);
    const size_t p = a[0].text.empty() ? std::string::npos : a[1].text.find(a[0].text);
    return TlgValue::numeric(p == std::string::npos ? 0 : static_cast<double>(p + 1));
})
LG_UDF(TlgUDFAtC, "ATC", Numeric, {
    need(a, 1, Character);
    need(a, 2, Character);
    const std::string what = upperText(a[0].text);
    const size_t p = what.empty() ? std::string::npos : upperText(a[1].text).find(what);
    return TlgValue::numeric(p == std::string::npos ? 0 : static_cast<double>(p + 1));
})
LG_UDF(TlgUDFBetween, "BETWEEN", Logical, {
    if (a.size() < 3)
        need(a, a.size() + 1, a.empty() ? Numeric : a[0].type);
    const TlgValue& x = a[0];
    for (size_t k = 2; k <= 3; ++k)
        if (a[k - 1].type != x.type && !(isNumeric(x.type) && isNumeric(a[k - 1].type)))
            need(a, k, x.type);
    if (x.type == Character)
        return TlgValue::boolean(x.text >= a[1].text && x.text <= a[2].text);
    if (x.type == Logical)
        return TlgValue::boolean(x.logical >= a[1].logical && x.logical <= a[2].logical);
    return TlgValue::boolean(x.number >= a[1].number && x.number <= a[2].number);
})
LG_UDF(TlgUDFCeiling, "CEILING", Numeric, {
    need(a, 1, Numeric);
    return TlgValue::numeric(std::ceil(a[0].number));
})
LG_UDF(TlgUDFChr, "CHR", Character, {
    need(a, 1, Numeric);
    const double v = a[0].number;
    return TlgValue::character(std::string(1, static_cast<char>(v >= 0 && v < 256 ? static_cast<int>(v) : 0)));
})
LG_UDF(TlgUDFCToD, "CTOD", Date, {
    need(a, 1, Character);
    return TlgValue::date(static_cast<double>(dbfvalue::dayFromText(a[0].text).value_or(0)));
})
LG_UDF(TlgUDFDate, "DATE", Date, {
    (void)a;
    return TlgValue::date(static_cast<double>(dbfvalue::today()));
})
LG_UDF(TlgUDFDescend, "DESCEND", types.empty() ? Character : types[0], {
    if (a.empty())
        need(a, 1, Character);
    const TlgValue& x = a[0];
    if (x.type == Character) {
        // The text is copied so that the argument value is left unchanged; the result has the same
        // length.
        std::string s = x.text;
        // Each byte b becomes 255 - b, which reverses the byte order, e.g. "A" (65) → 190 and "B"
        // (66) → 189, so a descending sort on the original text becomes an ascending sort on the
        // result.
        for (char& c : s)
            c = static_cast<char>(255 - static_cast<unsigned char>(c));
        return TlgValue::character(s);
    }
    if (x.type == Logical)
        return TlgValue::boolean(!x.logical);
    TlgValue r = x;
    r.number = -x.number;
    return r;
})
LG_UDF(TlgUDFDoW, "DOW", Numeric, {
    need(a, 1, Date);
    if (a[0].number <= 0)
        return TlgValue::numeric(0);
    // Day number 2415019 (1899-12-30) was a Saturday; Sunday is 1.
    const long long d = static_cast<long long>(a[0].number) - dbfvalue::DayOf18991230;
    return TlgValue::numeric(static_cast<double>(((d % 7) + 7 + 6) % 7 + 1));
})
LG_UDF(TlgUDFDToC, "DTOC", Character, {
    need(a, 1, Date);
    return TlgValue::character(dbfvalue::shortDate(static_cast<long>(a[0].number)));
})
LG_UDF(TlgUDFDToS, "DTOS", Character, {
    need(a, 1, Date);
    return TlgValue::character(dbfvalue::dtos(static_cast<long>(a[0].number)));
})
LG_UDF(TlgUDFEmpty, "EMPTY", Logical, {
    if (a.empty())
        need(a, 1, Character);
    const TlgValue& x = a[0];
    if (x.type == Character)
        return TlgValue::boolean(dbfvalue::trim(x.text).empty());
    if (x.type == Logical)
        return TlgValue::boolean(!x.logical);
    return TlgValue::boolean(x.number == 0);
})
LG_UDF(TlgUDFFloor, "FLOOR", Numeric, {
    need(a, 1, Numeric);
    return TlgValue::numeric(std::floor(a[0].number));
})
LG_UDF(TlgUDFIIf, "IIF", types.size() > 1 ? types[1] : Character, {
    need(a, 1, Logical);
    if (a.size() < 3)
        need(a, a.size() + 1, a.size() > 1 ? a[1].type : Character);
    return a[0].logical ? a[1] : a[2];
})
LG_UDF(TlgUDFInt, "INT", Numeric, {
    need(a, 1, Numeric);
    return TlgValue::numeric(std::trunc(a[0].number));
})
LG_UDF(TlgUDFLeft, "LEFT", Character, {
    need(a, 1, Character);
    need(a, 2, Numeric);
    return TlgValue::character(a[0].text.substr(0, lengthArg(a[1].number)));
})
LG_UDF(TlgUDFLen, "LEN", Numeric, {
    need(a, 1, Character);
    return TlgValue::numeric(static_cast<double>(a[0].text.size()));
})
LG_UDF(TlgUDFLower, "LOWER", Character, {
    need(a, 1, Character);
    return TlgValue::character(oemtext::lowerStored(a[0].text));
})
LG_UDF(TlgUDFLTrim, "LTRIM", Character, {
    need(a, 1, Character);
    return TlgValue::character(dbfvalue::trimLeft(a[0].text));
})
LG_UDF(TlgUDFMod, "MOD", Numeric, {
    need(a, 1, Numeric);
    need(a, 2, Numeric);
    const double x = a[0].number, y = a[1].number;
    if (y == 0)
        return TlgValue::numeric(x);
    // The sign follows the divisor, as in dBase.
    double r = std::fmod(x, y);
    if (r != 0 && ((r < 0) != (y < 0)))
        r += y;
    return TlgValue::numeric(r);
})

// PADL, PADR, PADC: text to a width, with blanks or a fill character.
std::string pad(const std::vector<TlgValue>& a, int where)
{
    // A non-Character first argument counts as empty text. The conditional yields a std::string
    // temporary whose lifetime the reference extends.
    const std::string& s = a[0].type == Character ? a[0].text : std::string();
    const size_t width = lengthArg(a[1].number);
    // The fill is the first character of a non-empty third Character argument; in every other case
    // it is a blank.
    const char fill = a.size() > 2 && a[2].type == Character && !a[2].text.empty() ? a[2].text[0] : ' ';
    // Text at least as long as width is cut: PADL keeps the rightmost width characters and PADR
    // and PADC keep the leftmost, e.g. "ABCDE" at width 3 gives "CDE" for PADL and "ABC" for the
    // other two.
    if (s.size() >= width)
        return where < 0 ? s.substr(s.size() - width) : s.substr(0, width);
    const size_t extra = width - s.size();
    if (where < 0)
        return std::string(extra, fill) + s;
    if (where > 0)
        return s + std::string(extra, fill);
    // When centring, the odd character of fill goes to the right, e.g. 5 extra gives 2 on the left
    // and 3 on the right.
    return std::string(extra / 2, fill) + s + std::string(extra - extra / 2, fill);
}

// STR(number [, width [, decimals]]) and the text of STRZERO before its zeros.
std::string strOf(const TlgUserDefFunction& f, const std::vector<TlgValue>& a);

// The arguments of PADC, PADL and PADR: text, width, optional fill text.
TlgValue padded(const TlgUserDefFunction& f, const std::vector<TlgValue>& a, int where);

// The where code means -1 fill on the left, 1 fill on the right and 0 fill on both sides.
LG_UDF(TlgUDFPadC, "PADC", Character, { return padded(*this, a, 0); })
LG_UDF(TlgUDFPadL, "PADL", Character, { return padded(*this, a, -1); })
LG_UDF(TlgUDFPadR, "PADR", Character, { return padded(*this, a, 1); })
LG_UDF(TlgUDFProper, "PROPER", Character, {
    need(a, 1, Character);
    std::string s = a[0].text;
    bool start = true;
    for (char& c : s) {
        // Only ASCII letters change case; bytes of 128 and above pass through unchanged and count
        // as word breaks.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            // Since c is a letter here, c >= 'a' means lower case; the first letter of a word is
            // raised and later letters are lowered.
            if (start && c >= 'a')
                c = static_cast<char>(c - 'a' + 'A');
            else if (!start && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        // A new word starts after any character that is not a letter, digit or apostrophe, e.g.
        // "o'neil 2ND" → "O'neil 2nd".
        start = !letter && !(c >= '0' && c <= '9') && c != '\'';
    }
    return TlgValue::character(s);
})
LG_UDF(TlgUDFRight, "RIGHT", Character, {
    need(a, 1, Character);
    need(a, 2, Numeric);
    const size_t k = std::min(lengthArg(a[1].number), a[0].text.size());
    return TlgValue::character(a[0].text.substr(a[0].text.size() - k));
})
LG_UDF(TlgUDFRTrim, "RTRIM", Character, {
    need(a, 1, Character);
    return TlgValue::character(dbfvalue::trimRight(a[0].text));
})
LG_UDF(TlgUDFSoundex, "SOUNDEX", Character, {
    need(a, 1, Character);
    static const char codes[] = "01230120022455012623010202"; // A..Z
    std::string out;
    char last = 0;
    for (char c : dbfvalue::upper(dbfvalue::trimLeft(a[0].text))) {
        // Non-letters before the first letter are skipped; the first non-letter after it ends the
        // scan.
        if (c < 'A' || c > 'Z') {
            if (out.empty())
                continue;
            break;
        }
        // The range check above keeps the index within 0..25.
        const char code = codes[c - 'A'];
        // The first letter is kept as itself, and its code seeds last so that a following letter
        // with the same code is dropped.
        if (out.empty()) {
            out += c;
            last = code;
            continue;
        }
        // Letters whose code is '0' add nothing, and a code equal to the previous one is not
        // repeated.
        if (code != '0' && code != last)
            out += code;
        // H and W leave last unchanged, so equal codes on either side of them merge into one.
        if (c != 'H' && c != 'W')
            last = code;
        // Scanning stops at four characters; shorter results are padded with '0' below.
        if (out.size() == 4)
            break;
    }
    if (out.empty())
        return TlgValue::character("0000");
    out.resize(4, '0');
    return TlgValue::character(out);
})
LG_UDF(TlgUDFSpace, "SPACE", Character, {
    need(a, 1, Numeric);
    return TlgValue::character(std::string(lengthArg(a[0].number), ' '));
})
LG_UDF(TlgUDFStr, "STR", Character, { return TlgValue::character(strOf(*this, a)); })
LG_UDF(TlgUDFStrTran, "STRTRAN", Character, {
    need(a, 1, Character);
    need(a, 2, Character);
    const std::string repl = a.size() > 2 ? (need(a, 3, Character), a[2].text) : std::string();
    const std::string& s = a[0].text;
    const std::string& find = a[1].text;
    if (find.empty())
        return TlgValue::character(s);
    std::string out;
    size_t pos = 0;
    for (;;) {
        // Matches are found left to right without overlap, e.g. "aaa" with "aa" → "b" gives "ba".
        const size_t at = s.find(find, pos);
        if (at == std::string::npos)
            break;
        out.append(s, pos, at - pos);
        out += repl;
        // Stopping once the output passes 65535 bounds the growth from a long replacement; the
        // rest is appended and the whole is then cut back to 65535.
        if (out.size() > MaxLength)
            break;
        // The search resumes after the whole match, so a replacement that contains find is not
        // matched again.
        pos = at + find.size();
    }
    out.append(s, std::min(pos, s.size()));
    if (out.size() > MaxLength)
        out.resize(static_cast<size_t>(MaxLength));
    return TlgValue::character(out);
})
LG_UDF(TlgUDFStrZero, "STRZERO", Character, {
    std::string s = strOf(*this, a);
    if (s.find('*') == std::string::npos) {
        // This runs only when STR did not overflow into asterisks. Blanks and the minus sign
        // become zeros and the sign is then put in the first column, e.g. "  -5" → "0005" →
        // "-005".
        const bool negative = s.find('-') != std::string::npos;
        for (char& c : s)
            if (c == ' ' || c == '-')
                c = '0';
        if (negative && !s.empty())
            s[0] = '-';
    }
    return TlgValue::character(s);
})
LG_UDF(TlgUDFSubStr, "SUBSTR", Character, {
    need(a, 1, Character);
    need(a, 2, Numeric);
    const std::string& s = a[0].text;
    const size_t start = lengthArg(a[1].number);
    if (start == 0 || start > s.size())
        return TlgValue::character({});
    size_t count = s.size() - (start - 1);
    if (a.size() > 2) {
        // The optional third argument is checked only when it is present.
        need(a, 3, Numeric);
        // The count defaults to the rest of the text and is capped by it, e.g. SUBSTR("HELLO", 2,
        // 10) gives count min(4, 10) = 4 and the result "ELLO".
        count = std::min(count, lengthArg(a[2].number));
    }
    return TlgValue::character(s.substr(start - 1, count));
})
LG_UDF(TlgUDFTrim, "TRIM", Character, {
    need(a, 1, Character);
    return TlgValue::character(dbfvalue::trimRight(a[0].text));
})
LG_UDF(TlgUDFUpper, "UPPER", Character, {
    need(a, 1, Character);
    return TlgValue::character(upperText(a[0].text));
})
LG_UDF(TlgUDFVal, "VAL", Numeric, {
    need(a, 1, Character);
    // The longest leading part that reads as a number; 0 when none does.
    const std::string s = dbfvalue::trim(a[0].text);
    for (size_t len = std::min<size_t>(s.size(), 64); len > 0; --len)
        if (auto v = dbfvalue::parseNumber(s.substr(0, len)))
            return TlgValue::numeric(*v);
    return TlgValue::numeric(0);
})

#undef LG_UDF

std::string strOf(const TlgUserDefFunction& f, const std::vector<TlgValue>& a)
{
    f.checkArgument(a, 1, Numeric);
    // The defaults are width 10 and no decimals, as in STR(x).
    int width = 10, decimals = 0;
    if (a.size() > 1) {
        f.checkArgument(a, 2, Numeric);
        // The width passes through lengthArg, so a negative or fractional width is clamped, e.g.
        // -3 → 0 and 8.9 → 8.
        width = static_cast<int>(lengthArg(a[1].number));
    }
    if (a.size() > 2) {
        f.checkArgument(a, 3, Numeric);
        // Decimals are capped at 300 as well as by lengthArg.
        decimals = static_cast<int>(std::min<size_t>(lengthArg(a[2].number), 300));
    }
    return strText(a[0].number, width, decimals);
}

TlgValue padded(const TlgUserDefFunction& f, const std::vector<TlgValue>& a, int where)
{
    // The arguments are checked before pad runs, because pad reads a[1] without testing the
    // argument count.
    f.checkArgument(a, 1, Character);
    f.checkArgument(a, 2, Numeric);
    if (a.size() > 2)
        f.checkArgument(a, 3, Character);
    return TlgValue::character(pad(a, where));
}

} // namespace

TlgFunctionReg::TlgFunctionReg()
{
    // This order is the order that find searches and that names() returns; the names are distinct,
    // so the first match is the only one.
    m_functions.push_back(std::make_unique<TlgUDFAllTrim>());
    m_functions.push_back(std::make_unique<TlgUDFAsc>());
    m_functions.push_back(std::make_unique<TlgUDFAt>());
    m_functions.push_back(std::make_unique<TlgUDFAtC>());
    m_functions.push_back(std::make_unique<TlgUDFBetween>());
    m_functions.push_back(std::make_unique<TlgUDFCeiling>());
    m_functions.push_back(std::make_unique<TlgUDFChr>());
    m_functions.push_back(std::make_unique<TlgUDFCToD>());
    m_functions.push_back(std::make_unique<TlgUDFDate>());
    m_functions.push_back(std::make_unique<TlgUDFDescend>());
    m_functions.push_back(std::make_unique<TlgUDFDoW>());
    m_functions.push_back(std::make_unique<TlgUDFDToC>());
    m_functions.push_back(std::make_unique<TlgUDFDToS>());
    m_functions.push_back(std::make_unique<TlgUDFEmpty>());
    m_functions.push_back(std::make_unique<TlgUDFFloor>());
    m_functions.push_back(std::make_unique<TlgUDFIIf>());
    m_functions.push_back(std::make_unique<TlgUDFInt>());
    m_functions.push_back(std::make_unique<TlgUDFLeft>());
    m_functions.push_back(std::make_unique<TlgUDFLen>());
    m_functions.push_back(std::make_unique<TlgUDFLower>());
    m_functions.push_back(std::make_unique<TlgUDFLTrim>());
    m_functions.push_back(std::make_unique<TlgUDFMod>());
    m_functions.push_back(std::make_unique<TlgUDFPadC>());
    m_functions.push_back(std::make_unique<TlgUDFPadL>());
    m_functions.push_back(std::make_unique<TlgUDFPadR>());
    m_functions.push_back(std::make_unique<TlgUDFProper>());
    m_functions.push_back(std::make_unique<TlgUDFRight>());
    m_functions.push_back(std::make_unique<TlgUDFRTrim>());
    m_functions.push_back(std::make_unique<TlgUDFSoundex>());
    m_functions.push_back(std::make_unique<TlgUDFSpace>());
    m_functions.push_back(std::make_unique<TlgUDFStr>());
    m_functions.push_back(std::make_unique<TlgUDFStrTran>());
    m_functions.push_back(std::make_unique<TlgUDFStrZero>());
    m_functions.push_back(std::make_unique<TlgUDFSubStr>());
    m_functions.push_back(std::make_unique<TlgUDFTrim>());
    m_functions.push_back(std::make_unique<TlgUDFUpper>());
    m_functions.push_back(std::make_unique<TlgUDFVal>());
}

TlgFunctionReg& TlgFunctionReg::instance()
{
    // The function-local static is built on the first call and, under C++11 rules, initialised
    // once even when several threads call at the same time.
    static TlgFunctionReg reg;
    return reg;
}

// The lookup is a linear, exact comparison, so the caller must pass the name already in upper
// case; an unknown name gives nullptr.
const TlgUserDefFunction* TlgFunctionReg::find(const std::string& upperName) const
{
    for (const auto& f : m_functions)
        if (f->name() == upperName)
            return f.get();
    return nullptr;
}

std::vector<std::string> TlgFunctionReg::names() const
{
    // The result holds one name per registered function, in registration order.
    std::vector<std::string> out;
    for (const auto& f : m_functions)
        out.push_back(f->name());
    return out;
}
