/*
 * Checks an album's table, index, stored files and counters, and repairs what it can. CheckAlbum
 * collects problems: the table header against the file length, index integrity, each record's
 * stored files, duplicate page records, and counters behind the numbers in use. RepairAlbum takes
 * a fixed order. It mends the table length and count under an exclusive open, then rebuilds a bad
 * PAGES.NDX and renames files whose names the table cut. After that it deletes or reports orphan
 * records, remakes page copies, moves counters ahead and lists stray files. The table and index
 * are backed up once, before the first table or index change.
 */
#include "album/albumrepair.h"

#include "album/albumdef.h"
#include "album/albumtable.h"
#include "album/archiver.h"
#include "album/moreinfo.h"
#include "album/pagecopy.h"
#include "caption/rendercaption.h"
#include "dbase/ndxfile.h"
#include "imaging/rasterio.h"
#include "platform/osfile.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// No value means there is no file. A file that is not exactly 4 bytes long gives -1, and callers
// treat that, like any value below 1, as a damaged counter.
std::optional<long long> CounterValue(const std::string& path)
{
    OsFile f;
    if (!f.open(path, OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting))
        return std::nullopt;
    unsigned char b[4];
    if (f.read(0, b, 4) != 4 || f.size() != 4)
        return -1;
    return DecodeCounter(b);
}

namespace {

// Object pages run from 1 to MaxPage. A record whose PAGE is above PageRecordOffset is a page
// record for page PAGE minus PageRecordOffset.
constexpr int MaxPage = 20;

// The number a store name was drawn with ("00000123.jpg" gives 123).
std::optional<long long> storeNumber(const std::string& name)
{
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    // At most ten leading digits are taken, so stoll cannot overflow: 9999999999 fits a long long
    // easily. A name with no leading digit, or with more than ten, gives no number.
    if (digits == 0 || digits > 10)
        return std::nullopt;
    return std::stoll(name.substr(0, digits));
}

uint32_t le32(const unsigned char* p)
{
    // Little-endian: the bytes 01 02 00 00 give 0x201, that is 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The table file's header against its length.
struct TableShape
{
    bool readable = false;  // a header to go by
    long long size = 0;
    uint32_t count = 0;     // records the header counts
    // The header and record lengths come from header bytes 8–9 and 10–11, low byte first.
    unsigned headerLength = 0, recordLength = 0;
    long long whole = 0;    // whole records the file holds
    long long rest = 0;     // bytes after them
    bool endMarker = false; // the byte after them is 0x1A
    // One trailing byte is accepted only as the 0x1A end marker. With records of 100 bytes and 150
    // bytes after the header, whole is 1 and rest is 50, so the tail counts as partial.
    bool partial() const { return rest > 1 || (rest == 1 && !endMarker); }
};

TableShape tableShape(OsFile& f)
{
    TableShape s;
    s.size = f.size();
    unsigned char h[32];
    // A file under 32 bytes, or a short read, leaves readable false, which callers take as an
    // unusable header.
    if (s.size < 32 || f.read(0, h, 32) != 32)
        return s;
    s.count = le32(h + 4);
    s.headerLength = unsigned(h[8]) | unsigned(h[9]) << 8;
    s.recordLength = unsigned(h[10]) | unsigned(h[11]) << 8;
    // A zero record length would divide by zero below. A header under 33 bytes, or a file shorter
    // than its own header, gives no sound base to count from.
    if (s.headerLength < 33 || s.recordLength == 0 || s.size < s.headerLength)
        return s;
    s.readable = true;
    // Header 65, record length 120, size 426: 361 bytes follow the header, so whole is 3 and rest
    // is 1. That one byte is read at 65 + 360 = 425.
    s.whole = (s.size - s.headerLength) / s.recordLength;
    s.rest = (s.size - s.headerLength) % s.recordLength;
    if (s.rest >= 1) {
        // b starts at 0, so a failed one-byte read leaves endMarker false and the tail counts as
        // partial.
        unsigned char b = 0;
        f.read(uint64_t(s.headerLength) + uint64_t(s.whole) * s.recordLength, &b, 1);
        s.endMarker = b == 0x1A;
    }
    return s;
}

void shapeProblems(const TableShape& s, const std::string& path, std::vector<std::string>& problems)
{
    if (!s.readable)
        return; // the engine's open reports the damaged header
    // The count and the partial tail are checked apart, so one table can yield both problems.
    if (s.count != s.whole)
        problems.push_back(path + ": the header counts " + std::to_string(s.count) + " records, the file holds " +
                           std::to_string(s.whole));
    if (s.partial())
        problems.push_back(path + ": ends in a record written only in part (" + std::to_string(s.rest) + " bytes)");
}

// A page copy cut short (a crash while it was written) or no BMP at all.
// A plain read: no share mode or lock is needed to look at 6 bytes, and an
// album has a page copy for every object.
bool pageCopyDamaged(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false; // missing is reported apart
    struct stat st {};
    unsigned char h[6];
    const bool readable = ::fstat(fd, &st) == 0 && ::pread(fd, h, 6, 0) == 6;
    ::close(fd);
    if (!readable || st.st_size < 26 || h[0] != 'B' || h[1] != 'M')
        return true;
    // Bytes 2–5 hold the file size the BMP header declares. A file shorter than that was cut
    // short, for example 30054 declared with 4096 bytes on disk.
    return le32(h + 2) > uint64_t(st.st_size);
}

// The files of a place (its folder and its bucket folders), counter files
// left out.
std::vector<std::string> storeFiles(const std::string& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec))
        return out;
    // Depth 0 is the place folder and depth 1 its bucket folders; anything deeper is not entered.
    // An error ends the walk and returns what was found so far.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it.depth() > 1) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec))
            continue;
        const std::string name = it->path().filename().string();
        // Only .cnt files at depth 0 are left out, as the counters such as Archiver.cnt and
        // ImagePK.cnt. A .cnt file in a bucket folder is listed like any other.
        if (it.depth() == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".cnt") == 0)
            continue;
        out.push_back(it->path().string());
    }
    // Sorting keeps reports and the stray list in a stable order from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// One live record as the checks need it.
struct RecordFacts
{
    long recNo = 0;
    long long pk = 0, page = 0;
    double width = 0;
    std::string image, thumb, color;
};

std::string describe(const RecordFacts& r)
{
    return "record " + std::to_string(r.recNo) + " (PK " + std::to_string(r.pk) + ", page " + std::to_string(r.page) +
           ", IMAGE \"" + r.image + "\")";
}

struct Counter
{
    std::string path;
    long long highest = 0; // in records
    // what names the kind of number in the messages about this counter.
    const char* what;
};

struct AlbumPaths
{
    TAlbum album;
    std::string table, index, images, thumbs;
    explicit AlbumPaths(const std::string& file)
    {
        // ReadAlbumFile throws on an album file it cannot read, so an AlbumPaths either exists
        // with every path set or not at all.
        album.ReadAlbumFile(file);
        table = resolvePath(album.GetPath(apDataBase) + "album.dbf");
        index = resolvePath(album.GetPath(apDataBase) + "PAGES.NDX");
        images = album.GetPath(apImages);
        thumbs = album.GetPath(apThumbs);
    }
};

// Every path the live records name in a place.
std::set<std::string> namedPaths(TArchiver& archiver, const std::vector<RecordFacts>& records)
{
    std::set<std::string> out;
    for (const RecordFacts& r : records) {
        // Page records hold a colour in IMAGE and name no files, so they add no paths.
        if (r.page > PageRecordOffset)
            continue;
        if (TArchiver::IsValidStoreName(r.image))
            out.insert(archiver.FullPath(1, r.image));
        if (TArchiver::IsValidStoreName(r.thumb))
            out.insert(archiver.FullPath(2, r.thumb));
    }
    return out;
}

std::vector<std::string> strayFiles(TArchiver& archiver, const AlbumPaths& p, const std::vector<RecordFacts>& records)
{
    const std::set<std::string> named = namedPaths(archiver, records);
    std::vector<std::string> out;
    for (const std::string& dir : {p.images, p.thumbs})
        for (const std::string& f : storeFiles(dir))
            if (!named.count(f))
                out.push_back(f);
    return out;
}

// Albums written before stored names were kept to twelve characters hold
// records whose IMAGE was cut by the table: "00000001.jpe" for the stored
// file "00000001.jpeg". The files a missing IMAGE may be cut from: those in
// the folder the name resolves to whose names begin with the recorded one
// and go on with more letters of its extension.
std::vector<std::string> uncutCandidates(TArchiver& archiver, const std::string& image)
{
    std::vector<std::string> out;
    // Only a name exactly MaxStoreNameLength long, with a dot, can have been cut; a shorter name
    // was stored whole.
    if (image.size() != TArchiver::MaxStoreNameLength || image.find('.') == std::string::npos)
        return out;
    const fs::path folder = fs::path(archiver.FullPath(1, image)).parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A candidate must begin with the recorded name and have no further dot, so
        // "00000001.jpeg" matches "00000001.jpe" but "00000001.jpe.bak" does not.
        if (name.size() > image.size() && name.compare(0, image.size(), image) == 0 &&
            name.find('.', image.size()) == std::string::npos && it->is_regular_file(ec))
            out.push_back(it->path().string());
    }
    // Callers act only on exactly one candidate; sorting makes the first name in a message the
    // same on every run.
    std::sort(out.begin(), out.end());
    return out;
}

// The name a file found by uncutCandidates is stored under so that it fits
// the table: its number and the short form of its extension. Empty, with
// the reason in why, when there is none or the name is taken.
std::string uncutName(const std::string& image, const std::string& candidate, std::string& why)
{
    std::string ext;
    try {
        // StoreExtension throws when the file has no usable extension, and its message becomes the
        // reason.
        ext = TArchiver::StoreExtension(candidate);
    } catch (const std::exception& e) {
        why = e.what();
        return {};
    }
    // The recorded name up to its first dot, followed by the short extension: if StoreExtension
    // gave ".jpg", the name would be "00000001.jpg".
    const std::string name = image.substr(0, image.find('.')) + ext;
    if (name.size() > TArchiver::MaxStoreNameLength) {
        why = "the name " + name + " would not fit the table either";
        return {};
    }
    // A name already in the folder is refused, so no existing file is ever replaced.
    if (fs::exists(fs::path(candidate).parent_path() / name)) {
        why = "the name " + name + " is taken by another file";
        return {};
    }
    return name;
}

std::vector<RecordFacts> readRecords(TLedgerDataSet& t)
{
    std::vector<RecordFacts> out;
    // Filter and index are cleared so every record is read once in physical order, and the RecNo
    // kept here is what SetRecNo later seeks.
    t.SetFiltered(false);
    t.SetIndexName("");
    for (t.First(); !t.Eof(); t.Next()) {
        RecordFacts r;
        r.recNo = t.RecNo();
        r.page = t.FieldByName("PAGE").AsInteger();
        r.pk = t.FieldByName("PK").AsInteger();
        r.width = t.FieldByName("WIDTH").AsFloat();
        r.image = t.FieldByName("IMAGE").AsString();
        r.thumb = t.FieldByName("THUMB").AsString();
        out.push_back(r);
    }
    return out;
}

} // namespace

TAlbumCheck CheckAlbum(const std::string& AlbumFile)
{
    TAlbumCheck result;
    std::vector<std::string>& problems = result.Problems;
    std::optional<AlbumPaths> p;
    try {
        // Without a readable album file no other path can be found, so its error is the only
        // problem reported.
        p.emplace(AlbumFile);
    } catch (const std::exception& e) {
        problems.push_back(e.what());
        return result;
    }
    for (TAlbumPath kind : {apDataBase, apImages, apThumbs})
        if (!directoryExists(p->album.GetPath(kind)))
            problems.push_back("the folder " + p->album.GetPath(kind) + " is missing");

    {
        // The raw header check opens the table with DenyNone, apart from the engine. When the file
        // cannot be opened, the check is skipped and the engine's open below reports it.
        OsFile f;
        if (f.open(p->table, OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting))
            shapeProblems(tableShape(f), p->table, problems);
    }

    TAlbumData data;
    // These stay 0 when the table cannot be read, so a missing counter is then not reported as a
    // problem.
    long long maxKey = 0, maxImage = 0, maxThumb = 0;
    std::map<long long, std::vector<long>> pageRecords; // page: its page records' numbers
    std::vector<RecordFacts> records;
    try {
        data.OpenAlbumTable(p->album.GetPath(apDataBase));
        data.Archiver.AddPlace(1, p->images);
        data.Archiver.AddPlace(2, p->thumbs);
        TLedgerDataSet& t = data.tb_Images;
        const NdxCheckResult index = checkNdxIntegrity(*t.DBFObject(), t.TableDirectory() + "PAGES.NDX");
        for (const std::string& problem : index.problems)
            problems.push_back("PAGES.NDX: " + problem);
        t.SetIndexName("");
        for (t.First(); !t.Eof(); t.Next()) {
            ++result.Records;
            const std::string where = "record " + std::to_string(t.RecNo());
            const long long page = t.FieldByName("PAGE").AsInteger();
            RecordFacts facts;
            facts.page = page;
            facts.pk = t.FieldByName("PK").AsInteger();
            maxKey = std::max(maxKey, facts.pk);
            // Page records are kept in records too, for the stray-file pass, but skip the store
            // checks because IMAGE holds their colour.
            if (page > PageRecordOffset) {
                records.push_back(facts);
                if (page > PageRecordOffset + MaxPage)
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
            // An object on an impossible page is reported, and its files are still checked.
            if (page < 1 || page > MaxPage)
                problems.push_back(where + ": an object on page " + std::to_string(page));
            const std::pair<const char*, int> stores[] = {{"IMAGE", 1}, {"THUMB", 2}};
            for (const auto& [field, place] : stores) {
                const std::string name = t.FieldByName(field).AsString();
                (place == 1 ? facts.image : facts.thumb) = name;
                // A name that is not a valid store name gives no path and no number.
                if (!TArchiver::IsValidStoreName(name)) {
                    problems.push_back(where + ": " + field + " \"" + name + "\" is not a stored file's name");
                    continue;
                }
                const std::string path = data.Archiver.FullPath(place, name);
                if (!fileExists(path)) {
                    std::string problem = where + ": " + field + " " + name + " is missing (" + path + ")";
                    if (place == 1) {
                        // A cut name is pointed out only when exactly one file could be its
                        // source, the same rule RepairAlbum uses before renaming.
                        const std::vector<std::string> whole = uncutCandidates(data.Archiver, name);
                        if (whole.size() == 1)
                            problem += "; its name was cut from " + fileNameOf(whole[0]) + ", which album repair "
                                       "stores under a name that fits";
                    }
                    problems.push_back(problem);
                } else if (place == 2 && pageCopyDamaged(path)) {
                    problems.push_back(where + ": THUMB " + name + " is cut short or no BMP file (" + path + ")");
                }
                // Numbers count even when the file is missing, so the counters stay ahead of every
                // name the table still holds.
                if (const auto n = storeNumber(name))
                    (place == 1 ? maxImage : maxThumb) = std::max(place == 1 ? maxImage : maxThumb, *n);
            }
            records.push_back(facts);
        }
        // Two page records for one page: the program reads the one it finds
        // first (in index order, as it opens the table) and never the other.
        t.SetIndexName("PAGES");
        for (const auto& [page, recs] : pageRecords) {
            if (recs.size() < 2 || page < 1 || page > MaxPage)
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
        // Stray files go to Notes rather than Problems, since they leave the album readable.
        for (const std::string& f : strayFiles(data.Archiver, *p, records))
            result.Notes.push_back("stray file " + f + ": no record names it");
    } catch (const std::exception& e) {
        // An engine error stops the record walk but not the counter checks below, which then work
        // from whatever highest numbers were found.
        problems.push_back(e.what());
    }

    const Counter counters[] = {
        {resolvePath(p->images + "ImagePK.cnt"), maxKey, "record key"},
        {resolvePath(p->images + "Archiver.cnt"), maxImage, "stored photo or caption"},
        {resolvePath(p->thumbs + "Archiver.cnt"), maxThumb, "page copy"},
    };
    // A counter holds the next number to hand out. With highest 120, a counter of 120 would repeat
    // 120, while 121 is fine. A missing counter matters only once a number is in use.
    for (const Counter& c : counters) {
        const auto v = CounterValue(c.path);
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
    return result;
}

namespace {

// Copies path to path.bak (path.bak2, ... when that is taken); the copy's
// path, or empty when there was no file.
std::string backUp(const std::string& path)
{
    if (!fileExists(path))
        return {};
    std::string target = path + ".bak";
    // An earlier backup is never overwritten: with path.bak and path.bak2 present, the copy goes
    // to path.bak3.
    for (int n = 2; fs::exists(target); ++n)
        target = path + ".bak" + std::to_string(n);
    fs::copy_file(path, target); // raises with the reason when the disk is full
    return target;
}

void writeCounter(const std::string& path, long long value)
{
    OsFile f;
    // OpenAlways creates a missing counter, and DenyWrite keeps other writers off while it
    // changes.
    if (!f.open(path, OsFile::ReadWrite, OsFile::DenyWrite, OsFile::OpenAlways))
        throw std::runtime_error("cannot open the counter " + path + ": " + windowsErrorText(f.lastError()));
    unsigned char b[4];
    EncodeCounter(static_cast<int32_t>(value), b);
    // Truncating to 4 bytes also mends a counter that was too long, which CounterValue would keep
    // reading as damaged.
    if (!f.write(0, b, 4) || !f.truncate(4) || !f.flush())
        throw std::runtime_error("cannot write the counter " + path + ": " + windowsErrorText(f.lastError()));
}

} // namespace

TAlbumRepairResult RepairAlbum(const std::string& AlbumFile, const TAlbumRepairOptions& Options)
{
    TAlbumRepairResult result;
    const AlbumPaths p(AlbumFile);
    // Without the table there is nothing to compare files against, so the repair stops before any
    // backup or change.
    if (!fileExists(p.table))
        throw std::runtime_error("the album table " + p.table + " is missing; there is nothing to repair from");
    bool backedUp = false;
    // The backup is taken on the first change to the table or index and at most once per call, so
    // an album needing nothing gets no backup. A missing index gives no copy.
    const auto backUpOnce = [&] {
        if (backedUp)
            return;
        for (const std::string& f : {p.table, p.index})
            if (const std::string copy = backUp(f); !copy.empty())
                result.Backups.push_back(copy);
        backedUp = true;
    };

    // The header against the file's length, under an exclusive open: another
    // Folivo on the album stops the repair before anything is written.
    {
        OsFile f;
        if (!f.open(p.table, OsFile::ReadWrite, OsFile::Exclusive, OsFile::OpenExisting))
            throw std::runtime_error(f.lastError() == oserr::SharingViolation
                                         ? "the album is open in another program (File access denied - " + p.table +
                                               "); nothing was changed"
                                         : "cannot open " + p.table + ": " + windowsErrorText(f.lastError()));
        const TableShape s = tableShape(f);
        // A header that cannot be read gives no record length to cut by, so the repair stops
        // before writing anything.
        if (!s.readable)
            throw std::runtime_error(p.table + ": the header is damaged beyond repair; nothing was changed");
        // The tail is cut first, and the fresh 0x1A goes at end = headerLength + whole ×
        // recordLength. With header 65, records 120 and 3 whole records, end is 425 and the file
        // becomes 426 bytes long.
        if (s.partial() || s.count != s.whole) {
            backUpOnce();
            const uint64_t end = uint64_t(s.headerLength) + uint64_t(s.whole) * s.recordLength;
            if (s.partial()) {
                const unsigned char eof = 0x1A;
                if (!f.truncate(end) || !f.write(end, &eof, 1))
                    throw std::runtime_error("cannot write " + p.table + ": " + windowsErrorText(f.lastError()));
                result.Done.push_back("cut off a record written only in part at the end of " + p.table + " (" +
                                      std::to_string(s.rest) + " bytes, kept in the backup)");
            }
            if (s.count != s.whole) {
                // The count at offset 4 is set, low byte first, to the whole records the file now
                // holds.
                const uint32_t n = static_cast<uint32_t>(s.whole);
                const unsigned char b[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
                if (!f.write(4, b, 4))
                    throw std::runtime_error("cannot write " + p.table + ": " + windowsErrorText(f.lastError()));
                result.Done.push_back("set the header's record count of " + p.table + " from " +
                                      std::to_string(s.count) + " to " + std::to_string(s.whole) +
                                      ", the whole records the file holds");
            }
            if (!f.flush())
                throw std::runtime_error("cannot write " + p.table + ": " + windowsErrorText(f.lastError()));
        }
    }

    // The raw handle was closed with its block. The engine then opens the table exclusively with
    // no index files attached, so reading it does not rely on PAGES.NDX.
    TAlbumData data;
    data.Archiver.AddPlace(1, p.images);
    data.Archiver.AddPlace(2, p.thumbs);
    TLedgerDataSet& t = data.tb_Images;
    t.SetDatabaseName(p.album.GetPath(apDataBase));
    t.SetTableName("ALBUM");
    t.ClearIndexFiles();
    t.SetIndexName("");
    t.Exclusive = true;
    t.Open();

    // The index.
    std::string indexTrouble;
    // Any index problem, a throw or a missing file leads to one rebuild on PAGE; only the first
    // problem is kept as the reason.
    if (!fileExists(p.index)) {
        indexTrouble = "it was missing";
    } else {
        try {
            const NdxCheckResult check = checkNdxIntegrity(*t.DBFObject(), p.index);
            if (!check.problems.empty())
                indexTrouble = check.problems.front();
        } catch (const std::exception& e) {
            indexTrouble = e.what();
        }
    }
    if (!indexTrouble.empty()) {
        backUpOnce();
        t.BuildIndexFile("PAGES.NDX", "PAGES", "PAGE", "", true);
        result.Done.push_back("rebuilt PAGES.NDX on PAGE (" + indexTrouble + ")");
    }

    // Object records and their stored files.
    std::vector<RecordFacts> records = readRecords(t);
    TRasterIO io;
    // BeforeCaptionRendering runs once, just before the first caption is rendered, and not at all
    // when no caption needs a page copy.
    bool rendererReady = false;
    for (RecordFacts& r : records) {
        if (r.page > PageRecordOffset)
            continue;
        std::string orphan;
        // Only the first reason is kept. The Images file is looked for only once both names are
        // valid store names.
        if (!TArchiver::IsValidStoreName(r.image))
            orphan = "IMAGE \"" + r.image + "\" is not a stored file's name";
        else if (!TArchiver::IsValidStoreName(r.thumb))
            orphan = "THUMB \"" + r.thumb + "\" is not a stored file's name";
        else if (!fileExists(data.Archiver.FullPath(1, r.image)))
            orphan = "its Images file " + data.Archiver.FullPath(1, r.image) + " is missing";
        // Both names must be valid, so this is reached only for a missing Images file.
        if (!orphan.empty() && TArchiver::IsValidStoreName(r.image) && TArchiver::IsValidStoreName(r.thumb)) {
            // A name the table cut: the file it was cut from gets a name that
            // fits and the record names it again. The new name is linked
            // before the record is written and the old one taken off after,
            // so that whatever stops the repair, the record's file is there
            // under one of its names.
            const std::vector<std::string> whole = uncutCandidates(data.Archiver, r.image);
            std::string why;
            const std::string name = whole.size() == 1 ? uncutName(r.image, whole[0], why) : std::string();
            if (!name.empty()) {
                const std::string target = (fs::path(whole[0]).parent_path() / name).string();
                std::error_code ec;
                fs::create_hard_link(whole[0], target, ec);
                if (ec) { // a filesystem without hard links
                    ec.clear();
                    fs::copy_file(whole[0], target, ec);
                    // A failed copy may leave part of a file under the new name; that part is
                    // removed.
                    if (ec) {
                        std::error_code ignored;
                        fs::remove(target, ignored);
                    }
                }
                if (ec) {
                    why = "it could not be linked under " + name + ": " + ec.message();
                } else {
                    try {
                        backUpOnce();
                        t.SetRecNo(r.recNo);
                        t.Edit();
                        t.FieldByName("IMAGE").SetAsString(name);
                        t.Post();
                    } catch (...) {
                        fs::remove(target, ec);
                        throw;
                    }
                    // An error removing the old name is not checked; the file may then keep both
                    // names while the record names the new one.
                    fs::remove(whole[0], ec);
                    result.Done.push_back("renamed " + whole[0] + " to " + name + " and wrote that name into " +
                                          describe(r) + ", whose name the table had cut to " +
                                          std::to_string(TArchiver::MaxStoreNameLength) + " characters");
                    // The record's new name is used by the page-copy and counter steps below.
                    r.image = name;
                    orphan.clear();
                }
            } else if (whole.size() > 1) {
                // With several candidates, none is chosen; the record stays an orphan with that
                // reason.
                why = std::to_string(whole.size()) + " files begin with its name, so which one it was is not known";
            }
            if (!why.empty())
                orphan += " (" + fileNameOf(whole.front()) + (whole.size() > 1 ? " and others" : "") +
                          " may be its file: " + why + ")";
        }
        if (!orphan.empty()) {
            if (Options.DropOrphans) {
                backUpOnce();
                t.SetRecNo(r.recNo);
                t.Delete();
                result.Done.push_back("deleted " + describe(r) + ": " + orphan);
                r.page = -1; // no longer names files
                r.image.clear();
                r.thumb.clear();
            } else {
                result.LeftAlone.push_back(describe(r) + ": " + orphan + "; left as it is (--drop-orphans deletes it)");
            }
            // Orphans, kept or deleted, get no page copy.
            continue;
        }
        const std::string thumb = data.Archiver.FullPath(2, r.thumb);
        const bool missing = !fileExists(thumb);
        // An intact page copy is left alone; only a missing or damaged one is remade from the
        // Images file.
        if (!missing && !pageCopyDamaged(thumb))
            continue;
        try {
            const std::string image = data.Archiver.FullPath(1, r.image);
            TRasterBitmap B;
            // A caption is rendered at the album's vertical scale. A photo is scaled to the
            // record's WIDTH in millimetres turned into pixels, at least 1.
            if (TfvMoreInfo::IsCaptionName(r.image)) {
                if (!rendererReady && Options.BeforeCaptionRendering)
                    Options.BeforeCaptionRendering();
                rendererReady = true;
                RenderCaption(image, B, data.Geometry.ScaleY);
            } else {
                int ow = 0, oh = 0;
                MakePhotoCopy(io, image, std::max(1, data.Geometry.MMToPixelsX(r.width)), B, ow, oh);
            }
            // The bucket folder is made first, since a missing page copy's folder may be gone as
            // well.
            makeDirectories(fs::path(thumb).parent_path().string());
            io.SetAttachedBitmap(&B);
            io.SaveToFileBMP(thumb);
            io.SetAttachedBitmap(nullptr);
            result.Done.push_back("made the page copy " + thumb + " anew from " + image + " (" + describe(r) + ", " +
                                  (missing ? "it was missing" : "it was damaged") + ")");
        } catch (const std::exception& e) {
            // The bitmap is detached on the error path too, so io never keeps a pointer to B once
            // it is gone.
            io.SetAttachedBitmap(nullptr);
            result.LeftAlone.push_back(describe(r) + ": the page copy " + thumb + " could not be made: " + e.what());
        }
    }

    // Counters ahead of every number in use, in the table or as a file.
    long long maxKey = 0, maxImage = 0, maxThumb = 0;
    // Keys of deleted records still count. Numbers come from the records and from every file in
    // the two places, so a stray file's number is not handed out again either.
    for (const RecordFacts& r : records) {
        maxKey = std::max(maxKey, r.pk);
        // Deleted records (page -1) and page records add their key but no file numbers.
        if (r.page > PageRecordOffset || r.page < 0)
            continue;
        if (const auto n = storeNumber(r.image))
            maxImage = std::max(maxImage, *n);
        if (const auto n = storeNumber(r.thumb))
            maxThumb = std::max(maxThumb, *n);
    }
    for (const auto& [dir, highest] : {std::pair<std::string, long long*>{p.images, &maxImage}, {p.thumbs, &maxThumb}})
        for (const std::string& f : storeFiles(dir))
            if (const auto n = storeNumber(fs::path(f).filename().string()))
                *highest = std::max(*highest, *n);
    const Counter counters[] = {
        {resolvePath(p.images + "ImagePK.cnt"), maxKey, "record key"},
        {resolvePath(p.images + "Archiver.cnt"), maxImage, "stored file"},
        {resolvePath(p.thumbs + "Archiver.cnt"), maxThumb, "page copy"},
    };
    // The same three conditions as CheckAlbum, each repaired by setting the counter to highest +
    // 1: highest 120 gives 121. A missing counter with nothing in use stays missing.
    for (const Counter& c : counters) {
        const auto v = CounterValue(c.path);
        std::string why;
        if (!v && c.highest > 0)
            why = "it was missing";
        else if (v && *v < 1)
            why = "it was damaged";
        else if (v && *v <= c.highest)
            why = "it would have handed out " + std::to_string(*v) + " again";
        if (why.empty())
            continue;
        try {
            writeCounter(c.path, c.highest + 1);
            result.Done.push_back("set the counter " + c.path + " to " + std::to_string(c.highest + 1) +
                                  ", after the highest " + c.what + " number in use (" + why + ")");
        } catch (const std::exception& e) {
            // A counter that cannot be written is reported and the other counters are still tried.
            result.LeftAlone.push_back(e.what());
        }
    }

    // Stray files are listed, never removed.
    for (const std::string& f : strayFiles(data.Archiver, p, records))
        result.Stray.push_back(f);
    t.Close();
    return result;
}
