#pragma once
// TRasterIO reads image files into a bitmap and writes a bitmap to image
// files, the format chosen by the file name's extension (compared
// lower-cased):
//
//   reading: .jpg .jpeg .jpe JPEG      .png PNG          .tif .tiff TIFF
//            .pcx PCX                  .gif GIF          .bmp .dib .rle Windows bitmap
//            .cur cursor  .ico icon    .wmf .emf metafile (refused, see below)
//            .tga .targa .vda .icb .vst .win Targa
//            .pxm .ppm .pgm .pbm portable pixmap family
//            .webp .wbp WebP (libwebp) .heic .heif .hif HEIF (libheif)
//   writing: .jpg .jpeg .pcx .gif .tif .tiff .png .bmp .tga .pxm .pbm .pgm .ppm
//            .webp .wbp (lossy at JPEGQuality)
//
// (".wbp" and ".hif" are the three-letter forms under which an album stores
// WebP and HEIF photos.)
//
// Any other extension (".jpe", ".targa" and ".dib" when writing) sets Failed
// and touches neither the target nor the disk. A file that cannot be opened
// raises ERasterError "Cannot open file <name>", one that cannot be created
// "Cannot create file <name>"; a write that fails half way (a full disk)
// raises "Cannot write file <name>: <reason>" and removes the partial file.
// A file that cannot be decoded sets Failed (FailReason() tells why) and
// leaves the target as it was. Metafiles are vector drawings this program does
// not render: they set Failed with that reason.
//
// Params belongs to the component and is never reset: settings made for one
// save stay in force for the next. Reading a JPEG fills Markers with its COM
// and APP0..APP15 segments in file order, and a later JPEG save writes them
// back, so a photo read, changed and saved keeps its EXIF data; reading any
// other format empties Markers.

#include "imaging/rastercomponent.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class ERasterError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class TJPEGColorSpace { jcRGB, jcGray, jcYCbCr, jcCMYK, jcYCCK };
enum class TJPEGDCTMethod { jdmIntegerSlow, jdmIntegerFast, jdmFloat };
// jsAtLeast: the smallest picture that still covers the request (page
// copies are made from it without ever scaling up).
enum class TJPEGScale { jsAuto, jsFullSize, jsHalf, jsQuarter, jsEighth, jsAtLeast };

// One COM or APPn segment: its marker code (0xFE, 0xE0..0xEF) and its bytes
// without the length field.
struct TRasterMarker
{
    uint8_t Code = 0;
    std::vector<uint8_t> Data;
    bool operator==(const TRasterMarker&) const = default;
};

struct TRasterIOParams
{
    TJPEGColorSpace JPEGColorSpace = TJPEGColorSpace::jcYCbCr;
    int JPEGQuality = 50;                 // 1..100
    TJPEGDCTMethod JPEGDCTMethod = TJPEGDCTMethod::jdmIntegerSlow; // reading and writing
    bool JPEGOptimalHuffman = false;
    int JPEGSmoothing = 0;                // 0..100
    bool JPEGProgressive = false;
    TJPEGScale JPEGScale = TJPEGScale::jsFullSize;
    int RequestedWidth = 0;               // target size of the automatic scale; 0 = the image size
    int RequestedHeight = 0;
    int DpiX = 96;                        // set from each image that states a resolution
    int DpiY = 96;
    std::vector<TRasterMarker> Markers;
};

// What the last successful load found in the file (for "image info").
struct TRasterFileInfo
{
    std::string Format;        // "JPEG", "PNG", ...
    int Width = 0;             // the picture's size in the file
    int Height = 0;
    int BitsPerPixel = 0;      // as stored (8 for a palette, 24, 32, 48, 1, ...)
    std::string ColorSpace;    // JPEG: "YCbCr", "Gray", "RGB", "CMYK", "YCCK"
    bool Progressive = false;  // JPEG progressive, PNG interlaced, GIF interlaced
    int ScaleDenominator = 1;  // JPEG: 1, 2, 4 or 8
};

// Chooses the JPEG scale denominator: for jsAuto with a non-zero request the
// one of 1, 2, 4, 8 whose (width div d) x (height div d) comes closest to
// requested width x height, the smaller one on a tie; for jsAtLeast the
// largest of 1, 2, 4, 8 with width / d >= requested width and height / d >=
// requested height (a zero request leaves its side free); 2, 4, 8 for the
// forced scales; otherwise 1.
int chooseJpegScaleDenominator(TJPEGScale scale, int imageWidth, int imageHeight, int requestedWidth,
                               int requestedHeight);

enum class TRasterFileFormat {
    None, JPEG, PNG, TIFF, PCX, GIF, Metafile, BMP, Cursor, Icon, Targa, PortablePixmap, WebP, HEIF
};

// The reader / writer a file name selects (None for unknown extensions).
TRasterFileFormat readerForFile(const std::string& fileName);
TRasterFileFormat writerForFile(const std::string& fileName);

class TRasterIO : public TRasterComponent
{
public:
    TRasterIOParams Params;

    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    void SaveToFileJPEG(const std::string& fileName);
    void SaveToFileBMP(const std::string& fileName);

    // Decodes bytes already in memory as the given format, as LoadFromFile
    // does after opening the file (used by the fuzz targets and tests).
    void LoadFromMemory(const uint8_t* data, size_t size, TRasterFileFormat format);

    bool Failed() const { return m_failed; }
    const std::string& FailReason() const { return m_failReason; }
    const TRasterFileInfo& FileInfo() const { return m_info; }

private:
    // Clears Failed; false without a target.
    bool begin();
    void save(const std::string& fileName, TRasterFileFormat format);
    void fail(const std::string& reason);

    bool m_failed = false;
    std::string m_failReason;
    TRasterFileInfo m_info;
    std::unique_ptr<uint8_t[]> m_fileBuffer; // the last file read, kept for the next one
    size_t m_fileCapacity = 0;
};
