#pragma once
// TImageInfo: the camera data of one JPEG or TIFF photo (maker, model, date,
// size, flash, focal length, exposure, distance, sensor width) and the short
// text that the photo information box shows. It reads the file directly
// with plain file input; no imaging library is involved. One instance serves
// one request: create it, call ReadExifFile, read the fields or SummaryText.
//
// Which files are read
//   Only names ending in ".jpg" or ".tif" (in any case). ".jpeg", ".jpe",
//   ".tiff" and every other extension give "Not an EXIF file" whatever the
//   file holds: albums store their photos under these two extensions.
//
// JPEG files: the sections before the image data
//   offset size  field
//   0      2     FF D8 (start of image)
//   2      ...   sections: any number of FF bytes, the marker code (1 byte),
//                the length L (2 bytes, big-endian, counting itself), then
//                L - 2 bytes. Scanning ends at DA (start of scan) or D9.
//   At most 20 sections are kept. APP0 (E0, JFIF) sections are not kept. An
//   APP1 (E1) section is decoded as EXIF only while it is the first or second
//   kept section; a later one is not kept. COM (FE) and APP13 (ED) are
//   remembered. A file with none of APP1, COM or APP13 is not an EXIF file.
//
// JPEG APP1 "Exif" section (ExifData, positions count from 1)
//   position size  field
//   1        2     section length L
//   3        6     "Exif" 00 00
//   9        2     "II" (little-endian) or "MM" (big-endian)
//   11       2     42
//   13       4     offset of the first directory (not used: the first
//                  directory is always taken at position 17)
//   17       ...   first directory; value offsets o name position o + 9
//
// TIFF files (ExifData is the file's bytes 8 to 2049)
//   offset size  field
//   0      2     "II" or "MM"
//   2      2     42 (not checked)
//   4      4     offset of the first directory (not used: always taken at 8)
//   8      2042  the window that is decoded; value offset o names position
//                o - 7 of ExifData, and anything beyond byte 2049 reads as
//                empty. A file shorter than 2,050 bytes is not read.
//
// Directory (positions in ExifData)
//   0      2     number of entries n
//   2      12*n  entries: tag (2), format (2), count (4, signed), value (4):
//                the value itself when count * size of one component <= 4,
//                else the offset of the value
//   Only the first directory and the sub-directories named by the tags
//   8769 (Exif) and A005 (Interoperability) are read; the link to a next
//   directory is not followed.
//
// Damaged data
//   Every position is checked: bytes beyond ExifData read as zero (numbers)
//   or are missing (values), so nothing is ever read outside the data. A
//   rational with a zero denominator, a floating-point value that is not a
//   finite number, or a number that does not fit the field ends the
//   directory it is in: silently in a sub-directory, with "Illegal Exif
//   construction" in the first one. An offset tag that leads back into a
//   directory being read (to its start or to an entry already read),
//   sub-directories nested deeper than MaxDirectoryDepth, or more than
//   MaxEntries entries in one block end the whole reading with "Illegal
//   Exif construction". A directory reached a second time is not read
//   again. ReadExifFile never throws.

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// How SummaryText writes dates and decimal numbers. The library has no Qt:
// the program passes the user's short date format and decimal separator,
// folivo-cli and the tests the fixed defaults (ISO date of the local time
// zone, "." as separator).
struct SummaryFormat
{
    // The file's last-write time as a short date.
    std::function<std::string(std::time_t)> shortDate = isoDate;
    std::string decimalSeparator = ".";

    // "YYYY-MM-DD" in the local time zone.
    static std::string isoDate(std::time_t time);
};

class TImageInfo
{
public:
    static constexpr int MaxSections = 20;
    static constexpr int MaxDirectoryDepth = 8;
    static constexpr int MaxEntries = 100000;

    // A JPEG section kept while scanning: its marker code, its length (which
    // counts the two length bytes) and its bytes, the length bytes first.
    struct TSection
    {
        int Marker = 0;
        int Length = 0;
        std::string Bytes;
    };

    // Fills the fields from one file. Never throws: failures end up in
    // ExifError, and the fields keep what was decoded until then.
    void ReadExifFile(const std::string& fileName);

    // The text of the photo information box: two lines when ExifError is
    // not "<none>", eleven otherwise, joined with CR LF.
    std::string SummaryText(const SummaryFormat& format = SummaryFormat()) const;

    // File data.
    std::string FileName;       // the name passed in (empty when not found)
    std::time_t FileDate = 0;   // last-write time, seconds since 1970 (UTC)
    int64_t FileSize = -1;      // bytes
    std::string ExifError = "<none>";

    // Camera data. Texts are UTF-8 (bytes that are not UTF-8 are read as
    // Windows-1252) and end at the first zero byte.
    std::string Make;           // at most 32 characters, tag 010F
    std::string Model;          // at most 40 characters, tag 0110
    std::string PhotoDate;      // at most 20 characters, tag 0132
    int ImageWidth = -1;        // tag A002
    int ImageHeight = -1;       // tag A003
    int Flash = -1;             // tag 9209; 0 once an EXIF section is decoded
    double FocalLength = -1;    // millimetres, tag 920A
    double ExposureTime = -1;   // seconds, tag 829A, or from 9201
    double SubjectDistance = -1; // tag 9206
    double CCDWidth = -1;       // sensor width in millimetres, computed
    double FocalPlaneXRes = 0;  // tag A20E
    double FocalPlaneUnit = 0;  // millimetres per unit of tag A210

    // Decoding state.
    bool MotorolaOrder = false; // big-endian data ("MM")
    std::string ExifData;       // the bytes being decoded; positions from 1
    std::array<TSection, MaxSections> Sections; // section i is Sections[i - 1]
    int SectionsRead = 0;
    int ExifSection = -1;       // section numbers (from 1), -1 when none
    int CommentSection = -1;
    int APP13Section = -1;

private:
    void ResetInfo();
    bool ReadFileInfo(const std::string& fileName);
    bool ScanJpegMarkers();
    bool ReadTiffHeader();
    void ProcessExifSegment(const TSection& section);
    void BeginDirectories();
    void ReadDirectory(int64_t Start, int64_t Base, int64_t Length);
    void FollowOffset(int64_t Start, int64_t Base, int64_t Length);
    void ComputeSensorWidth();

    double ValueAsNumber(std::string_view Bytes, int Format) const;
    int32_t BytesAsInteger(std::string_view Bytes) const;
    int Get16(int64_t Position) const;
    int32_t Get32(int64_t Position) const;
    int ByteAt(int64_t Position) const;
    std::string_view ValueBytes(int64_t Position, int64_t Size) const;

    bool m_imageWidthFound = false;
    // Directories being read, each as its start and the end of the entries
    // read so far; every directory start read; entries decoded.
    std::vector<std::pair<int64_t, int64_t>> m_openDirectories;
    std::set<int64_t> m_directoriesRead;
    int m_entriesRead = 0;
};
