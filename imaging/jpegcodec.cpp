// JPEG through libjpeg (libjpeg-turbo): decoding at 1/1, 1/2, 1/4 or 1/8 scale
// straight into the bitmap's blue-green-red rows, and encoding with the
// component's JPEG settings and its saved markers.
//
// libjpeg reports errors by calling error_exit, which must not return; ours
// longjmps back to the phase that called the library. Every setjmp lives in a
// small function whose locals are plain data, so no destructor is skipped;
// the C++ work (markers, allocation) happens between the phases.
//
// A file is refused (Failed) when it does not start with FF D8 FF, when
// libjpeg raises an error, or when it warns that the compressed data are
// damaged (premature end, bad Huffman code, lost restart marker): those
// pixels would be made up. Harmless warnings (extraneous bytes between
// segments, an odd JFIF version) are accepted. A progressive file with more
// than MaxScans scans is refused, which bounds the decoding time of hostile
// files.
#include "imaging/rastercodecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Upper bound on input_scan_number, checked in decodeProgress while rows are decoded.
constexpr int MaxScans = 256;

// pub must be the first member, because libjpeg hands back cinfo->err, which errorExit and
// emitMessage cast to ErrorManager*. message holds the formatted text that decodeJPEG or
// encodeJPEG put into their failure messages.
struct ErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool pixelsDone; // warnings after the last row no longer matter
};

// The message is formatted before the jump, since afterwards only err->message carries the reason;
// the longjmp lands in whichever phase function last called setjmp.
void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Negative levels are warnings. Every warning is counted, but only the four listed data-damage
// codes abort the decode, and only while rows are still being produced.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    cinfo->err->num_warnings++;
    if (err->pixelsDone)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
        (*cinfo->err->format_message)(cinfo, err->message);
        std::longjmp(err->jump, 1);
    default:
        break;
    }
}

// This silences libjpeg's default printing of messages; the reason reaches the user through
// message instead.
void outputMessage(j_common_ptr) {}

// decodeJPEG zeroes the job, so tooManyScans and pixelsDone start false; decodeProgress reaches it
// through cinfo.client_data.
struct DecodeJob
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progressMgr;
    CodecContext* ctx;
    TRasterBitmap* out;
    bool tooManyScans;
};

// The exception is swallowed because the call comes from inside libjpeg's C frames, which an
// exception must not cross; encodeRows uses it too.
void reportProgress(CodecContext* ctx, int percent) noexcept
{
    try {
        ctx->report(percent);
    } catch (...) {
    }
}

void decodeProgress(j_common_ptr cinfo)
{
    auto* job = static_cast<DecodeJob*>(cinfo->client_data);
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > MaxScans) {
        job->tooManyScans = true;
        // The chosen code only triggers errorExit; libraryFailure sees tooManyScans and writes its
        // own scan message instead.
        ERREXIT(cinfo, JERR_NOT_COMPILED); // any error: the message is replaced
    }
    const jpeg_progress_mgr* p = cinfo->progress;
    if (p->pass_limit > 0 && p->total_passes > 0) {
        // This is the fraction of all passes done. Example: completed_passes 1, pass_counter 50,
        // pass_limit 100 and total_passes 2 give (1 + 0.5) / 2 = 0.75, reported as 75.
        const double done = (p->completed_passes + double(p->pass_counter) / p->pass_limit) / p->total_passes;
        reportProgress(job->ctx, int(done * 100));
    }
}

// Phase 1: reads the header. Returns false on a libjpeg error.
bool readHeader(DecodeJob* job, const uint8_t* data, size_t size)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
    // COM and APP0..APP15 segments are kept in full (up to 0xFFFF bytes), so decodeJPEG can copy
    // them into params.Markers for a later encode.
    jpeg_save_markers(&job->cinfo, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&job->cinfo, JPEG_APP0 + m, 0xFFFF);
    if (jpeg_read_header(&job->cinfo, TRUE) != JPEG_HEADER_OK) {
        // No libjpeg error filled the message on this path, so one is written here for
        // libraryFailure.
        std::snprintf(job->err.message, sizeof job->err.message, "The file holds no picture");
        return false;
    }
    return true;
}

// Phase 2: sets the output and computes its size.
bool prepareOutput(DecodeJob* job, int denominator, J_DCT_METHOD method)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_decompress_struct& c = job->cinfo;
    // CMYK and YCCK are read as four inks and converted in decodeRows. libjpeg converts every
    // other space to three-byte BGR rows, which match the 24-bit bitmap.
    if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK)
        c.out_color_space = JCS_CMYK;
    else
        c.out_color_space = JCS_EXT_BGR;
    c.scale_num = 1;
    c.scale_denom = static_cast<unsigned>(denominator);
    c.dct_method = method;
    // This fills output_width and output_height for the chosen scale, which decodeJPEG checks and
    // allocates before any row is decoded.
    jpeg_calc_output_dimensions(&c);
    return true;
}

// Phase 3: decodes every row into the bitmap.
bool decodeRows(DecodeJob* job)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_decompress_struct& c = job->cinfo;
    // The monitor is attached only here, so the scan cap and progress reports apply to
    // decompression, not to header reading.
    c.progress = &job->progressMgr;
    jpeg_start_decompress(&c);
    TRasterBitmap& out = *job->out;
    const bool cmyk = c.out_color_space == JCS_CMYK;
    JSAMPARRAY cmykRow = nullptr;
    if (cmyk)
        cmykRow = (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, c.output_width * 4, 1);
    while (c.output_scanline < c.output_height) {
        const int y = static_cast<int>(c.output_scanline);
        if (cmyk) {
            jpeg_read_scanlines(&c, cmykRow, 1);
            const uint8_t* s = cmykRow[0];
            uint8_t* d = out.scanLine(y);
            const bool adobe = c.saw_Adobe_marker;
            for (JDIMENSION x = 0; x < c.output_width; ++x, s += 4, d += 3) {
                // Adobe files store inverted inks; others store plain ones.
                unsigned cc = s[0], mm = s[1], yy = s[2], kk = s[3];
                if (!adobe) {
                    cc = 255 - cc; mm = 255 - mm; yy = 255 - yy; kk = 255 - kk;
                }
                // Each channel is its ink times black over 255, rounded. Example: a non-Adobe
                // pixel stored as all zeros inverts to 255 each and gives (255*255+127)/255 = 255,
                // white.
                d[2] = uint8_t((cc * kk + 127) / 255);
                d[1] = uint8_t((mm * kk + 127) / 255);
                d[0] = uint8_t((yy * kk + 127) / 255);
            }
        } else {
            // Non-CMYK samples already come out as BGR, so libjpeg writes straight into the bitmap
            // row.
            JSAMPROW rows[1] = {out.scanLine(y)};
            jpeg_read_scanlines(&c, rows, 1);
        }
    }
    // This is set before finishing, so damage warnings in data after the last row no longer fail a
    // picture whose pixels are complete.
    job->err.pixelsDone = true;
    jpeg_finish_decompress(&c);
    return true;
}

const char* colorSpaceName(J_COLOR_SPACE cs)
{
    switch (cs) {
    case JCS_GRAYSCALE: return "Gray";
    case JCS_RGB: return "RGB";
    case JCS_YCbCr: return "YCbCr";
    case JCS_CMYK: return "CMYK";
    case JCS_YCCK: return "YCCK";
    default: return "unknown";
    }
}

J_DCT_METHOD dctMethod(TJPEGDCTMethod m)
{
    switch (m) {
    case TJPEGDCTMethod::jdmIntegerFast: return JDCT_IFAST;
    case TJPEGDCTMethod::jdmFloat: return JDCT_FLOAT;
    default: return JDCT_ISLOW;
    }
}

} // namespace

// Fixed scales return their denominator. jsAtLeast picks the largest of 8, 4, 2 that still leaves
// both sides at least the requested size: 4000x3000 asked for 600x400 gives 4, since 8 would need
// 4800 wide. jsAuto falls through to the closest-area search.
int chooseJpegScaleDenominator(TJPEGScale scale, int imageWidth, int imageHeight, int requestedWidth,
                               int requestedHeight)
{
    switch (scale) {
    case TJPEGScale::jsHalf: return 2;
    case TJPEGScale::jsQuarter: return 4;
    case TJPEGScale::jsEighth: return 8;
    case TJPEGScale::jsFullSize: return 1;
    case TJPEGScale::jsAuto: break;
    case TJPEGScale::jsAtLeast:
        for (int d : {8, 4, 2})
            if (int64_t(imageWidth) >= int64_t(requestedWidth) * d && int64_t(imageHeight) >= int64_t(requestedHeight) * d)
                return d;
        return 1;
    }
    // For jsAuto, the scale whose pixel count is nearest the requested area wins; ties keep the
    // smaller denominator, since only a strictly smaller difference replaces best. Example:
    // 4000x3000 asked for 1000x750 has areas 12000000, 3000000, 750000 and 187500, so 4 wins.
    const int64_t wanted = int64_t(requestedWidth) * requestedHeight;
    // A zero requested width or height means no target, so the picture is decoded at full size.
    if (wanted == 0)
        return 1;
    int best = 1;
    int64_t bestDiff = -1;
    for (int d : {1, 2, 4, 8}) {
        const int64_t area = int64_t(imageWidth / d) * (imageHeight / d);
        const int64_t diff = area > wanted ? area - wanted : wanted - area;
        if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            best = d;
        }
    }
    return best;
}

bool decodeJPEG(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    // The start-of-image marker is checked before any libjpeg work.
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return ctx.fail("Not a JPEG file (no start-of-image marker)");

    auto job = std::make_unique<DecodeJob>();
    // Every field is cleared first. The handlers must then be installed before
    // jpeg_create_decompress, which can already report errors through them.
    std::memset(job.get(), 0, sizeof(DecodeJob));
    job->ctx = &ctx;
    job->out = &out;
    job->cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = errorExit;
    job->err.pub.emit_message = emitMessage;
    job->err.pub.output_message = outputMessage;
    job->progressMgr.progress_monitor = decodeProgress;
    jpeg_create_decompress(&job->cinfo);
    job->cinfo.client_data = job.get();
    // This destroys the decompressor on every return after creation, including each libraryFailure
    // path.
    struct Destroy {
        DecodeJob* j;
        ~Destroy() { jpeg_destroy_decompress(&j->cinfo); }
    } destroy{job.get()};

    auto libraryFailure = [&]() {
        if (job->tooManyScans)
            return ctx.fail("Damaged JPEG file: more than " + std::to_string(MaxScans) + " scans");
        return ctx.fail(std::string("Damaged JPEG file: ") + job->err.message);
    };

    if (!readHeader(job.get(), data, size))
        return libraryFailure();
    jpeg_decompress_struct& c = job->cinfo;

    // The saved markers live only until the decompression finishes.
    std::vector<TRasterMarker> markers;
    // marker_list lives in libjpeg's memory, which is freed with the decompressor, so each payload
    // is copied into an owned vector.
    for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next)
        markers.push_back(TRasterMarker{uint8_t(m->marker), std::vector<uint8_t>(m->data, m->data + m->data_length)});

    // ctx.params must be set; its scale and requested size choose the denominator.
    TRasterIOParams& params = *ctx.params;
    const int denominator = chooseJpegScaleDenominator(params.JPEGScale, int(c.image_width), int(c.image_height),
                                                       params.RequestedWidth, params.RequestedHeight);
    if (!prepareOutput(job.get(), denominator, dctMethod(params.JPEGDCTMethod)))
        return libraryFailure();
    // The limit applies to what is decoded: a panorama too large to open
    // whole still gives its thumbnail at a reduced scale.
    if (!TRasterBitmap::sizeAllowed(c.output_width, c.output_height))
        return ctx.fail("The picture is too large (" + std::to_string(c.image_width) + " x "
                        + std::to_string(c.image_height) + " pixels, " + std::to_string(c.output_width) + " x "
                        + std::to_string(c.output_height) + " at this scale)");
    // The bitmap is allocated only after the scaled size passed the check, and before decodeRows
    // writes into its rows.
    if (!codec::allocate(out, c.output_width, c.output_height, TPixelFormat::pf24bit, ctx, false))
        return false;
    if (!decodeRows(job.get()))
        return libraryFailure();

    // The file decoded: now the component takes what it says about itself.
    params.Markers = std::move(markers);
    switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE: params.JPEGColorSpace = TJPEGColorSpace::jcGray; break;
    case JCS_RGB: params.JPEGColorSpace = TJPEGColorSpace::jcRGB; break;
    case JCS_CMYK: params.JPEGColorSpace = TJPEGColorSpace::jcCMYK; break;
    case JCS_YCCK: params.JPEGColorSpace = TJPEGColorSpace::jcYCCK; break;
    // Any other space, including unknown ones, is recorded as YCbCr.
    default: params.JPEGColorSpace = TJPEGColorSpace::jcYCbCr; break;
    }
    params.JPEGProgressive = c.progressive_mode != 0;
    // Density unit 1 is dots per inch and 2 is dots per centimetre: 118 per cm times 2.54 is
    // 299.72, rounded to 300. Unit 0 leaves the DPI untouched.
    if (c.saw_JFIF_marker && c.X_density > 0 && c.Y_density > 0) {
        if (c.density_unit == 1) {
            params.DpiX = c.X_density;
            params.DpiY = c.Y_density;
        } else if (c.density_unit == 2) {
            params.DpiX = roundEven(c.X_density * 2.54);
            params.DpiY = roundEven(c.Y_density * 2.54);
        }
    }
    ctx.info.Format = "JPEG";
    // The file's full size is reported even when a reduced scale was decoded.
    ctx.info.Width = int(c.image_width);
    ctx.info.Height = int(c.image_height);
    // This is the source depth: 8 bits times 3 components is 24, and grayscale is 8.
    ctx.info.BitsPerPixel = c.data_precision * c.num_components;
    ctx.info.ColorSpace = colorSpaceName(c.jpeg_color_space);
    ctx.info.Progressive = c.progressive_mode != 0;
    ctx.info.ScaleDenominator = denominator;
    return true;
}

// ---------------------------------------------------------------- writing

namespace {

// jpeg_mem_dest fills buffer and bufferSize as compression writes; encodeJPEG frees buffer with
// std::free.
struct EncodeJob
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    const TRasterBitmap* bmp;
    CodecContext* ctx;
    unsigned char* buffer;
    unsigned long bufferSize;
};

// This returns true only when libjpeg is set to write that same kind of header, matched on the
// segment's five-byte identifying prefix.
bool isOwnHeader(const jpeg_compress_struct& c, const TRasterMarker& m)
{
    // libjpeg writes a fresh JFIF or Adobe segment itself; a copy of the old
    // one would follow it with stale density or transform values.
    if (c.write_JFIF_header && m.Code == JPEG_APP0 && m.Data.size() >= 5 && std::memcmp(m.Data.data(), "JFIF\0", 5) == 0)
        return true;
    if (c.write_Adobe_marker && m.Code == JPEG_APP0 + 14 && m.Data.size() >= 5 && std::memcmp(m.Data.data(), "Adobe", 5) == 0)
        return true;
    return false;
}

bool encodeRows(EncodeJob* job)
{
    if (setjmp(job->err.jump))
        return false;
    jpeg_compress_struct& c = job->cinfo;
    const TRasterBitmap& bmp = *job->bmp;
    const TRasterIOParams& p = *job->ctx->params;
    jpeg_mem_dest(&c, &job->buffer, &job->bufferSize);
    c.image_width = JDIMENSION(bmp.width());
    c.image_height = JDIMENSION(bmp.height());
    const bool fourInks = p.JPEGColorSpace == TJPEGColorSpace::jcCMYK || p.JPEGColorSpace == TJPEGColorSpace::jcYCCK;
    c.input_components = fourInks ? 4 : 3;
    // in_color_space and input_components must be set before jpeg_set_defaults, which derives its
    // defaults from them; jpeg_set_colorspace then picks the file's space.
    c.in_color_space = fourInks ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    switch (p.JPEGColorSpace) {
    case TJPEGColorSpace::jcRGB: jpeg_set_colorspace(&c, JCS_RGB); break;
    case TJPEGColorSpace::jcGray: jpeg_set_colorspace(&c, JCS_GRAYSCALE); break;
    case TJPEGColorSpace::jcCMYK: jpeg_set_colorspace(&c, JCS_CMYK); break;
    case TJPEGColorSpace::jcYCCK: jpeg_set_colorspace(&c, JCS_YCCK); break;
    case TJPEGColorSpace::jcYCbCr: jpeg_set_colorspace(&c, JCS_YCbCr); break;
    }
    // Density is always written in dots per inch, clamped to 1..65535 for the 16-bit fields.
    c.density_unit = 1;
    c.X_density = UINT16(std::clamp(p.DpiX, 1, 65535));
    c.Y_density = UINT16(std::clamp(p.DpiY, 1, 65535));
    c.dct_method = dctMethod(p.JPEGDCTMethod);
    c.optimize_coding = p.JPEGOptimalHuffman ? TRUE : FALSE;
    c.smoothing_factor = std::clamp(p.JPEGSmoothing, 0, 100);
    // Quality is clamped to 1..100; TRUE keeps the quantization tables within baseline limits.
    jpeg_set_quality(&c, std::clamp(p.JPEGQuality, 1, 100), TRUE);
    if (p.JPEGProgressive)
        jpeg_simple_progression(&c);
    // jpeg_start_compress writes the start of image and libjpeg's own headers, so the saved
    // markers follow them and come before any row.
    jpeg_start_compress(&c, TRUE);
    for (const TRasterMarker& m : p.Markers) {
        // Only COM and APP segments are copied. 65533 is the largest payload a segment's 16-bit
        // length field allows, since that length counts its own two bytes.
        const bool allowed = m.Code == JPEG_COM || (m.Code >= JPEG_APP0 && m.Code <= JPEG_APP0 + 15);
        if (!allowed || m.Data.size() > 65533 || isOwnHeader(c, m))
            continue;
        jpeg_write_marker(&c, m.Code, m.Data.data(), static_cast<unsigned>(m.Data.size()));
    }
    // A 24-bit bitmap in three-ink mode is fed directly as BGR. A 1-bit bitmap, or four-ink
    // output, needs a converted row, sized at four bytes per pixel to fit either case.
    const bool needRow = fourInks || bmp.is1();
    JSAMPARRAY row = nullptr;
    if (needRow)
        row = (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, c.image_width * 4, 1);
    const int h = bmp.height(), w = bmp.width();
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bmp.scanLine(y);
        JSAMPROW rows[1] = {const_cast<uint8_t*>(src)};
        if (needRow) {
            uint8_t* d = row[0];
            for (int x = 0; x < w; ++x) {
                uint8_t b, g, r;
                if (bmp.is1()) {
                    b = g = r = codec::getBit(src, x) ? 255 : 0;
                } else {
                    b = src[x * 3];
                    g = src[x * 3 + 1];
                    r = src[x * 3 + 2];
                }
                if (fourInks) {
                    // Inverted inks as Adobe writes them; reading multiplies back.
                    const unsigned k = std::max({r, g, b});
                    // Dividing each channel by the largest gives the inks and k the black.
                    // Example: r 200, g 100, b 0 give 255, 128, 0 with k 200, which decodeRows
                    // multiplies back to 200, 100, 0; black gives all zeros.
                    d[x * 4] = uint8_t(k ? (r * 255 + k / 2) / k : 0);
                    d[x * 4 + 1] = uint8_t(k ? (g * 255 + k / 2) / k : 0);
                    d[x * 4 + 2] = uint8_t(k ? (b * 255 + k / 2) / k : 0);
                    d[x * 4 + 3] = uint8_t(k);
                } else {
                    d[x * 3] = b;
                    d[x * 3 + 1] = g;
                    d[x * 3 + 2] = r;
                }
            }
            rows[0] = row[0];
        }
        jpeg_write_scanlines(&c, rows, 1);
        // With h 200, finishing row 99 reports 50.
        reportProgress(job->ctx, int(int64_t(y + 1) * 100 / h));
    }
    jpeg_finish_compress(&c);
    return true;
}

} // namespace

bool encodeJPEG(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx)
{
    auto job = std::make_unique<EncodeJob>();
    std::memset(job.get(), 0, sizeof(EncodeJob));
    job->bmp = &bmp;
    job->ctx = &ctx;
    job->cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = errorExit;
    job->err.pub.output_message = outputMessage;
    jpeg_create_compress(&job->cinfo);
    // On failure the longjmp returns here with the compressor still created; it is destroyed on
    // both paths before the buffer is taken.
    const bool ok = encodeRows(job.get());
    jpeg_destroy_compress(&job->cinfo);
    // The buffer survives jpeg_destroy_compress and is released by this unique_ptr on every
    // return.
    std::unique_ptr<unsigned char, decltype(&std::free)> buffer(job->buffer, &std::free);
    if (!ok)
        return ctx.fail(std::string("JPEG writing failed: ") + job->err.message);
    out.assign(buffer.get(), buffer.get() + job->bufferSize);
    return true;
}
