// The photo information text of TImageInfo.
//
// Numbers are written by Fixed(x, d): x rounded to at most 4 significant
// digits and at most d decimals, halves away from zero, in fixed-point
// notation with exactly d decimals. Integer parts longer than 4 digits keep
// fixed-point notation with their first 4 digits significant (12345.6 gives
// "12350.00"). A value that rounds to zero has no minus sign; values that
// are not numbers read "NAN", "INF" or "-INF".
//
// The file size is written in kilobytes of 1,024 bytes, rounded up, so that
// any file that is not empty shows at least "1k". The exposure line gets its
// reciprocal part "(1/n)" only when n fits an integer: an exposure time of
// exactly 0 (or one so short that 1/t is beyond the integer range) shows
// none.
#include "exif/exifread.h"

#include "platform/paths.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The exact decimal digits of |x| (integer part, then 30 decimals). Thirty
// decimals are enough to tell a value from a half at the fourth decimal or
// above: a double that is not exactly such a half differs from it by more
// than 1e-25.
std::string Fixed(double x, int decimals, const std::string& separator)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";

    // At most 309 integer digits, the point and 30 decimals.
    char buffer[352];
    std::snprintf(buffer, sizeof buffer, "%.30f", std::fabs(x));
    const std::string text = buffer;
    const size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1);
    int pointPos = static_cast<int>(point); // digits before the decimal point

    const size_t firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos)
        return "0" + separator + std::string(static_cast<size_t>(decimals), '0');
    const int exponent = pointPos - 1 - static_cast<int>(firstSignificant);
    const int keptDecimals = std::min(decimals, 3 - exponent);
    const int cut = pointPos + keptDecimals; // always >= 3, see exponent

    std::string kept = digits.substr(0, static_cast<size_t>(cut));
    if (digits[static_cast<size_t>(cut)] >= '5') {
        int k = cut - 1;
        for (; k >= 0 && kept[static_cast<size_t>(k)] == '9'; --k)
            kept[static_cast<size_t>(k)] = '0';
        if (k >= 0) {
            ++kept[static_cast<size_t>(k)];
        } else {
            kept.insert(kept.begin(), '1');
            ++pointPos;
        }
    }
    kept.resize(static_cast<size_t>(pointPos + decimals), '0');

    std::string whole = kept.substr(0, static_cast<size_t>(pointPos));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    const std::string fraction = kept.substr(static_cast<size_t>(pointPos));
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    return (x < 0 && !zero ? "-" : "") + whole + separator + fraction;
}

std::string Kilobytes(int64_t bytes)
{
    return std::to_string(bytes < 0 ? bytes : (bytes + 1023) / 1024) + "k";
}

// " (1/n)" with n = 1/t + 0.5 rounded, halves to even, in extended precision
// (80-bit long double): the reciprocal of the double nearest 1/60 is then
// slightly above 60, so 1/60 reads (1/61), while 1/8 gives 8.5 and (1/8).
std::string Reciprocal(double exposureTime)
{
    const long double n = std::nearbyint(1.0L / static_cast<long double>(exposureTime) + 0.5L);
    if (!(n >= -2147483648.0L && n <= 2147483647.0L))
        return {};
    return " (1/" + std::to_string(static_cast<int>(n)) + ")";
}

} // namespace

std::string SummaryFormat::isoDate(std::time_t time)
{
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::string TImageInfo::SummaryText(const SummaryFormat& format) const
{
    const std::string name = "File Name: " + fileNameOf(FileName);
    if (ExifError != "<none>")
        return name + "\r\nExif Error: " + ExifError;

    const std::string& sep = format.decimalSeparator;
    std::string exposure = "Exposure:     " + Fixed(ExposureTime, 4, sep) + " sec";
    if (ExposureTime <= 0.5)
        exposure += Reciprocal(ExposureTime);
    const std::string lines[] = {
        name,
        "File Size: " + Kilobytes(FileSize),
        "File Date: " + (format.shortDate ? format.shortDate(FileDate) : std::string()),
        "Photo Date: " + PhotoDate,
        "Make (Model): " + Make + " (" + Model + ")",
        "Dimensions: " + std::to_string(ImageWidth) + " x " + std::to_string(ImageHeight),
        std::string("Flash: ") + (Flash == 1 ? "Yes" : "No"),
        "Focal Length: " + Fixed(FocalLength, 2, sep) + "mm",
        exposure,
        "Distance:     " + Fixed(SubjectDistance, 2, sep),
        "CCD Width:    " + Fixed(CCDWidth, 2, sep),
    };
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}
