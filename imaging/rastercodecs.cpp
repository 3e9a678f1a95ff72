/*
 * Shared codec helpers: they turn bitmap allocation and size checks into failure reasons on the
 * CodecContext, and tell whether a two-entry palette is plain black and white.
 */
#include "imaging/rastercodecs.h"

namespace codec {

bool allocate(TRasterBitmap& out, int64_t width, int64_t height, TPixelFormat format, CodecContext& ctx, bool zeroed)
{
    // This check runs before sizeAllowed, so zero or negative sizes get their own message.
    if (width <= 0 || height <= 0)
        return ctx.fail("The picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    if (!TRasterBitmap::sizeAllowed(width, height))
        return ctx.fail("The picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)");
    // sizeAllowed has already passed, so false here means memory ran out; the int casts stay
    // within MaxDimension.
    if (!out.tryAllocate(int(width), int(height), format, zeroed))
        return ctx.fail("Not enough memory for a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    return true;
}

bool plausibleSize(int64_t width, int64_t height, size_t fileSize, CodecContext& ctx)
{
    // Doubles keep the product from overflowing. Example: 100 bytes allow 1,638,400 pixels, so
    // 2000 x 1000 is refused.
    if (double(width) * double(height) > double(fileSize) * MaxPixelsPerByte)
        return ctx.fail("Damaged file: a picture of " + std::to_string(width) + " x " + std::to_string(height)
                        + " pixels cannot come from " + std::to_string(fileSize) + " bytes");
    return true;
}

bool Palette::isBlackWhite(bool& inverted) const
{
    // inverted is written only when true is returned.
    if (count != 2)
        return false;
    const bool e0Black = r[0] == 0 && g[0] == 0 && b[0] == 0;
    const bool e0White = r[0] == 255 && g[0] == 255 && b[0] == 255;
    const bool e1Black = r[1] == 0 && g[1] == 0 && b[1] == 0;
    const bool e1White = r[1] == 255 && g[1] == 255 && b[1] == 255;
    if (e0Black && e1White) {
        inverted = false;
        return true;
    }
    if (e0White && e1Black) {
        inverted = true;
        return true;
    }
    return false;
}

} // namespace codec
