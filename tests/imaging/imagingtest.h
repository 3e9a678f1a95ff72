#pragma once
// Helpers of the imaging tests: test pictures, running peer tools and reading
// the PPM/PGM they print, and comparing pixels.

#include "tests/support/runtool.h"
#include "imaging/rasterio.h"

#include <cstdint>
#include <string>
#include <vector>

// A w x h 24-bit picture with gradients and a few sharp edges.
TRasterBitmap makeTestPicture(int w, int h);
// Smooth gradients only (what JPEG is made for).
TRasterBitmap makeSmoothPicture(int w, int h);
// The same with at most 8 colours (for GIF).
TRasterBitmap makeFewColours(int w, int h);
// A 1-bit checker of 3-pixel squares with a diagonal.
TRasterBitmap makeBilevel(int w, int h);

// Runs a shell command; returns its standard output and sets rc to its exit status.
std::string runCommand(const std::string& command, int* rc = nullptr);
// Runs a command that prints a binary PPM or PGM (maxval 255) and parses it
// with an independent reader; an empty bitmap when that fails.
TRasterBitmap readPnmFrom(const std::string& command);
bool toolExists(const std::string& name);

// Peak signal-to-noise ratio in dB (infinity for equal pictures; -1 when sizes differ).
double psnr(const TRasterBitmap& a, const TRasterBitmap& b);
// Largest difference of any channel (-1 when sizes differ).
int maxDifference(const TRasterBitmap& a, const TRasterBitmap& b);

// Loads a file into a new bitmap through a TRasterIO (Failed reported by ok).
TRasterBitmap loadPicture(const std::string& path, bool* ok = nullptr, TRasterIO* io = nullptr);
void savePicture(const TRasterBitmap& bmp, const std::string& path, TRasterIO* io = nullptr);

std::string imagingData(const std::string& name); // tests/data/imaging/<name>
std::vector<std::string> filesIn(const std::string& folder);
