#pragma once
// Photo files that reach the program from outside the browser: files dragged
// from the file manager (a text/uri-list of file: addresses) onto the grid or
// the page canvas, and storing a photo unchanged the way "Add" stores it.

#include <QMimeData>

#include <functional>

#include <string>
#include <vector>

class TAlbumSession;
class TArchiver;
class TRasterIO;

// The local files a drag carries, in its order (other addresses left out).
std::vector<std::string> localFilesFromMimeData(const QMimeData* data);
// Those of them that the browser lists as photos (IsPhotoFile) and that exist
// as plain files.
std::vector<std::string> photoFilesFromMimeData(const QMimeData* data);

// Stores a photo in place 1 of the store as "Add" stores an unchanged photo
// and returns its store name: the file itself is copied, except a JPEG whose
// EXIF orientation says it is stored turned, which is written upright as a
// JPEG at quality 100 with its markers and the orientation set to 1, so that
// no other viewer turns it again. io reads and writes (its Params are changed).
// The file is read first, so a damaged one never reaches the store: raises
// ERasterError when it cannot be read or decoded, EArchiverError when it
// cannot be stored.
std::string StorePhotoFile(TArchiver& archiver, TRasterIO& io, const std::string& file);

// Writes the picture io is attached to as a new JPEG in place 1 at quality 100
// (no smoothing, standard Huffman tables, the other JPEG settings and markers
// as the last read left them); returns the store name.
std::string StorePreparedJPEG(TArchiver& archiver, TRasterIO& io);

// What became of photo files dropped on the page.
struct TDroppedPhotos
{
    bool NoAlbum = false;  // nothing done: no album is open
    int Added = 0;         // placed on the page, each with its record
    // Files left out, each with the reason ("name: reason"), in drop order.
    std::vector<std::string> Skipped;
    // The status line that tells the user.
    std::string Message() const;
};

// Stores dropped files in the album's image store and places them on the page
// shown as "Add" places them: the first with its top left corner at (X, Y)
// (canvas pixels), each next one 10 mm further down and right, 80 mm wide,
// each with its record. Files that are not photos, or cannot be read, are
// left out (and leave nothing in the store); the others are still placed.
// Without an album nothing is done. Errors of the album's table or store
// (a locked counter, a full disk) are raised after the photos placed before
// them were kept. Progress, when set, hears of each file before it is
// handled (Done of Total) and once at the end (Total of Total).
TDroppedPhotos AddDroppedPhotos(TAlbumSession& session, const std::vector<std::string>& files, int X, int Y,
                                const std::function<void(int Done, int Total)>& Progress = {});
