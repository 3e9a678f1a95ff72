// The EXIF reader on small files made here: how JPEG sections are chosen,
// how directories and values decode, and how damaged data ends.
#include "exif/exifread.h"
#include "tests/exif/exifbuilder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <utime.h>

namespace {

// These are the tag numbers of the fields the reader fills. The two offset tags point to
// sub-directories rather than holding values.
constexpr uint16_t TagMake = 0x010F, TagModel = 0x0110, TagDateTime = 0x0132, TagExposureTime = 0x829A,
                   TagShutterSpeed = 0x9201, TagSubjectDistance = 0x9206, TagFlash = 0x9209,
                   TagFocalLength = 0x920A, TagWidth = 0xA002, TagHeight = 0xA003, TagFocalPlaneXRes = 0xA20E,
                   TagFocalPlaneUnit = 0xA210, TagExifOffset = 0x8769, TagInteropOffset = 0xA005;

// Each test gets a fresh TempDir. Files written to it are read by a new TImageInfo per read,
// except where a test reuses one on purpose.
class ExifRead : public ::testing::Test
{
protected:
    // Returns by value a TImageInfo that has read the file. The name's extension matters, because
    // the reader only tries certain extensions.
    TImageInfo read(const std::string& name, const std::string& bytes)
    {
        TImageInfo info;
        info.ReadExifFile(dir.write(name, bytes));
        return info;
    }

    // The block as a JPEG's APP1 section or as a TIFF file.
    TImageInfo read(const ExifBuilder& b, bool tiff)
    {
        // Fixed names mean a second call of the same kind overwrites the earlier file. That file
        // has already been read by then.
        return tiff ? read("block.tif", b.tiffFile()) : read("block.jpg", ExifBuilder::jpeg({b.app1()}));
    }

    // A camera's usual layout: maker, model and date in the first directory,
    // the photo's values in the Exif sub-directory.
    static ExifBuilder camera(bool motorola)
    {
        // true builds big-endian (MM) data and false little-endian (II).
        ExifBuilder b(motorola);
        // directory() adds a directory and returns its index. Calls without a directory argument
        // write to the first directory, index 0.
        const int exif = b.directory();
        b.ascii(TagMake, "Canon").ascii(TagModel, "Canon PowerShot S40").ascii(TagDateTime, "2003:05:24 17:09:31");
        b.link(TagExifOffset, exif);
        // These values yield expectCamera's numbers: 1/125 = 0.008 s, 2140/100 = 21.4 mm, and a
        // sensor width of 2272 × 25.4 / 8114.28 because unit 2 is inches.
        b.rational(TagExposureTime, 1, 125, exif)
            .shortValue(TagFlash, 1, exif)
            .rational(TagFocalLength, 2140, 100, exif)
            .longValue(TagWidth, 2272, exif)
            .longValue(TagHeight, 1704, exif)
            .rational(TagFocalPlaneXRes, 811428, 100, exif)
            .shortValue(TagFocalPlaneUnit, 2, exif);
        return b;
    }

    static void expectCamera(const TImageInfo& info)
    {
        EXPECT_EQ(info.ExifError, "<none>");
        EXPECT_EQ(info.Make, "Canon");
        EXPECT_EQ(info.Model, "Canon PowerShot S40");
        EXPECT_EQ(info.PhotoDate, "2003:05:24 17:09:31");
        EXPECT_EQ(info.ImageWidth, 2272);
        EXPECT_EQ(info.ImageHeight, 1704);
        EXPECT_EQ(info.Flash, 1);
        EXPECT_DOUBLE_EQ(info.FocalLength, 21.4);
        EXPECT_DOUBLE_EQ(info.ExposureTime, 0.008);
        // The width is computed the same way the reader should compute it. The NEAR check against
        // 7.11 mm then guards the formula itself.
        EXPECT_DOUBLE_EQ(info.CCDWidth, 2272 * 25.4 / 8114.28);
        EXPECT_NEAR(info.CCDWidth, 7.11, 0.005);
    }

    TempDir dir;
};

TEST_F(ExifRead, CameraBlockInBothByteOrdersAndBothContainers)
{
    for (const bool motorola : {false, true}) {
        // The trace labels the byte order, since both iterations run the same expectations.
        SCOPED_TRACE(motorola ? "MM" : "II");
        const ExifBuilder b = camera(motorola);
        const TImageInfo jpeg = read("a.jpg", ExifBuilder::jpeg({b.app1()}));
        expectCamera(jpeg);
        EXPECT_EQ(jpeg.MotorolaOrder, motorola);
        // ExifSection counts kept sections from 1. Here the EXIF section is the only one, so it is
        // section 1.
        EXPECT_EQ(jpeg.ExifSection, 1);
        expectCamera(read("a.tif", b.tiffFile()));
    }
}

TEST_F(ExifRead, FileDataIsTakenFromTheDirectory)
{
    const std::string path = dir.write("photo.jpg", ExifBuilder::jpeg({camera(false).app1()}));
    // Access and modification times are set to the same fixed value, so FileDate can be compared
    // exactly.
    struct utimbuf times = {1084000000, 1084000000};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    TImageInfo info;
    info.ReadExifFile(path);
    EXPECT_EQ(info.FileName, path);
    EXPECT_EQ(info.FileDate, 1084000000);
    // FileSize is the number of bytes on disk, compared with the file's bytes read back.
    EXPECT_EQ(info.FileSize, static_cast<int64_t>(readFileBytes(path).size()));
}

TEST_F(ExifRead, JfifBeforeExifIsDroppedAndExifBecomesSectionOne)
{
    // The JFIF APP0 section is not kept, so EXIF is the first entry: ExifSection 1 and
    // Sections[0], because Sections indexes from 0.
    const TImageInfo info = read("a.jpg", ExifBuilder::jpeg({ExifBuilder::jfif(), camera(true).app1()}));
    expectCamera(info);
    EXPECT_EQ(info.ExifSection, 1);
    EXPECT_EQ(info.Sections[0].Marker, 0xE1);
}

TEST_F(ExifRead, AppZeroSectionsDoNotCountTowardsTheTwenty)
{
    // Thirty APP0 sections precede EXIF. Since APP0 sections are not kept, they cannot push the
    // EXIF section past any limit on kept sections.
    std::vector<std::string> sections(30, ExifBuilder::jfif());
    sections.push_back(camera(false).app1());
    expectCamera(read("a.jpg", ExifBuilder::jpeg(sections)));
}

TEST_F(ExifRead, ExifAsThirdKeptSectionIsNotDecoded)
{
    // Quantization tables are kept sections. After two of them the EXIF section is third and is
    // not decoded, so all fields stay at -1 and the error says no EXIF was found.
    const TImageInfo info = read("a.jpg", ExifBuilder::jpeg({ExifBuilder::quantTable(), ExifBuilder::quantTable(),
                                                             camera(false).app1()}));
    EXPECT_EQ(info.ExifError, "Not an EXIF file");
    EXPECT_EQ(info.ExifSection, -1);
    EXPECT_EQ(info.Make, "");
    EXPECT_EQ(info.Flash, -1);

    // Second is still decoded.
    expectCamera(read("b.jpg", ExifBuilder::jpeg({ExifBuilder::quantTable(), camera(false).app1()})));
}

// A comment section alone, or an APP13 section alone, counts as readable: no error and every value
// left at its reset.
TEST_F(ExifRead, CommentOnlyReadsWithoutErrorAndResetValues)
{
    const TImageInfo info = read("scan.jpg", ExifBuilder::jpeg({ExifBuilder::jfif(), ExifBuilder::comment("scanned")}));
    EXPECT_EQ(info.ExifError, "<none>");
    // With the JFIF section dropped, the comment is the first kept section.
    EXPECT_EQ(info.CommentSection, 1);
    EXPECT_EQ(info.ExifSection, -1);
    EXPECT_EQ(info.Make, "");
    EXPECT_EQ(info.ImageWidth, -1);
    EXPECT_EQ(info.Flash, -1);
    EXPECT_EQ(info.FocalLength, -1);
    EXPECT_EQ(info.ExposureTime, -1);
    EXPECT_EQ(info.CCDWidth, -1);

    const TImageInfo app13 = read("b.jpg", ExifBuilder::jpeg({ExifBuilder::section(0xED, "Photoshop 3.0")}));
    EXPECT_EQ(app13.ExifError, "<none>");
    EXPECT_EQ(app13.APP13Section, 1);

    // A JPEG with only JFIF and a quantization table has none of APP1, COM or APP13, so it reports
    // "Not an EXIF file".
    EXPECT_EQ(read("c.jpg", ExifBuilder::jpeg({ExifBuilder::jfif(), ExifBuilder::quantTable()})).ExifError,
              "Not an EXIF file");
}

TEST_F(ExifRead, OnlyJpgAndTifExtensionsAreRead)
{
    const std::string jpeg = ExifBuilder::jpeg({camera(false).app1()});
    const std::string tiff = camera(false).tiffFile();
    // Only a final .jpg or .tif, in any letter case, is read. .jpeg, .jpe, .tiff, names without an
    // extension, and names where .jpg is not last are all refused.
    const struct
    {
        const char* name;
        const std::string& bytes;
        bool read;
    } cases[] = {
        {"photo.jpg", jpeg, true},   {"photo.JPG", jpeg, true},   {"photo.Jpg", jpeg, true},
        {"photo.tif", tiff, true},   {"photo.TIF", tiff, true},   {"photo.jpeg", jpeg, false},
        {"photo.JPEG", jpeg, false}, {"photo.JPE", jpeg, false},  {"photo.jpe", jpeg, false},
        {"photo.tiff", tiff, false}, {"photo.TIFF", tiff, false}, {"photo.png", jpeg, false},
        {"photo", jpeg, false},      {"jpg", jpeg, false},        {"photo.jpg.txt", jpeg, false},
        {"photo.tif.jpg", jpeg, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TImageInfo info = read(c.name, c.bytes);
        EXPECT_EQ(info.ExifError, c.read ? "<none>" : "Not an EXIF file");
        EXPECT_EQ(info.Make, c.read ? "Canon" : "");
        // FileSize is filled in even for a file whose name is refused.
        EXPECT_EQ(info.FileSize, static_cast<int64_t>(c.bytes.size()));
    }
    // The content decides too: a TIFF under .jpg, a JPEG under .tif.
    EXPECT_EQ(read("swapped.jpg", tiff).ExifError, "Not an EXIF file");
    EXPECT_EQ(read("swapped.tif", jpeg).ExifError, "Not an EXIF file");
}

TEST_F(ExifRead, ExposureTimeAndShutterSpeedFallback)
{
    // 1.0/125 rounds to the same double as the literal 0.008, so an exact comparison holds.
    ExifBuilder b;
    b.rational(TagExposureTime, 1, 125);
    EXPECT_EQ(read("a.jpg", ExifBuilder::jpeg({b.app1()})).ExposureTime, 0.008);

    ExifBuilder fallback;
    // With only a shutter speed v, the exposure time is 1/2^v. Here 697/100 gives 1/2^6.97 ≈
    // 0.00798 s.
    fallback.srational(TagShutterSpeed, 697, 100);
    const double t = read("b.jpg", ExifBuilder::jpeg({fallback.app1()})).ExposureTime;
    EXPECT_DOUBLE_EQ(t, 1 / std::pow(2.0, 6.97));
    EXPECT_NEAR(t, 0.00798, 0.000005);

    // The exposure time wins over the shutter speed in either order.
    ExifBuilder both;
    // Both orders of the two tags are tried, so the exposure time wins by priority, not because it
    // is read last.
    both.srational(TagShutterSpeed, 697, 100).rational(TagExposureTime, 1, 60);
    EXPECT_DOUBLE_EQ(read("c.jpg", ExifBuilder::jpeg({both.app1()})).ExposureTime, 1.0 / 60);
    ExifBuilder both2;
    both2.rational(TagExposureTime, 1, 60).srational(TagShutterSpeed, 697, 100);
    EXPECT_DOUBLE_EQ(read("d.jpg", ExifBuilder::jpeg({both2.app1()})).ExposureTime, 1.0 / 60);
}

// Units 1 and 2 count as 25.4 mm, 3 as 10, 4 as 1 and 5 as 0.001; any other unit counts as 0. A
// missing width works like a width of 0, and a missing resolution leaves the reset value -1.
TEST_F(ExifRead, SensorWidthAndResolutionUnits)
{
    const struct
    {
        uint16_t unit;
        bool withWidth;
        bool withRes;
        double expected;
    } cases[] = {
        {2, true, true, 2272 * 25.4 / 8114.28}, {1, true, true, 2272 * 25.4 / 8114.28},
        {3, true, true, 2272 * 10 / 8114.28},   {4, true, true, 2272 / 8114.28},
        {5, true, true, 2272 * 0.001 / 8114.28}, {6, true, true, 0}, // unknown unit leaves 0 mm per unit
        {2, false, true, 0},                    {2, true, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << c.unit << " width " << c.withWidth << " res " << c.withRes);
        ExifBuilder b;
        if (c.withWidth)
            b.longValue(TagWidth, 2272);
        if (c.withRes)
            b.rational(TagFocalPlaneXRes, 811428, 100);
        // The unit tag is always written, so the last two cases differ only in which of width and
        // resolution is missing.
        b.shortValue(TagFocalPlaneUnit, c.unit);
        const double jpeg = read("a.jpg", ExifBuilder::jpeg({b.app1()})).CCDWidth;
        // The same builder is read as a JPEG and as a TIFF file, and both must give the one
        // expected value.
        const double tiff = read("a.tif", b.tiffFile()).CCDWidth;
        EXPECT_DOUBLE_EQ(jpeg, c.expected);
        EXPECT_DOUBLE_EQ(tiff, c.expected);
    }
}

// SubjectDistance shows how each format becomes a number. One- and two-byte signed values read as
// unsigned, four-byte integers read as signed (so FFFFFFFF gives -1 even when unsigned), and two
// shorts read as one 32-bit value. ASCII, undefined and unknown formats give 0.
TEST_F(ExifRead, IntegersAreNotSignExtendedBelowFourBytes)
{
    const struct
    {
        const char* name;
        uint16_t format;
        uint32_t count;
        std::string value; // little-endian
        double expected;
    } cases[] = {
        {"signed short -1", 8, 1, "\xFF\xFF", 65535},
        {"signed byte -1", 6, 1, "\xFF", 255},
        {"signed long -1", 9, 1, "\xFF\xFF\xFF\xFF", -1},
        {"unsigned long FFFFFFFF", 4, 1, "\xFF\xFF\xFF\xFF", -1},
        {"two shorts join", 3, 2, std::string("\x01\x00\x02\x00", 4), 0x00020001},
        {"rational FFFFFFFF/1", 5, 1, std::string("\xFF\xFF\xFF\xFF\x01\x00\x00\x00", 8), -1},
        {"srational -3/2", 10, 1, std::string("\xFD\xFF\xFF\xFF\x02\x00\x00\x00", 8), -1.5},
        {"float 35.5", 11, 1, std::string("\x00\x00\x0E\x42", 4), 35.5},
        {"double 0.004", 12, 1, std::string("\xFC\xA9\xF1\xD2\x4D\x62\x70\x3F", 8), 0.004},
        {"ascii", 2, 4, std::string("12\0\0", 4), 0},
        {"undefined", 7, 4, "1234", 0},
        {"format 0", 0, 4, "1234", 0},
        {"format 13", 13, 1, "1234", 0},
        {"format 65535", 65535, 1, "1234", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExifBuilder b;
        // raw writes the format, count and bytes exactly as given, so formats and counts that the
        // typed helpers would not produce can be tried.
        b.raw(TagSubjectDistance, c.format, c.count, c.value);
        EXPECT_DOUBLE_EQ(read("a.jpg", ExifBuilder::jpeg({b.app1()})).SubjectDistance, c.expected);
    }
    // The same bytes in big-endian order.
    ExifBuilder mm(true);
    // Big-endian bytes FF FE as a signed short read as 65534, not -2, which confirms there is no
    // sign extension in this order either.
    mm.raw(TagSubjectDistance, 8, 1, "\xFF\xFE").raw(TagFocalLength, 11, 1, std::string("\x42\x0E\x00\x00", 4));
    const TImageInfo info = read("b.jpg", ExifBuilder::jpeg({mm.app1()}));
    EXPECT_EQ(info.SubjectDistance, 65534);
    EXPECT_EQ(info.FocalLength, 35.5);
}

TEST_F(ExifRead, RoundedFieldsTakeHalvesToEven)
{
    const struct
    {
        uint32_t num, den;
        int expected;
    } cases[] = {{5, 2, 2}, {7, 2, 4}, {3, 2, 2}, {49, 10, 5}};
    for (const auto& c : cases) {
        ExifBuilder b;
        // All three integer fields are given the same rational, so each case tests their shared
        // rounding.
        b.rational(TagFlash, c.num, c.den).rational(TagWidth, c.num, c.den).rational(TagHeight, c.num, c.den);
        const TImageInfo info = read("a.jpg", ExifBuilder::jpeg({b.app1()}));
        // Halves go to the even neighbour: 5/2 = 2.5 gives 2, 7/2 = 3.5 gives 4, 3/2 = 1.5 gives
        // 2. A value that is not a half, 4.9, rounds to 5.
        EXPECT_EQ(info.Flash, c.expected) << c.num << "/" << c.den;
        EXPECT_EQ(info.ImageWidth, c.expected);
        EXPECT_EQ(info.ImageHeight, c.expected);
    }
}

TEST_F(ExifRead, TextFields)
{
    ExifBuilder b;
    b.ascii(TagMake, "A Very Long Camera Maker Name Incorporated")       // cut to 32
        .ascii(TagModel, "Model Name That Goes On And On Beyond Forty Chars") // cut to 40
        .ascii(TagDateTime, "  \t2003:05:24 17:09:31 and more");           // trimmed, cut to 20
    // The date is trimmed before it is cut to 20, so the blank that falls at position 20 stays.
    const TImageInfo info = read("a.jpg", ExifBuilder::jpeg({b.app1()}));
    EXPECT_EQ(info.Make, "A Very Long Camera Maker Name In");
    EXPECT_EQ(info.Model, "Model Name That Goes On And On Beyond Fo");
    EXPECT_EQ(info.PhotoDate, "2003:05:24 17:09:31 ");

    // The last byte is dropped whatever it is; a zero byte ends the text;
    // blanks stay in the maker and model; bytes that are not UTF-8 are
    // Windows-1252.
    ExifBuilder c;
    // A count of 5 over "Canon" loses its fifth byte and gives "Cano". In the model, the zero byte
    // ends the text before "junk". For the date, dropping the last byte and stopping at the first
    // zero leaves a trailing blank, which the trim then removes.
    c.raw(TagMake, 2, 5, "Canon")
        .raw(TagModel, 2, 12, std::string("E775\0\0\0junk\0\0", 12))
        .raw(TagDateTime, 2, 22, std::string("2001:08:01 12:57:23 \0\0", 22));
    const TImageInfo d = read("b.jpg", ExifBuilder::jpeg({c.app1()}));
    EXPECT_EQ(d.Make, "Cano");
    EXPECT_EQ(d.Model, "E775");
    EXPECT_EQ(d.PhotoDate, "2001:08:01 12:57:23");

    ExifBuilder e;
    e.ascii(TagMake, "RICOH       ").ascii(TagModel, "Caf\xE9");
    // The Make keeps its trailing blanks. The single byte E9 in the model is not valid UTF-8, so
    // it is taken as Windows-1252 and returned in UTF-8 form.
    const TImageInfo f = read("c.jpg", ExifBuilder::jpeg({e.app1()}));
    EXPECT_EQ(f.Make, "RICOH       ");
    EXPECT_EQ(f.Model, "Caf\xC3\xA9");
}

TEST_F(ExifRead, FirstDirectoryIsTakenRightAfterTheHeader)
{
    // The header names offset 20; the reader looks at 8 (position 17 of the
    // section), finds zeros there and so no entries.
    ExifBuilder b;
    // firstDirectoryAt(20) puts the entries at offset 20 and names 20 in the header. Both
    // containers then find nothing at offset 8, with no error and an empty Make.
    b.firstDirectoryAt(20).ascii(TagMake, "Canon");
    const TImageInfo jpeg = read("a.jpg", ExifBuilder::jpeg({b.app1()}));
    EXPECT_EQ(jpeg.ExifError, "<none>");
    EXPECT_EQ(jpeg.Make, "");
    const TImageInfo tiff = read("a.tif", b.tiffFile());
    EXPECT_EQ(tiff.ExifError, "<none>");
    EXPECT_EQ(tiff.Make, "");
}

TEST_F(ExifRead, ZeroDenominators)
{
    // In the sub-directory: its later entries are lost, the first
    // directory's later entries are still read.
    ExifBuilder sub;
    const int exif = sub.directory();
    sub.link(TagExifOffset, exif).ascii(TagModel, "after");
    // The zero-denominator focal length sits between the exposure time and the flash in the
    // sub-directory. The entry before it is kept, and the entry after it is not read.
    sub.rational(TagExposureTime, 1, 125, exif).rational(TagFocalLength, 35, 0, exif).shortValue(TagFlash, 1, exif);
    for (const bool tiff : {false, true}) {
        const TImageInfo info = read(sub, tiff);
        EXPECT_EQ(info.ExifError, "<none>");
        EXPECT_EQ(info.ExposureTime, 0.008);
        EXPECT_EQ(info.FocalLength, -1);
        // The lost flash differs by container: the JPEG reads 0 and the TIFF keeps the reset -1.
        // The first directory's Model, written after the link, is read in both.
        EXPECT_EQ(info.Flash, tiff ? -1 : 0);
        EXPECT_EQ(info.Model, "after");
    }

    // In the first directory: the reading ends, what came before stays.
    ExifBuilder main;
    // In the first directory the zero denominator ends everything with an error. Make, which came
    // before, stays, and Model, which came after, is never set.
    main.ascii(TagMake, "before").rational(TagFocalLength, 35, 0).ascii(TagModel, "after");
    for (const bool tiff : {false, true}) {
        const TImageInfo info = read(main, tiff);
        EXPECT_EQ(info.ExifError, "Illegal Exif construction");
        EXPECT_EQ(info.Make, "before");
        EXPECT_EQ(info.Model, "");
    }

    // A shutter speed so slow that 1/2^v is not a number is the same kind of
    // value; so is a float that is not finite.
    ExifBuilder slow;
    // v = -2000 gives 1/2^-2000 = 2^2000, far beyond double range. That ends the reading like a
    // zero denominator, so the Model after it is not reached.
    slow.srational(TagShutterSpeed, -2000, 1).ascii(TagModel, "after");
    EXPECT_EQ(read("c.jpg", ExifBuilder::jpeg({slow.app1()})).ExifError, "Illegal Exif construction");
    ExifBuilder nan;
    nan.raw(TagFocalLength, 11, 1, std::string("\x00\x00\xC0\x7F", 4));
    EXPECT_EQ(read("d.jpg", ExifBuilder::jpeg({nan.app1()})).ExifError, "Illegal Exif construction");
    ExifBuilder huge;
    // INT32_MIN / -1 is 2^31, one past the largest 32-bit signed value, and the width reading
    // fails the same way.
    huge.srational(TagWidth, INT32_MIN, -1);
    EXPECT_EQ(read("e.jpg", ExifBuilder::jpeg({huge.app1()})).ExifError, "Illegal Exif construction");
}

TEST_F(ExifRead, TiffWindowOf2050Bytes)
{
    // A value stored beyond the window reads as empty and gives 0; one that
    // straddles its end is cut short and gives 0 too.
    ExifBuilder b;
    // field() writes an entry pointing at a fixed offset, and the bytes are placed there
    // afterwards. Make at 3000 lies wholly beyond the 2,050-byte window. The 8-byte rational at
    // 2046 has only 4 of its bytes inside the window.
    b.field(TagMake, 2, 6, 3000).field(TagFocalLength, 5, 1, 2046).ascii(TagModel, "inside");
    std::string file = b.tiffFile(4096);
    file.replace(3000, 6, "Canon\0", 6);
    file.replace(2046, 8, b.u32(35) + b.u32(1));
    const TImageInfo info = read("a.tif", file);
    EXPECT_EQ(info.ExifError, "<none>");
    EXPECT_EQ(info.Make, "");
    EXPECT_EQ(info.FocalLength, 0);
    EXPECT_EQ(info.Model, "inside");

    // 2,049 bytes are too few, 2,050 are enough.
    EXPECT_EQ(read("b.tif", camera(false).tiffFile(2049)).ExifError, "Illegal Exif construction");
    EXPECT_EQ(read("c.tif", camera(false).tiffFile(2050)).ExifError, "<none>");
    // "II" is taken as a TIFF start but is far too short, which is a construction error. One byte
    // or none is not recognised as TIFF at all.
    EXPECT_EQ(read("d.tif", "II").ExifError, "Illegal Exif construction");
    EXPECT_EQ(read("e.tif", "I").ExifError, "Not an EXIF file");
    EXPECT_EQ(read("f.tif", "").ExifError, "Not an EXIF file");
}

TEST_F(ExifRead, HeaderAndAlignmentErrors)
{
    // tiff() is the bare TIFF block. Each payload below builds its own APP1 prefix around it, or
    // drops it.
    const std::string tiff = camera(false).tiff();
    const struct
    {
        const char* name;
        std::string payload;
        const char* error;
    } cases[] = {
        {"not Exif", std::string("Exof\0\0", 6) + tiff, "Incorrect Exif header"},
        {"missing zero", std::string("Exif\0X", 6) + tiff, "Incorrect Exif header"},
        {"xmp alone", std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33), "Incorrect Exif header"},
        {"short", "Exi", "Incorrect Exif header"},
        {"empty", "", "Incorrect Exif header"},
        {"bad order", std::string("Exif\0\0", 6) + "IM" + tiff.substr(2), "Invalid Exif alignment marker"},
        {"no order", std::string("Exif\0\0", 6), "Invalid Exif alignment marker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TImageInfo info = read("a.jpg", ExifBuilder::jpeg({ExifBuilder::section(0xE1, c.payload)}));
        EXPECT_EQ(info.ExifError, c.error);
        // Flash reads 0, not -1, even when the header is refused.
        EXPECT_EQ(info.Flash, 0);
        EXPECT_EQ(info.Make, "");
    }
}

TEST_F(ExifRead, OtherAppOneAfterExifLeavesItAlone)
{
    const std::string xmp =
        ExifBuilder::section(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42));
    // A later non-EXIF APP1, here XMP, is kept as section 2 but leaves the decoded values alone.
    const TImageInfo info = read("a.jpg", ExifBuilder::jpeg({ExifBuilder::jfif(), camera(false).app1(), xmp}));
    expectCamera(info);
    EXPECT_EQ(info.ExifSection, 1);
    EXPECT_EQ(info.Sections[1].Marker, 0xE1);

    // XMP first, EXIF second: the EXIF section is decoded and clears the error.
    expectCamera(read("b.jpg", ExifBuilder::jpeg({xmp, camera(false).app1()})));
}

TEST_F(ExifRead, IllegallySizedDirectoryKeepsDecoding)
{
    // The first directory claims 200 entries in a section far too small;
    // the real entries are still read.
    ExifBuilder b;
    b.ascii(TagMake, "Canon").rational(TagExposureTime, 1, 125);
    std::string app1 = b.app1();
    // 4 + 6 + 8 skips the marker and length (4 bytes), "Exif" with two zero bytes (6) and the TIFF
    // header (8), landing on the first directory's 16-bit entry count.
    app1.replace(4 + 6 + 8, 2, b.u16(200));
    const TImageInfo info = read("a.jpg", ExifBuilder::jpeg({app1}));
    // The error is recorded, but decoding goes on, so the real entries still give their values.
    EXPECT_EQ(info.ExifError, "Illegally sized directory");
    EXPECT_EQ(info.Make, "Canon");
    EXPECT_EQ(info.ExposureTime, 0.008);

    // Sub-directories of such a directory are still read.
    ExifBuilder withSub;
    const int exif = withSub.directory();
    withSub.ascii(TagMake, "Canon").link(TagExifOffset, exif).rational(TagExposureTime, 1, 125, exif);
    std::string app1Sub = withSub.app1();
    app1Sub.replace(4 + 6 + 8, 2, withSub.u16(200));
    const TImageInfo sub = read("b.jpg", ExifBuilder::jpeg({app1Sub}));
    EXPECT_EQ(sub.ExifError, "Illegally sized directory");
    // The sub-directory linked from the oversized directory is still followed.
    EXPECT_EQ(sub.ExposureTime, 0.008);

    // Same in a TIFF file: 170 entries do not fit the 2,042-byte window.
    std::string tiff = b.tiffFile();
    // The count sits right after the 8-byte header in a TIFF file. 169 entries fit within the
    // window and 170 do not.
    tiff.replace(8, 2, b.u16(170));
    EXPECT_EQ(read("a.tif", tiff).ExifError, "Illegally sized directory");
    tiff.replace(8, 2, b.u16(169));
    EXPECT_EQ(read("b.tif", tiff).ExifError, "<none>");
}

TEST_F(ExifRead, OffsetsThatLeadBackEndTheReading)
{
    // Exif sub-directory naming the first directory again.
    ExifBuilder toFirst;
    const int exif = toFirst.directory();
    toFirst.ascii(TagMake, "Canon").link(TagExifOffset, exif);
    toFirst.rational(TagExposureTime, 1, 125, exif).link(TagInteropOffset, 0, exif);
    // Interoperability naming its own directory.
    ExifBuilder toSelf;
    const int exif2 = toSelf.directory();
    toSelf.link(TagExifOffset, exif2).ascii(TagMake, "Canon", exif2).link(TagInteropOffset, exif2, exif2);
    // A back link ends the reading with an error, whether it points to the first directory or to
    // the directory itself. Make, read before the link, stays.
    for (const ExifBuilder* b : {&toFirst, &toSelf}) {
        for (const bool tiff : {false, true}) {
            const TImageInfo info = read(*b, tiff);
            EXPECT_EQ(info.ExifError, "Illegal Exif construction");
            EXPECT_EQ(info.Make, "Canon");
        }
    }
    // The exposure time comes before the looping interoperability link in the sub-directory, so it
    // is kept too.
    EXPECT_EQ(read("b.jpg", ExifBuilder::jpeg({toFirst.app1()})).ExposureTime, 0.008);

    // An offset into the middle of the directory being read.
    ExifBuilder middle;
    // 8 + 2 + 12 is the start of the second entry, which is this offset tag itself: a place inside
    // the directory still being read.
    middle.ascii(TagMake, "Canon").longValue(TagExifOffset, 8 + 2 + 12);
    EXPECT_EQ(read("c.jpg", ExifBuilder::jpeg({middle.app1()})).ExifError, "Illegal Exif construction");
}

TEST_F(ExifRead, SharedAndDeepSubDirectories)
{
    // Two offset tags naming one directory: read once, no error.
    ExifBuilder shared;
    const int exif = shared.directory();
    // The same directory reached through two different tags is not a loop. It is read once, with
    // no error.
    shared.link(TagExifOffset, exif).link(TagInteropOffset, exif);
    shared.rational(TagExposureTime, 1, 125, exif);
    const TImageInfo info = read("a.jpg", ExifBuilder::jpeg({shared.app1()}));
    EXPECT_EQ(info.ExifError, "<none>");
    EXPECT_EQ(info.ExposureTime, 0.008);

    // A chain of sub-directories: a few levels are fine, a long one is damage.
    for (const int levels : {3, 40}) {
        ExifBuilder chain;
        int parent = 0;
        // Each level links from the previous directory to a new one, so the Make sits levels deep.
        // Three levels are read; forty are refused as damage before the Make is reached.
        for (int k = 0; k < levels; ++k) {
            const int child = chain.directory();
            chain.link(TagExifOffset, child, parent);
            parent = child;
        }
        chain.ascii(TagMake, "deep", parent);
        const TImageInfo deep = read("b.jpg", ExifBuilder::jpeg({chain.app1()}));
        EXPECT_EQ(deep.ExifError, levels == 3 ? "<none>" : "Illegal Exif construction");
        EXPECT_EQ(deep.Make, levels == 3 ? "deep" : "");
    }
}

TEST_F(ExifRead, ReadingIsBoundedOnOverlappingDirectories)
{
    // 2,000 offset tags, each naming a different place in 20 KB of FF bytes:
    // every such "directory" claims 65,535 entries and runs to the end of the
    // data. Millions of entries would follow; the reading stops instead.
    ExifBuilder b;
    // The filler starts after the 8-byte header, the 2-byte count, 2,000 entries of 12 bytes and
    // the 4-byte next offset.
    const uint32_t filler = 8 + 2 + 12 * 2000 + 4;
    for (uint32_t j = 0; j < 2000; ++j)
        b.longValue(TagExifOffset, filler + 7 * j);
    std::string tiff = b.tiff() + std::string(20000, '\xFF');
    const std::string app1 = ExifBuilder::section(0xE1, std::string("Exif\0\0", 6) + tiff);
    EXPECT_EQ(read("a.jpg", ExifBuilder::jpeg({app1})).ExifError, "Illegal Exif construction");
}

TEST_F(ExifRead, PositionsBeyondTheDataReadAsEmpty)
{
    ExifBuilder b;
    const int exif = b.directory();
    b.field(TagMake, 2, 6, 0xFFFFFFF0)                 // offset far beyond
        .field(TagModel, 2, 0x7FFFFFFF, 0xFFFFFF00)      // huge count
        .field(TagDateTime, 2, 0x80000000u, 8)           // negative count: no bytes
        .field(TagFocalLength, 5, 0x40000000, 0xFFFFFF00) // count * 8 beyond 32 bits
        .field(TagExposureTime, 5, 1, 0x80000000u)       // negative offset
        .field(TagExifOffset, 4, 1, 60000);               // sub-directory beyond
    b.longValue(TagWidth, 640, exif);
    // Each out-of-range position reads as no bytes, which gives empty texts and 0 values in both
    // containers.
    for (const bool tiff : {false, true}) {
        const TImageInfo info = read(b, tiff);
        // The sub-directory beyond the data is one whose entries do not fit.
        EXPECT_EQ(info.ExifError, "Illegally sized directory");
        EXPECT_EQ(info.Make, "");
        EXPECT_EQ(info.Model, "");
        EXPECT_EQ(info.PhotoDate, "");
        EXPECT_EQ(info.FocalLength, 0);
        EXPECT_EQ(info.ExposureTime, 0);
        EXPECT_EQ(info.ImageWidth, -1);
    }

    // A count far beyond the data with a good offset takes what is there.
    ExifBuilder rest;
    // Offset 26 is just past the directory: header 8, count 2, one 12-byte entry, next offset 4.
    rest.field(TagModel, 2, 0x7FFFFFFF, 26);
    // "E775" is appended after the block, so it lands at offset 26.
    std::string app1 = rest.app1() + "E775";
    // The section's length bytes are rewritten for the longer section. The length fits in one
    // byte, so the high byte is 0. The length excludes the 2 marker bytes.
    app1[2] = 0;
    app1[3] = static_cast<char>(app1.size() - 2);
    EXPECT_EQ(read("b.jpg", ExifBuilder::jpeg({app1})).Model, "E77"); // the last byte is dropped
}

TEST_F(ExifRead, DamagedSectionsAndFiles)
{
    const std::string exif = camera(false).app1();
    const std::string soi = "\xFF\xD8";
    // A file cut inside a section after EXIF keeps the values without error. A file that ends
    // right after EXIF, or has only EOI after it, still reports a construction error while keeping
    // the camera values. A file without SOI is not recognised at all.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* error;
        bool camera;
    } cases[] = {
        {"empty file", "", "Not an EXIF file", false},
        {"one byte", "\xFF", "Not an EXIF file", false},
        {"not a JPEG", "GIF89a", "Not an EXIF file", false},
        {"only SOI", soi, "Illegal Exif construction", false},
        {"only FF bytes", soi + std::string(100, '\xFF'), "Illegal Exif construction", false},
        {"marker without length", soi + "\xFF\xE1\x00", "Illegal Exif construction", false},
        {"length 0", soi + std::string("\xFF\xE1\x00\x00", 4) + exif, "Illegal Exif construction", false},
        {"length 1", soi + std::string("\xFF\xFE\x00\x01", 4) + exif, "Illegal Exif construction", false},
        {"EXIF cut short", soi + exif.substr(0, exif.size() - 10), "Illegal Exif construction", false},
        {"cut in a later section", soi + exif + ExifBuilder::quantTable().substr(0, 20), "<none>", true},
        {"cut before any camera section", soi + ExifBuilder::quantTable().substr(0, 20), "Not an EXIF file", false},
        {"ends after EXIF", soi + exif, "Illegal Exif construction", true},
        {"EOI right after EXIF", soi + exif + "\xFF\xD9", "Illegal Exif construction", true},
        {"FF padding before markers", soi + "\xFF\xFF\xFF" + exif + ExifBuilder::jpeg({}).substr(2), "<none>",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the .jpg name, so only the content decides the result.
        const TImageInfo info = read("a.jpg", c.bytes);
        EXPECT_EQ(info.ExifError, c.error);
        EXPECT_EQ(info.Make, c.camera ? "Canon" : "");
    }
}

TEST_F(ExifRead, MissingFilesAndFolders)
{
    TImageInfo missing;
    missing.ReadExifFile(dir.file("gone.jpg"));
    // A missing file still records its name, with FileSize -1 and FileDate 0.
    EXPECT_EQ(missing.ExifError, "File not found");
    EXPECT_EQ(missing.FileName, dir.file("gone.jpg"));
    EXPECT_EQ(missing.FileSize, -1);
    EXPECT_EQ(missing.FileDate, 0);

    TImageInfo underFile;
    // dir.write returns the path of a plain file, so this path uses a file as if it were a folder.
    underFile.ReadExifFile(dir.write("plain", "x") + "/photo.jpg");
    EXPECT_EQ(underFile.ExifError, "Path not found");

    // A folder with a .jpg name gets past the name check and then reads as damage.
    ASSERT_EQ(mkdir(dir.file("folder.jpg").c_str(), 0755), 0);
    TImageInfo folder;
    folder.ReadExifFile(dir.file("folder.jpg"));
    EXPECT_EQ(folder.ExifError, "Illegal Exif construction");
}

TEST_F(ExifRead, OneInstanceReadsSeveralFilesIndependently)
{
    TImageInfo info;
    info.ReadExifFile(dir.write("a.jpg", ExifBuilder::jpeg({camera(true).app1()})));
    expectCamera(info);
    // The second read starts from reset values: Make, CCDWidth and ExifSection go back even though
    // the first file set them.
    info.ReadExifFile(dir.write("b.jpg", ExifBuilder::jpeg({ExifBuilder::comment("x")})));
    EXPECT_EQ(info.ExifError, "<none>");
    EXPECT_EQ(info.Make, "");
    EXPECT_EQ(info.CCDWidth, -1);
    EXPECT_EQ(info.ExifSection, -1);
    EXPECT_EQ(info.CommentSection, 1);
}

} // namespace
