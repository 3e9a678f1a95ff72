/*
 * Ties an album to its folder on disk, and writes and reads its 33-byte album file. CreateAlbum
 * drops the extension from the chosen file name to get the album folder, makes that folder with
 * its three subfolders, and writes the album file from AlbumFileBytes. ReadAlbumFile works the
 * other way: it takes Dir from where an existing album file lies and AlbumName from the name
 * stored in it. GetPath builds every later path from Dir and AlbumName, so its answers follow
 * whichever of the two calls last set them.
 */
#include "album/albumdef.h"

#include "platform/dialogs.h"
#include "platform/osfile.h"
#include "platform/paths.h"
#include "platform/textcodec.h"

#include <algorithm>
#include <filesystem>

namespace {

// The first bytes of a UTF-8 text, at most max, never cutting a character.
std::string absolutePath(const std::string& path)
{
    // When std::filesystem cannot make the path absolute, the path comes back as given; otherwise
    // "." and ".." parts are folded, so "a/./b/../c.alb" becomes the current folder plus
    // "a/c.alb".
    std::error_code ec;
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

std::string cutToBytes(const std::string& text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t n = max;
    // Steps back while the byte at the cut is a UTF-8 continuation byte. With max 32 and a
    // two-byte character at bytes 31 and 32, text[32] continues it, so n becomes 31 and the
    // character is dropped whole.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

} // namespace

std::string TAlbum::GetPath(TAlbumPath Kind) const
{
    switch (Kind) {
    case apDataBase: return resolvePath(Dir + "DataBase/");
    case apImages: return resolvePath(Dir + "Images/");
    case apThumbs: return resolvePath(Dir + "Thumbs/");
    case apAlbumFile: return resolvePath(Dir + AlbumName);
    }
    return Dir;
}

std::string TAlbum::AlbumFileBytes(const std::string& fileName)
{
    const std::string name = cutToBytes(fileName, 32);
    std::string bytes(33, '\0');
    bytes[0] = static_cast<char>(name.size());
    bytes.replace(1, name.size(), name);
    return bytes;
}

uint16_t TAlbum::CreateAlbum(const std::string& ChosenName)
{
    const std::string FileName = absolutePath(ChosenName);
    const std::string name = fileNameOf(FileName);
    const size_t dot = name.find_last_of('.');
    // For "/a/My.alb", name is "My.alb" and dot is 2, so the last 4 bytes go and the folder is
    // "/a/My". Without a dot, the folder takes the whole path and the album file lands inside it
    // under that same name.
    std::string dir = dot == std::string::npos ? FileName : FileName.substr(0, FileName.size() - (name.size() - dot));

    if (directoryExists(dir) || fileExists(dir) || fileExists(FileName)) {
        const DialogResult r = Dialogs::instance().message(
            MessageType::Error, "Please choose another filename. A directory or file of this name already exists.",
            ButtonCancel | ButtonRetry);
        return r == DialogResult::Retry ? AlbumRetry : AlbumCancelled;
    }
    if (!makeDirectories(dir))
        return AlbumCancelled;
    Dir = withTrailingSlash(dir);
    for (const char* sub : {"Database", "Images", "Thumbs"})
        if (!makeDirectories(Dir + sub))
            return AlbumCancelled;

    AlbumName = cutToBytes(name, 32);
    const std::string path = Dir + AlbumName;
    OsFile file;
    if (!file.open(path, OsFile::ReadWrite, OsFile::Exclusive, OsFile::CreateAlways)
        || !file.write(0, AlbumFileBytes(name).data(), 33))
        throw EAlbumFileError("Cannot create the album file " + path + ": " + windowsErrorText(file.lastError()) +
                              ".");
    return AlbumCreated;
}

void TAlbum::ReadAlbumFile(const std::string& FileName)
{
    OsFile file;
    if (!file.open(FileName, OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting))
        throw EAlbumFileError("Cannot open the album file " + FileName + ": " + windowsErrorText(file.lastError()) +
                              ".");
    char bytes[33];
    const long long got = file.read(0, bytes, 33);
    if (got < 0)
        throw EAlbumFileError("Cannot read the album file " + FileName + ": " + windowsErrorText(file.lastError()) +
                              ".");
    if (got < 33)
        throw EAlbumFileError("The album file " + FileName + " is damaged: it holds " + std::to_string(got) +
                              " bytes instead of 33.");
    const size_t length = std::min<size_t>(static_cast<unsigned char>(bytes[0]), 32);
    // Each failure above throws before Dir or AlbumName change, so a failed read keeps the
    // previous album's values.
    Dir = withTrailingSlash(directoryOf(absolutePath(FileName)));
    // The stored name only ever names a file inside the album folder.
    std::string stored = decodeLegacyText(std::string(bytes + 1, length));
    stored.erase(std::remove(stored.begin(), stored.end(), '\0'), stored.end());
    stored = fileNameOf(stored);
    AlbumName = (stored == "." || stored == "..") ? std::string() : stored;
}
