#pragma once
// The album object: an album is a folder of its own, opened through its album
// file inside it.
//
//   parent/name/              the album folder (the chosen file name without
//                             its extension)
//     Database/               the album table and its index
//     Images/                 store place 1: photos, caption files, counters
//     Thumbs/                 store place 2: page-resolution copies
//     name.ext                the album file
//
// Album file, exactly 33 bytes:
//   offset  size  content
//   0       1     length L of the name, 0 to 32 (a larger value reads as 32)
//   1       32    the album file's own name (name and extension, no folder),
//                 UTF-8; the first L bytes count, the rest carry no meaning
//
// The table folder is created as "Database" and addressed as "DataBase";
// every path GetPath gives goes through the case-insensitive resolver, so
// albums made elsewhere in any case open as well.

#include <cstdint>
#include <stdexcept>
#include <string>

enum TAlbumPath { apDataBase = 0, apImages = 1, apThumbs = 2, apAlbumFile = 3 };

// Results of CreateAlbum.
constexpr uint16_t AlbumCreated = 1;
constexpr uint16_t AlbumCancelled = 2;
constexpr uint16_t AlbumRetry = 4;

// A missing, unreadable or short album file.
class EAlbumFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TAlbum
{
public:
    std::string Dir = "/";              // album folder, ending in "/"
    std::string AlbumName = "noname";   // the album file's name, at most 32 bytes

    std::string GetPath(TAlbumPath Kind) const;

    // Makes a new album folder with its three folders and its album file.
    // A folder or file of the name already there: the user is asked (Cancel
    // or Retry) and the answer is the result; a folder that cannot be made
    // gives AlbumCancelled without a message.
    uint16_t CreateAlbum(const std::string& FileName);

    // Takes an existing album file: its folder becomes Dir, its stored name
    // AlbumName. Raises EAlbumFileError when it cannot be read whole.
    void ReadAlbumFile(const std::string& FileName);

    // The 33 bytes of an album file naming fileName.
    static std::string AlbumFileBytes(const std::string& fileName);
};
