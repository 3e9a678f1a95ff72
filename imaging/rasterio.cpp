/*
 * Picks a codec from the file extension and runs TRasterIO's load and save paths. LoadFromFile
 * reads the whole file into a buffer kept on the component and passes it to LoadFromMemory.
 * LoadFromMemory decodes into a temporary bitmap and swaps it into the target only on success.
 * Saving encodes into memory first and creates the file only afterwards, so a codec failure leaves
 * the disk untouched. Each public call begins with begin(); codec problems set Failed, while open,
 * create and write errors throw ERasterError.
 */
#include "imaging/rasterio.h"

#include "imaging/rastercodecs.h"
#include "platform/osfile.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct ExtensionRow
{
    const char* ext;
    TRasterFileFormat format;
};

// Linear search where the first match wins; ext must already be lower-case for a match.
template <size_t N>
TRasterFileFormat lookUp(const ExtensionRow (&table)[N], const std::string& ext)
{
    for (const ExtensionRow& row : table)
        if (ext == row.ext)
            return row.format;
    return TRasterFileFormat::None;
}

std::string lowerExtension(const std::string& fileName)
{
    std::string ext = extensionOf(fileName);
    // Passing each byte as unsigned char keeps tolower defined for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// A whole file read into the component's buffer, which is kept for the next
// file (a grid or a command reads hundreds in a row) unless it grew large.
// (Not mapped: a file cut short by another program while mapped would kill
// the process with SIGBUS.)
bool readWholeFile(const std::string& fileName, std::unique_ptr<uint8_t[]>& buffer, size_t& capacity, size_t& size)
{
    OsFile file;
    if (!file.open(fileName, OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting))
        return false;
    const long long length = file.size();
    // Refuses a negative length and anything over 2 GiB, so the size fits a size_t even where that
    // is 32 bits.
    if (length < 0 || uint64_t(length) > (uint64_t(1) << 31))
        return false;
    size = size_t(length);
    // Allocates only when the file outgrows the buffer; a smaller file reuses it. An empty file
    // still gets one byte so get() is not null.
    if (size > capacity || !buffer) {
        try {
            buffer.reset(new uint8_t[std::max<size_t>(size, 1)]); // no need to clear: every byte is read
        } catch (const std::bad_alloc&) {
            // new threw before reset, so the old buffer is still held; capacity 0 makes the next
            // call allocate afresh.
            capacity = 0;
            return false;
        }
        capacity = std::max<size_t>(size, 1);
    }
    size_t done = 0;
    while (done < size) {
        const long long n = file.read(done, buffer.get() + done, size - done);
        // A zero or negative count, from an early end or an error, ends the read with failure
        // instead of looping.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

TRasterFileFormat readerForFile(const std::string& fileName)
{
    static const ExtensionRow table[] = {
        {".jpg", TRasterFileFormat::JPEG}, {".jpeg", TRasterFileFormat::JPEG}, {".jpe", TRasterFileFormat::JPEG},
        {".png", TRasterFileFormat::PNG},
        {".tif", TRasterFileFormat::TIFF}, {".tiff", TRasterFileFormat::TIFF},
        {".pcx", TRasterFileFormat::PCX},
        {".gif", TRasterFileFormat::GIF},
        {".wmf", TRasterFileFormat::Metafile}, {".emf", TRasterFileFormat::Metafile},
        {".bmp", TRasterFileFormat::BMP}, {".dib", TRasterFileFormat::BMP}, {".rle", TRasterFileFormat::BMP},
        {".cur", TRasterFileFormat::Cursor},
        {".ico", TRasterFileFormat::Icon},
        {".tga", TRasterFileFormat::Targa}, {".targa", TRasterFileFormat::Targa}, {".vda", TRasterFileFormat::Targa},
        {".icb", TRasterFileFormat::Targa}, {".vst", TRasterFileFormat::Targa}, {".win", TRasterFileFormat::Targa},
        {".pxm", TRasterFileFormat::PortablePixmap}, {".ppm", TRasterFileFormat::PortablePixmap},
        {".pgm", TRasterFileFormat::PortablePixmap}, {".pbm", TRasterFileFormat::PortablePixmap},
        {".webp", TRasterFileFormat::WebP}, {".wbp", TRasterFileFormat::WebP},
        {".heic", TRasterFileFormat::HEIF}, {".heif", TRasterFileFormat::HEIF}, {".hif", TRasterFileFormat::HEIF},
    };
    return lookUp(table, lowerExtension(fileName));
}

TRasterFileFormat writerForFile(const std::string& fileName)
{
    // A subset of the reading table: .jpe, .dib, .rle, .targa, .ico, .cur, .wmf and .heic, among
    // others, give None here.
    static const ExtensionRow table[] = {
        {".jpg", TRasterFileFormat::JPEG}, {".jpeg", TRasterFileFormat::JPEG},
        {".pcx", TRasterFileFormat::PCX},
        {".gif", TRasterFileFormat::GIF},
        {".tif", TRasterFileFormat::TIFF}, {".tiff", TRasterFileFormat::TIFF},
        {".png", TRasterFileFormat::PNG},
        {".bmp", TRasterFileFormat::BMP},
        {".tga", TRasterFileFormat::Targa},
        {".pxm", TRasterFileFormat::PortablePixmap}, {".pbm", TRasterFileFormat::PortablePixmap},
        {".pgm", TRasterFileFormat::PortablePixmap}, {".ppm", TRasterFileFormat::PortablePixmap},
        {".webp", TRasterFileFormat::WebP}, {".wbp", TRasterFileFormat::WebP},
    };
    return lookUp(table, lowerExtension(fileName));
}

void TRasterIO::fail(const std::string& reason)
{
    m_failed = true;
    m_failReason = reason;
}

bool TRasterIO::begin()
{
    m_failed = false;
    m_failReason.clear();
    // Without a target, every public call returns quietly and leaves Failed clear.
    return target() != nullptr;
}

void TRasterIO::LoadFromFile(const std::string& fileName)
{
    if (!begin())
        return;
    const TRasterFileFormat format = readerForFile(fileName);
    if (format == TRasterFileFormat::None) {
        fail("Unknown picture file type \"" + extensionOf(fileName) + "\"");
        return;
    }
    size_t size = 0;
    if (!readWholeFile(fileName, m_fileBuffer, m_fileCapacity, size))
        throw ERasterError("Cannot open file " + fileName);
    LoadFromMemory(m_fileBuffer.get(), size, format);
    // Runs after the decode because the data points into this buffer; buffers over 16 MiB are
    // released, smaller ones stay for the next load.
    if (m_fileCapacity > (size_t(16) << 20)) {
        m_fileBuffer.reset();
        m_fileCapacity = 0;
    }
}

void TRasterIO::LoadFromMemory(const uint8_t* data, size_t size, TRasterFileFormat format)
{
    if (!begin())
        return;
    TRasterBitmap* dest = target();
    // Markers survive only a successful JPEG decode: other formats empty them here, and a failed
    // JPEG decode empties them below.
    if (format != TRasterFileFormat::JPEG)
        Params.Markers.clear();
    CodecContext ctx;
    ctx.background = Background();
    ctx.params = &Params;
    ctx.progress = [this](int percent) { progress(percent); };
    progressRestart();
    // progressRestart sets the last value to -1, so this 0 is always raised.
    progress(0);
    TRasterBitmap picture;
    bool ok = false;
    if (data == nullptr)
        size = 0;
    static const uint8_t none = 0;
    // Null data becomes a static byte with size 0, so no decoder is handed a null pointer.
    if (!data)
        data = &none;
    switch (format) {
    case TRasterFileFormat::JPEG: ok = decodeJPEG(data, size, picture, ctx); break;
    case TRasterFileFormat::PNG: ok = decodePNG(data, size, picture, ctx); break;
    case TRasterFileFormat::TIFF: ok = decodeTIFF(data, size, picture, ctx); break;
    case TRasterFileFormat::PCX: ok = decodePCX(data, size, picture, ctx); break;
    case TRasterFileFormat::GIF: ok = decodeGIF(data, size, picture, ctx); break;
    case TRasterFileFormat::BMP: ok = decodeBMP(data, size, picture, ctx); break;
    case TRasterFileFormat::Cursor:
    case TRasterFileFormat::Icon: ok = decodeIcon(data, size, picture, ctx); break;
    case TRasterFileFormat::Targa: ok = decodeTarga(data, size, picture, ctx); break;
    case TRasterFileFormat::PortablePixmap: ok = decodePNM(data, size, picture, ctx); break;
    case TRasterFileFormat::WebP: ok = decodeWebP(data, size, picture, ctx); break;
    case TRasterFileFormat::HEIF: ok = decodeHEIF(data, size, picture, ctx); break;
    case TRasterFileFormat::Metafile:
        ctx.fail("Windows metafiles are drawings, not pictures; they cannot be loaded");
        break;
    case TRasterFileFormat::None: ctx.fail("Unknown picture file type"); break;
    }
    if (!ok) {
        if (format == TRasterFileFormat::JPEG)
            Params.Markers.clear();
        // Falls back to a generic reason when the codec recorded none; the target is left
        // unchanged.
        fail(ctx.error.empty() ? "The picture cannot be read" : ctx.error);
        return;
    }
    m_info = ctx.info;
    // The new picture is swapped in only here; the previous one leaves with the local picture.
    // Then 100 is raised and the host is told to repaint.
    dest->swap(picture);
    progress(100);
    targetChanged();
}

void TRasterIO::SaveToFile(const std::string& fileName)
{
    if (!begin())
        return;
    const TRasterFileFormat format = writerForFile(fileName);
    if (format == TRasterFileFormat::None) {
        fail("Pictures cannot be written as \"" + extensionOf(fileName) + "\" files");
        return;
    }
    save(fileName, format);
}

void TRasterIO::SaveToFileJPEG(const std::string& fileName)
{
    // Forces the format whatever the extension, so the name is not checked against the writer
    // table.
    if (begin())
        save(fileName, TRasterFileFormat::JPEG);
}

void TRasterIO::SaveToFileBMP(const std::string& fileName)
{
    if (begin())
        save(fileName, TRasterFileFormat::BMP);
}

void TRasterIO::save(const std::string& fileName, TRasterFileFormat format)
{
    // Safe to dereference, because every caller runs save only after begin() found a target.
    const TRasterBitmap& bmp = *target();
    if (bmp.empty()) {
        fail("There is no picture to write");
        return;
    }
    CodecContext ctx;
    ctx.background = Background();
    ctx.params = &Params;
    ctx.progress = [this](int percent) { progress(percent); };
    progressRestart();
    progress(0);
    ByteBuffer bytes;
    bool ok = false;
    try {
        switch (format) {
        case TRasterFileFormat::JPEG: ok = encodeJPEG(bmp, bytes, ctx); break;
        case TRasterFileFormat::PNG: ok = encodePNG(bmp, bytes, ctx); break;
        case TRasterFileFormat::TIFF: ok = encodeTIFF(bmp, bytes, ctx); break;
        case TRasterFileFormat::PCX: ok = encodePCX(bmp, bytes, ctx); break;
        case TRasterFileFormat::GIF: ok = encodeGIF(bmp, bytes, ctx); break;
        case TRasterFileFormat::BMP: ok = encodeBMP(bmp, bytes, ctx); break;
        case TRasterFileFormat::Targa: ok = encodeTarga(bmp, bytes, ctx); break;
        case TRasterFileFormat::WebP: ok = encodeWebP(bmp, bytes, ctx); break;
        case TRasterFileFormat::PortablePixmap: {
            const std::string ext = lowerExtension(fileName);
            // The variant letter comes from the extension; .pxm and any other name fall to 'x'.
            ok = encodePNM(bmp, bytes, ctx, ext == ".pbm" ? 'p' : ext == ".pgm" ? 'g' : ext == ".ppm" ? 'c' : 'x');
            break;
        }
        default: ctx.fail("Pictures cannot be written in this format"); break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        ctx.fail("Not enough memory to write the picture");
    }
    if (!ok) {
        fail(ctx.error);
        return;
    }
    OsFile file;
    // Opened only after encoding succeeded, so a refused format never creates or truncates a file.
    if (!file.open(fileName, OsFile::ReadWrite, OsFile::DenyNone, OsFile::CreateAlways))
        throw ERasterError("Cannot create file " + fileName);
    if (!file.write(0, bytes.data(), bytes.size())) {
        // Uses the errno text when the file wrapper recorded one, and otherwise the Windows error
        // text.
        const std::string reason = file.lastErrno() ? std::strerror(file.lastErrno()) : windowsErrorText(file.lastError());
        file.close();
        // The file is closed and then removed, so no partial file stays on disk.
        std::remove(fileName.c_str());
        throw ERasterError("Cannot write file " + fileName + ": " + reason);
    }
    file.close();
    // Raised only once the whole file is written.
    progress(100);
}
