#pragma once
// The photo the benchmarks work on: FOLIVO_BENCH_PHOTO when set, else a
// picture of 4000 x 3000 with gradients and fine detail, saved as JPEG at
// quality 90 to the path given (made once per run).
#include "imaging/rasterio.h"

#include <cstdlib>
#include <string>

inline std::string benchPhoto(const std::string& madePath)
{
    if (const char* p = std::getenv("FOLIVO_BENCH_PHOTO"); p && *p)
        return p;
    static const std::string made = [&madePath] {
        TRasterBitmap bmp(4000, 3000, TPixelFormat::pf24bit);
        for (int y = 0; y < 3000; ++y)
            for (int x = 0; x < 4000; ++x)
                bmp.setPixel(x, y, rgbColor(uint8_t(x / 16), uint8_t(y / 12), uint8_t((x ^ y) & 0xFF)));
        TRasterIO io;
        io.SetAttachedBitmap(&bmp);
        io.Params.JPEGQuality = 90;
        io.SaveToFile(madePath);
        return madePath;
    }();
    return made;
}
