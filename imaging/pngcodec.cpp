// PNG through libpng. Every colour type and depth is read: palettes and grey
// are expanded, 16-bit samples scaled to 8 bits, and transparent pixels
// blended over the background colour. A 1-bit black-and-white picture (grey,
// or a two-entry black/white palette) stays a 1-bit bitmap; everything else
// becomes 24 bits. Rows are decoded straight into the bitmap; only a picture
// with transparency needs a row buffer (or, interlaced, a buffer for the
// whole picture).
//
// libpng reports errors by longjmp; as in the JPEG codec every setjmp lives in
// a function whose locals are plain data.
#include "imaging/rastercodecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <png.h>

namespace {

// The job is shared by reading and writing: out is the destination when decoding and the source
// bitmap when encoding. The callbacks find the job through libpng's error and io pointers.
struct PngJob
{
    png_structp png;
    png_infop info;
    const uint8_t* data;
    size_t size;
    // This is the read cursor into data, advanced by readData.
    size_t pos;
    char message[256];
    CodecContext* ctx;
    TRasterBitmap* out;
    // reading
    png_uint_32 width, height;
    int bitDepth, colorType, interlace;
    // setTransforms sets these. oneBit keeps packed 1-bit rows, invert flips their bits, and alpha
    // routes rows through buffer for blending.
    bool oneBit, invert, alpha;
    uint8_t* buffer; // malloc'd: a BGRA row, or the whole BGRA picture when interlaced
    // writing
    ByteBuffer* sink;
};

// libpng's text is kept for decodePNG's failure message, then control longjmps to the setjmp of
// the phase that is running.
void pngError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void readData(png_structp png, png_bytep data, size_t length)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // Comparing against the remaining bytes, rather than computing pos + length, cannot overflow;
    // png_error does not return.
    if (length > job->size - job->pos)
        png_error(png, "Unexpected end of file");
    std::memcpy(data, job->data + job->pos, length);
    job->pos += length;
}

void reportProgress(CodecContext* ctx, int percent) noexcept
{
    try {
        ctx->report(percent);
    } catch (...) {
    }
}

bool readHeader(PngJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    // libpng itself rejects a side over MaxDimension, and the next line caps a single chunk
    // allocation at 16 MiB (16 << 20 bytes).
    png_set_user_limits(job->png, TRasterBitmap::MaxDimension, TRasterBitmap::MaxDimension);
    png_set_chunk_malloc_max(job->png, 16u << 20);
    png_set_read_fn(job->png, job, readData);
    png_read_info(job->png, job->info);
    png_get_IHDR(job->png, job->info, &job->width, &job->height, &job->bitDepth, &job->colorType, &job->interlace,
                 nullptr, nullptr);
    return true;
}

bool setTransforms(PngJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_structp png = job->png;
    const bool trns = png_get_valid(png, job->info, PNG_INFO_tRNS) != 0;
    job->oneBit = false;
    job->invert = false;
    // A transparency chunk rules out the 1-bit path, since transparent pixels must be blended.
    if (job->bitDepth == 1 && !trns) {
        if (job->colorType == PNG_COLOR_TYPE_GRAY) {
            job->oneBit = true;
        } else if (job->colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int count = 0;
            if (png_get_PLTE(png, job->info, &palette, &count) && count == 2) {
                codec::Palette p;
                p.count = 2;
                for (int i = 0; i < 2; ++i) {
                    p.r[i] = palette[i].red;
                    p.g[i] = palette[i].green;
                    p.b[i] = palette[i].blue;
                }
                // Only a two-entry palette that isBlackWhite accepts stays 1-bit; invert records
                // the order that isBlackWhite reports.
                job->oneBit = p.isBlackWhite(job->invert);
            }
        }
    }
    // Everything else becomes 8-bit BGR: palettes and low-depth grey are expanded, tRNS becomes an
    // alpha channel, 16-bit samples are scaled down, and grey is copied to three channels.
    if (!job->oneBit) {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        job->alpha = (job->colorType & PNG_COLOR_MASK_ALPHA) || trns;
        // Without alpha the rows are three bytes per pixel and go straight into the 24-bit bitmap.
        if (!job->alpha)
            png_set_strip_alpha(png);
    }
    // This makes libpng return full rows in each of the seven interlace passes;
    // png_read_update_info applies every transform chosen above.
    png_set_interlace_handling(png);
    png_read_update_info(png, job->info);
    return true;
}

bool readRows(PngJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_structp png = job->png;
    TRasterBitmap& out = *job->out;
    // An interlaced file is read seven times over every row, each pass refining the same row. The
    // buffer therefore keeps one BGRA row per picture row, while a plain file reuses a single row.
    const int passes = job->interlace != PNG_INTERLACE_NONE ? 7 : 1;
    const int h = int(job->height), w = int(job->width);
    const size_t rgbaStride = size_t(w) * 4;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            uint8_t* row = out.scanLine(y);
            if (job->alpha)
                row = job->buffer + (passes > 1 ? rgbaStride * size_t(y) : 0);
            png_read_row(png, row, nullptr);
            // Blending and inversion run only once a row is final, after the last pass.
            if (passes == 1 || pass == passes - 1) {
                if (job->alpha) {
                    const TColor bg = job->ctx->background;
                    uint8_t* d = out.scanLine(y);
                    for (int x = 0; x < w; ++x) {
                        const uint8_t* s = row + x * 4;
                        // Buffer rows are B, G, R, A, so red is s[2].
                        codec::blendOver(d + x * 3, s[2], s[1], s[0], s[3], bg);
                    }
                } else if (job->invert) {
                    for (size_t i = 0, n = (size_t(w) + 7) / 8; i < n; ++i)
                        row[i] = uint8_t(~row[i]);
                }
            }
            // Progress counts rows over all passes: with 7 passes of 100 rows, pass 3 row 49 gives
            // (300 + 50) * 100 / 700 = 50.
            reportProgress(job->ctx, int((int64_t(pass) * h + y + 1) * 100 / (int64_t(passes) * h)));
        }
    }
    return true;
}

} // namespace

bool decodePNG(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return ctx.fail("Not a PNG file (bad signature)");
    auto job = std::make_unique<PngJob>();
    // Zeroing leaves buffer null, so Destroy's free does nothing when no buffer was allocated.
    std::memset(job.get(), 0, sizeof(PngJob));
    job->data = data;
    job->size = size;
    job->ctx = &ctx;
    job->out = &out;
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.get(), pngError, pngWarning);
    if (!job->png)
        return ctx.fail("PNG reader could not start");
    job->info = png_create_info_struct(job->png);
    // This runs on every return after the read struct exists, freeing libpng's structures and the
    // row buffer.
    struct Destroy {
        PngJob* j;
        ~Destroy()
        {
            png_destroy_read_struct(&j->png, j->info ? &j->info : nullptr, nullptr);
            std::free(j->buffer);
        }
    } destroy{job.get()};
    if (!job->info)
        return ctx.fail("PNG reader could not start");

    auto failure = [&]() { return ctx.fail(std::string("Damaged PNG file: ") + job->message); };
    if (!readHeader(job.get()) || !setTransforms(job.get()))
        return failure();
    // The size checks run after the header is read and before any pixel memory is taken.
    if (!codec::plausibleSize(job->width, job->height, size, ctx)
        || !codec::allocate(out, job->width, job->height, job->oneBit ? TPixelFormat::pf1bit : TPixelFormat::pf24bit, ctx))
        return false;
    if (job->alpha) {
        // calloc allocates one zero-filled BGRA row, or one per picture row when the file is
        // interlaced.
        const size_t rows = job->interlace != PNG_INTERLACE_NONE ? job->height : 1;
        job->buffer = static_cast<uint8_t*>(std::calloc(rows, size_t(job->width) * 4));
        if (!job->buffer)
            return ctx.fail("Not enough memory for the PNG picture");
    }
    if (!readRows(job.get()))
        return failure();

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // Only metre units are converted: 3780 pixels per metre times 0.0254 is 96.012, stored as 96.
    if (png_get_pHYs(job->png, job->info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX && resY) {
        ctx.params->DpiX = roundEven(resX * 0.0254);
        ctx.params->DpiY = roundEven(resY * 0.0254);
    }
    const int channels = png_get_channels(job->png, job->info);
    ctx.info.Format = "PNG";
    ctx.info.Width = int(job->width);
    ctx.info.Height = int(job->height);
    const int fileChannels = job->colorType == PNG_COLOR_TYPE_PALETTE ? 1
        : job->colorType == PNG_COLOR_TYPE_GRAY ? 1 : job->colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
        : job->colorType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    (void)channels;
    // Bits per pixel describe the file: 16-bit RGBA is 64 and an 8-bit palette is 8.
    ctx.info.BitsPerPixel = job->bitDepth * fileChannels;
    ctx.info.ColorSpace = job->colorType == PNG_COLOR_TYPE_PALETTE ? "Palette"
        : (job->colorType & PNG_COLOR_MASK_COLOR) ? "RGB" : "Gray";
    ctx.info.Progressive = job->interlace != PNG_INTERLACE_NONE;
    return true;
}

// ---------------------------------------------------------------- writing

namespace {

void writeData(png_structp png, png_bytep data, size_t length)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    bool ok = true;
    // An exception must not unwind through libpng's C frames, so it is caught here and turned into
    // a libpng error.
    try {
        job->sink->insert(job->sink->end(), data, data + length);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        png_error(png, "Not enough memory");
}

void flushData(png_structp) {}

bool writeRows(PngJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_structp png = job->png;
    const TRasterBitmap& bmp = *job->out;
    png_set_write_fn(png, job, writeData, flushData);
    // 1-bit bitmaps are written as 1-bit grey and everything else as 8-bit RGB, without
    // interlacing.
    png_set_IHDR(png, job->info, png_uint_32(bmp.width()), png_uint_32(bmp.height()), bmp.is1() ? 1 : 8,
                 bmp.is1() ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const TRasterIOParams& p = *job->ctx->params;
    // This is the inverse of the reading conversion: 96 dpi / 0.0254 is about 3779.53, stored as
    // 3780 pixels per metre.
    if (p.DpiX > 0 && p.DpiY > 0)
        png_set_pHYs(png, job->info, png_uint_32(roundEven(p.DpiX / 0.0254)), png_uint_32(roundEven(p.DpiY / 0.0254)),
                     PNG_RESOLUTION_METER);
    png_write_info(png, job->info);
    // The bitmap's rows are blue-green-red, and png_set_bgr makes libpng take them in that order.
    if (bmp.is24())
        png_set_bgr(png);
    for (int y = 0; y < bmp.height(); ++y) {
        png_write_row(png, const_cast<uint8_t*>(bmp.scanLine(y)));
        reportProgress(job->ctx, int(int64_t(y + 1) * 100 / bmp.height()));
    }
    png_write_end(png, job->info);
    return true;
}

} // namespace

bool encodePNG(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx)
{
    auto job = std::make_unique<PngJob>();
    std::memset(job.get(), 0, sizeof(PngJob));
    job->ctx = &ctx;
    // The const_cast only fills the shared out field; writeRows reads the bitmap through a const
    // reference.
    job->out = const_cast<TRasterBitmap*>(&bmp);
    // writeData appends the encoded bytes after whatever out already holds.
    job->sink = &out;
    job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job.get(), pngError, pngWarning);
    if (!job->png)
        return ctx.fail("PNG writer could not start");
    job->info = png_create_info_struct(job->png);
    struct Destroy {
        PngJob* j;
        ~Destroy() { png_destroy_write_struct(&j->png, j->info ? &j->info : nullptr); }
    } destroy{job.get()};
    if (!job->info)
        return ctx.fail("PNG writer could not start");
    if (!writeRows(job.get()))
        return ctx.fail(std::string("PNG writing failed: ") + job->message);
    return true;
}
