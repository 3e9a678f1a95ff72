/*
 * Turns the file addresses of a drag into local paths, stores photos in the album's image store,
 * and places dropped photos on the page. AddDroppedPhotos checks each file with stat and
 * IsPhotoFile, stores it through StorePhotoFile, then asks the session to place the stored name.
 * StorePhotoFile decodes the file in full first and, for a turned JPEG, writes an upright copy
 * through StorePreparedJPEG. A single TRasterIO serves every file of one drop, so settings written
 * to its Params stay for the next file. A stored copy is deleted again when placing it fails or
 * raises.
 */
#include "browser/photodrop.h"

#include "album/archiver.h"
#include "album/session.h"
#include "browser/model/photofiles.h"
#include "imaging/exiforientation.h"
#include "imaging/rasterio.h"
#include "platform/paths.h"

#include <QUrl>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

// stat follows symbolic links, so a link to a regular file counts as plain; a directory, a device
// or a missing file gives false.
bool isPlainFile(const std::string& file)
{
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::vector<std::string> localFilesFromMimeData(const QMimeData* data)
{
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    // Only file: addresses with a non-empty local path are kept, in the order of the drag; other
    // schemes are dropped silently.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

std::vector<std::string> photoFilesFromMimeData(const QMimeData* data)
{
    std::vector<std::string> photos;
    // IsPhotoFile is tested first, so a file it rejects is never passed to stat.
    for (const std::string& f : localFilesFromMimeData(data))
        if (IsPhotoFile(f) && isPlainFile(f))
            photos.push_back(f);
    return photos;
}

std::string StorePreparedJPEG(TArchiver& archiver, TRasterIO& io)
{
    // The store name comes from StoreFile(1, "") with ".jpg" appended, and the picture is saved to
    // that name's full path in place 1.
    const std::string name = archiver.StoreFile(1, "") + ".jpg";
    const std::string path = archiver.FullPath(1, name);
    // These JPEG settings are written into io.Params and stay there after the save, for later
    // reads and writes through the same io.
    io.Params.JPEGSmoothing = 0;
    io.Params.JPEGOptimalHuffman = false;
    io.Params.JPEGQuality = 100;
    io.SaveToFile(path);
    if (io.Failed())
        throw ERasterError("Cannot write " + path + ": " + io.FailReason());
    return name;
}

std::string StorePhotoFile(TArchiver& archiver, TRasterIO& io, const std::string& file)
{
    // The reader draws into this picture only while the photo is stored.
    TRasterBitmap picture;
    io.SetAttachedBitmap(&picture);
    // Detach clears the attachment on every exit, the throws below included, so io never points at
    // the local picture once it is gone.
    struct Detach
    {
        TRasterIO& io;
        ~Detach() { io.SetAttachedBitmap(nullptr); }
    } detach{io};

    // Read in full: a file that does not decode would only fail later, when
    // its page copy is made, and stay behind in the store.
    io.Params.JPEGScale = TJPEGScale::jsFullSize;
    io.LoadFromFile(file);
    if (io.Failed() || picture.empty())
        throw ERasterError(io.Failed() ? io.FailReason() : "the file holds no picture");
    // Only JPEG files are asked for their EXIF orientation; any other format counts as upright
    // (1).
    const int orientation =
        readerForFile(file) == TRasterFileFormat::JPEG ? exifOrientation(io.Params.Markers) : 1;
    // An upright photo is stored as a copy of the original file, not of the decoded picture.
    if (orientation == 1)
        return archiver.StoreFile(1, file);
    // The assignment keeps the same bitmap object, which io is still attached to, so
    // StorePreparedJPEG writes the turned pixels with the markers' orientation reset to 1.
    picture = orientUpright(picture, orientation);
    setExifOrientation(io.Params.Markers, 1);
    return StorePreparedJPEG(archiver, io);
}

std::string TDroppedPhotos::Message() const
{
    if (NoAlbum)
        return "There is no album to add the photos to: open or make one first";
    // The singular wording is chosen first and then replaced when nothing was added. Example: 0
    // added and 7 skipped gives "No photo was added; left out: ", five reasons joined by "; ",
    // then "; and 2 more".
    std::string text = Added == 1 ? "Added 1 photo" : "Added " + std::to_string(Added) + " photos";
    if (Added == 0)
        text = "No photo was added";
    // A few files by name, so that the line stays readable after a drop of
    // a whole folder.
    constexpr size_t Named = 5;
    if (!Skipped.empty()) {
        text += "; left out: ";
        for (size_t i = 0; i < Skipped.size() && i < Named; ++i)
            text += (i ? "; " : "") + Skipped[i];
        if (Skipped.size() > Named)
            text += "; and " + std::to_string(Skipped.size() - Named) + " more";
    }
    return text;
}

TDroppedPhotos AddDroppedPhotos(TAlbumSession& session, const std::vector<std::string>& files, int X, int Y,
                                const std::function<void(int Done, int Total)>& Progress)
{
    TDroppedPhotos result;
    const int total = int(files.size());
    int done = 0;
    // Without an open album no file is examined and Progress is never called.
    if (!session.AlbumOpen) {
        result.NoAlbum = true;
        return result;
    }
    TArchiver& archiver = session.Data().Archiver;
    TRasterIO io;
    for (const std::string& file : files) {
        // done is increased after each call, so three files report 0, 1 and 2 of 3 before each
        // file, then 3 of 3 at the end.
        if (Progress)
            Progress(done++, total);
        struct stat st;
        // A file that stat cannot reach is reported with the system's error text, and the loop
        // goes on with the next file.
        if (::stat(file.c_str(), &st) != 0) {
            result.Skipped.push_back(fileNameOf(file) + ": cannot be read (" + std::strerror(errno) + ")");
            continue;
        }
        // Directories and other non-regular files are left out even when their name passes
        // IsPhotoFile.
        if (!IsPhotoFile(file) || !S_ISREG(st.st_mode)) {
            result.Skipped.push_back(fileNameOf(file) + ": not a photo file");
            continue;
        }
        std::string name;
        try {
            name = StorePhotoFile(archiver, io, file);
        } catch (const ERasterError& e) {
            result.Skipped.push_back(fileNameOf(file) + ": cannot be read (" + e.what() + ")");
            continue;
        }
        // The page copy is made from the stored file; when that fails the
        // message was shown and the stored file goes again.
        int h = -1;
        try {
            // DropPosition is given the number of photos placed so far, so skipped files leave no
            // gap in the diagonal.
            h = session.AddToPageAt(name, session.DropPosition(X, Y, result.Added));
        } catch (...) {
            archiver.DeleteStoredFile(1, name);
            throw;
        }
        // -1 means the page copy was not made; the stored copy is deleted and the file is listed
        // as not placed.
        if (h == -1) {
            archiver.DeleteStoredFile(1, name);
            result.Skipped.push_back(fileNameOf(file) + ": cannot be placed");
            continue;
        }
        ++result.Added;
    }
    if (Progress)
        Progress(total, total);
    return result;
}
