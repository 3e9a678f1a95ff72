#include "browser/model/thumbnailstore.h"

#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Files of the stores alive now, deleted by an exit handler so that a program
// ending through exit() leaves no temporary file behind. Never destroyed
// itself: stores may outlive static destruction.
std::set<std::string>& liveFiles()
{
    static auto* files = new std::set<std::string>;
    return *files;
}

void deleteLiveFiles()
{
    for (const std::string& f : liveFiles())
        ::unlink(f.c_str());
}

void registerFile(const std::string& name)
{
    static const bool installed = (std::atexit(deleteLiveFiles), true);
    (void)installed;
    liveFiles().insert(name);
}

void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

ThumbnailStore::ThumbnailStore(std::string folder) : m_folder(std::move(folder)) {}

ThumbnailStore::~ThumbnailStore()
{
    closeFile();
}

std::string ThumbnailStore::temporaryFolder()
{
    const char* t = std::getenv("TMPDIR");
    if (t && *t && directoryExists(t))
        return t;
    return "/tmp";
}

bool ThumbnailStore::openFile()
{
    if (m_fd >= 0)
        return true;
    std::string pattern = withTrailingSlash(m_folder.empty() ? temporaryFolder() : m_folder) + "rasterXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        m_error = "Cannot create a temporary file in " + directoryOf(pattern) + ": " + std::strerror(errno);
        return false;
    }
    m_fd = fd;
    m_fileName = name.data();
    registerFile(m_fileName);
    m_end = 0;
    return true;
}

void ThumbnailStore::unmapAll()
{
    for (int i : m_mapped) {
        Block& b = m_blocks[size_t(i)];
        ::munmap(b.map, b.length);
        b.map = nullptr;
    }
    m_mapped.clear();
}

void ThumbnailStore::closeFile()
{
    unmapAll();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_fileName.c_str());
        liveFiles().erase(m_fileName);
    }
    m_fileName.clear();
    m_blocks.clear();
    m_end = 0;
    m_live = 0;
}

void ThumbnailStore::clear()
{
    closeFile();
}

uint8_t* ThumbnailStore::map(Block& b)
{
    if (b.map)
        return b.map;
    if (int(m_mapped.size()) >= MaxMapped) {
        Block& oldest = m_blocks[size_t(m_mapped.front())];
        ::munmap(oldest.map, oldest.length);
        oldest.map = nullptr;
        m_mapped.pop_front();
    }
    void* p = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, off_t(b.offset));
    if (p == MAP_FAILED) {
        m_error = std::string("Cannot map the thumbnail file: ") + std::strerror(errno);
        return nullptr;
    }
    b.map = static_cast<uint8_t*>(p);
    m_mapped.push_back(int(&b - m_blocks.data()));
    return b.map;
}

int ThumbnailStore::add(const TRasterBitmap& picture)
{
    if (picture.empty() || !(picture.is24() || picture.is1())) {
        m_error = "There is no picture to store";
        return -1;
    }
    if (!openFile())
        return -1;
    const size_t stride = picture.stride(); // rows padded to 4 bytes, as stored
    const uint64_t content = HeaderSize + uint64_t(stride) * uint64_t(picture.height());
    Block b;
    b.offset = m_end;
    b.length = (content + BlockUnit - 1) / BlockUnit * BlockUnit;
    b.width = picture.width();
    b.height = picture.height();
    b.is1 = picture.is1();
    // Reserve the disk space first: writing a mapping over a hole that the
    // disk cannot fill would end the program with SIGBUS.
    const int err = ::posix_fallocate(m_fd, off_t(b.offset), off_t(b.length));
    if (err != 0) {
        m_error = std::string("Cannot enlarge the thumbnail file: ") + std::strerror(err);
        if (::ftruncate(m_fd, off_t(m_end)) != 0) {
            // The file keeps its unused tail; the next block goes behind the old end all the same.
        }
        return -1;
    }
    // Appended first: the mapping list refers to blocks by their number.
    m_blocks.push_back(b);
    m_end = b.offset + b.length;
    Block& stored = m_blocks.back();
    uint8_t* p = map(stored);
    if (!p) {
        m_blocks.pop_back();
        m_end = b.offset;
        return -1;
    }
    std::memset(p, 0, HeaderSize);
    put32(p, 40);
    put32(p + 4, uint32_t(b.width));
    put32(p + 8, uint32_t(b.height));
    put16(p + 12, 1);
    put16(p + 14, b.is1 ? 1 : 24);
    put32(p + 20, uint32_t(content - HeaderSize));
    p[44] = p[45] = p[46] = 0xFF; // palette: black, then white
    for (int y = 0; y < b.height; ++y)
        std::memcpy(p + HeaderSize + stride * size_t(b.height - 1 - y), picture.scanLine(y), stride);
    stored.live = true;
    ++m_live;
    return int(m_blocks.size()) - 1;
}

bool ThumbnailStore::size(int block, int& width, int& height) const
{
    if (block < 0 || size_t(block) >= m_blocks.size() || !m_blocks[size_t(block)].live)
        return false;
    width = m_blocks[size_t(block)].width;
    height = m_blocks[size_t(block)].height;
    return true;
}

bool ThumbnailStore::read(int block, TRasterBitmap& out)
{
    out.clear();
    if (block < 0 || size_t(block) >= m_blocks.size() || !m_blocks[size_t(block)].live)
        return false;
    Block& b = m_blocks[size_t(block)];
    const uint8_t* p = map(b);
    if (!p)
        return false;
    // The header must still say what was written (the file is ours, but a
    // damaged block must not make us read beyond it).
    const TPixelFormat format = b.is1 ? TPixelFormat::pf1bit : TPixelFormat::pf24bit;
    const size_t stride = TRasterBitmap::strideFor(b.width, format);
    if (get32(p) != 40 || int(get32(p + 4)) != b.width || int(get32(p + 8)) != b.height
        || HeaderSize + stride * size_t(b.height) > b.length) {
        m_error = "A block of the thumbnail file is damaged";
        return false;
    }
    if (!out.tryAllocate(b.width, b.height, format, false))
        return false;
    for (int y = 0; y < b.height; ++y)
        std::memcpy(out.scanLine(y), p + HeaderSize + stride * size_t(b.height - 1 - y), stride);
    return true;
}

void ThumbnailStore::remove(int block)
{
    if (block < 0 || size_t(block) >= m_blocks.size() || !m_blocks[size_t(block)].live)
        return;
    m_blocks[size_t(block)].live = false;
    if (--m_live > 0)
        return;
    // Empty: start afresh in the same file.
    unmapAll();
    m_blocks.clear();
    m_end = 0;
    if (m_fd >= 0 && ::ftruncate(m_fd, 0) != 0) {
        // A file that cannot shrink keeps its length; blocks are written over it.
    }
}
