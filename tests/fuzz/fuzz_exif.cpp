// Fuzzes TImageInfo::ReadExifFile and the summary of what it read. The
// first input byte chooses the file's name (even: ".jpg", odd: ".tif"), the
// rest is the file. Seeds: a 0 byte before each JPEG of tests/data/exif, a
// 1 byte before each TIFF.
#include "exif/exifread.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;

void removeFolder()
{
    rmdir(g_folder.c_str());
}

std::string folder()
{
    char pattern[] = "/dev/shm/fuzz_exif.XXXXXX";
    char fallback[] = "/tmp/fuzz_exif.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        made = mkdtemp(fallback);
    if (!made)
        std::abort();
    g_folder = made;
    std::atexit(removeFolder);
    return g_folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = folder();
    if (size == 0)
        return 0;
    const std::string path = dir + ((data[0] & 1) ? "/input.tif" : "/input.jpg");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    TImageInfo info;
    info.ReadExifFile(path);
    const std::string text = info.SummaryText();
    if (text.empty() || info.ExifError.empty())
        std::abort();
    unlink(path.c_str());
    return 0;
}
