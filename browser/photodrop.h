#pragma once
// Photo files that reach the program from outside the browser: files dragged
// from the file manager (a text/uri-list of file: addresses) onto the grid or
// the page canvas, and storing a photo unchanged the way "Add" stores it.

#include <QMimeData>

#include <string>
#include <vector>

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
// Raises ERasterError or EArchiverError when the file cannot be read or stored.
std::string StorePhotoFile(TArchiver& archiver, TRasterIO& io, const std::string& file);

// Writes the picture io is attached to as a new JPEG in place 1 at quality 100
// (no smoothing, standard Huffman tables, the other JPEG settings and markers
// as the last read left them); returns the store name.
std::string StorePreparedJPEG(TArchiver& archiver, TRasterIO& io);
