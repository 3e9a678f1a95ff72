#pragma once
// ThumbnailStore: the thumbnail grid's pictures, kept in one temporary file
// so that a folder of hundreds of photos costs a bounded amount of memory.
//
// The file lies in the system's temporary folder ($TMPDIR, else /tmp), is
// made by mkstemp with the prefix "raster", and is deleted when the store is
// dropped or cleared, and when the program ends through exit() while a store
// still exists. It is made at the first picture stored.
//
// Each picture occupies one block. A block starts at a multiple of
// BlockUnit (65,536) bytes and is as long as its contents rounded up to a
// multiple of BlockUnit:
//   offset size  field
//   0      40    bitmap information header: size 40, width, height (both
//                32-bit little-endian), planes 1 (16-bit), bits per pixel 1
//                or 24 (16-bit), compression 0, image size, resolutions and
//                colour counts 0
//   40     8     two palette entries, black (0,0,0,0) then white (FF,FF,FF,0)
//   48     ...   the rows, bottom row first, each padded to 4 bytes (24-bit
//                rows blue, green, red; 1-bit rows bit 7 leftmost, 1 white)
// Blocks are appended behind the last one; the space of a removed block is
// reused only when the store becomes empty, which starts it afresh. Space is
// reserved on disk (posix_fallocate) before a block is mapped, so a full disk
// fails the store call instead of killing the program when the mapping is
// written.
//
// Blocks are mapped into memory when read or written; at most MaxMapped are
// mapped at a time, and mapping another unmaps the one mapped longest ago.

#include "imaging/rasterbitmap.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class ThumbnailStore
{
public:
    static constexpr uint64_t BlockUnit = 65536;
    static constexpr size_t HeaderSize = 48;
    static constexpr int MaxMapped = 10;

    // folder: where the file is made; empty for the system's temporary folder.
    explicit ThumbnailStore(std::string folder = {});
    ~ThumbnailStore();
    ThumbnailStore(const ThumbnailStore&) = delete;
    ThumbnailStore& operator=(const ThumbnailStore&) = delete;

    // Stores a 24-bit or 1-bit picture; returns its block number, or -1 (with
    // lastError()) when the file cannot be made, grown or mapped.
    int add(const TRasterBitmap& picture);
    // Reads a block back into out; false for an unknown block or a mapping
    // that fails (out is then empty).
    bool read(int block, TRasterBitmap& out);
    // The stored size of a block without mapping it; false for an unknown block.
    bool size(int block, int& width, int& height) const;
    // Releases a block; the store starts afresh once no block is left.
    void remove(int block);
    // Drops every block and deletes the file; the next add() makes a new one.
    void clear();

    // The file's full name (empty before the first add), its length, the
    // number of blocks held and of blocks mapped now.
    const std::string& fileName() const { return m_fileName; }
    uint64_t fileSize() const { return m_end; }
    int blockCount() const { return m_live; }
    int mappedCount() const { return int(m_mapped.size()); }
    const std::string& lastError() const { return m_error; }

    // The system's temporary folder ($TMPDIR when it names a folder, else /tmp).
    static std::string temporaryFolder();

private:
    struct Block
    {
        uint64_t offset = 0;
        uint64_t length = 0;
        int width = 0, height = 0;
        bool is1 = false;
        bool live = false;
        uint8_t* map = nullptr; // while mapped
    };

    bool openFile();
    void closeFile();
    uint8_t* map(Block& b);
    void unmapAll();

    std::string m_folder;
    std::string m_fileName;
    std::string m_error;
    int m_fd = -1;
    uint64_t m_end = 0;        // where the next block goes (the file's length)
    std::vector<Block> m_blocks;
    std::deque<int> m_mapped;  // mapped blocks, the one mapped longest ago first
    int m_live = 0;
};
