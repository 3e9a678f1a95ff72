// folivo-cli caption: what a caption file holds as Folivo reads it, and the
// caption rendered exactly as a page places it, through the same caption code
// the program uses. Only these commands start Qt (a QGuiApplication on the
// offscreen platform, for the fonts); nothing here needs a display.
#include "tools/cli.h"
#include "tools/cliqt.h"

#include "caption/captionfile.h"
#include "caption/captionfont.h"
#include "caption/rendercaption.h"
#include "imaging/rasterio.h"

#include <QGuiApplication>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

const char* const Usage =
    "Usage: folivo-cli caption show CAPTION\n"
    "       folivo-cli caption render CAPTION OUT [--scale S]\n\n"
    "show prints the face, size, colours, style and lines of a caption file as\n"
    "Folivo reads them, and the installed face the caption is drawn with.\n"
    "render draws the caption at S pixels per millimetre (3.0 by default, the\n"
    "page scale) into OUT, in the format its extension names, and prints the\n"
    "picture's size.\n";


// A caption file that exists: a missing one would read as the default caption.
TCaption readCaption(const std::string& file)
{
    // A temporary stream tests whether the file can be opened and closes at once.
    if (!std::ifstream(file))
        throw std::runtime_error(file + ": the file cannot be read");
    return ReadCaptionFile(file);
}

// A colour as stored, then as red, green and blue.
std::string colorText(uint32_t stored)
{
    // CaptionColorRGB's result holds red in the low byte, green in the next and blue in the third.
    // These are written as #RRGGBB, so 0x00336699 becomes "#996633". The stored value is printed
    // as a signed 32-bit number.
    const uint32_t c = CaptionColorRGB(stored);
    char web[8];
    std::snprintf(web, sizeof web, "#%02X%02X%02X", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                  unsigned((c >> 16) & 0xFF));
    return std::to_string(int32_t(stored)) + " (" + web + ")";
}

int runShow(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw CliUsageError("show takes one CAPTION");
    // The file is read before Qt starts, so a missing caption fails without starting Qt. Qt is
    // needed for CaptionFontFamily.
    const TCaption c = readCaption(args[0]);
    const auto qt = startOffscreenQt();
    const std::string style = CaptionStyleNames(c.Font);
    std::cout << "face: " << c.Font.Name << "\n"
              << "drawn with: " << CaptionFontFamily(c.Font.Name).toStdString() << "\n"
              << "size: " << c.Font.Size << "\n"
              << "color: " << colorText(c.Font.Color) << "\n"
              << "background: " << colorText(c.BackColor) << "\n"
              << "style: " << (style.empty() ? "(none)" : style) << "\n"
              << "lines: " << c.Lines.size() << "\n";
    for (size_t i = 0; i < c.Lines.size(); ++i)
        std::cout << i << ": " << c.Lines[i] << "\n";
    return ExitOk;
}

int runRender(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    double scale = 3.0;
    for (size_t i = 0; i < args.size(); ++i) {
        // --scale may appear anywhere. Every other word is taken as a file name.
        if (args[i] == "--scale") {
            if (i + 1 >= args.size())
                throw CliUsageError("--scale needs a number");
            const std::string& s = args[++i];
            size_t used = 0;
            try {
                scale = std::stod(s, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // used must cover the whole text, so "3x" (3 read, 1 character used) is rejected.
            // "nan" fails !(scale > 0), and "inf" fails the upper limit of 1000.
            if (used != s.size() || !(scale > 0) || scale > 1000)
                throw CliUsageError("--scale needs a number of pixels per millimetre above 0: '" + s + "'");
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2)
        throw CliUsageError("render takes CAPTION and OUT");
    const TCaption c = readCaption(files[0]);
    // An empty caption is rejected before Qt is started.
    if (c.Lines.empty())
        throw std::runtime_error(files[0] + ": the caption has no lines, so there is nothing to draw");
    const auto qt = startOffscreenQt();
    TRasterBitmap bitmap;
    RenderCaption(c, bitmap, scale);
    TRasterIO io;
    // The raster writer saves the attached bitmap. Failure is reported through Failed and
    // FailReason, and is checked right after the save.
    io.SetAttachedBitmap(&bitmap);
    io.SaveToFile(files[1]);
    if (io.Failed())
        throw std::runtime_error(files[1] + ": " + io.FailReason());
    std::cout << bitmap.width() << " x " << bitmap.height() << "\n";
    return ExitOk;
}

int runCaption(const std::vector<std::string>& args)
{
    // The first word chooses show or render; the rest go to that action.
    return runCliActions("caption", Usage, args, {{"show", runShow}, {"render", runRender}});
}

const CliRegistrar registrar({"caption", "show caption files and render them as a page does", Usage, runCaption});

} // namespace
