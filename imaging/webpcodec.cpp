// WebP pictures through libwebp: lossy and lossless, with or without alpha
// (blended over the background). Written lossy at Params.JPEGQuality.
#include "imaging/rastercodecs.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <memory>

bool decodeWebP(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(data, size, &f) != VP8_STATUS_OK)
        return ctx.fail("Not a WebP picture, or a damaged one");
    // Lossless data can describe a blank picture of any size in a few bytes;
    // like every other format, a picture far larger than its file could hold
    // in real pictures is refused before hundreds of megabytes are spent on it.
    if (!codec::plausibleSize(f.width, f.height, size, ctx))
        return false;
    if (!codec::allocate(out, f.width, f.height, TPixelFormat::pf24bit, ctx, false))
        return false;
    ctx.report(10);
    if (!f.has_alpha) {
        if (!WebPDecodeBGRInto(data, size, out.bits(), out.byteCount(), int(out.stride())))
            return ctx.fail("Damaged WebP picture data");
    } else {
        const size_t rowBytes = size_t(f.width) * 4;
        std::unique_ptr<uint8_t[]> rgba;
        try {
            rgba.reset(new uint8_t[rowBytes * size_t(f.height)]);
        } catch (const std::bad_alloc&) {
            return ctx.fail("Not enough memory for the WebP picture");
        }
        if (!WebPDecodeRGBAInto(data, size, rgba.get(), rowBytes * size_t(f.height), int(rowBytes)))
            return ctx.fail("Damaged WebP picture data");
        for (int y = 0; y < f.height; ++y) {
            const uint8_t* s = rgba.get() + rowBytes * size_t(y);
            uint8_t* d = out.scanLine(y);
            for (int x = 0; x < f.width; ++x, s += 4, d += 3)
                codec::blendOver(d, s[0], s[1], s[2], s[3], ctx.background);
        }
    }
    ctx.info.Format = "WebP";
    ctx.info.Width = f.width;
    ctx.info.Height = f.height;
    ctx.info.BitsPerPixel = f.has_alpha ? 32 : 24;
    ctx.report(100);
    return true;
}

bool encodeWebP(const TRasterBitmap& bmp, ByteBuffer& out, CodecContext& ctx)
{
    const TRasterBitmap expanded = bmp.is24() ? TRasterBitmap() : bmp.to24();
    const TRasterBitmap& b = bmp.is24() ? bmp : expanded;
    if (b.width() > WEBP_MAX_DIMENSION || b.height() > WEBP_MAX_DIMENSION)
        return ctx.fail("WebP pictures are at most 16,383 pixels a side");
    const int quality = ctx.params ? ctx.params->JPEGQuality : 75;
    uint8_t* encoded = nullptr;
    const size_t n = WebPEncodeBGR(b.bits(), b.width(), b.height(), int(b.stride()), float(quality), &encoded);
    if (n == 0 || !encoded)
        return ctx.fail("The WebP encoder failed");
    out.assign(encoded, encoded + n);
    WebPFree(encoded);
    ctx.report(100);
    return true;
}
