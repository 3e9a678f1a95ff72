// libFuzzer target for one picture decoder, chosen at compile time by
// FUZZ_FORMAT (a TRasterFileFormat value name). Every input must end in a
// decoded bitmap or in Failed with a reason: never a crash, a hang or an
// allocation beyond the bitmap limits.
#include "imaging/rasterio.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TRasterBitmap bmp;
    TRasterIO io;
    io.SetAttachedBitmap(&bmp);
    io.SetBackground(0x808080);
    const TRasterFileFormat format = TRasterFileFormat::FUZZ_FORMAT;
    if (format == TRasterFileFormat::JPEG) {
        // The size picks the scale, so the reduced decoders are fuzzed too.
        static const TJPEGScale scales[] = {TJPEGScale::jsFullSize, TJPEGScale::jsHalf, TJPEGScale::jsQuarter,
                                            TJPEGScale::jsEighth, TJPEGScale::jsAuto};
        io.Params.JPEGScale = scales[size % 5];
        io.Params.RequestedWidth = 100;
        io.Params.RequestedHeight = 100;
        io.Params.JPEGDCTMethod = size % 3 == 0 ? TJPEGDCTMethod::jdmIntegerFast : TJPEGDCTMethod::jdmIntegerSlow;
    }
    io.LoadFromMemory(data, size, format);
    if (format == TRasterFileFormat::BMP)
        io.LoadFromMemory(data, size, TRasterFileFormat::Icon);
    if (!io.Failed() && !bmp.empty()) {
        // Touch the corners so a wrong size shows up under the sanitizer.
        volatile TColor c = bmp.pixel(0, 0) ^ bmp.pixel(bmp.width() - 1, bmp.height() - 1);
        (void)c;
    } else if (io.Failed() && io.FailReason().empty()) {
        std::abort(); // a failure always says why
    }
    return 0;
}
