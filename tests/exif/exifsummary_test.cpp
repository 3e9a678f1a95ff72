// The photo information text: its two forms, the number formats and the
// exposure's reciprocal part.
#include "exif/exifread.h"
#include "tests/exif/exifbuilder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <utime.h>

namespace {

// Tests pass their own date format, so the local time zone plays no part.
SummaryFormat fixedDate()
{
    SummaryFormat format;
    // Whole days since the epoch, so 86400 * 12000 + 3600 prints as "day 12000": the extra hour
    // stays inside that day and no time zone is involved.
    format.shortDate = [](std::time_t t) { return "day " + std::to_string(t / 86400); };
    return format;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    // Splits only on CRLF; the last piece is pushed after the loop, so a text without CRLF gives
    // one element and a trailing CRLF would give an empty last element.
    for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
        out.push_back(text.substr(start, p - start));
    out.push_back(text.substr(start));
    return out;
}

TImageInfo withExposure(double seconds)
{
    TImageInfo info;
    // Only ExposureTime is set, so every other line keeps the defaults seen in
    // PhotoWithoutCameraData; the name line shows only the last part of the path.
    info.FileName = "/albums/x/Images/00000001.jpg";
    info.ExposureTime = seconds;
    return info;
}

std::string exposureLine(double seconds)
{
    // Index 8 is the ninth line, counting File Name, File Size, File Date, Photo Date, Make
    // (Model), Dimensions, Flash and Focal Length before Exposure.
    return lines(withExposure(seconds).SummaryText(fixedDate()))[8];
}

TEST(ExifSummary, PhotoWithoutCameraData)
{
    // A scanned JPEG with only a comment.
    TempDir dir;
    const std::string path = dir.write("scan.jpg", ExifBuilder::jpeg({ExifBuilder::comment("scanned by me")}));
    // Access and modification time both become day 12000 plus one hour, so the File Date line is
    // known in advance.
    struct utimbuf times = {86400 * 12000 + 3600, 86400 * 12000 + 3600};
    // Asserted because a failed utime would leave the file's current date and make the expected
    // text below wrong.
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    TImageInfo info;
    info.ReadExifFile(path);
    // Without camera data the numeric fields print their -1 defaults, the exposure's reciprocal of
    // -1 shows as 1/0, and the small file rounds up to 1k.
    EXPECT_EQ(info.SummaryText(fixedDate()), "File Name: scan.jpg\r\n"
                                             "File Size: 1k\r\n"
                                             "File Date: day 12000\r\n"
                                             "Photo Date: \r\n"
                                             "Make (Model):  ()\r\n"
                                             "Dimensions: -1 x -1\r\n"
                                             "Flash: No\r\n"
                                             "Focal Length: -1.00mm\r\n"
                                             "Exposure:     -1.0000 sec (1/0)\r\n"
                                             "Distance:     -1.00\r\n"
                                             "CCD Width:    -1.00");
}

TEST(ExifSummary, CameraPhoto)
{
    TImageInfo info;
    info.FileName = "/home/me/photos/IMG_0042.JPG";
    // 1536 kilobytes and one byte; the single extra byte rounds the size up to 1537k.
    info.FileSize = 1024 * 1536 + 1;
    info.FileDate = 86400 * 15000;
    info.PhotoDate = "2003:05:24 17:09:31";
    info.Make = "Canon";
    info.Model = "Canon PowerShot S40";
    info.ImageWidth = 2272;
    info.ImageHeight = 1704;
    info.Flash = 1;
    info.FocalLength = 21.4;
    info.ExposureTime = 1.0 / 125;
    info.SubjectDistance = 2.5;
    // A computed value, so the line checks rounding to two decimals, giving 7.11.
    info.CCDWidth = 2272 * 25.4 / 8114.28;
    EXPECT_EQ(info.SummaryText(fixedDate()), "File Name: IMG_0042.JPG\r\n"
                                             "File Size: 1537k\r\n"
                                             "File Date: day 15000\r\n"
                                             "Photo Date: 2003:05:24 17:09:31\r\n"
                                             "Make (Model): Canon (Canon PowerShot S40)\r\n"
                                             "Dimensions: 2272 x 1704\r\n"
                                             "Flash: Yes\r\n"
                                             "Focal Length: 21.40mm\r\n"
                                             "Exposure:     0.0080 sec (1/125)\r\n"
                                             "Distance:     2.50\r\n"
                                             "CCD Width:    7.11");

    // The program's own separator and date format.
    SummaryFormat comma;
    // Only the separator and the date function change: the comma appears in both fixed-point
    // numbers, while the reciprocal part keeps its form.
    comma.decimalSeparator = ",";
    comma.shortDate = [](std::time_t) { return std::string("24.05.2003"); };
    const std::vector<std::string> l = lines(info.SummaryText(comma));
    EXPECT_EQ(l[2], "File Date: 24.05.2003");
    EXPECT_EQ(l[7], "Focal Length: 21,40mm");
    EXPECT_EQ(l[8], "Exposure:     0,0080 sec (1/125)");
}

TEST(ExifSummary, ExposureLine)
{
    const struct
    {
        // The reciprocal part appears for -1 and for 0.5 and shorter times, but not for 0.6, 1, 4,
        // zero, 1e-300 or NaN.
        double seconds;
        const char* line;
    } cases[] = {
        {1.0 / 60, "Exposure:     0.0167 sec (1/61)"}, // 1/t is just above 60 in extended precision
        {1.0 / 125, "Exposure:     0.0080 sec (1/125)"},
        {0.008, "Exposure:     0.0080 sec (1/125)"},
        {1.0 / 8, "Exposure:     0.1250 sec (1/8)"},   // 8.5 rounds to the even 8
        {1.0 / 30, "Exposure:     0.0333 sec (1/31)"}, // like 1/60
        {1.0 / 4000, "Exposure:     0.0003 sec (1/4000)"},
        {1, "Exposure:     1.0000 sec"},
        {0.5, "Exposure:     0.5000 sec (1/2)"},      // 2.5 rounds to the even 2
        {0.6, "Exposure:     0.6000 sec"},
        {4, "Exposure:     4.0000 sec"},
        {-1, "Exposure:     -1.0000 sec (1/0)"},      // -0.5 rounds to 0
        {0, "Exposure:     0.0000 sec"},              // no reciprocal of 0
        {-0.0, "Exposure:     0.0000 sec"},
        {1e-300, "Exposure:     0.0000 sec"},         // 1/t beyond the integer range
        {1e-6, "Exposure:     0.0000 sec (1/1000001)"},
        {1 / std::pow(2.0, 6.97), "Exposure:     0.0080 sec (1/126)"}, // 125.37 + 0.5
        {std::numeric_limits<double>::quiet_NaN(), "Exposure:     NAN sec"},
    };
    // The seconds value is streamed on failure so the failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(exposureLine(c.seconds), c.line) << c.seconds;
}

TEST(ExifSummary, FixedNumbers)
{
    // Focal length (2 decimals) and exposure (4 decimals): at most 4
    // significant digits, halves away from zero.
    const struct
    {
        double value;
        const char* focal;
        const char* exposure;
    } cases[] = {
        {123.456, "123.50", "123.5000"},
        {21.4, "21.40", "21.4000"},
        {1.125, "1.13", "1.1250"},     // an exact half at the second decimal
        {-1.125, "-1.13", "-1.1250"},
        {0.125, "0.13", "0.1250"},
        {2.675, "2.67", "2.6750"},     // the double is just below 2.675
        {9.9995, "10.00", "9.9990"},   // the double is just below the half
        {999.95, "1000.00", "1000.0000"}, // just above the half
        {1234.5, "1235.00", "1235.0000"},
        {12345.6, "12350.00", "12350.0000"},
        {-98765.4, "-98770.00", "-98770.0000"},
        {0.00005, "0.00", "0.0001"},
        {0.00004, "0.00", "0.0000"},
        {-0.00004, "0.00", "0.0000"}, // rounds to zero: no minus sign
        {0.016666, "0.02", "0.0167"},
        {0, "0.00", "0.0000"},
        {std::numeric_limits<double>::infinity(), "INF", "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
    };
    for (const auto& c : cases) {
        TImageInfo info = withExposure(c.value);
        // The same value goes to focal length, distance and CCD width, which print with two
        // decimals, and to the exposure, which prints with four.
        info.FocalLength = c.value;
        info.SubjectDistance = c.value;
        info.CCDWidth = c.value;
        const std::vector<std::string> l = lines(info.SummaryText(fixedDate()));
        // Labels every failure in this iteration with the value under test.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(l[7], std::string("Focal Length: ") + c.focal + "mm");
        // Only the text before " sec" is compared, so the reciprocal part, covered by
        // ExposureLine, plays no part here.
        EXPECT_EQ(l[8].substr(0, l[8].find(" sec")), std::string("Exposure:     ") + c.exposure);
        EXPECT_EQ(l[9], std::string("Distance:     ") + c.focal);
        EXPECT_EQ(l[10], std::string("CCD Width:    ") + c.focal);
    }
}

TEST(ExifSummary, FlashIsYesOnlyForOne)
{
    // 7, 0x19 and 0x41 all have the lowest bit set and must still print No, so the line depends on
    // the value being exactly 1.
    for (const int flash : {-1, 0, 1, 7, 0x19, 0x41}) {
        TImageInfo info;
        info.Flash = flash;
        EXPECT_EQ(lines(info.SummaryText(fixedDate()))[6], flash == 1 ? "Flash: Yes" : "Flash: No") << flash;
    }
}

TEST(ExifSummary, FileSizeInKilobytesRoundedUp)
{
    const struct
    {
        // A 64-bit type, so 5000000000 fits even though it exceeds the 32-bit range.
        int64_t bytes;
        const char* line;
    } cases[] = {
        {0, "File Size: 0k"},          {1, "File Size: 1k"},
        {1023, "File Size: 1k"},       {1024, "File Size: 1k"},
        {1025, "File Size: 2k"},       {2355, "File Size: 3k"},
        {5000000000, "File Size: 4882813k"}, {-1, "File Size: -1k"},
    };
    // Sizes round up to whole kilobytes: 1025 bytes gives 2k, and 5000000000 / 1024 = 4882812.5
    // gives 4882813k; -1 prints as -1k.
    for (const auto& c : cases) {
        TImageInfo info;
        info.FileSize = c.bytes;
        EXPECT_EQ(lines(info.SummaryText(fixedDate()))[1], c.line);
    }
}

TEST(ExifSummary, ErrorForm)
{
    TempDir dir;
    // A JPEG with a JFIF section and an APP1 holding the camera make; under the .JPEG and .JPE
    // names it still gives the not-an-EXIF error.
    const std::string exif = ExifBuilder::jpeg({ExifBuilder::jfif(), ExifBuilder().ascii(0x010F, "Canon").app1()});
    const struct
    {
        std::string name;
        std::string bytes;
        std::string text;
    } cases[] = {
        // A caption selected on the page.
        {"00000007.txt", "[FONT]\r\nName=Arial\r\n[BODY]\r\n1=Hello\r\n",
         "File Name: 00000007.txt\r\nExif Error: Not an EXIF file"},
        {"00000008.JPEG", exif, "File Name: 00000008.JPEG\r\nExif Error: Not an EXIF file"},
        {"00000009.JPE", exif, "File Name: 00000009.JPE\r\nExif Error: Not an EXIF file"},
        {"bad.jpg", ExifBuilder::jpeg({ExifBuilder::section(0xE1, "Exif")}),
         "File Name: bad.jpg\r\nExif Error: Incorrect Exif header"},
    };
    for (const auto& c : cases) {
        TImageInfo info;
        info.ReadExifFile(dir.write(c.name, c.bytes));
        // In the error form the text holds only the file name and the error, with no other lines
        // and no trailing CRLF.
        EXPECT_EQ(info.SummaryText(fixedDate()), c.text);
    }
    TImageInfo missing;
    // The folder does not exist either; the name line still shows only the last part of the path.
    missing.ReadExifFile(dir.file("sub/gone.jpg"));
    // The default format is enough here because the error form has no date line.
    EXPECT_EQ(missing.SummaryText(), "File Name: gone.jpg\r\nExif Error: File not found");
}

TEST(ExifSummary, DefaultDateIsIsoInLocalTime)
{
    const ScopedEnv tz("TZ", "UTC");
    tzset();
    TImageInfo info;
    info.FileDate = 1084000000; // 2004-05-08 07:06:40 UTC
    // With no format given, the date is written as an ISO day in local time; 1084000000 is
    // 07:06:40 UTC on 2004-05-08.
    EXPECT_EQ(lines(info.SummaryText())[2], "File Date: 2004-05-08");
    {
        const ScopedEnv east("TZ", "XYZ-14"); // UTC+14
        tzset();
        // Eleven hours later is 18:06:40 UTC, which at UTC+14 is 08:06:40 the next day, so the
        // date moves to 2004-05-09.
        info.FileDate = 1084000000 + 11 * 3600;
        EXPECT_EQ(lines(info.SummaryText())[2], "File Date: 2004-05-09");
    }
    // The C library keeps the zone it last read, so tzset runs again once the inner block has
    // ended.
    tzset();
}

} // namespace
