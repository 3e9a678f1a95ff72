/*
 * Builds synthetic bitmaps, runs shell commands and parses the binary PNM they print, measures how
 * far two pictures differ, and loads or saves files through a TRasterIO. The comparison helpers
 * turn both sides into 24-bit pictures first, so a 1-bit picture and a 24-bit one compare channel
 * by channel. loadPicture and savePicture use the caller's TRasterIO when one is given, so its
 * Params and FileInfo are still there after the call. They attach their own bitmap only for the
 * length of the load or save.
 */
#include "tests/imaging/imagingtest.h"

#include "tests/support/tempdir.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <dirent.h>
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <sys/wait.h>

// Red rises from left to right and green from top to bottom. Blue switches between 200 and 40 in
// cells 7 wide and 5 high, which gives sharp edges. std::max(1, w - 1) keeps a 1-pixel-wide
// picture from dividing by zero. Example for w = 45: x = 44 gives 44*255/44 = 255, and x = 22
// gives 127.
TRasterBitmap makeTestPicture(int w, int h)
{
    TRasterBitmap bmp(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t r = uint8_t(x * 255 / std::max(1, w - 1));
            const uint8_t g = uint8_t(y * 255 / std::max(1, h - 1));
            const uint8_t b = uint8_t(((x / 7) + (y / 5)) % 2 ? 200 : 40);
            bmp.setPixel(x, y, rgbColor(r, g, b));
        }
    return bmp;
}

// The channels change only in steps of one ramp level. Blue follows the diagonal up to 127: the
// far corner gives (w-1+h-1)*127/(w+h-2) = 127.
TRasterBitmap makeSmoothPicture(int w, int h)
{
    TRasterBitmap bmp(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.setPixel(x, y, rgbColor(uint8_t(x * 255 / std::max(1, w - 1)), uint8_t(y * 255 / std::max(1, h - 1)),
                                        uint8_t((x + y) * 127 / std::max(1, w + h - 2))));
    return bmp;
}

// The colour index changes every 3 columns and every 2 rows. For example, x = 7 and y = 5 give (2
// + 2) % 8 = 4, which is 0xFF0000.
TRasterBitmap makeFewColours(int w, int h)
{
    static const TColor colours[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0x00FFFF, 0x123456};
    TRasterBitmap bmp(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.setPixel(x, y, colours[(x / 3 + y / 2) % 8]);
    return bmp;
}

// Squares of 3 x 3 pixels alternate. A pixel is white where (x/3 + y/3) is even and also
// everywhere on the diagonal x == y.
TRasterBitmap makeBilevel(int w, int h)
{
    TRasterBitmap bmp(w, h, TPixelFormat::pf1bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.setPixel(x, y, ((x / 3 + y / 3) % 2 == 0 || x == y) ? 0xFFFFFF : 0);
    return bmp;
}

// The exit status is written only when rc is non-null, so callers that need just the output can
// leave it out.
std::string runCommand(const std::string& command, int* rc)
{
    const ToolResult r = runTool(command);
    if (rc)
        *rc = r.status;
    return r.out;
}

// The shell's "command -v" exits with 0 only when it finds the name. Both output streams are
// thrown away, so only the status is used.
bool toolExists(const std::string& name)
{
    int rc = 0;
    runCommand("command -v " + name + " >/dev/null 2>&1", &rc);
    return rc == 0;
}

// Only P5 (grey) and P6 (colour) headers with maxval 255 are accepted. The three numbers are read
// as decimal digits, skipping whitespace and # comments. Anything else gives a default bitmap: a
// nonzero exit, another magic, a width or height of 0 or less, or too few bytes. Example: "P6 2 1
// 255\n" leaves pos at the newline, which is skipped, and 6 pixel bytes must follow.
TRasterBitmap readPnmFrom(const std::string& command)
{
    int rc = 0;
    const std::string data = runCommand(command, &rc);
    TRasterBitmap bmp;
    if (rc != 0 || data.size() < 3 || data[0] != 'P' || (data[1] != '5' && data[1] != '6'))
        return bmp;
    const int channels = data[1] == '6' ? 3 : 1;
    size_t pos = 2;
    int values[3] = {0, 0, 0};
    for (int& v : values) {
        while (pos < data.size() && (std::isspace(static_cast<unsigned char>(data[pos])) || data[pos] == '#')) {
            if (data[pos] == '#')
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos])))
            v = v * 10 + (data[pos++] - '0');
    }
    // A single whitespace byte ends the header. Skipping more could eat a pixel byte whose value
    // looks like whitespace.
    ++pos;
    const int w = values[0], h = values[1];
    // The size check is done in size_t, so w*h*channels is compared with the data that is really
    // there before any pixel is read.
    if (values[2] != 255 || w <= 0 || h <= 0 || data.size() < pos + size_t(w) * h * channels)
        return bmp;
    bmp.allocate(w, h, TPixelFormat::pf24bit);
    const auto* s = reinterpret_cast<const uint8_t*>(data.data() + pos);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = s + (size_t(y) * w + x) * channels;
            // P5 grey samples are copied into all three channels.
            bmp.setPixel(x, y, channels == 3 ? rgbColor(p[0], p[1], p[2]) : rgbColor(p[0], p[0], p[0]));
        }
    return bmp;
}

// The mean squared error is taken over every byte of the 24-bit rows. Example: if every byte
// differs by 5, mse = 25 and the result is 10*log10(65025/25), about 34.2 dB. Pictures of
// different sizes, or empty ones, give -1.
double psnr(const TRasterBitmap& a0, const TRasterBitmap& b0)
{
    const TRasterBitmap a = a0.to24(), b = b0.to24();
    if (a.width() != b.width() || a.height() != b.height() || a.empty())
        return -1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 3; ++i) {
            const double d = double(a.scanLine(y)[i]) - b.scanLine(y)[i];
            sum += d * d;
        }
    // Identical pictures would make the mse 0 and divide by zero in the log, so they return
    // infinity instead.
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    const double mse = sum / (double(a.width()) * a.height() * 3);
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// Unlike psnr there is no empty check: two empty pictures give 0.
int maxDifference(const TRasterBitmap& a0, const TRasterBitmap& b0)
{
    const TRasterBitmap a = a0.to24(), b = b0.to24();
    if (a.width() != b.width() || a.height() != b.height())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 3; ++i)
            worst = std::max(worst, std::abs(int(a.scanLine(y)[i]) - b.scanLine(y)[i]));
    return worst;
}

// A local TRasterIO is used when the caller gives none. The bitmap is detached before it is
// returned by value, so the caller's io keeps no pointer to this local object.
TRasterBitmap loadPicture(const std::string& path, bool* ok, TRasterIO* io)
{
    TRasterBitmap bmp;
    TRasterIO local;
    TRasterIO& r = io ? *io : local;
    r.SetAttachedBitmap(&bmp);
    r.LoadFromFile(path);
    if (ok)
        *ok = !r.Failed();
    r.SetAttachedBitmap(nullptr);
    return bmp;
}

void savePicture(const TRasterBitmap& bmp, const std::string& path, TRasterIO* io)
{
    // The writer is given a non-const pointer, so it works on a copy and the caller's bitmap stays
    // const.
    TRasterBitmap copy = bmp;
    TRasterIO local;
    TRasterIO& w = io ? *io : local;
    w.SetAttachedBitmap(&copy);
    w.SaveToFile(path);
    // A failed save throws a runtime_error that holds the path and the reason, so tests need no
    // extra check.
    if (w.Failed())
        throw std::runtime_error(path + ": " + w.FailReason());
    w.SetAttachedBitmap(nullptr);
}

std::string imagingData(const std::string& name)
{
    return testDataDir() + "/imaging/" + name;
}

// Names that begin with '.' are skipped, and that includes "." and "..". The full paths are sorted
// so the run order is fixed. A folder that cannot be opened gives an empty list.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}
