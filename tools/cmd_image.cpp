// folivo-cli image: reading, writing and processing pictures from the command
// line, through the same imaging layer the program uses.
#include "tools/cli.h"

#include "browser/model/thumbnailer.h"
#include "imaging/rasterio.h"
#include "imaging/rasterproc.h"
#include "platform/paths.h"

#include <cstdio>
#include <iostream>
#include <optional>

namespace {

// Written to standard error when no subcommand is given and after every usage error, and
// registered as the group's help text.
const char* const Usage =
    "Usage: folivo-cli image info FILE\n"
    "       folivo-cli image convert IN OUT [--quality N]\n"
    "       folivo-cli image thumb --out DIR [--size N] FILE...\n"
    "       folivo-cli image resample IN OUT W H [--filter NAME]\n"
    "       folivo-cli image rotate IN OUT ANGLE\n"
    "       folivo-cli image gray IN OUT\n\n"
    "The format of each file follows its extension. W or H may be -1 to keep\n"
    "the proportions. Filters: none, triangle, hermite, bell, bspline,\n"
    "lanczos3, mitchell (default none). ANGLE is in degrees, positive turns\n"
    "counter-clockwise. thumb writes DIR/<file name>.bmp for each FILE as the\n"
    "photo browser's grid makes it: JPEG photos decoded at the reduced scale\n"
    "that comes closest to N x N (100 by default), turned upright when their\n"
    "EXIF orientation says so, then fitted into N x N with the B-spline filter.\n";

// Thrown for bad command lines; runImage catches only this type and answers with the usage text
// and ExitUsage, while a std::runtime_error from loading or saving leaves runImage.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Accepts only text that std::stoi consumes to its end: "12" gives 12, while "12x" and "" give
// nullopt, and so does a value beyond the int range, since stoi throws for it.
std::optional<int> parseInt(const std::string& s)
{
    try {
        size_t used = 0;
        const int v = std::stoi(s, &used);
        if (used == s.size())
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

int intArgument(const std::string& s, const char* what)
{
    const auto v = parseInt(s);
    if (!v)
        throw UsageError(std::string("not a whole number for ") + what + ": '" + s + "'");
    return *v;
}

// Loads a file; throws with the reason when it cannot be read.
void load(TRasterIO& io, const std::string& file)
{
    io.LoadFromFile(file);
    // The loader reports failure through Failed() and FailReason() rather than by throwing;
    // turning that into an exception stops the subcommand at the first file that cannot be read.
    if (io.Failed())
        throw std::runtime_error(file + ": " + io.FailReason());
}

void save(TRasterIO& io, const std::string& file)
{
    io.SaveToFile(file);
    if (io.Failed())
        throw std::runtime_error(file + ": " + io.FailReason());
}

// A picture read from a file, with the component that read it (and that
// writes it again, keeping what the file said about itself).
struct Picture
{
    // The one bitmap both io and proc work on; the constructor attaches it to both before loading,
    // so the loaded pixels land in it and whatever proc changes is what saveAs writes.
    TRasterBitmap bitmap;
    TRasterIO io;
    TRasterProc proc;

    explicit Picture(const std::string& file)
    {
        io.SetAttachedBitmap(&bitmap);
        proc.SetAttachedBitmap(&bitmap);
        load(io, file);
    }
    // Copies are forbidden because a copy's io and proc would still point at the bitmap of the
    // object copied from.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    void saveAs(const std::string& file) { save(io, file); }
};

// buf must hold at least 8 bytes; every code other than 0xFE is written as APP followed by the
// code minus 0xE0, so 0xE1 gives APP1.
const char* markerName(uint8_t code, char* buf)
{
    if (code == 0xFE)
        return "COM";
    std::snprintf(buf, 8, "APP%d", code - 0xE0);
    return buf;
}

int runInfo(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw UsageError("info takes one FILE");
    Picture picture(args[0]);
    const TRasterIO& io = picture.io;
    const TRasterBitmap& bmp = picture.bitmap;
    const TRasterFileInfo& info = io.FileInfo();
    std::cout << "format: " << info.Format << "\n"
              << "size: " << info.Width << " x " << info.Height << "\n"
              << "bits per pixel: " << info.BitsPerPixel << "\n"
              << "bitmap: " << (bmp.is1() ? "1-bit" : "24-bit") << "\n"
              << "colour space: " << info.ColorSpace << "\n";
    // Only JPEG files report whether they are progressive.
    if (info.Format == "JPEG")
        std::cout << "progressive: " << (info.Progressive ? "yes" : "no") << "\n";
    std::cout << "resolution: " << io.Params.DpiX << " x " << io.Params.DpiY << " dpi\n";
    std::cout << "markers: " << io.Params.Markers.size() << "\n";
    for (const TRasterMarker& m : io.Params.Markers) {
        char buf[8];
        std::string head;
        // Shows at most the first 12 bytes of the marker, stopping at a zero byte and writing
        // non-printable bytes as dots; a marker whose first byte is zero gets no quoted text.
        for (size_t i = 0; i < m.Data.size() && i < 12; ++i) {
            const char c = char(m.Data[i]);
            if (c == 0)
                break;
            head += (c >= 32 && c < 127) ? c : '.';
        }
        std::cout << "  " << markerName(m.Code, buf) << " " << m.Data.size() << " bytes";
        if (!head.empty())
            std::cout << " \"" << head << "\"";
        std::cout << "\n";
    }
    return ExitOk;
}

int runConvert(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    std::optional<int> quality;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--quality") {
            if (i + 1 >= args.size())
                throw UsageError("--quality needs a number");
            // The argument after --quality is always taken as its value, and it must be a whole
            // number from 1 to 100.
            quality = intArgument(args[++i], "--quality");
            if (*quality < 1 || *quality > 100)
                throw UsageError("--quality must lie within 1..100");
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2)
        throw UsageError("convert takes IN and OUT");
    Picture picture(files[0]);
    // Without --quality, the JPEGQuality that loading left in Params is kept for saving.
    if (quality)
        picture.io.Params.JPEGQuality = *quality;
    picture.saveAs(files[1]);
    return ExitOk;
}

int runThumb(const std::vector<std::string>& args)
{
    std::string outDir;
    int size = 100;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out") {
            if (i + 1 >= args.size())
                throw UsageError("--out needs a folder");
            outDir = args[++i];
        } else if (args[i] == "--size") {
            if (i + 1 >= args.size())
                throw UsageError("--size needs a number");
            size = intArgument(args[++i], "--size");
            if (size < 1 || size > 4096)
                throw UsageError("--size must lie within 1..4096");
        } else {
            files.push_back(args[i]);
        }
    }
    if (outDir.empty() || files.empty())
        throw UsageError("thumb needs --out DIR and at least one FILE");
    // An existing folder is used as it is; otherwise the whole path is created, and a failure ends
    // the command before any file is read.
    if (!directoryExists(outDir) && !makeDirectories(outDir))
        throw std::runtime_error("Cannot create folder " + outDir);

    // One loader and one bitmap for all files, as the thumbnail grid does.
    TRasterBitmap bmp;
    TRasterIO io;
    int failures = 0;
    for (const std::string& file : files) {
        try {
            // The thumbnail is decoded and fitted into size x size in bmp; a false result is
            // reported with io's reason and the file is skipped.
            if (!LoadThumbnail(io, bmp, file, size, size)) {
                std::cerr << "folivo-cli image: " << file << ": " << io.FailReason() << "\n";
                ++failures;
                continue;
            }
            // The output name is the input's file name with .bmp appended, so photo.jpg becomes
            // DIR/photo.jpg.bmp.
            io.SaveToFileBMP(withTrailingSlash(outDir) + fileNameOf(file) + ".bmp");
            if (io.Failed()) {
                std::cerr << "folivo-cli image: " << file << ": " << io.FailReason() << "\n";
                ++failures;
            }
        } catch (const std::exception& e) {
            std::cerr << "folivo-cli image: " << e.what() << "\n";
            ++failures;
        }
    }
    return failures ? ExitFailure : ExitOk;
}

TResampleFilter filterByName(const std::string& name)
{
    // Names are matched exactly and case-sensitively; any other name is a usage error.
    static const std::pair<const char*, TResampleFilter> names[] = {
        {"none", TResampleFilter::rfNone},         {"triangle", TResampleFilter::rfTriangle},
        {"hermite", TResampleFilter::rfHermite},   {"bell", TResampleFilter::rfBell},
        {"bspline", TResampleFilter::rfBSpline},   {"lanczos3", TResampleFilter::rfLanczos3},
        {"mitchell", TResampleFilter::rfMitchell},
    };
    for (const auto& [n, f] : names)
        if (name == n)
            return f;
    throw UsageError("unknown filter '" + name + "'");
}

int runResample(const std::vector<std::string>& args)
{
    std::vector<std::string> rest;
    TResampleFilter filter = TResampleFilter::rfNone;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--filter") {
            if (i + 1 >= args.size())
                throw UsageError("--filter needs a name");
            filter = filterByName(args[++i]);
        } else {
            rest.push_back(args[i]);
        }
    }
    if (rest.size() != 4)
        throw UsageError("resample takes IN OUT W H");
    const int w = intArgument(rest[2], "W"), h = intArgument(rest[3], "H");
    // Zero and negative sizes are refused except -1, and at most one side may be -1: 200 -1 keeps
    // the proportions, while -1 -1 and 0 150 are usage errors.
    if ((w < 1 && w != -1) || (h < 1 && h != -1) || (w == -1 && h == -1))
        throw UsageError("W and H must be positive, or one of them -1");
    Picture picture(rest[0]);
    picture.proc.Resample(w, h, filter);
    picture.saveAs(rest[1]);
    return ExitOk;
}

int runRotate(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        throw UsageError("rotate takes IN OUT ANGLE");
    // The angle must be a whole number of degrees, so 12.5 is refused.
    const int angle = intArgument(args[2], "ANGLE");
    Picture picture(args[0]);
    // A picture that is not 24-bit is converted before turning; the corners the turn uncovers are
    // filled with the white background set next.
    if (!picture.bitmap.is24())
        picture.bitmap = picture.bitmap.to24();
    picture.proc.SetBackground(0xFFFFFF);
    picture.proc.Rotate(angle, true);
    picture.saveAs(args[1]);
    return ExitOk;
}

int runGray(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        throw UsageError("gray takes IN OUT");
    Picture picture(args[0]);
    picture.proc.ConvertToGray();
    picture.saveAs(args[1]);
    return ExitOk;
}

int runImage(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::cerr << Usage;
        return ExitUsage;
    }
    const std::string sub = args[0];
    // The subcommand's own arguments, without its name.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        if (sub == "info")
            return runInfo(rest);
        if (sub == "convert")
            return runConvert(rest);
        if (sub == "thumb")
            return runThumb(rest);
        if (sub == "resample")
            return runResample(rest);
        if (sub == "rotate")
            return runRotate(rest);
        if (sub == "gray")
            return runGray(rest);
        // An unknown subcommand goes through the same usage answer as a bad argument.
        throw UsageError("unknown image command '" + sub + "'");
    } catch (const UsageError& e) {
        std::cerr << "folivo-cli image: " << e.what() << "\n" << Usage;
        return ExitUsage;
    }
}

const CliRegistrar registrar({"image", "read, convert, scale, rotate and grey pictures; make thumbnails", Usage, runImage});

} // namespace
