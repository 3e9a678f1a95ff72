// folivo-cli album export-html and print-pdf: the album's pages as a web
// site or a PDF file, with the same renderer and export the program uses.
#include "tools/albumcli.h"
#include "tools/cli.h"
#include "tools/cliqt.h"

#include "output/render/htmlexport.h"
#include "output/render/pdfalbum.h"
#include "platform/paths.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>

namespace {

// ALBUM then "--name value" pairs and flags; nullopt on anything else.
struct Arguments
{
    std::string album;
    std::map<std::string, std::string> values;
    std::map<std::string, bool> flags;

    std::optional<int> integer(const std::string& name) const
    {
        const auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        // An absent name gives nullopt, so each caller's value_or supplies the default. A present
        // value is read through ExportInteger.
        return ExportInteger(it->second);
    }
};

std::optional<Arguments> parse(const std::vector<std::string>& args, std::initializer_list<const char*> valued,
                               std::initializer_list<const char*> flags)
{
    Arguments a;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        // A word without a leading "--" is the album. A second such word fails the parse.
        if (s.rfind("--", 0) != 0) {
            if (!a.album.empty())
                return std::nullopt;
            a.album = s;
            continue;
        }
        // Flags are matched before valued names. A flag never consumes the next word.
        if (std::find_if(flags.begin(), flags.end(), [&](const char* f) { return s == f; }) != flags.end()) {
            a.flags[s] = true;
            continue;
        }
        // An unknown "--" name, or a valued name at the end with no word after it, rejects the
        // whole command line.
        if (std::find_if(valued.begin(), valued.end(), [&](const char* v) { return s == v; }) == valued.end() ||
            i + 1 >= args.size())
            return std::nullopt;
        a.values[s] = args[++i];
    }
    // --out is required by both commands, so the later values.at("--out") cannot throw.
    if (a.album.empty() || !a.values.count("--out"))
        return std::nullopt;
    return a;
}

const char* const ExportUsage =
    "  export-html ALBUM.fvb --out DIR [--first N] [--last N] [--width PX] [--quality Q]\n"
    "              [--photos PERCENT] [--title T] [--footer C] [--border] [--before URL]\n"
    "              [--after URL] [--responsive]\n"
    "                      the pages as linked web pages, as the HTML Export wizard writes\n"
    "                      them: --photos adds a page for each photo with a copy at PERCENT;\n"
    "                      pages default to 1 up to the last page with a page record\n";

int exportHtml(const std::vector<std::string>& args)
{
    const auto a = parse(args,
                         {"--out", "--first", "--last", "--width", "--quality", "--photos", "--title", "--footer",
                          "--before", "--after"},
                         {"--border", "--responsive"});
    if (!a) {
        std::cerr << "Usage: folivo-cli album\n" << ExportUsage;
        return ExitUsage;
    }
    // The dialogs and the Qt application are locals, so they stay alive through opening, rendering
    // and export.
    ScopedPrintingDialogs dialogs;
    const auto qt = startOffscreenQt();
    OpenedAlbum opened(a->album);
    THtmlExportSettings s;
    s.Destination = a->values.at("--out");
    s.FirstPage = a->integer("--first").value_or(1);
    // By default the pages run from 1 to the album's last page with a page record.
    s.LastPage = a->integer("--last").value_or(opened.lastPage());
    // --width and --quality fall back to the settings' own defaults when absent.
    s.PageWidth = a->integer("--width").value_or(s.PageWidth);
    s.JPEGQuality = a->integer("--quality").value_or(s.JPEGQuality);
    // --photos both turns on the photo pages and sets their percent. An absent --photos leaves
    // PhotoPages as the settings default it to.
    if (const auto percent = a->integer("--photos")) {
        s.PhotoPages = true;
        s.Percent = *percent;
    }
    s.AlbumTitle = a->values.count("--title") ? a->values.at("--title") : "";
    s.FooterText = a->values.count("--footer") ? a->values.at("--footer") : "";
    s.PageBeforeFirst = a->values.count("--before") ? a->values.at("--before") : "";
    s.PageAfterLast = a->values.count("--after") ? a->values.at("--after") : "";
    s.Border = a->flags.count("--border") ? 1 : 0;
    s.Responsive = a->flags.count("--responsive") > 0;
    // The destination folder is created if it is missing. If that fails, the command stops before
    // anything is exported.
    if (!directoryExists(s.Destination) && !makeDirectories(s.Destination)) {
        std::cerr << "folivo-cli album export-html: cannot create the folder " << s.Destination << "\n";
        return ExitFailure;
    }
    THtmlExport e(opened.data, s);
    e.OnLog = [](const std::string& line) { std::cout << line << "\n"; };
    e.RunExport();
    std::cout << "Done!\n";
    return ExitOk;
}

const CliSubRegistrar exportRegistrar({"album", "export-html", ExportUsage, exportHtml});

const char* const PrintUsage =
    "  print-pdf ALBUM.fvb --out FILE.pdf [--first N] [--last N]\n"
    "                      the pages as one PDF, each in its own size and orientation,\n"
    "                      JPEG photos embedded unchanged at full resolution\n";

int printPdf(const std::vector<std::string>& args)
{
    const auto a = parse(args, {"--out", "--first", "--last"}, {});
    if (!a) {
        std::cerr << "Usage: folivo-cli album\n" << PrintUsage;
        return ExitUsage;
    }
    ScopedPrintingDialogs dialogs;
    const auto qt = startOffscreenQt();
    OpenedAlbum opened(a->album);
    const int first = a->integer("--first").value_or(1);
    const int last = a->integer("--last").value_or(opened.lastPage());
    const std::string& out = a->values.at("--out");
    // WriteAlbumPdf returns the number of pages it wrote, which picks "page" or "pages" below.
    const int pages = WriteAlbumPdf(opened.data, out, first, last);
    std::cout << out << ": " << pages << (pages == 1 ? " page\n" : " pages\n");
    return ExitOk;
}

const CliSubRegistrar printRegistrar({"album", "print-pdf", PrintUsage, printPdf});

} // namespace
