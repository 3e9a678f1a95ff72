#include "browser/photodrop.h"

#include "album/archiver.h"
#include "browser/model/photofiles.h"
#include "imaging/exiforientation.h"
#include "imaging/rasterio.h"

#include <QUrl>

#include <sys/stat.h>

std::vector<std::string> localFilesFromMimeData(const QMimeData* data)
{
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

std::vector<std::string> photoFilesFromMimeData(const QMimeData* data)
{
    std::vector<std::string> photos;
    for (const std::string& f : localFilesFromMimeData(data)) {
        struct stat st;
        if (IsPhotoFile(f) && ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            photos.push_back(f);
    }
    return photos;
}

std::string StorePreparedJPEG(TArchiver& archiver, TRasterIO& io)
{
    const std::string name = archiver.StoreFile(1, "") + ".jpg";
    const std::string path = archiver.FullPath(1, name);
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
    if (readerForFile(file) == TRasterFileFormat::JPEG) {
        TRasterBitmap picture;
        io.SetAttachedBitmap(&picture);
        io.Params.JPEGScale = TJPEGScale::jsFullSize;
        io.LoadFromFile(file);
        const int orientation = io.Failed() ? 1 : exifOrientation(io.Params.Markers);
        if (orientation != 1) {
            picture = orientUpright(picture, orientation);
            setExifOrientation(io.Params.Markers, 1);
            const std::string name = StorePreparedJPEG(archiver, io);
            io.SetAttachedBitmap(nullptr);
            return name;
        }
        io.SetAttachedBitmap(nullptr);
    }
    return archiver.StoreFile(1, file);
}
