/*
 * Decides which files are photos by their extension and lists a folder's photos in
 * case-insensitive path order. ListPhotoFolder applies IsPhotoFile to each plain file it finds,
 * and PhotoCaption upper-cases the names for display.
 */
#include "browser/model/photofiles.h"

#include "platform/paths.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

const char* const PhotoMask = "*.TIF;*.TIFF;*.GIF;*.JPG;*.JPEG;*.JPE;*.PCX;*.BMP;*.PNG;*.TGA;*.TARGA;*.WEBP;*.HEIC;*.HEIF";

bool IsPhotoFile(const std::string& fileName)
{
    const std::string ext = upperCaseText(extensionOf(fileName));
    // The match is a plain substring search, so ".JP" also passes because it lies inside "*.JPG".
    return !ext.empty() && std::strstr(PhotoMask, ext.c_str()) != nullptr;
}

std::vector<std::string> ListPhotoFolder(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> kept; // upper-cased path, path
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list.
    if (!dir)
        return {};
    const std::string base = withTrailingSlash(folder);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // Dropping names that begin with a dot also drops "." and "..".
        if (name.empty() || name[0] == '.')
            continue;
        const std::string path = base + name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (IsPhotoFile(name))
            kept.emplace_back(upperCaseText(path), path);
    }
    ::closedir(dir);
    // Pairs are compared by their upper-cased path first, then by the real path, so "A.JPG" and
    // "a.jpg" are both kept, with "A.JPG" first.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> paths;
    paths.reserve(kept.size());
    for (auto& k : kept)
        paths.push_back(std::move(k.second));
    return paths;
}

std::string PhotoCaption(const std::string& path)
{
    return upperCaseText(fileNameOf(path));
}
