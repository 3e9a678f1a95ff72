#include "exif/exifread.h"

#include "platform/osfile.h"
#include "platform/paths.h"
#include "platform/textcodec.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <sys/stat.h>

namespace {

const char* const NoError = "<none>";
const char* const NotExif = "Not an EXIF file";
const char* const BadHeader = "Incorrect Exif header";
const char* const BadAlignment = "Invalid Exif alignment marker";
const char* const BadDirectorySize = "Illegally sized directory";
const char* const BadConstruction = "Illegal Exif construction";

// What an APP1 section holding EXIF data starts with, after its length.
constexpr std::string_view ExifMark("Exif\0\0", 6);

// A value that cannot be decoded (zero denominator, a float that is not a
// finite number, a number too large for its field). Ends the directory it
// is in; a sub-directory swallows it.
struct ExifValueError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Damage that ends the whole reading: a file that ends too soon, directories
// that lead back into themselves or nest too deep.
struct ExifStructureError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Size in bytes of one component of each TIFF format code; codes above 12
// have none.
int BytesPerFormat(int format)
{
    static const int sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return format >= 0 && format <= 12 ? sizes[format] : 0;
}

// Nearest integer, halves to even; a value outside the int range cannot be a
// field's value.
int RoundToInt(double value)
{
    const double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw ExifValueError("number out of range");
    return static_cast<int>(r);
}

// Sequential reading of a file through a small buffer.
class FileReader
{
public:
    explicit FileReader(const std::string& path)
    {
        if (!m_file.open(path, OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting))
            throw ExifStructureError(windowsErrorText(m_file.lastError()));
    }

    // The next byte; a read past the end of the file throws.
    int byte()
    {
        if (m_pos == m_end && !fill())
            throw ExifStructureError("read past the end of the file");
        return static_cast<unsigned char>(m_buffer[m_pos++]);
    }

    // Appends up to count bytes; returns how many there were.
    size_t append(std::string& out, size_t count)
    {
        size_t done = 0;
        while (done < count) {
            if (m_pos == m_end && !fill())
                break;
            const size_t n = std::min(count - done, m_end - m_pos);
            out.append(m_buffer + m_pos, n);
            m_pos += n;
            done += n;
        }
        return done;
    }

    void skip(size_t count)
    {
        std::string ignored;
        append(ignored, count);
    }

private:
    bool fill()
    {
        const long long n = m_file.read(m_offset, m_buffer, sizeof m_buffer);
        if (n < 0)
            throw ExifStructureError(windowsErrorText(m_file.lastError()));
        m_offset += static_cast<uint64_t>(n);
        m_pos = 0;
        m_end = static_cast<size_t>(n);
        return n > 0;
    }

    OsFile m_file;
    uint64_t m_offset = 0;
    char m_buffer[8192];
    size_t m_pos = 0;
    size_t m_end = 0;
};

// A text value: the bytes without the last one (the terminating zero), up to
// the first zero byte, as UTF-8.
std::string TextValue(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    bytes.remove_suffix(1);
    bytes = bytes.substr(0, bytes.find('\0'));
    return decodeLegacyText(std::string(bytes));
}

std::string Trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

} // namespace

void TImageInfo::ResetInfo()
{
    FileName.clear();
    FileDate = 0;
    FileSize = -1;
    ExifError = NoError;
    Make.clear();
    Model.clear();
    PhotoDate.clear();
    ImageWidth = -1;
    ImageHeight = -1;
    Flash = -1;
    FocalLength = -1;
    ExposureTime = -1;
    SubjectDistance = -1;
    CCDWidth = -1;
    FocalPlaneXRes = 0;
    FocalPlaneUnit = 0;
    MotorolaOrder = false;
    ExifData.clear();
    Sections = {};
    SectionsRead = 0;
    m_imageWidthFound = false;
    BeginDirectories();
}

void TImageInfo::BeginDirectories()
{
    m_openDirectories.clear();
    m_directoriesRead.clear();
    m_entriesRead = 0;
}

bool TImageInfo::ReadFileInfo(const std::string& fileName)
{
    struct stat st;
    if (::stat(fileName.c_str(), &st) != 0)
        return false;
    FileName = fileName;
    FileDate = st.st_mtime;
    FileSize = static_cast<int64_t>(st.st_size);
    return true;
}

void TImageInfo::ReadExifFile(const std::string& fileName)
{
    ExifSection = -1;
    CommentSection = -1;
    APP13Section = -1;
    ResetInfo();
    if (!ReadFileInfo(fileName)) {
        // Reported ("File not found", "Path not found", "Access denied"),
        // not shown as a photo without camera data.
        const int err = errno;
        FileName = fileName;
        ExifError = windowsErrorText(windowsErrorFromErrno(err));
        return;
    }

    try {
        ExifError = NotExif;
        std::string extension = extensionOf(fileName);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
        if (extension == ".jpg") {
            if (!ScanJpegMarkers())
                return;
        } else if (extension == ".tif") {
            if (!ReadTiffHeader())
                return;
        } else {
            return;
        }
        if (ExifError == NotExif)
            ExifError = NoError;
    } catch (const std::exception&) {
        ExifError = BadConstruction;
    }
}

bool TImageInfo::ScanJpegMarkers()
{
    FileReader in(FileName);
    std::string start;
    if (in.append(start, 2) < 2 || start != "\xFF\xD8")
        return false;

    SectionsRead = 0;
    bool imageData = false;
    while (!imageData && SectionsRead < MaxSections) {
        int marker;
        do {
            marker = in.byte();
        } while (marker == 0xFF);

        ++SectionsRead;
        const int high = in.byte();
        const int low = in.byte();
        const int length = high * 256 + low;
        if (length < 2)
            throw ExifStructureError("section length below 2");
        TSection& section = Sections[SectionsRead - 1];
        section.Marker = marker;
        section.Length = length;
        section.Bytes.assign({static_cast<char>(high), static_cast<char>(low)});
        if (in.append(section.Bytes, static_cast<size_t>(length - 2)) < static_cast<size_t>(length - 2)) {
            // The file ends inside this section. The sections before it
            // stand, but an EXIF section cut short is damage, not a photo
            // without camera data.
            if (marker == 0xE1 && SectionsRead <= 2)
                throw ExifStructureError("EXIF section cut short");
            break;
        }

        switch (marker) {
        case 0xD9: // end of image
        case 0xDA: // start of scan: the image data follows
            imageData = true;
            break;
        case 0xE0: // APP0 (JFIF) is not kept
            --SectionsRead;
            break;
        case 0xE1:
            if (SectionsRead > 2) {
                --SectionsRead;
            } else if (ExifSection != -1 && section.Bytes.compare(2, 6, ExifMark) != 0) {
                // Another kind of APP1 (XMP, for one) after the EXIF section
                // is kept as it is and does not undo what was decoded.
            } else {
                ExifSection = SectionsRead;
                ProcessExifSegment(section);
            }
            break;
        case 0xED:
            APP13Section = SectionsRead;
            break;
        case 0xFE:
            CommentSection = SectionsRead;
            break;
        default:
            break;
        }
    }
    return ExifSection != -1 || CommentSection != -1 || APP13Section != -1;
}

void TImageInfo::ProcessExifSegment(const TSection& section)
{
    Flash = 0;
    FocalPlaneXRes = 0;
    FocalPlaneUnit = 0;
    ExifError = NoError;

    const std::string& s = section.Bytes;
    if (s.size() < 8 || s.compare(2, 6, ExifMark) != 0) {
        ExifError = BadHeader;
        return;
    }
    const std::string_view order = s.size() >= 10 ? std::string_view(s).substr(8, 2) : std::string_view();
    if (order == "II") {
        MotorolaOrder = false;
    } else if (order == "MM") {
        MotorolaOrder = true;
    } else {
        ExifError = BadAlignment;
        return;
    }

    ExifData = s;
    BeginDirectories();
    ReadDirectory(17, 9, section.Length - 6);
    ComputeSensorWidth();
}

bool TImageInfo::ReadTiffHeader()
{
    FileReader in(FileName);
    std::string order;
    in.append(order, 2);
    if (order == "II")
        MotorolaOrder = false;
    else if (order == "MM")
        MotorolaOrder = true;
    else
        return false;

    in.skip(6);
    ExifData.clear();
    if (in.append(ExifData, 2042) < 2042)
        throw ExifStructureError("TIFF file shorter than 2,050 bytes");
    BeginDirectories();
    ReadDirectory(1, -7, 2042);
    ComputeSensorWidth();
    return true;
}

void TImageInfo::ComputeSensorWidth()
{
    if (FocalPlaneXRes != 0)
        CCDWidth = (m_imageWidthFound ? ImageWidth : 0) * FocalPlaneUnit / FocalPlaneXRes;
}

void TImageInfo::ReadDirectory(int64_t Start, int64_t Base, int64_t Length)
{
    const int64_t n = Get16(Start);
    const int64_t end = Start + 2 + 12 * n;
    if (end > Base + Length)
        ExifError = BadDirectorySize;
    if (n == 0)
        return;

    m_directoriesRead.insert(Start);
    m_openDirectories.emplace_back(Start, Start + 2);
    struct Closer
    {
        std::vector<std::pair<int64_t, int64_t>>& open;
        ~Closer() { open.pop_back(); }
    } closer{m_openDirectories};

    const int64_t dataEnd = static_cast<int64_t>(ExifData.size());
    for (int64_t i = 0; i < n; ++i) {
        const int64_t e = Start + 2 + 12 * i;
        if (e > dataEnd)
            break; // entries beyond the data read as zeros: tag 0, passed over
        if (++m_entriesRead > MaxEntries)
            throw ExifStructureError("too many directory entries");
        m_openDirectories.back().second = e + 12;
        const int tag = Get16(e);
        const int format = Get16(e + 2);
        const int64_t count = Get32(e + 4);
        const int64_t size = count * BytesPerFormat(format);
        const int64_t v = size <= 4 ? e + 8 : Get32(e + 8) + Base;
        const std::string_view value = ValueBytes(v, size);

        switch (tag) {
        case 0x010F:
            Make = utf8Left(TextValue(value), 32);
            break;
        case 0x0110:
            Model = utf8Left(TextValue(value), 40);
            break;
        case 0x0132:
            PhotoDate = utf8Left(Trimmed(TextValue(value)), 20);
            break;
        case 0x829A:
            ExposureTime = ValueAsNumber(value, format);
            break;
        case 0x9201:
            if (ExposureTime == -1) {
                const double t = 1 / std::pow(2.0, ValueAsNumber(value, format));
                if (!std::isfinite(t))
                    throw ExifValueError("shutter speed out of range");
                ExposureTime = t;
            }
            break;
        case 0x9206:
            SubjectDistance = ValueAsNumber(value, format);
            break;
        case 0x9209:
            Flash = RoundToInt(ValueAsNumber(value, format));
            break;
        case 0x920A:
            FocalLength = ValueAsNumber(value, format);
            break;
        case 0xA002:
            ImageWidth = RoundToInt(ValueAsNumber(value, format));
            m_imageWidthFound = true;
            break;
        case 0xA003:
            ImageHeight = RoundToInt(ValueAsNumber(value, format));
            break;
        case 0xA20E:
            FocalPlaneXRes = ValueAsNumber(value, format);
            break;
        case 0xA210:
            switch (RoundToInt(ValueAsNumber(value, format))) {
            case 1:
            case 2: FocalPlaneUnit = 25.4; break;
            case 3: FocalPlaneUnit = 10; break;
            case 4: FocalPlaneUnit = 1; break;
            case 5: FocalPlaneUnit = 0.001; break;
            default: break;
            }
            break;
        case 0x8769: // Exif sub-directory
        case 0xA005: // Interoperability sub-directory
            FollowOffset(Get32(v) + Base, Base, Length);
            break;
        default:
            break;
        }
    }
}

void TImageInfo::FollowOffset(int64_t Start, int64_t Base, int64_t Length)
{
    for (const auto& [first, readEnd] : m_openDirectories) {
        if (Start >= first && Start < readEnd)
            throw ExifStructureError("directory leads back into itself");
    }
    if (m_directoriesRead.count(Start) != 0)
        return; // its values are in already
    if (static_cast<int>(m_openDirectories.size()) >= MaxDirectoryDepth)
        throw ExifStructureError("directories nested too deep");
    try {
        ReadDirectory(Start, Base, Length);
    } catch (const ExifValueError&) {
        // A value that cannot be decoded ends the sub-directory only.
    }
}

double TImageInfo::ValueAsNumber(std::string_view Bytes, int Format) const
{
    switch (Format) {
    case 1: case 3: case 4: case 6: case 8: case 9:
        return BytesAsInteger(Bytes);
    case 5:
    case 10: {
        if (Bytes.size() < 8)
            return 0; // missing or cut short by the end of the data
        const double numerator = BytesAsInteger(Bytes.substr(0, 4));
        const double denominator = BytesAsInteger(Bytes.substr(4, 4));
        if (denominator == 0)
            throw ExifValueError("zero denominator");
        return numerator / denominator;
    }
    case 11:
    case 12: {
        const size_t width = Format == 11 ? 4 : 8;
        if (Bytes.size() < width)
            return 0;
        uint64_t bits = 0;
        for (size_t k = 0; k < width; ++k) {
            const auto b = static_cast<unsigned char>(Bytes[MotorolaOrder ? k : width - 1 - k]);
            bits = (bits << 8) | b;
        }
        const double value = Format == 11 ? double(std::bit_cast<float>(static_cast<uint32_t>(bits)))
                                           : std::bit_cast<double>(bits);
        if (!std::isfinite(value))
            throw ExifValueError("not a finite number");
        return value;
    }
    default:
        return 0;
    }
}

int32_t TImageInfo::BytesAsInteger(std::string_view Bytes) const
{
    // Every byte shifts the ones before it 8 bits up, so only the last four
    // joined count: the last four bytes in big-endian data, the first four
    // in little-endian data. Fewer than four bytes are not sign-extended.
    uint32_t result = 0;
    const size_t n = Bytes.size();
    if (MotorolaOrder) {
        for (size_t k = n > 4 ? n - 4 : 0; k < n; ++k)
            result = (result << 8) | static_cast<unsigned char>(Bytes[k]);
    } else {
        for (size_t k = std::min<size_t>(n, 4); k-- > 0;)
            result = (result << 8) | static_cast<unsigned char>(Bytes[k]);
    }
    return static_cast<int32_t>(result);
}

int TImageInfo::ByteAt(int64_t Position) const
{
    if (Position < 1 || Position > static_cast<int64_t>(ExifData.size()))
        return 0;
    return static_cast<unsigned char>(ExifData[static_cast<size_t>(Position - 1)]);
}

int TImageInfo::Get16(int64_t Position) const
{
    const int a = ByteAt(Position);
    const int b = ByteAt(Position + 1);
    return MotorolaOrder ? (a << 8) | b : (b << 8) | a;
}

int32_t TImageInfo::Get32(int64_t Position) const
{
    uint32_t result = 0;
    for (int k = 0; k < 4; ++k) {
        const int64_t p = MotorolaOrder ? Position + k : Position + 3 - k;
        result = (result << 8) | static_cast<uint32_t>(ByteAt(p));
    }
    return static_cast<int32_t>(result);
}

std::string_view TImageInfo::ValueBytes(int64_t Position, int64_t Size) const
{
    const auto length = static_cast<int64_t>(ExifData.size());
    if (Size <= 0 || Position < 1 || Position > length)
        return {};
    return std::string_view(ExifData).substr(static_cast<size_t>(Position - 1),
                                             static_cast<size_t>(std::min(Size, length - Position + 1)));
}
