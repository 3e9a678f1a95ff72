// Camera photos from many makers, read by TImageInfo and by exiftool. The
// table lists what the reader gives for every file; where exiftool reads
// otherwise, the row names the field and the rule behind the difference.
// The bad/ files are damaged; each ends with a clear ExifError.
#include "exif/exifread.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

// Each of these four texts names a rule in a row's differences map. The exiftool test prints the
// rule when a field listed as differing turns out to read the same after all.
const std::string TrailingBlanks = "Make and Model keep their trailing blanks; only the date text is trimmed";
const std::string FlashZero = "Flash reads 0 once an EXIF section is decoded, even without the tag";
const std::string Extension = "only names ending in .jpg or .tif are read";
const std::string ThirdAppOne = "an APP1 section after two kept sections is not decoded";

// The values the reader is expected to leave for one file, in the order the table's brace lists
// give them: the error text, three texts, three integers and four numbers. A -1 is the value a
// field keeps when the file does not set it.
struct Fields
{
    std::string error;
    std::string make, model, date;
    // Flash is 0 rather than -1 in rows whose EXIF section was decoded without a flash tag, as the
    // FlashZero rule records.
    int width, height, flash;
    // ccd is the sensor width in millimetres. It is checked with a relative tolerance, not
    // exactly, because the table writes it with limited digits.
    double focal, exposure, distance, ccd;
};

struct Row
{
    std::string file; // under tests/data/exif
    Fields fields;
    // An empty map means every field must agree with exiftool. A field named here must disagree,
    // so a rule that no longer applies fails as well.
    std::map<std::string, std::string> differences; // field name -> rule
};

// A file the reader does not decode at all keeps this error text and every field at -1, Flash
// included.
const Fields NotRead = {"Not an EXIF file", "", "", "", -1, -1, -1, -1, -1, -1, -1};

// The table is built once, on the first call, as a function-local static. Both tests walk the same
// rows in the same order, and the exiftool test relies on that order matching exiftool's output
// lines.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"exiftool_Apple.jpg", {"<none>", "Apple", "iPhone 7", "2016:09:28 18:18:05", 4032, 3024, 16, 3.99, 0.05, -1, -1}, {}},
        {"exiftool_Canon.jpg",
         {"<none>", "Canon", "Canon EOS DIGITAL REBEL", "2003:12:04 06:46:52", 160, 120, 0, 34, 4, -1, 1.1800416666666667},
         {}},
        {"exiftool_Canon1DmkIII.jpg",
         {"<none>", "Canon", "Canon EOS-1D Mark III", "2007:02:22 17:02:42", 3888, 2592, 9, 35, 0.008, -1, 28.1178},
         {}},
        {"exiftool_Casio2.jpg",
         {"<none>", "CASIO COMPUTER CO.,LTD ", "EX-Z3  ", "2003:06:18 16:54:37", 2048, 1536, 16, 12.2, 0.0125, -1, -1},
         {{"Make", TrailingBlanks}, {"Model", TrailingBlanks}}},
        {"exiftool_ExifTool.jpg",
         {"<none>", "FUJIFILM", "FinePix2400Zoom", "2004:02:26 09:36:46", 100, 80, 1, 6, 0.015625, -1,
          0.32754667540124466},
         {}},
        {"exiftool_FujiFilm.jpg",
         {"<none>", "FUJIFILM", "FinePix2400Zoom", "2001:05:19 18:36:41", 1600, 1200, 1, 6, 0.015625, -1,
          5.2407468064199145},
         {}},
        {"exiftool_GPS.jpg",
         {"<none>", "FUJIFILM", "FinePixS1Pro", "2002:07:19 13:28:10", 2400, 1600, 0, 0, 0.0013810679320049755, -1,
          5058.59319286872},
         {}},
        {"exiftool_GoPro.jpg",
         {"<none>", "GoPro", "HERO6 Black", "2017:10:03 10:58:29", 4000, 3000, 32, 3, 0.0008298755186721991, 0, -1},
         {}},
        {"exiftool_Kodak.jpg",
         {"<none>", "EASTMAN KODAK COMPANY", "KODAK DX4900 ZOOM DIGITAL CAMERA", "", 2448, 1632, 0, 10.2,
          0.005555555555555556, -1, -1},
         {}},
        {"exiftool_Minolta.jpg",
         {"<none>", "Minolta Co., Ltd.", "DiMAGE 7i", "2002:06:01 12:37:27", 2560, 1920, 16, 42.328125,
          0.005555555555555556, -1, -1},
         {}},
        {"exiftool_Motorola.jpg",
         {"<none>", "Motorola", "XT1575", "2015:09:18 11:23:37", 5344, 4008, 16, 4.67, 0.00051, -1, -1}, {}},
        {"exiftool_Nikon.jpg",
         {"<none>", "NIKON", "E775", "2001:08:01 12:57:23", 1600, 1200, 0, 8.6, 0.004686035613870665, -1, -1}, {}},
        {"exiftool_NikonD70.jpg",
         {"<none>", "NIKON CORPORATION", "NIKON D70", "2005:01:14 08:57:59", 3008, 2000, 31, 56, 1.0 / 60, -1, -1},
         {}},
        {"exiftool_Olympus.jpg",
         {"<none>", "OLYMPUS OPTICAL CO.,LTD", "C2000Z", "1999:12:06 16:38:40", 640, 480, 1, 7, 1.0 / 30, -1, -1},
         {}},
        {"exiftool_OlympusE1.jpg",
         {"<none>", "OLYMPUS CORPORATION    ", "E-1             ", "2005:01:05 10:53:41", 2560, 1920, 0, 20, 0.01,
          -1, -1},
         {{"Make", TrailingBlanks}, {"Model", TrailingBlanks}}},
        {"exiftool_Panasonic.jpg",
         {"<none>", "Panasonic", "DMC-FZ3", "2004:08:28 15:55:46", 2016, 1512, 16, 4.6, 0.0025, -1, -1}, {}},
        {"exiftool_Pentax.jpg",
         {"<none>", "PENTAX Corporation ", "PENTAX K10D        ", "2008:03:02 12:01:23", 3008, 2000, 16, 10, 0.01,
          -1, -1},
         {{"Make", TrailingBlanks}, {"Model", TrailingBlanks}}},
        {"exiftool_Ricoh.jpg",
         {"<none>", "RICOH      ", "Caplio RR1     ", "2001:11:07 13:08:41", 2272, 1704, 0, 7.5,
          0.003644660123190655, -1, -1},
         {{"Make", TrailingBlanks}, {"Model", TrailingBlanks}}},
        {"exiftool_Sanyo.jpg",
         {"<none>", "SANYO Electric Co.,Ltd.", "VPC-MZ3 ", "2003:10:11 12:43:05", 2000, 1496, 24, 23.1,
          0.005405405405405406, -1, -1},
         {{"Model", TrailingBlanks}}},
        {"exiftool_Sigma.jpg",
         {"<none>", "SIGMA", "SIGMA SD10", "2004:03:19 17:48:51", 2268, 1512, 0, 60, 0.003125, -1, -1}, {}},
        {"exiftool_Sony.jpg",
         {"<none>", "SONY", "DSC-F828", "2003:12:18 13:51:33", 3264, 2448, 16, 12.5, 0.004, -1, -1}, {}},
        {"goexif_f1-exif.jpg", {"<none>", "", "", "2012:11:04 05:42:02", 0, 0, 0, -1, -1, -1, -1}, {{"Flash", FlashZero}}},
        {"goexif_f2-exif.jpg", {"<none>", "", "", "2012:11:04 05:42:32", 0, 0, 0, -1, -1, -1, -1}, {{"Flash", FlashZero}}},
        {"goexif_f3-exif.jpg", {"<none>", "", "", "2012:11:04 05:42:32", 0, 0, 0, -1, -1, -1, -1}, {{"Flash", FlashZero}}},
        {"goexif_f4-exif.jpg", {"<none>", "", "", "2012:11:04 05:42:32", 0, 0, 0, -1, -1, -1, -1}, {{"Flash", FlashZero}}},
        {"goexif_f5-exif.jpg", {"<none>", "", "", "2012:11:04 05:42:32", 0, 0, 0, -1, -1, -1, -1}, {{"Flash", FlashZero}}},
        {"goexif_f6-exif.jpg", {"<none>", "", "", "2012:11:04 05:42:32", 0, 0, 0, -1, -1, -1, -1}, {{"Flash", FlashZero}}},
        {"goexif_f7-exif.jpg", {"<none>", "", "", "2012:11:04 05:42:32", 0, 0, 0, -1, -1, -1, -1}, {{"Flash", FlashZero}}},
        {"goexif_f8-exif.jpg", {"<none>", "", "", "2012:11:04 05:42:32", 0, 0, 0, -1, -1, -1, -1}, {{"Flash", FlashZero}}},
        // A plain JFIF file: no APP1, COM or APP13 section.
        {"ljt_testorig.jpg", NotRead, {}},
        {"goimg_video-001.q50.420.progressive.jpeg", NotRead, {}},
        {"gtk4_image-cmyk.jpeg", NotRead, {{"PhotoDate", Extension}}},
        {"exiftool_ExifTool.tif",
         {"<none>", "Canon", "Canon EOS DIGITAL REBEL", "2004:02:20 08:07:49", -1, -1, -1, -1, -1, -1, -1}, {}},
        {"checkit_minimal_valid_baseline_BigEndian.tiff", NotRead, {}},
        {"checkit_minimal_valid_with_exif.tiff", NotRead, {}},
        // JFIF, APP13 and APP2 come first: the EXIF section is the third.
        {"bad/goexif_infinite_loop_exif.jpg",
         {"<none>", "", "", "", -1, -1, -1, -1, -1, -1, -1},
         {{"PhotoDate", ThirdAppOne}, {"ImageWidth", ThirdAppOne}, {"ImageHeight", ThirdAppOne}}},
    };
    return table;
}

// Row names are relative to the exif folder of the shared test data directory; names starting with
// bad/ keep that subfolder.
std::string path(const std::string& file)
{
    return testDataDir() + "/exif/" + file;
}

// One field of both readers as text, for comparing and for messages.
struct Values
{
    // Integer fields are stored as doubles so that one map holds every numeric field. Texts are
    // compared exactly and numbers with same().
    std::map<std::string, std::string> text;
    std::map<std::string, double> number;
};

// The keys match those built in theirs() and the field names used in the differences maps. The
// comparison loop looks up every key of this result in exiftool's result.
Values ours(const TImageInfo& info)
{
    return {{{"Make", info.Make}, {"Model", info.Model}, {"PhotoDate", info.PhotoDate}},
            {{"ImageWidth", info.ImageWidth},
             {"ImageHeight", info.ImageHeight},
             {"Flash", info.Flash},
             {"FocalLength", info.FocalLength},
             {"ExposureTime", info.ExposureTime},
             {"SubjectDistance", info.SubjectDistance},
             {"CCDWidth", info.CCDWidth}}};
}

// exiftool's columns, turned into the fields as the reader defines them:
// missing values are the reset values, the exposure time falls back to the
// shutter speed, and the sensor width is computed from the focal plane tags.
Values theirs(const std::vector<std::string>& c)
{
    // With -T, exiftool prints "-" for a tag the file lacks.
    auto missing = [&](size_t i) { return c[i] == "-"; };
    // With -n the columns are plain numbers that stod can parse. A missing column yields the
    // fallback instead of being parsed.
    auto num = [&](size_t i, double fallback) { return missing(i) ? fallback : std::stod(c[i]); };
    auto text = [&](size_t i) { return missing(i) ? std::string() : c[i]; };
    // Column 0 is the file name, and columns 1 to 12 follow the tag order of the command. Column 8
    // is ExposureTime and column 9 ShutterSpeedValue, so a missing exposure time falls back to
    // column 9, and to -1 if both are missing.
    Values v{{{"Make", text(1)}, {"Model", text(2)}, {"PhotoDate", text(3)}},
             {{"ImageWidth", num(4, -1)},
              {"ImageHeight", num(5, -1)},
              {"Flash", num(6, -1)},
              {"FocalLength", num(7, -1)},
              {"ExposureTime", num(8, num(9, -1))},
              {"SubjectDistance", num(10, -1)}}};
    // The width is computed the way the reader defines it: image width times millimetres per
    // resolution unit, divided by the focal plane resolution. For example, 2272 pixels at 8114.28
    // per inch give 2272 × 25.4 / 8114.28 ≈ 7.11 mm. A missing or zero resolution leaves -1.
    double ccd = -1;
    if (!missing(11) && num(11, 0) != 0) {
        // Units 1 and 2 both count as inches. Any other unit, or a missing one (num gives 0),
        // finds no entry and multiplies by 0, so the width becomes 0 rather than -1.
        const std::map<int, double> mmPerUnit = {{1, 25.4}, {2, 25.4}, {3, 10}, {4, 1}, {5, 0.001}};
        const auto unit = mmPerUnit.find(static_cast<int>(num(12, 0)));
        // Here a missing image width counts as 0, not -1, so the result is 0.
        ccd = num(4, 0) * (unit == mmPerUnit.end() ? 0 : unit->second) / num(11, 0);
    }
    v.number["CCDWidth"] = ccd;
    return v;
}

bool same(double a, double b)
{
    return std::fabs(a - b) <= 1e-8 * std::max(1.0, std::fabs(b));
}

// Each file is checked against its table row alone. The expected values are what the reader gives,
// whatever exiftool reads.
TEST(ExifCorpus, EveryPhotoReadsTheFieldsListed)
{
    for (const Row& row : rows()) {
        // The loop goes on after a failed EXPECT, so the trace puts the file name into every
        // message from this iteration.
        SCOPED_TRACE(row.file);
        TImageInfo info;
        info.ReadExifFile(path(row.file));
        const Fields& f = row.fields;
        EXPECT_EQ(info.ExifError, f.error);
        EXPECT_EQ(info.Make, f.make);
        EXPECT_EQ(info.Model, f.model);
        EXPECT_EQ(info.PhotoDate, f.date);
        EXPECT_EQ(info.ImageWidth, f.width);
        EXPECT_EQ(info.ImageHeight, f.height);
        EXPECT_EQ(info.Flash, f.flash);
        EXPECT_DOUBLE_EQ(info.FocalLength, f.focal);
        EXPECT_DOUBLE_EQ(info.ExposureTime, f.exposure);
        EXPECT_DOUBLE_EQ(info.SubjectDistance, f.distance);
        // The tolerance is 1e-9 relative to the expected width, or absolute when the width is
        // below 1 in magnitude. This is wider than the 4 ULPs EXPECT_DOUBLE_EQ allows, because the
        // table rounds the quotient.
        EXPECT_NEAR(info.CCDWidth, f.ccd, 1e-9 * std::max(1.0, std::fabs(f.ccd)));
    }
}

// exiftool runs once over all files, and its output is mapped by theirs() and compared field by
// field with ours(). An unlisted field must agree, and a listed field must differ.
TEST(ExifCorpus, ExiftoolReadsTheSameExceptWhereARuleSaysOtherwise)
{
    // -T prints one tab-separated line per file and -n turns off print conversion. The IFD0 and
    // ExifIFD group names take each tag from the first directory or from the Exif sub-directory.
    std::string command =
        "exiftool -T -n -FileName -IFD0:Make -IFD0:Model -IFD0:ModifyDate -ExifIFD:ExifImageWidth "
        "-ExifIFD:ExifImageHeight -ExifIFD:Flash -ExifIFD:FocalLength -ExifIFD:ExposureTime "
        "-ExifIFD:ShutterSpeedValue -ExifIFD:SubjectDistance -ExifIFD:FocalPlaneXResolution "
        "-ExifIFD:FocalPlaneResolutionUnit";
    // Files are passed in table order, because output lines are matched to rows by position. The
    // file name column then confirms each match.
    for (const Row& row : rows())
        command += " '" + path(row.file) + "'";
    // Standard error is discarded so that only the table lines reach the pipe.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    // pclose returns the command's exit status. Any nonzero status, including a shell that cannot
    // find exiftool, stops the test before any comparison.
    ASSERT_EQ(pclose(pipe), 0) << "exiftool (Debian package libimage-exiftool-perl) must be installed";

    std::istringstream lines(output);
    std::string line;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.file);
        // Output with fewer lines than rows ends the test at the first row without a line.
        ASSERT_TRUE(std::getline(lines, line));
        std::vector<std::string> columns;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            columns.push_back(cell);
        // 13 columns: the file name and the twelve requested tags.
        ASSERT_EQ(columns.size(), 13u) << line;
        // exiftool prints only the base name, so the bad/ prefix is cut after the last slash. For
        // a name without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole
        // name.
        ASSERT_EQ(columns[0], row.file.substr(row.file.rfind('/') + 1));

        TImageInfo info;
        info.ReadExifFile(path(row.file));
        const Values a = ours(info);
        const Values b = theirs(columns);
        // The failure message shows both readings and, for a listed field, the rule that said they
        // would differ.
        auto check = [&](const std::string& field, bool equal, const std::string& shown) {
            const auto rule = row.differences.find(field);
            if (rule == row.differences.end())
                EXPECT_TRUE(equal) << field << ": " << shown;
            else
                EXPECT_FALSE(equal) << field << " is listed as differing (" << rule->second << ") but reads "
                                    << shown;
        };
        // at() throws if a key of ours() is missing from theirs(). This is why CCDWidth is added
        // to b after its brace list.
        for (const auto& [field, value] : a.text)
            check(field, value == b.text.at(field), "'" + value + "' here, '" + b.text.at(field) + "' in exiftool");
        for (const auto& [field, value] : a.number)
            check(field, same(value, b.number.at(field)),
                  std::to_string(value) + " here, " + std::to_string(b.number.at(field)) + " in exiftool");
    }
}

TEST(ExifCorpus, DamagedFilesEndWithAnError)
{
    const struct
    {
        const char* file;
        const char* error;
    } cases[] = {
        // 323 bytes, below the 2,050 bytes a TIFF file needs.
        {"checkit_minimal_IFD_with_endless_loop.tif", "Illegal Exif construction"},
        // Garbage after the start of image is taken as a section that runs
        // past the end of the file, before any camera section.
        {"exiv2_issue_1815_poc.jpg", "Not an EXIF file"},
        // The EXIF section is whole; the file is cut inside the next one.
        {"goexif_huge_tag_exif.jpg", "<none>"},
        // The looping EXIF section comes third and is not decoded.
        {"goexif_infinite_loop_exif.jpg", "<none>"},
        {"pillow_invalid-exif.jpg", "Invalid Exif alignment marker"},
        // Cut inside the image data, no camera section.
        {"pillow_truncated_jpeg.jpg", "Not an EXIF file"},
    };
    // Each case uses a fresh TImageInfo, so no value carries over from the previous file.
    for (const auto& c : cases) {
        TImageInfo info;
        info.ReadExifFile(path(std::string("bad/") + c.file));
        EXPECT_EQ(info.ExifError, c.error) << c.file;
    }

    // The error alone would not show that decoding happened. These fields show that the complete
    // EXIF section before the cut was read.
    TImageInfo huge;
    huge.ReadExifFile(path("bad/goexif_huge_tag_exif.jpg"));
    EXPECT_EQ(huge.Make, "HTC");
    EXPECT_EQ(huge.PhotoDate, "2012:07:20 18:53:43");
    EXPECT_DOUBLE_EQ(huge.FocalLength, 4.57);
}

// The damaged structures themselves, moved to where the reader decodes them.
TEST(ExifCorpus, DamagedStructuresWhereTheyAreDecoded)
{
    // dir.write stores the bytes in the temporary folder and returns the full path passed to the
    // reader.
    TempDir dir;
    // The looping EXIF section as the first section: its first directory
    // names a next directory that leads back, which is never followed.
    const std::string loop = readFileBytes(path("bad/goexif_infinite_loop_exif.jpg"));
    // This is the first FF E1 byte pair in the file, taken to be the EXIF section's APP1 marker.
    const size_t at = loop.find("\xFF\xE1");
    // The two bytes after the marker are the big-endian section length. It counts those two bytes
    // but not the marker, so the whole section spans length + 2 bytes from at. For example, bytes
    // 01 2C give 300 and a 302-byte span.
    const size_t length = (static_cast<unsigned char>(loop[at + 2]) << 8) | static_cast<unsigned char>(loop[at + 3]);
    // The file is rebuilt as: start of image (2 bytes), the EXIF section, the sections that came
    // before it, then everything after it. The looping section is now the first one and gets
    // decoded.
    const std::string first = loop.substr(0, 2) + loop.substr(at, length + 2) + loop.substr(2, at - 2) +
                              loop.substr(at + length + 2);
    TImageInfo info;
    info.ReadExifFile(dir.write("loop.jpg", first));
    EXPECT_EQ(info.ExifError, "<none>");
    EXPECT_EQ(info.PhotoDate, "2007:05:10 19:04:16");
    EXPECT_EQ(info.ImageWidth, 699);
    EXPECT_EQ(info.ImageHeight, 702);

    // The TIFF file with a looping directory chain, made long enough.
    std::string tiff = readFileBytes(path("bad/checkit_minimal_IFD_with_endless_loop.tif"));
    // The TIFF file is padded with zero bytes to 4,096, above the 2,050-byte minimum, so any error
    // left could only come from the looping directory chain.
    tiff.resize(4096, '\0');
    TImageInfo t;
    t.ReadExifFile(dir.write("loop.tif", tiff));
    EXPECT_EQ(t.ExifError, "<none>");
}

} // namespace
