// TIFF through libtiff, reading the first directory of the file from memory.
// Bilevel strip pictures (one 1-bit sample, uncompressed, PackBits, LZW,
// Deflate or CCITT fax) stay 1-bit; everything else goes through libtiff's
// RGBA interface, oriented top-left, and is blended over the background where
// it has transparency. Written files are 24-bit RGB (or 1-bit min-is-black),
// LZW with the horizontal predictor for colour, CCITT group 4 for bilevel.
//
// libtiff's messages go to handlers that keep the last one as the failure
// reason instead of printing it; its allocations are limited per call.
#include "imaging/rastercodecs.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include <tiffio.h>

namespace {

// One handle serves both directions: data and size describe the file being read, sink receives the
// file being written, and pos is the cursor for either. The same object is the user data of the
// message handlers, so message collects libtiff's complaints for the caller.
struct MemFile
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    // A non-null sink puts the handle in writing mode; memSeek, memSize and memMap branch on it.
    ByteBuffer* sink = nullptr; // writing
    // A seek may move pos past the end; memRead then returns 0 bytes, and memWrite grows the
    // buffer up to pos + n.
    uint64_t pos = 0;
    std::string message;
};

// Copies what is left from pos, up to n bytes, and returns a short count at the end. Example: size
// 100, pos 90, n 20 gives 10 bytes and leaves pos at 100.
tmsize_t memRead(thandle_t h, void* buf, tmsize_t n)
{
    auto* f = static_cast<MemFile*>(h);
    if (n <= 0)
        return 0;
    const size_t avail = f->pos < f->size ? f->size - size_t(f->pos) : 0;
    const size_t take = std::min<size_t>(size_t(n), avail);
    if (take)
        std::memcpy(buf, f->data + f->pos, take);
    f->pos += take;
    return tmsize_t(take);
}

// Writes at pos and grows the sink to pos + n first when needed. A write in reading mode, or a
// failed resize caught below, returns -1 as the failure count.
tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n)
{
    auto* f = static_cast<MemFile*>(h);
    if (!f->sink || n < 0)
        return -1;
    try {
        const uint64_t end = f->pos + uint64_t(n);
        if (end > f->sink->size())
            f->sink->resize(size_t(end));
        std::memcpy(f->sink->data() + f->pos, buf, size_t(n));
        f->pos = end;
    } catch (...) {
        return -1;
    }
    return n;
}

// The end for SEEK_END is the sink's current size while writing and the input size while reading;
// the new position is returned.
toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto* f = static_cast<MemFile*>(h);
    const uint64_t size = f->sink ? f->sink->size() : f->size;
    uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : size;
    f->pos = base + off;
    return f->pos;
}

int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h)
{
    auto* f = static_cast<MemFile*>(h);
    return f->sink ? f->sink->size() : f->size;
}
// Reading: the file is already in memory, so libtiff may use it as a
// mapping (libtiff's own path for mapped files is the one most used).
int memMap(thandle_t h, void** base, toff_t* size)
{
    auto* f = static_cast<MemFile*>(h);
    if (f->sink || !f->data)
        return 0;
    *base = const_cast<uint8_t*>(f->data);
    *size = f->size;
    return 1;
}
// Nothing to release: the mapping is the caller's own buffer.
void memUnmap(thandle_t, void*, toff_t) {}

// Only the first message is kept, prefixed with the module name and cut at 511 characters. The
// nonzero return tells libtiff the message was handled, so it is not passed on to the global
// handler.
int errorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* f = static_cast<MemFile*>(user);
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    if (f->message.empty())
        f->message = std::string(module ? module : "TIFF") + ": " + text;
    return 1;
}

// Warnings are dropped.
int warningHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// TIFFClose runs on every return path, including the early failures in decodeTIFF and encodeTIFF.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Opens a TIFF on the MemFile with both handlers pointed at it and a 256 MiB cap on any single
// libtiff allocation. The options are freed as soon as the open call returns. A failed open gives
// an empty TiffPtr, with the reason, if any, in f.message.
TiffPtr openMemory(MemFile& f, const char* mode)
{
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, errorHandler, &f);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, warningHandler, &f);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(256) << 20);
    TIFF* t = TIFFClientOpenExt("memory", mode, &f, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap,
                                opts);
    TIFFOpenOptionsFree(opts);
    return TiffPtr(t);
}

} // namespace

// Checks the byte-order mark and then opens the first directory. It reads the size and layout tags
// and rejects sizes that the data cannot hold. A plain bilevel strip image is then read row by row
// into a 1-bit bitmap; anything else goes through the RGBA raster into 24 bits. Resolution and
// format details go to ctx.
bool decodeTIFF(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    // Eight bytes is the classic TIFF header: byte order, magic number and first directory offset.
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        return ctx.fail("Not a TIFF file (bad byte-order mark)");
    MemFile f;
    f.data = data;
    f.size = size;
    TiffPtr tif = openMemory(f, "r");
    if (!tif)
        return ctx.fail("Damaged TIFF file: " + (f.message.empty() ? std::string("cannot read its header") : f.message));

    uint32_t w = 0, h = 0;
    // These start values stand where a tag is absent and the Defaulted call leaves the variable
    // alone.
    uint16_t bps = 1, spp = 1, photometric = 0, compression = 1, planar = 1;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    // With no photometric tag, three or more samples are taken as RGB and fewer as grey.
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (w == 0 || h == 0)
        return ctx.fail("Damaged TIFF file: no picture size");
    if (!TRasterBitmap::sizeAllowed(w, h))
        return ctx.fail("The picture is too large (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)");
    // Uncompressed samples must all be in the file; compressed ones within reason.
    if (compression == COMPRESSION_NONE) {
        // Bytes per row, rounded up, times the rows. Example: w = 100, bps = 1, spp = 1 needs
        // ceil(12.5) = 13 bytes per row, so 13 * h bytes in all.
        const double needed = std::ceil(double(w) * bps * spp / 8.0) * h;
        if (needed > double(size))
            return ctx.fail("Damaged TIFF file: pixel data are cut short");
    } else if (!codec::plausibleSize(w, h, size, ctx)) {
        return false;
    }

    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    // Tiled files and any orientation other than top-left fall to the RGBA path, which can handle
    // them.
    const bool bilevel = bps == 1 && spp == 1 && !TIFFIsTiled(tif.get()) && orientation == ORIENTATION_TOPLEFT
        && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);

    if (bilevel) {
        if (!codec::allocate(out, w, h, TPixelFormat::pf1bit, ctx))
            return false;
        const tmsize_t lineSize = TIFFScanlineSize(tif.get());
        // A scan line must fit into one row of the 1-bit bitmap, or the memcpy below would overrun
        // it.
        if (lineSize <= 0 || size_t(lineSize) > out.stride())
            return ctx.fail("Damaged TIFF file: bad scan line size");
        std::vector<uint8_t> line(static_cast<size_t>(lineSize));
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(tif.get(), line.data(), y, 0) < 0)
                return ctx.fail("Damaged TIFF file: " + (f.message.empty() ? std::string("cannot read row") : f.message));
            uint8_t* row = out.scanLine(int(y));
            std::memcpy(row, line.data(), size_t(lineSize));
            // Min-is-white bits are inverted so that the bitmap always holds min-is-black bits,
            // the same meaning the encoder writes back.
            if (photometric == PHOTOMETRIC_MINISWHITE)
                for (tmsize_t i = 0; i < lineSize; ++i)
                    row[i] = uint8_t(~row[i]);
            // The product is taken in 64 bits so that tall pictures cannot overflow it. Example: y
            // = 49, h = 200 reports 25.
            ctx.report(int(int64_t(y + 1) * 100 / h));
        }
    } else {
        // libtiff writes the reason for refusal into this buffer.
        char emsg[1024] = "";
        if (!TIFFRGBAImageOK(tif.get(), emsg))
            return ctx.fail(std::string("Unsupported TIFF file: ") + emsg);
        std::unique_ptr<uint32_t[]> raster;
        try {
            // One packed 32-bit RGBA word per pixel; the product is taken in size_t.
            raster.reset(new uint32_t[size_t(w) * h]);
        } catch (const std::bad_alloc&) {
            return ctx.fail("Not enough memory for the TIFF picture");
        }
        // Top-left orientation makes raster row 0 the top row whatever the file says. The final 0
        // lets libtiff carry on past read errors instead of stopping.
        if (!TIFFReadRGBAImageOriented(tif.get(), w, h, raster.get(), ORIENTATION_TOPLEFT, 0))
            return ctx.fail("Damaged TIFF file: " + (f.message.empty() ? std::string("cannot read the picture") : f.message));
        if (!codec::allocate(out, w, h, TPixelFormat::pf24bit, ctx))
            return false;
        const TColor bg = ctx.background;
        uint16_t extraCount = 0;
        uint16_t* extra = nullptr;
        // Any extra sample at all is treated as alpha.
        TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        const bool hasAlpha = extraCount > 0;
        for (uint32_t y = 0; y < h; ++y) {
            const uint32_t* s = raster.get() + size_t(y) * w;
            uint8_t* d = out.scanLine(int(y));
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t p = s[x];
                const unsigned r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
                // Only partly transparent pixels are blended; opaque ones are copied. Example: r =
                // 100, a = 128 over a red background of 255 gives 100 + (255 * 127 + 127) / 255 =
                // 100 + 127 = 227, capped at 255.
                if (hasAlpha && a != 255) {
                    // The RGBA interface hands premultiplied colours for
                    // associated and unassociated alpha alike.
                    d[x * 3] = uint8_t(std::min(255u, b + (colorBlue(bg) * (255 - a) + 127) / 255));
                    d[x * 3 + 1] = uint8_t(std::min(255u, g + (colorGreen(bg) * (255 - a) + 127) / 255));
                    d[x * 3 + 2] = uint8_t(std::min(255u, r + (colorRed(bg) * (255 - a) + 127) / 255));
                } else {
                    // The 24-bit rows store blue, green, red in that order.
                    d[x * 3] = uint8_t(b);
                    d[x * 3 + 1] = uint8_t(g);
                    d[x * 3 + 2] = uint8_t(r);
                }
            }
        }
        ctx.report(100);
    }

    float xres = 0, yres = 0;
    uint16_t resUnit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &resUnit);
    // Both values must be present, positive, below a million, and have a real unit before they
    // replace the caller's DPI.
    if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yres)
        && xres > 0 && yres > 0 && xres < 1e6 && yres < 1e6 && resUnit != RESUNIT_NONE) {
        // Pixels per centimetre become pixels per inch. Example: 118.11 * 2.54 rounds to 300.
        const double k = resUnit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        ctx.params->DpiX = std::max(1, roundEven(xres * k));
        ctx.params->DpiY = std::max(1, roundEven(yres * k));
    }
    ctx.info.Format = "TIFF";
    ctx.info.Width = int(w);
    ctx.info.Height = int(h);
    // This reports the file's own depth, not that of the decoded bitmap.
    ctx.info.BitsPerPixel = bps * spp;
    // Any other photometric value is reported as Gray.
    ctx.info.ColorSpace = photometric == PHOTOMETRIC_RGB ? "RGB"
        : photometric == PHOTOMETRIC_PALETTE ? "Palette"
        : photometric == PHOTOMETRIC_SEPARATED ? "CMYK"
        : photometric == PHOTOMETRIC_YCBCR ? "YCbCr" : "Gray";
    return true;
}

// Writes one directory: CCITT group 4 min-is-black for 1-bit bitmaps, otherwise 8-bit RGB with LZW
// and the horizontal predictor. Rows are passed one by one through a reused line buffer.
bool encodeTIFF(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx)
{
    MemFile f;
    f.sink = &out;
    // Writing starts from an empty buffer at position 0.
    out.clear();
    TiffPtr tif = openMemory(f, "w");
    if (!tif)
        return ctx.fail("TIFF writer could not start: " + f.message);
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(bmp.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(bmp.height()));
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // A DPI below 1 is written as 1.
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(std::max(1, ctx.params->DpiX)));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(std::max(1, ctx.params->DpiY)));
    if (bmp.is1()) {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // The whole bilevel picture goes into a single strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(bmp.height()));
    } else {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // Passing 0 lets libtiff choose the number of rows per strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    }
    std::vector<uint8_t> line(bmp.stride());
    for (int y = 0; y < bmp.height(); ++y) {
        const uint8_t* s = bmp.scanLine(y);
        if (bmp.is1()) {
            std::memcpy(line.data(), s, bmp.stride());
        } else {
            for (int x = 0; x < bmp.width(); ++x) {
                // The bitmap's blue, green, red bytes are reordered into TIFF's red, green, blue.
                line[x * 3] = s[x * 3 + 2];
                line[x * 3 + 1] = s[x * 3 + 1];
                line[x * 3 + 2] = s[x * 3];
            }
        }
        // Rows are written in order, from top to bottom.
        if (TIFFWriteScanline(t, line.data(), uint32_t(y), 0) < 0)
            return ctx.fail("TIFF writing failed: " + f.message);
        ctx.report(int(int64_t(y + 1) * 100 / bmp.height()));
    }
    if (!TIFFWriteDirectory(t))
        return ctx.fail("TIFF writing failed: " + f.message);
    // Closing flushes the remaining data into the buffer. Errors raised during that flush reach
    // f.message only then, so the message is checked afterwards.
    tif.reset();
    if (!f.message.empty())
        return ctx.fail("TIFF writing failed: " + f.message);
    return true;
}
