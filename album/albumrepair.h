#pragma once
// Checking and repairing an album folder: what a crash, a full disk or
// another program can leave behind, found and, where that needs no guessing,
// mended. folivo-cli album check and album repair are these functions.
//
// Check looks at the table's header against the file's length, the index
// against the table, every object record's stored files (a missing photo or
// page copy, an unsafe store name), page records, and the three counters
// against the numbers in use. Notes, which leave the album sound, list files
// in the stores that no record names: they harm nothing and may be someone's.
// (A page copy cut short is harmless too: showing its page makes it anew.)
//
// Repair holds the table exclusively while it works (another Folivo on the
// album makes it stop before it writes anything) and copies album.dbf and
// PAGES.NDX beside themselves before its first write. It
//   * makes the header's record count what the file holds, and cuts off a
//     record written only in part (the engine counts whole records from the
//     file's length; other readers believe the header);
//   * rebuilds PAGES.NDX when it is missing or damaged;
//   * makes a missing page copy, or one that is no whole BMP file, anew
//     from its Images file;
//   * gives a record whose IMAGE the table cut to twelve characters (older
//     albums stored "00000001.jpeg" and recorded "00000001.jpe") its file
//     back: when exactly one file in the name's folder begins with the
//     recorded name and has a longer extension, that file is renamed to
//     the name it would be stored under now ("00000001.jpg") and the record
//     names it;
//   * reports a record whose Images file is missing or whose store name is
//     unsafe, and deletes it only when asked (DropOrphans);
//   * moves every counter ahead of the numbers in use (records and files);
//   * lists stray files and never deletes them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The value of a counter file ("ImagePK.cnt", "Archiver.cnt") without
// drawing a number: nullopt when missing, -1 when damaged (not 4 bytes).
std::optional<long long> CounterValue(const std::string& path);

struct TAlbumCheck
{
    std::vector<std::string> Problems;
    std::vector<std::string> Notes; // stray files
    long Records = 0;                // live records read
    bool Sound() const { return Problems.empty(); }
};

// Checks the album of an album file; a file that is no album gives one
// problem.
TAlbumCheck CheckAlbum(const std::string& AlbumFile);

struct TAlbumRepairOptions
{
    bool DropOrphans = false;
    // Called once before the first caption is rendered (a caption's page
    // copy needs Qt's fonts).
    std::function<void()> BeforeCaptionRendering;
};

struct TAlbumRepairResult
{
    std::vector<std::string> Backups;   // copies made before writing
    std::vector<std::string> Done;      // what was mended
    std::vector<std::string> LeftAlone; // found, not mended
    std::vector<std::string> Stray;     // files no record names
};

// Repairs the album of an album file. Raises std::runtime_error, with
// nothing written, when the album cannot be read or another process has its
// table open.
TAlbumRepairResult RepairAlbum(const std::string& AlbumFile, const TAlbumRepairOptions& Options = {});
