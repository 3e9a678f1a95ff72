// HEIC/HEIF photos (phones) through libheif: the primary picture, turned and
// mirrored as the file's transformations say, alpha blended over the
// background. Read only.
#include "imaging/rastercodecs.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// These deleter overloads let one type release the context, the handle and the decoded image, so
// each unique_ptr frees its libheif object on every return path.
struct HeifRelease
{
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif_image_release(i); }
};

bool heifFailed(const heif_error& e, CodecContext& ctx, const char* what)
{
    if (e.code == heif_error_Ok)
        return false;
    // The libheif text is appended only when it is non-empty, giving for example "Damaged HEIF
    // picture data: <libheif message>"; otherwise the caller's text stands alone.
    ctx.fail(std::string(what) + (e.message && *e.message ? std::string(": ") + e.message : std::string()));
    return true;
}

} // namespace

bool decodeHEIF(const uint8_t* data, size_t size, TRasterBitmap& out, CodecContext& ctx)
{
    // Declared before the handle and the image, the context is destroyed last, after the libheif
    // objects taken from it have been released.
    std::unique_ptr<heif_context, HeifRelease> context(heif_context_alloc());
    if (!context)
        return ctx.fail("Not enough memory to read the HEIF file");
    // libheif sizes a tiled picture by its grid description, not by the size
    // the file declares for it: a few hundred bytes can ask for gigabytes. Its
    // own limit on a side is held to what the file's size makes plausible.
    const double plausibleSide = std::sqrt(double(size) * codec::MaxPixelsPerByte);
    // The limit is clamped to 64..16384, so a tiny file still gets 64 per side and a large one
    // never more than 16384.
    heif_context_set_maximum_image_size_limit(context.get(), int(std::clamp(plausibleSide, 64.0, 16384.0)));
    // Without a copy the context points into data, which must stay valid until the context is
    // freed at return.
    if (heifFailed(heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr), ctx,
                   "Not a HEIF picture, or a damaged one"))
        return false;
    heif_image_handle* rawHandle = nullptr;
    if (heifFailed(heif_context_get_primary_image_handle(context.get(), &rawHandle), ctx, "The HEIF file holds no picture"))
        return false;
    std::unique_ptr<heif_image_handle, HeifRelease> handle(rawHandle);
    const int claimedWidth = heif_image_handle_get_width(handle.get());
    const int claimedHeight = heif_image_handle_get_height(handle.get());
    // The handle's claimed size is checked before decoding, so no pixel memory is spent on a size
    // the bitmap refuses or the file's byte count cannot plausibly hold.
    if (!TRasterBitmap::sizeAllowed(claimedWidth, claimedHeight) || claimedWidth <= 0 || claimedHeight <= 0)
        return ctx.fail("The picture is too large (" + std::to_string(claimedWidth) + " x "
                        + std::to_string(claimedHeight) + " pixels)");
    if (!codec::plausibleSize(claimedWidth, claimedHeight, size, ctx))
        return false;
    ctx.report(10);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image* rawImage = nullptr;
    // With alpha, the plane holds four bytes per pixel in the order R, G, B, A; without alpha,
    // three bytes R, G, B.
    if (heifFailed(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                     alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr),
                   ctx, "Damaged HEIF picture data"))
        return false;
    std::unique_ptr<heif_image, HeifRelease> image(rawImage);
    // The bitmap is sized from the decoded plane rather than the claimed size, and the check below
    // keeps every row read inside the plane.
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int bytesPerPixel = alpha ? 4 : 3;
    if (!plane || w <= 0 || h <= 0 || stride < w * bytesPerPixel)
        return ctx.fail("Damaged HEIF picture data");
    if (!codec::allocate(out, w, h, TPixelFormat::pf24bit, ctx, false))
        return false;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = plane + size_t(stride) * size_t(y);
        uint8_t* d = out.scanLine(y);
        for (int x = 0; x < w; ++x, s += bytesPerPixel, d += 3) {
            if (alpha) {
                codec::blendOver(d, s[0], s[1], s[2], s[3], ctx.background);
            } else {
                // The source is R, G, B; the bitmap rows are blue-green-red, hence the reversed
                // order.
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
    }
    ctx.info.Format = "HEIF";
    ctx.info.Width = w;
    ctx.info.Height = h;
    // This reports the decoded source depth (32 with alpha), although the bitmap itself is always
    // 24-bit.
    ctx.info.BitsPerPixel = alpha ? 32 : 24;
    ctx.report(100);
    return true;
}
