/*
 * Converts between calendar dates and the day numbers tables store, reads and writes the decimal
 * text of numeric fields, and provides the blank-trimming, case and control-byte helpers the
 * engine uses. Day numbers pass through days since 1970-01-01 in the proleptic Gregorian calendar,
 * shifted by the 1899-12-30 offset and that date's day number. Number reading checks the whole
 * syntax itself and hands only the unsigned part to strtod_l in a C locale, so the process locale
 * never changes the result.
 */
#include "dbase/dbfvalues.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <ctime>

namespace dbfvalue {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day at the end of the year, so the month-to-day
    // formula needs no leap case; January and February count in the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int* year, int* month, int* day)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(y + (m <= 2));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

// 1899-12-30 in days since 1970-01-01.
constexpr long long Epoch18991230 = -25569;

bool allDigits(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int digitsValue(const std::string& s, size_t pos, size_t count)
{
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

} // namespace

bool validDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int len = lengths[month - 1];
    if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)))
        len = 29;
    return day <= len;
}

long dayFromDate(int year, int month, int day)
{
    if (!validDate(year, month, day))
        return 0;
    // Worked: 1980-01-01 is 3652 days after 1970-01-01, so 3652 + 25569 + 2415019 = 2444240.
    return static_cast<long>(daysFromCivil(year, month, day) - Epoch18991230 + DayOf18991230);
}

void dateFromDay(long dayNumber, int* year, int* month, int* day)
{
    civilFromDays(static_cast<long long>(dayNumber) - DayOf18991230 + Epoch18991230, year, month, day);
}

std::optional<long> dayFromText(const std::string& text)
{
    const std::string t = trimRight(text);
    if (t.empty() || t == "00000000")
        return 0L;
    if (t.size() == 8 && allDigits(t)) {
        const long d = dayFromDate(digitsValue(t, 0, 4), digitsValue(t, 4, 2), digitsValue(t, 6, 2));
        // "00000000" is caught above as no date; any other impossible eight-digit date, such as
        // "20230229", gives 2415019 rather than nullopt.
        return d ? d : DayOf18991230;
    }
    const long d = dayFromShortDate(trimLeft(t));
    if (d > 0)
        return d;
    return std::nullopt;
}

long dayFromShortDate(const std::string& t)
{
    if (t.size() != 10 || !allDigits(t.substr(0, 4)) || !allDigits(t.substr(5, 2)) || !allDigits(t.substr(8, 2)))
        return 0;
    const char sep = t[4];
    // Both separators must be the same: "2024-05/01" gives 0.
    if ((sep != '-' && sep != '/' && sep != '.') || t[7] != sep)
        return 0;
    return dayFromDate(digitsValue(t, 0, 4), digitsValue(t, 5, 2), digitsValue(t, 8, 2));
}

std::string dtos(long dayNumber)
{
    if (dayNumber <= 0)
        return std::string(8, ' ');
    int y, m, d;
    dateFromDay(dayNumber, &y, &m, &d);
    if (y < 0 || y > 9999)
        return std::string(8, ' ');
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

std::string shortDate(long dayNumber)
{
    if (dayNumber <= 0)
        return {};
    int y, m, d;
    dateFromDay(dayNumber, &y, &m, &d);
    if (y < 0 || y > 9999)
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

long today()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return dayFromDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::optional<double> parseNumber(const std::string& text)
{
    const std::string t = trimRight(text);
    // Leading blanks are skipped here and trailing ones were removed above, so "  12.50  " reads
    // as 12.5 and all-blank text as 0.
    size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    if (i == t.size())
        return 0.0;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') {
        negative = t[i] == '-';
        ++i;
    }
    const size_t start = i;
    size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        ++i;
        ++digits;
    }
    // Digits of the fraction count too, so ".5" and "5." read, while "." alone or a bare sign do
    // not.
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    // Anything left over, such as the inner blank in "12 34" or a comma, refuses the whole text.
    if (i != t.size())
        return std::nullopt;
    // strtod_l in the C locale: "." is the decimal point whatever the
    // process locale, and overflow gives HUGE_VAL rather than an error.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    // Only the already checked text after the sign reaches strtod_l, so its end pointer is not
    // needed; the sign is applied afterwards, which makes "-0" a negative zero.
    const std::string digitsText = t.substr(start);
    const double v = strtod_l(digitsText.c_str(), nullptr, cLocale);
    return negative ? -v : v;
}

std::string formatNumber(double x, int width, int decimals)
{
    if (!std::isfinite(x))
        return {};
    if (decimals < 0)
        decimals = 0;
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    std::string s;
    if (r.ec == std::errc())
        s.assign(buf, r.ptr);
    else
        s = std::string(static_cast<size_t>(width) + 1, '*'); // cannot fit in any field
    // A negative value that rounds to zero, such as -0.001 with two decimals, would read "-0.00";
    // with no digit 1 to 9 the sign is dropped.
    if (!s.empty() && s[0] == '-' && s.find_first_of("123456789") == std::string::npos)
        s.erase(0, 1); // -0.00 is 0.00
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

std::string printable(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        // The byte 0x0A becomes the four characters "\x0A"; bytes from 0x80 up are kept as they
        // are.
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string trimRight(const std::string& s)
{
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return s.substr(0, n);
}

std::string trimLeft(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

std::string trim(const std::string& s)
{
    return trimLeft(trimRight(s));
}

std::string upper(std::string s)
{
    // Bytes outside a-z, including those above 0x7F, are left unchanged, so the result does not
    // depend on the locale.
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace dbfvalue
