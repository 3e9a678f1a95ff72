/*
 * Resolves the album's store places to folders and hands out and resolves store names within them.
 * A place value is either an absolute folder or a volume label plus folder; labels are matched by
 * joining /proc/self/mountinfo with the /dev/disk/by-label links through "major:minor" device
 * numbers. NextNumber serialises counter files between processes by opening them deny-write.
 * StoreFile builds on it: the extension first, then a number, then the bucket folder, then the
 * copy. FullPath and DeleteStoredFile check names with IsValidStoreName before any path is built
 * from them.
 */
#include "album/archiver.h"

#include "platform/dialogs.h"
#include "platform/osfile.h"
#include "platform/paths.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

std::string twoDigits(int place)
{
    char buf[16];
    // Place 1 gives "01", so AddPlace and placeValue build the same "01=" key.
    std::snprintf(buf, sizeof buf, "%02d", place);
    return buf;
}

std::string trimmed(const std::string& s)
{
    // Blanks and tabs on both sides go; a text of only these gives "".
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Decodes the \xNN escapes udev writes into /dev/disk/by-label names.
std::string unescapeLabel(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Two hex digits must follow "\x": "A\x20B" becomes "A B"; any other backslash is copied
        // as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit((unsigned char)s[i + 2])
            && std::isxdigit((unsigned char)s[i + 3])) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Decodes the octal escapes of /proc/self/mountinfo fields ("\040" for a blank).
std::string unescapeMountField(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Exactly three octal digits are read after the backslash: "My\040Disk" becomes "My Disk".
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7') {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct Mount
{
    std::string point;    // with trailing "/"
    std::string device;   // major:minor
};

std::vector<Mount> mounts()
{
    std::vector<Mount> out;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        // The fields taken are mount ID, parent ID, "major:minor", root within the filesystem, and
        // mount point; a line with fewer is skipped.
        if (fields >> id >> parent >> device >> root >> point)
            out.push_back({withTrailingSlash(unescapeMountField(point)), device});
    }
    return out;
}

std::string deviceNumber(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {};
    // A block device node (a by-label link stats to one) stands for the device it names, st_rdev;
    // any other path for the filesystem holding it, st_dev. Both then compare with mountinfo's
    // third field.
    const dev_t d = S_ISBLK(st.st_mode) ? st.st_rdev : st.st_dev;
    return std::to_string(major(d)) + ":" + std::to_string(minor(d));
}

// Labels of the block devices, keyed by device number.
std::vector<std::pair<std::string, std::string>> labelledDevices()
{
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    // The error_code form makes a missing /dev/disk/by-label give an empty list instead of
    // raising.
    for (const auto& e : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
        const std::string dev = deviceNumber(e.path().string());
        if (!dev.empty())
            out.emplace_back(dev, upperCaseText(trimmed(unescapeLabel(e.path().filename().string()))));
    }
    return out;
}

} // namespace

bool TArchiver::IsValidStoreName(const std::string& Name)
{
    if (Name.empty() || Name == "." || Name == "..")
        return false;
    // The explicit length of 3 keeps the NUL in the set; the plain literal would end at it and
    // leave only the two separators.
    return Name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string TArchiver::BucketOf(const std::string& Name)
{
    // "00000123.JPG" gives "000001xx", so store numbers 100 to 199 share one folder; a name
    // shorter than six characters is used whole.
    return Name.substr(0, 6) + "xx";
}

void TArchiver::AddPlace(int Place, const std::string& Path)
{
    const std::string key = twoDigits(Place) + "=";
    // Any earlier entry for the place is dropped first, so each place appears at most once.
    PlaceList.erase(std::remove_if(PlaceList.begin(), PlaceList.end(),
                                   [&](const std::string& e) { return e.rfind(key, 0) == 0; }),
                    PlaceList.end());
    PlaceList.push_back(key + Path);
    // The two-digit prefix makes the text sort the same as the place order.
    std::sort(PlaceList.begin(), PlaceList.end());
}

std::string TArchiver::placeValue(int Place) const
{
    const std::string key = twoDigits(Place) + "=";
    for (const std::string& e : PlaceList)
        if (e.rfind(key, 0) == 0)
            return e.substr(key.size());
    return {};
}

void TArchiver::GetPlace(int Place, std::string& Drive, std::string& Dir)
{
    Drive.clear();
    Dir.clear();
    const std::string v = placeValue(Place);
    if (v.empty())
        return;
    if (v[0] == '/') {
        // An absolute folder: the root is "/", the folder the rest.
        Drive = "/";
        // "/home/u/Images" gives Drive "/" and Dir "home/u/Images/"; a Dir of just "/" is cleared
        // so Drive + Dir does not double the slash.
        Dir = withTrailingSlash(v.substr(1));
        if (Dir == "/")
            Dir.clear();
        return;
    }
    const size_t colon = v.find(':');
    if (colon == std::string::npos)
        return;
    // The search starts at "/", so a label on the root filesystem is found without reading the
    // other mounts; this may ask the user and return "" after Cancel.
    Drive = FindVolume(v.substr(0, colon), "/");
    if (Drive.empty())
        return;
    size_t from = colon + 1;
    // "PHOTOS:/dir/" and "PHOTOS:\dir\" both give Dir "dir/", which Drive, the mount point,
    // already ends before.
    while (from < v.size() && (v[from] == '/' || v[from] == '\\'))
        ++from;
    Dir = v.substr(from);
    if (!Dir.empty())
        Dir = withTrailingSlash(Dir);
}

std::string TArchiver::VolumeLabel(const std::string& Root)
{
    const std::string dev = deviceNumber(Root);
    if (dev.empty())
        return {};
    // Only a filesystem's own root carries its label.
    for (const Mount& m : mounts())
        if (m.point == withTrailingSlash(Root) && m.device == dev)
            for (const auto& [d, label] : labelledDevices())
                if (d == dev)
                    return label;
    return {};
}

std::string TArchiver::FindVolume(const std::string& Label, const std::string& StartRoot)
{
    const std::string wanted = upperCaseText(trimmed(Label));
    // The loop repeats after every Ok, rescanning the mounts, until the volume appears or Cancel
    // is pressed.
    for (;;) {
        if (!StartRoot.empty() && VolumeLabel(StartRoot) == wanted)
            return withTrailingSlash(StartRoot);
        const auto labels = labelledDevices();
        for (const Mount& m : mounts())
            for (const auto& [dev, label] : labels)
                if (dev == m.device && label == wanted)
                    return m.point;
        if (Dialogs::instance().message(MessageType::Information,
                                        "Please insert volume " + Label + " into any drive.",
                                        ButtonOk | ButtonCancel)
            != DialogResult::Ok)
            return {};
    }
}

int32_t DecodeCounter(const unsigned char* Bytes)
{
    // Bytes 01 00 00 00 decode to 1 and FF FF FF FF to -1, which the callers treat as damage.
    return static_cast<int32_t>(uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 | uint32_t(Bytes[2]) << 16 |
                                uint32_t(Bytes[3]) << 24);
}

void EncodeCounter(int32_t Number, unsigned char* Bytes)
{
    const uint32_t v = static_cast<uint32_t>(Number);
    for (int i = 0; i < 4; ++i)
        Bytes[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::string TArchiver::NextNumber(int Place, const std::string& CounterFile)
{
    std::string drive, dir;
    GetPlace(Place, drive, dir);
    if (drive.empty())
        throw EArchiverError("Could not open/create file.");
    const std::string f = resolvePath(drive + dir + CounterFile);

    // The counter is created when missing. Whoever holds the file first while
    // it is still empty starts it at 1; everyone else waits for the holder.
    OsFile file;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // OpenAlways creates the file when missing; only a sharing violation is retried, every 200
    // microseconds until the one-second deadline, and any other error raises at once.
    while (!file.open(f, OsFile::ReadWrite, OsFile::DenyWrite, OsFile::OpenAlways)) {
        if (file.lastError() != oserr::SharingViolation || std::chrono::steady_clock::now() >= deadline)
            throw EArchiverError("Could not open/create file.");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // An empty file, one just created, leaves n at 1: the first number handed out is "00000001"
    // and 2 is written back.
    int32_t n = 1;
    unsigned char b[4];
    const long long got = file.read(0, b, 4);
    if (got < 0)
        throw EArchiverError("Could not read the counter file " + f + ": " + windowsErrorText(file.lastError()) + ".");
    if (got > 0 && got < 4)
        throw EArchiverError("The counter file " + f + " is damaged: it holds fewer than 4 bytes.");
    if (got == 4) {
        n = DecodeCounter(b);
        // INT32_MAX is refused because writing n + 1 would overflow to a negative number.
        if (n < 1 || n == INT32_MAX)
            throw EArchiverError("The counter file " + f + " is damaged: it holds the number " + std::to_string(n) +
                                 ".");
    }

    char text[16];
    // From 100000000 on, "%08d" gives nine digits; StoreFile refuses such a name.
    std::snprintf(text, sizeof text, "%08d", n);
    unsigned char out[4];
    EncodeCounter(n + 1, out);
    // The number is written while the deny-write handle is still held, so no other process can
    // read the old value in between.
    if (!file.write(0, out, 4))
        throw EArchiverError("Could not write the counter file " + f + ": " + windowsErrorText(file.lastError()) + ".");
    return text;
}

std::string TArchiver::StoreExtension(const std::string& Source)
{
    // Only extensions longer than four characters with their dot need a short form; ".jpg" and ""
    // return at once.
    const std::string ext = Source.empty() ? std::string() : extensionOf(Source);
    if (ext.size() <= 4)
        return ext;
    std::string lower = ext;
    bool capitals = true;
    for (char& c : lower) {
        if (c >= 'a' && c <= 'z')
            capitals = false;
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    static const std::pair<const char*, const char*> shortForms[] = {
        {".jpeg", ".jpg"}, {".tiff", ".tif"}, {".targa", ".tga"},
        {".heic", ".hif"}, {".heif", ".hif"}, {".webp", ".wbp"},
    };
    for (const auto& [longForm, shortForm] : shortForms)
        if (lower == longForm)
            return capitals ? upperCaseText(shortForm) : std::string(shortForm);
    throw EArchiverError(fileNameOf(Source) + " cannot be stored in the album: its extension " + ext +
                         " is longer than three letters and has no shorter form.");
}

std::string TArchiver::StoreFile(int Place, const std::string& Source)
{
    // The extension is checked before NextNumber so that a source refused for its extension draws
    // no number.
    const std::string ext = StoreExtension(Source);
    std::string drive, dir;
    GetPlace(Place, drive, dir);
    if (drive.empty())
        return {};
    const std::string n = NextNumber(Place, Name + ".cnt");
    if (n.size() > 8)
        throw EArchiverError("The album's store " + resolvePath(drive + dir) +
                             " has used up its numbers: the next one, " + n +
                             ", makes a name longer than the album's table holds.");
    const std::string bucket = resolvePath(drive + dir + BucketOf(n));
    // A bucket that cannot be created only raises a warning; the name is still built in it.
    if (!directoryExists(bucket) && mkdir(bucket.c_str(), 0777) != 0)
        Dialogs::instance().message(MessageType::Warning, "Unable to create directory " + bucket, ButtonOk);
    const std::string full = bucket + "/" + n + ext;
    // With an empty Source only the name and bucket are made; a failed copy is reported in a
    // message and the name is returned all the same.
    if (!Source.empty()) {
        std::error_code ec;
        std::filesystem::copy_file(Source, full, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
            Dialogs::instance().plain("Copy " + Source + " to " + full + " failed!");
    }
    return fileNameOf(full);
}

std::string TArchiver::FullPath(int Place, const std::string& Name)
{
    // An empty name resolves to the place folder itself rather than to a file.
    if (Name.empty()) {
        std::string drive, dir;
        GetPlace(Place, drive, dir);
        return drive.empty() ? std::string() : resolvePath(drive + dir);
    }
    if (!IsValidStoreName(Name))
        throw EArchiverError("\"" + Name + "\" is not a valid name of a stored file; the album's table may be damaged.");
    std::string drive, dir;
    GetPlace(Place, drive, dir);
    if (drive.empty())
        return {};
    const std::string bucket = resolvePath(drive + dir + BucketOf(Name) + "/");
    // The bucket folder is preferred; without it the file is looked for directly in the place, as
    // in stores made without buckets.
    if (directoryExists(bucket))
        return resolvePath(bucket + Name);
    return resolvePath(drive + dir + Name);
}

bool TArchiver::DeleteStoredFile(int Place, const std::string& Name)
{
    // Testing here first keeps FullPath from raising and refuses the empty name, which FullPath
    // would turn into the place folder itself.
    if (!IsValidStoreName(Name))
        return false;
    const std::string path = FullPath(Place, Name);
    return !path.empty() && fileExists(path) && unlink(path.c_str()) == 0;
}
