// folivo-cli album: make, look into, check and repair album folders with the
// same code the program uses.
#include "tools/cli.h"

#include "album/albumdef.h"
#include "album/albumtable.h"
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

const char* const Usage =
    "Usage: folivo-cli album COMMAND ALBUM.fvb\n\n"
    "  create ALBUM.fvb    a new album: the folder ALBUM with Database, Images, Thumbs,\n"
    "                      the table, its index and the album file\n"
    "  info ALBUM.fvb      pages with their size, colour and bookmark, objects per page,\n"
    "                      and the counters\n"
    "  check ALBUM.fvb     table and index, stored files and counters (status 0 when sound)\n"
    "  reindex ALBUM.fvb   remove deleted records for good and rebuild the index\n";

// Every question the library would ask is answered with its first button
// (Cancel where one is offered) and its text printed, so nothing waits.
class PrintingDialogs : public ScriptedDialogs
{
public:
    DialogResult message(MessageType type, const std::string& text, DialogButtons buttons) override
    {
        std::cerr << text << "\n";
        return ScriptedDialogs::message(type, text, buttons);
    }
};

// Opens the album of an album file: its table (shared) and its two places.
struct OpenedAlbum
{
    TAlbum album;
    TAlbumData data;

    explicit OpenedAlbum(const std::string& file)
    {
        album.ReadAlbumFile(file);
        data.OpenAlbumTable(album.GetPath(apDataBase));
        data.Archiver.AddPlace(1, album.GetPath(apImages));
        data.Archiver.AddPlace(2, album.GetPath(apThumbs));
    }
};

// The value of a counter file without drawing a number; nullopt when missing,
// -1 when damaged.
std::optional<long long> counterValue(const std::string& path)
{
    OsFile f;
    if (!f.open(path, OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting))
        return std::nullopt;
    unsigned char b[4];
    if (f.read(0, b, 4) != 4 || f.size() != 4)
        return -1;
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// The number a store name was drawn with ("00000123.jpg" gives 123).
std::optional<long long> storeNumber(const std::string& name)
{
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 10)
        return std::nullopt;
    return std::stoll(name.substr(0, digits));
}

std::string colorText(uint32_t c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

int create(const std::string& file)
{
    TAlbum album;
    const uint16_t r = album.CreateAlbum(file);
    if (r != AlbumCreated) {
        std::cerr << "folivo-cli album: cannot create the album folder for " << file << "\n";
        return ExitFailure;
    }
    TAlbumData data;
    data.CreateAlbumTable(album.GetPath(apDataBase));
    std::cout << album.GetPath(apAlbumFile) << "\n";
    return ExitOk;
}

// The line of a page record as the program reads it (ReadPageData: the first
// page record of the page counts).
std::string pageLine(TAlbumData& data, int page)
{
    TPageData pd;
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
    t.SetFiltered(false);
    for (t.First(); !t.Eof(); t.Next()) {
        const long long page = t.FieldByName("PAGE").AsInteger();
        if (page > PageRecordOffset)
            ++pageRecords[page - PageRecordOffset];
        else
            ++objects[page];
    }
    std::map<long long, bool> pages;
    for (const auto& [p, n] : pageRecords)
        pages[p] = true;
    for (const auto& [p, n] : objects)
        pages[p] = true;
    for (const auto& [p, unused] : pages) {
        std::cout << "page " << p << ": ";
        const bool readable = p > 0 && p < PageRecordOffset;
        std::cout << (pageRecords.count(p) && readable ? pageLine(a.data, int(p)) : std::string("no page record"));
        std::cout << ", " << objects[p] << (objects[p] == 1 ? " object" : " objects") << "\n";
    }
    const std::pair<const char*, std::string> counters[] = {
        {"record keys (Images/ImagePK.cnt)", resolvePath(a.album.GetPath(apImages) + "ImagePK.cnt")},
        {"photo and caption files (Images/Archiver.cnt)", resolvePath(a.album.GetPath(apImages) + "Archiver.cnt")},
        {"page copies (Thumbs/Archiver.cnt)", resolvePath(a.album.GetPath(apThumbs) + "Archiver.cnt")},
    };
    for (const auto& [what, path] : counters) {
        const auto v = counterValue(path);
        std::cout << "next number of " << what << ": "
                  << (!v ? std::string("none yet") : *v < 0 ? std::string("damaged") : std::to_string(*v)) << "\n";
    }
    return ExitOk;
}

int check(const std::string& file)
{
    std::vector<std::string> problems;
    TAlbum album;
    try {
        album.ReadAlbumFile(file);
    } catch (const std::exception& e) {
        std::cout << "problem: " << e.what() << "\n";
        return ExitFailure;
    }
    for (TAlbumPath p : {apDataBase, apImages, apThumbs})
        if (!directoryExists(album.GetPath(p)))
            problems.push_back("the folder " + album.GetPath(p) + " is missing");

    TAlbumData data;
    long long maxKey = 0, maxImage = 0, maxThumb = 0;
    long records = 0;
    std::map<long long, std::vector<long>> pageRecords; // page: its page records' numbers
    try {
        data.OpenAlbumTable(album.GetPath(apDataBase));
        data.Archiver.AddPlace(1, album.GetPath(apImages));
        data.Archiver.AddPlace(2, album.GetPath(apThumbs));
        TLedgerDataSet& t = data.tb_Images;
        const NdxCheckResult index = checkNdxIntegrity(*t.DBFObject(), t.TableDirectory() + "PAGES.NDX");
        for (const std::string& p : index.problems)
            problems.push_back("PAGES.NDX: " + p);
        t.SetIndexName("");
        for (t.First(); !t.Eof(); t.Next()) {
            ++records;
            const std::string where = "record " + std::to_string(t.RecNo());
            const long long page = t.FieldByName("PAGE").AsInteger();
            maxKey = std::max(maxKey, t.FieldByName("PK").AsInteger());
            if (page > PageRecordOffset) {
                if (page > PageRecordOffset + 20)
                    problems.push_back(where + ": a page record of page " + std::to_string(page - PageRecordOffset));
                pageRecords[page - PageRecordOffset].push_back(t.RecNo());
                // The conversion the program reads the colour with.
                const std::string color = t.FieldByName("IMAGE").AsString();
                try {
                    PageColorFromText(color);
                } catch (const std::exception& e) {
                    problems.push_back(where + ": the page colour \"" + color + "\" cannot be read: " + e.what());
                }
                continue;
            }
            if (page < 1 || page > 20)
                problems.push_back(where + ": an object on page " + std::to_string(page));
            const std::pair<const char*, int> stores[] = {{"IMAGE", 1}, {"THUMB", 2}};
            for (const auto& [field, place] : stores) {
                const std::string name = t.FieldByName(field).AsString();
                if (!TArchiver::IsValidStoreName(name)) {
                    problems.push_back(where + ": " + field + " \"" + name + "\" is not a stored file's name");
                    continue;
                }
                const std::string path = data.Archiver.FullPath(place, name);
                if (!fileExists(path))
                    problems.push_back(where + ": " + field + " " + name + " is missing (" + path + ")");
                if (const auto n = storeNumber(name))
                    (place == 1 ? maxImage : maxThumb) = std::max(place == 1 ? maxImage : maxThumb, *n);
            }
        }
        // Two page records for one page: the program reads the one it finds
        // first (in index order, as it opens the table) and never the other.
        t.SetIndexName("PAGES");
        for (const auto& [page, recs] : pageRecords) {
            if (recs.size() < 2 || page < 1 || page > 20)
                continue;
            TPageData pd;
            long used = 0;
            try {
                if (data.ReadPageData(int(page), pd))
                    used = t.RecNo();
            } catch (const std::exception&) {
                used = t.RecNo();
            }
            std::string list;
            for (long r : recs)
                list += (list.empty() ? "" : ", ") + std::to_string(r);
            problems.push_back("page " + std::to_string(page) + " has " + std::to_string(recs.size()) +
                               " page records (records " + list + "); the program reads record " +
                               std::to_string(used));
        }
    } catch (const std::exception& e) {
        problems.push_back(e.what());
    }

    const struct
    {
        std::string path;
        long long highest;
        const char* what;
    } counters[] = {
        {resolvePath(album.GetPath(apImages) + "ImagePK.cnt"), maxKey, "record key"},
        {resolvePath(album.GetPath(apImages) + "Archiver.cnt"), maxImage, "stored photo or caption"},
        {resolvePath(album.GetPath(apThumbs) + "Archiver.cnt"), maxThumb, "page copy"},
    };
    for (const auto& c : counters) {
        const auto v = counterValue(c.path);
        if (!v) {
            if (c.highest > 0)
                problems.push_back("the counter " + c.path + " is missing while numbers are in use");
        } else if (*v < 1) {
            problems.push_back("the counter " + c.path + " is damaged");
        } else if (*v <= c.highest) {
            problems.push_back("the counter " + c.path + " would hand out " + std::to_string(*v) +
                               " again: the highest " + c.what + " number in use is " + std::to_string(c.highest));
        }
    }

    for (const std::string& p : problems)
        std::cout << "problem: " << p << "\n";
    if (problems.empty())
        std::cout << "sound: " << records << " records, index, stored files and counters\n";
    return problems.empty() ? ExitOk : ExitFailure;
}

int reindex(const std::string& file)
{
    OpenedAlbum a(file);
    a.data.ReIndexTable();
    std::cout << "reindexed: " << a.data.tb_Images.RecordCount() << " records\n";
    return ExitOk;
}

int run(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        if (const CliSubcommand* sub = findCliSubcommand("album", args[0]))
            return sub->run(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (args.size() != 2) {
        std::cerr << Usage << cliSubcommandUsage("album");
        return ExitUsage;
    }
    PrintingDialogs dialogs;
    Dialogs* previous = Dialogs::install(&dialogs);
    struct Restore
    {
        Dialogs* previous;
        ~Restore() { Dialogs::install(previous); }
    } restore{previous};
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

const CliRegistrar registrar({"album", "album folders: create, info, check, reindex", Usage, run});

} // namespace
