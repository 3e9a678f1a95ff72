// folivo-cli exif: the photo information text of JPEG and TIFF files, or
// their raw camera fields.
#include "tools/cli.h"

#include "exif/exifread.h"

#include <charconv>
#include <cstdio>
#include <iostream>

namespace {

// Formats with std::to_chars' shortest text that reads back as the same double, so 0.5 prints as
// 0.5 and 1.0/60 as 0.016666666666666666, with no locale and no fixed precision.
std::string number(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Control characters would break the one-field-a-line form.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL become \xNN, and the backslash itself is written as \x5C, so
        // every backslash in the output starts an escape; bytes from 0x80 up pass unchanged, which
        // leaves UTF-8 text intact.
        if (u < 0x20 || u == 0x7F || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

void printFields(const TImageInfo& info, std::ostream& out)
{
    // Only the text fields go through escaped(); the numeric fields cannot hold control characters
    // and are written as they are.
    out << "Make=" << escaped(info.Make) << "\n"
        << "Model=" << escaped(info.Model) << "\n"
        << "PhotoDate=" << escaped(info.PhotoDate) << "\n"
        << "ImageWidth=" << info.ImageWidth << "\n"
        << "ImageHeight=" << info.ImageHeight << "\n"
        << "Flash=" << info.Flash << "\n"
        << "FocalLength=" << number(info.FocalLength) << "\n"
        << "ExposureTime=" << number(info.ExposureTime) << "\n"
        << "SubjectDistance=" << number(info.SubjectDistance) << "\n"
        << "CCDWidth=" << number(info.CCDWidth) << "\n"
        << "ExifError=" << info.ExifError << "\n";
}

// The summary's lines end in CR LF for the message box; a terminal wants LF.
void printSummary(const TImageInfo& info, std::ostream& out)
{
    std::string text = info.SummaryText();
    // Erasing one character at each CR LF found drops the CR and keeps the LF, and the search
    // starts over each time, so "a\r\nb\r\n" becomes "a\nb\n".
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;)
        text.erase(p, 1);
    out << text << "\n";
}

int runExif(const std::vector<std::string>& args)
{
    bool fields = false;
    std::vector<std::string> files;
    bool optionsEnded = false;
    // An argument counts as an option only before "--"; a lone "-" is too short to be one and is
    // taken as a file name.
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--fields") {
            fields = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::cerr << "folivo-cli exif: unknown option '" << arg << "'\n";
            return ExitUsage;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::cerr << "folivo-cli exif: no file given. Try folivo-cli exif --help.\n";
        return ExitUsage;
    }

    int status = ExitOk;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0)
            std::cout << "\n";
        // A fresh TImageInfo for each file, so no field carries over from the file before.
        TImageInfo info;
        info.ReadExifFile(files[i]);
        if (fields)
            printFields(info, std::cout);
        else
            printSummary(info, std::cout);
        if (info.ExifError != "<none>") {
            std::cerr << "folivo-cli exif: " << files[i] << ": " << info.ExifError << "\n";
            status = ExitFailure;
        }
    }
    return status;
}

const CliRegistrar registrar({
    "exif",
    "show the camera data of JPEG and TIFF photos",
    "Usage: folivo-cli exif [--fields] FILE...\n\n"
    "Prints the photo information text of each file, as the program shows it\n"
    "(dates as YYYY-MM-DD), files separated by a blank line. With --fields,\n"
    "prints the raw fields instead, one name=value a line: Make, Model,\n"
    "PhotoDate, ImageWidth, ImageHeight, Flash, FocalLength, ExposureTime,\n"
    "SubjectDistance, CCDWidth, ExifError. Control characters in texts are\n"
    "written as \\xNN.\n\n"
    "Only names ending in .jpg or .tif are read. A file whose reading ends\n"
    "with an error (not found, not an EXIF file, damaged) is still printed;\n"
    "the error also goes to standard error and the exit status is 1.\n",
    runExif,
});

} // namespace
