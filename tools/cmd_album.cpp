// folivo-cli album: make, look into, check and repair album folders with the
// same code the program uses.
#include "tools/albumcli.h"
#include "tools/cli.h"
#include "tools/cliqt.h"

#include "album/albumdef.h"
#include "album/albumrepair.h"
#include "album/albumtable.h"
#include "album/session.h"
#include "dbase/ndxfile.h"
#include "platform/dialogs.h"
#include "platform/osfile.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>

namespace {

// This is the group's help, registered below as its usage and printed together with the added
// subcommands' usage whenever run() gets a wrong command line.
const char* const Usage =
    "Usage: folivo-cli album COMMAND ALBUM.fvb [ARGUMENTS]\n\n"
    "  create ALBUM.fvb    a new album: the folder ALBUM with Database, Images, Thumbs,\n"
    "                      the table, its index and the album file\n"
    "  info ALBUM.fvb      pages with their size, colour and bookmark, objects per page,\n"
    "                      and the counters\n"
    "  check ALBUM.fvb     table and index, stored files and counters (status 0 when sound);\n"
    "                      files in the stores that no record names are listed as notes\n"
    "  reindex ALBUM.fvb   remove deleted records for good and rebuild the index\n"
    "  add ALBUM.fvb --page N FILE...\n"
    "                      store each photo (or caption file, *.txt) in the album and place\n"
    "                      it on page N (1 to 20) as the photo browser's Add does: 80 mm\n"
    "                      wide, cascading from (10 mm, 10 mm) in 10 mm steps\n"
    "  page ALBUM.fvb N [--bookmark TEXT] [--color C] [--width MM] [--height MM]\n"
    "                      the page's record and one line per object (key, kind, place\n"
    "                      and size in mm, full size in pixels, stored files); the options\n"
    "                      change the page record (C: #RRGGBB or the decimal colour value)\n"
    "  delete-page ALBUM.fvb N\n"
    "                      delete page N with its objects; later pages move down one\n";


// The value keeps red in the low byte, so the bytes are printed in reverse: 0x0000FF gives
// "#FF0000".
std::string colorText(uint32_t c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

int create(const std::string& file)
{
    TAlbum album;
    // Any result other than AlbumCreated is a failure, and nothing else is created.
    const uint16_t r = album.CreateAlbum(file);
    if (r != AlbumCreated) {
        std::cerr << "folivo-cli album: cannot create the album folder for " << file << "\n";
        return ExitFailure;
    }
    TAlbumData data;
    // The table is made in the album's database place only after the folder exists; the printed
    // path is the album file.
    data.CreateAlbumTable(album.GetPath(apDataBase));
    std::cout << album.GetPath(apAlbumFile) << "\n";
    return ExitOk;
}

// The line of a page record as the program reads it (ReadPageData: the first
// page record of the page counts).
std::string pageLine(TAlbumData& data, int page)
{
    TPageData pd;
    // The exception is caught so that one damaged page record does not stop info from listing the
    // other pages.
    try {
        data.ReadPageData(page, pd);
    } catch (const std::exception& e) {
        return "page record unreadable (" + std::string(e.what()) + ")";
    }
    char size[64];
    std::snprintf(size, sizeof size, "%.2f x %.2f mm", pd.Width, pd.Height);
    std::string line = std::string(size) + ", colour " + std::to_string(pd.Color) + " (" + colorText(pd.Color) + ")";
    if (!pd.Bookmark.empty())
        line += ", bookmark \"" + pd.Bookmark + "\"";
    return line;
}

int info(const std::string& file)
{
    OpenedAlbum a(file);
    TLedgerDataSet& t = a.data.tb_Images;
    std::cout << "album " << a.album.AlbumName << " in " << a.album.Dir << "\n";
    std::map<long long, int> objects;
    std::map<long long, int> pageRecords;
    // Turning the filter off makes the loop see every record, whatever filter opening the table
    // left in place.
    t.SetFiltered(false);
    for (t.First(); !t.Eof(); t.Next()) {
        const long long page = t.FieldByName("PAGE").AsInteger();
        // Page records are stored with PAGE raised by PageRecordOffset, so PAGE equal to
        // PageRecordOffset + 3 counts as page 3's record; smaller values are objects on that page.
        if (page > PageRecordOffset)
            ++pageRecords[page - PageRecordOffset];
        else
            ++objects[page];
    }
    // These are the pages that have a page record, objects or both; std::map lists them in
    // ascending order.
    std::map<long long, bool> pages;
    for (const auto& [p, n] : pageRecords)
        pages[p] = true;
    for (const auto& [p, n] : objects)
        pages[p] = true;
    for (const auto& [p, unused] : pages) {
        std::cout << "page " << p << ": ";
        // Only pages between 1 and PageRecordOffset - 1 are passed to pageLine; others print as
        // having no page record.
        const bool readable = p > 0 && p < PageRecordOffset;
        std::cout << (pageRecords.count(p) && readable ? pageLine(a.data, int(p)) : std::string("no page record"));
        // objects[p] inserts 0 for a page that has only a page record, giving "0 objects".
        std::cout << ", " << objects[p] << (objects[p] == 1 ? " object" : " objects") << "\n";
    }
    const std::pair<const char*, std::string> counters[] = {
        {"record keys (Images/ImagePK.cnt)", resolvePath(a.album.GetPath(apImages) + "ImagePK.cnt")},
        {"photo and caption files (Images/Archiver.cnt)", resolvePath(a.album.GetPath(apImages) + "Archiver.cnt")},
        {"page copies (Thumbs/Archiver.cnt)", resolvePath(a.album.GetPath(apThumbs) + "Archiver.cnt")},
    };
    for (const auto& [what, path] : counters) {
        const auto v = CounterValue(path);
        // A counter without a value reads "none yet" and a negative one "damaged".
        std::cout << "next number of " << what << ": "
                  << (!v ? std::string("none yet") : *v < 0 ? std::string("damaged") : std::to_string(*v)) << "\n";
    }
    return ExitOk;
}

int check(const std::string& file)
{
    const TAlbumCheck result = CheckAlbum(file);
    for (const std::string& p : result.Problems)
        std::cout << "problem: " << p << "\n";
    for (const std::string& n : result.Notes)
        std::cout << "note: " << n << "\n";
    if (result.Sound())
        std::cout << "sound: " << result.Records << " records, index, stored files and counters\n";
    // Problems and notes are both printed, but only Sound() decides the exit status.
    return result.Sound() ? ExitOk : ExitFailure;
}

int reindex(const std::string& file)
{
    OpenedAlbum a(file);
    a.data.ReIndexTable();
    std::cout << "reindexed: " << a.data.tb_Images.RecordCount() << " records\n";
    return ExitOk;
}

// A page number 1 to 20, or nullopt.
std::optional<int> pageNumber(const std::string& text)
{
    // Text that is empty, longer than two characters or not all digits is refused before stoi, so
    // stoi can neither throw nor overflow; "07" gives 7, while "+5" is refused.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int page = std::stoi(text);
    // "0", and any number above MaxAlbumPage, give nullopt.
    if (page < 1 || page > MaxAlbumPage)
        return std::nullopt;
    return page;
}

// A session on the album of an album file, without a window.
struct ScriptSession
{
    TAlbumData data;
    TPlainPageSurface surface;
    // Members are built in declaration order, so data and surface exist before session is
    // constructed on them.
    TAlbumSession session{data, surface};

    explicit ScriptSession(const std::string& file) { session.OpenAlbumForScript(file); }
};

std::string mm(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

int add(const std::vector<std::string>& args)
{
    // add ALBUM --page N FILE...
    if (args.size() < 4 || args[1] != "--page" || !pageNumber(args[2])) {
        std::cerr << "folivo-cli album add: ALBUM.fvb --page N FILE... (N from 1 to 20)\n";
        return ExitUsage;
    }
    // Every file is checked before the album is opened, so a wrong name changes nothing in the
    // album.
    for (size_t i = 3; i < args.size(); ++i)
        if (!fileExists(args[i])) {
            std::cerr << "folivo-cli album add: " << args[i] << " is not a file\n";
            return ExitFailure;
        }
    // Caption files are rendered, which needs Qt's fonts.
    std::unique_ptr<QGuiApplication> qt;
    // Qt is started at most once, and only when a caption file is among the arguments; qt lives
    // until return, past every AddToPage call.
    for (size_t i = 3; i < args.size(); ++i)
        if (TfvMoreInfo::IsCaptionName(args[i]) && !qt)
            qt = startOffscreenQt();
    ScriptSession s(args[0]);
    TAlbumSession& session = s.session;
    session.CurrentPage = *pageNumber(args[2]);
    session.ShowPageRecord(session.CurrentPage);
    int failed = 0;
    for (size_t i = 3; i < args.size(); ++i) {
        std::string image;
        try {
            // The file is copied into store 1, and the returned name is what AddToPage and
            // DeleteStoredFile take.
            image = s.data.Archiver.StoreFile(1, args[i]);
        } catch (const EArchiverError& e) {
            std::cerr << "folivo-cli album add: " << e.what() << "\n";
            // One failed file does not stop the others from being added; the failures only change
            // the exit status at the end.
            ++failed;
            continue;
        }
        // The second argument is the file's position in the list, 0 for the first.
        const int h = session.AddToPage(image, int(i - 3));
        if (h == -1) {
            // Nothing refers to the copy of a file that could not be placed.
            s.data.Archiver.DeleteStoredFile(1, image);
            std::cerr << "folivo-cli album add: " << args[i] << " was not placed\n";
            ++failed;
            continue;
        }
        const TfvMoreInfo& M = *session.MoreInfo(h);
        const TPageGeometry& g = s.data.Geometry;
        TVectLayer& layer = session.Layer();
        // The layer holds positions and sizes in pixels, which the page geometry converts to
        // millimetres.
        std::cout << args[i] << ": page " << session.CurrentPage << ", PK " << M.PK << ", "
                  << (M.IsText ? "caption" : "photo") << " at " << mm(g.PixelsToMMX(layer.GetObjectLeft(h))) << ", "
                  << mm(g.PixelsToMMY(layer.GetObjectTop(h))) << " mm, "
                  << mm(g.PixelsToMMX(layer.GetObjectWidth(h))) << " x "
                  << mm(g.PixelsToMMY(layer.GetObjectHeight(h))) << " mm, Images/" << M.Image << ", Thumbs/"
                  << M.Thumb << "\n";
    }
    return failed ? ExitFailure : ExitOk;
}

// A colour as #RRGGBB or the program's decimal value (red in the low byte).
std::optional<uint32_t> colourValue(const std::string& text)
{
    if (text.size() == 7 && text[0] == '#' && text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        // The hex text is read as RRGGBB and its outer bytes are swapped: "#FF8000" gives 0xFF8000
        // and then 0x0080FF, red in the low byte.
        const unsigned long rgb = std::stoul(text.substr(1), nullptr, 16);
        return uint32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    try {
        // Any other text goes to PageColorFromText; a throw, or a value above 0xFFFFFF, gives
        // nullopt.
        const uint32_t v = PageColorFromText(text);
        if (v <= 0xFFFFFF)
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A page size in millimetres the page record's field holds.
std::optional<double> millimetres(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod must use up the whole text, so "12.5mm" is refused; !(v > 0) refuses zero, negatives
    // and NaN, and the upper bound also refuses infinity.
    if (text.empty() || *end != '\0' || !(v > 0) || v > 9999999.99)
        return std::nullopt;
    return v;
}

int page(const std::vector<std::string>& args)
{
    // page ALBUM N [--bookmark TEXT] [--color C] [--width MM] [--height MM]
    const char* usage = "folivo-cli album page: ALBUM.fvb N [--bookmark TEXT] [--color C] [--width MM] [--height MM]\n";
    // After ALBUM and N, options come in option and value pairs, so the count must be even: "ALBUM
    // 3 --color" has three and is refused.
    if (args.size() < 2 || !pageNumber(args[1]) || args.size() % 2 != 0) {
        std::cerr << usage;
        return ExitUsage;
    }
    const int n = *pageNumber(args[1]);
    std::optional<std::string> bookmark;
    std::optional<uint32_t> colour;
    std::optional<double> width, height;
    // A repeated option overwrites the earlier value.
    for (size_t i = 2; i + 1 < args.size(); i += 2) {
        const std::string& option = args[i];
        const std::string& value = args[i + 1];
        if (option == "--bookmark") {
            bookmark = value;
        } else if (option == "--color") {
            if (!(colour = colourValue(value))) {
                std::cerr << "folivo-cli album page: " << value << " is no colour (#RRGGBB or 0 to 16777215)\n";
                return ExitUsage;
            }
        } else if (option == "--width" || option == "--height") {
            const auto v = millimetres(value);
            if (!v) {
                std::cerr << "folivo-cli album page: " << value << " is no page size in millimetres\n";
                return ExitUsage;
            }
            (option == "--width" ? width : height) = v;
        } else {
            std::cerr << usage;
            return ExitUsage;
        }
    }
    // The album is opened only after every option has parsed, so a bad option leaves it unchanged.
    ScriptSession s(args[0]);
    TAlbumData& data = s.data;
    TPageData pd;
    bool exists = data.ReadPageData(n, pd);
    if (bookmark || colour || width || height) {
        // As the inspector's Page tab and Save Layout change the page.
        if (bookmark)
            pd.Bookmark = *bookmark;
        if (colour)
            pd.Color = *colour;
        if (width)
            pd.Width = *width;
        if (height)
            pd.Height = *height;
        data.WritePageData(n, pd);
        // Reading again shows what was stored, and exists turns true when the write made a new
        // page record.
        exists = data.ReadPageData(n, pd);
    }
    std::cout << "page " << n << ": " << mm(pd.Width) << " x " << mm(pd.Height) << " mm, colour " << pd.Color << " ("
              << colorText(pd.Color) << ")";
    if (!pd.Bookmark.empty())
        std::cout << ", bookmark \"" << pd.Bookmark << "\"";
    if (!exists)
        std::cout << " (no page record yet: the defaults)";
    std::cout << "\nPK\tKIND\tLEFT\tTOP\tWIDTH\tHEIGHT\tOWIDTH\tOHEIGHT\tIMAGE\tTHUMB\n";
    s.session.CurrentPage = n;
    // The filter limits tb_Images to page n, so the loop lists only that page's objects.
    s.session.FilterCurrentPage();
    TLedgerDataSet& t = data.tb_Images;
    for (t.First(); !t.Eof(); t.Next()) {
        const std::string image = t.FieldByName("IMAGE").AsString();
        // The kind is judged from the stored file name, the way add decides it for the files it
        // stores.
        std::cout << t.FieldByName("PK").AsInteger() << "\t"
                  << (TfvMoreInfo::IsCaptionName(image) ? "caption" : "photo") << "\t"
                  << mm(t.FieldByName("LEFT").AsFloat()) << "\t" << mm(t.FieldByName("TOP").AsFloat()) << "\t"
                  << mm(t.FieldByName("WIDTH").AsFloat()) << "\t" << mm(t.FieldByName("HEIGHT").AsFloat()) << "\t"
                  << t.FieldByName("OWIDTH").AsInteger() << "\t" << t.FieldByName("OHEIGHT").AsInteger() << "\t"
                  << image << "\t" << t.FieldByName("THUMB").AsString() << "\n";
    }
    return ExitOk;
}

int deletePage(const std::vector<std::string>& args)
{
    if (args.size() != 2 || !pageNumber(args[1])) {
        std::cerr << "folivo-cli album delete-page: ALBUM.fvb N (N from 1 to 20)\n";
        return ExitUsage;
    }
    const int n = *pageNumber(args[1]);
    ScriptSession s(args[0]);
    s.session.CurrentPage = n;
    s.session.FilterCurrentPage();
    long objects = 0;
    TLedgerDataSet& t = s.data.tb_Images;
    // Objects are counted before the deletion, while the filter still shows page n.
    for (t.First(); !t.Eof(); t.Next())
        ++objects;
    s.data.DeletePageRecords(n);
    std::cout << "deleted page " << n << " with " << objects << (objects == 1 ? " object" : " objects")
              << "; the pages after it moved down one\n";
    return ExitOk;
}

int run(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        // Subcommands added from other files are tried first and get their arguments without the
        // PrintingDialogs installed below.
        if (const CliSubcommand* sub = findCliSubcommand("album", args[0]))
            return sub->run(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    PrintingDialogs dialogs;
    Dialogs* previous = Dialogs::install(&dialogs);
    // Restore puts the previous dialog service back on every way out of run(), exceptions
    // included.
    struct Restore
    {
        Dialogs* previous;
        ~Restore() { Dialogs::install(previous); }
    } restore{previous};
    // add, page and delete-page parse their own arguments; the other commands take exactly the
    // command and the album file.
    if (!args.empty()) {
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args[0] == "add")
            return add(rest);
        if (args[0] == "page")
            return page(rest);
        if (args[0] == "delete-page")
            return deletePage(rest);
    }
    if (args.size() != 2) {
        std::cerr << Usage << cliSubcommandUsage("album");
        return ExitUsage;
    }
    const std::string& command = args[0];
    const std::string& file = args[1];
    if (command == "create")
        return create(file);
    if (command == "info")
        return info(file);
    if (command == "check")
        return check(file);
    if (command == "reindex")
        return reindex(file);
    std::cerr << Usage << cliSubcommandUsage("album");
    return ExitUsage;
}

// The static registrar adds the album group to cliCommands() during static initialisation, before
// main runs.
const CliRegistrar registrar(
    {"album", "album folders: create, info, check, reindex, add, page, delete-page", Usage, run});

} // namespace
