// The thumbnail store seen from outside: its file in the temporary folder,
// the blocks on disk (read back by ImageMagick as bitmaps), the mappings in
// /proc/self/maps, space reuse, deletion, and a disk that runs full.
#include "browser/model/thumbnailstore.h"
#include "tests/imaging/imagingtest.h"
#include "platform/paths.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The offsets at which the file is mapped now, read from /proc/self/maps.
std::vector<uint64_t> mappedOffsets(const std::string& file)
{
    std::vector<uint64_t> offsets;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    // Each maps line ends with the mapped path and has the file offset in hex as its third field;
    // a line matches only when it ends with the file's name.
    while (std::getline(maps, line)) {
        if (line.size() < file.size() || line.compare(line.size() - file.size(), file.size(), file) != 0)
            continue;
        std::istringstream fields(line);
        std::string range, perms, offset;
        fields >> range >> perms >> offset;
        offsets.push_back(std::stoull(offset, nullptr, 16));
    }
    return offsets;
}

// The block's bytes with a BMP file header in front, as a file ImageMagick reads.
std::string blockAsBmpFile(const std::string& storeFile, uint64_t offset, size_t length)
{
    const std::string all = readFileBytes(storeFile);
    std::string dib = all.substr(size_t(offset), length);
    // The 14-byte BMP file header is "BM", the total size, four zero reserved bytes and the pixel
    // data offset, which is 14 plus the block's 48-byte header.
    std::string head = "BM";
    // le32 appends v in little-endian order, as BMP stores it.
    auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) head += char(v >> (8 * i)); };
    le32(uint32_t(14 + dib.size()));
    le32(0);
    le32(14 + 48);
    return head + dib;
}

} // namespace

TEST(ThumbnailStore, BlocksOnDiskAreBitmapsThatAnotherReaderReads)
{
    ASSERT_TRUE(toolExists("convert")) << "install scripts/deps/test-imaging.txt";
    TempDir tmp;
    ScopedEnv env("TMPDIR", tmp.path());
    ThumbnailStore store;
    // The file is made only with the first add, so until then the name is empty.
    EXPECT_EQ(store.fileName(), "") << "no file before the first picture";

    const TRasterBitmap colour = makeTestPicture(100, 75);
    const TRasterBitmap bilevel = makeBilevel(37, 21);
    // 300 x 100 x 3 is more than one 65,536-byte unit, so blocks sit at 0, 65,536 and 131,072,
    // four units in all.
    const TRasterBitmap big = makeTestPicture(300, 100); // 90,000 bytes of rows: two units
    ASSERT_EQ(store.add(colour), 0);
    ASSERT_EQ(store.add(bilevel), 1);
    ASSERT_EQ(store.add(big), 2);

    const std::string file = store.fileName();
    EXPECT_EQ(directoryOf(file), tmp.path());
    // rfind at position 0 tests that the file name starts with "raster".
    EXPECT_EQ(fileNameOf(file).rfind("raster", 0), 0u) << file;
    EXPECT_TRUE(fileExists(file));
    EXPECT_EQ(store.fileSize(), 4 * ThumbnailStore::BlockUnit);

    const std::string bytes = readFileBytes(file);
    ASSERT_EQ(bytes.size(), 4 * ThumbnailStore::BlockUnit);
    // The 48-byte header of the 1-bit block at 65,536: size 40, 37 x 21, one
    // plane, 1 bit, no compression, then black and white.
    const std::string h = bytes.substr(65536, 48);
    EXPECT_EQ(h.substr(0, 16), std::string("\x28\0\0\0\x25\0\0\0\x15\0\0\0\x01\0\x01\0", 16));
    EXPECT_EQ(h.substr(16, 4), std::string(4, '\0'));
    EXPECT_EQ(h.substr(40, 8), std::string("\0\0\0\0\xff\xff\xff\0", 8));

    struct Case { uint64_t offset; const TRasterBitmap* picture; };
    for (const Case& c : {Case{0, &colour}, Case{65536, &bilevel}, Case{131072, &big}}) {
        // stride() includes any row padding, so rows is exactly the pixel bytes stored after the
        // header.
        const size_t rows = c.picture->stride() * size_t(c.picture->height());
        const std::string bmp = tmp.write("block.bmp", blockAsBmpFile(file, c.offset, 48 + rows));
        // -depth 8 keeps the PPM at 8 bits per channel, so it can be compared exactly with the
        // source's 24-bit form.
        const TRasterBitmap theirs = readPnmFrom("convert " + shellQuote(bmp) + " -depth 8 ppm:-");
        EXPECT_EQ(maxDifference(theirs, c.picture->to24()), 0) << "block at " << c.offset;
        TRasterBitmap back;
        // Offset divided by 65,536 gives the block index only because blocks 0 and 1 take one unit
        // each, putting block 2 at 131,072.
        ASSERT_TRUE(store.read(int(c.offset / 65536), back));
        EXPECT_TRUE(back.samePixels(*c.picture));
    }
}

TEST(ThumbnailStore, AtMostTenBlocksAreMappedTheOldestGoingFirst)
{
    TempDir tmp;
    ThumbnailStore store(tmp.path());
    const TRasterBitmap pic = makeTestPicture(100, 75);
    // Each 100 x 75 picture fits one unit, so block i lies at offset i x 65,536, which mapped()
    // relies on.
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(store.add(pic), i);
    const std::string file = store.fileName();
    EXPECT_EQ(mappedOffsets(file).size(), 10u);
    EXPECT_EQ(store.mappedCount(), 10);

    // Blocks 15..24 are mapped now; reading 3 maps it in place of 15.
    TRasterBitmap out;
    ASSERT_TRUE(store.read(3, out));
    std::vector<uint64_t> offsets = mappedOffsets(file);
    ASSERT_EQ(offsets.size(), 10u);
    auto mapped = [&](int block) {
        // A count of exactly 1 also catches a block mapped twice.
        return std::count(offsets.begin(), offsets.end(), uint64_t(block) * 65536) == 1;
    };
    EXPECT_TRUE(mapped(3));
    EXPECT_FALSE(mapped(15));
    EXPECT_TRUE(mapped(16));
    // Reading a mapped block maps nothing new and keeps its age.
    ASSERT_TRUE(store.read(16, out));
    ASSERT_TRUE(store.read(5, out));
    offsets = mappedOffsets(file);
    EXPECT_FALSE(mapped(16)) << "16 was mapped longest ago, reading it did not renew it";
    EXPECT_TRUE(mapped(5));
    // Reading all 25 blocks cycles the mappings through the whole file, and the count must stay at
    // 10 or below all along.
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(store.read(i, out));
        EXPECT_TRUE(out.samePixels(pic));
        EXPECT_LE(mappedOffsets(file).size(), 10u);
    }
}

TEST(ThumbnailStore, SpaceIsReusedOnlyWhenTheStoreEmpties)
{
    TempDir tmp;
    ThumbnailStore store(tmp.path());
    const TRasterBitmap pic = makeTestPicture(50, 50);
    store.add(pic);
    store.add(pic);
    store.add(pic);
    store.remove(0);
    store.remove(1);
    // Block 2 is still live, so the freed units of 0 and 1 are kept aside and block 3 is appended
    // after them.
    EXPECT_EQ(store.add(pic), 3) << "a freed block's space is not reused while others live";
    EXPECT_EQ(store.fileSize(), 4 * ThumbnailStore::BlockUnit);
    TRasterBitmap out;
    EXPECT_FALSE(store.read(0, out));
    store.remove(2);
    store.remove(3);
    EXPECT_EQ(store.blockCount(), 0);
    EXPECT_EQ(store.fileSize(), 0u);
    // A fresh descriptor seeks to the file's end and measures the size on disk, not the store's
    // own count.
    EXPECT_EQ(::lseek(::open(store.fileName().c_str(), O_RDONLY | O_CLOEXEC), 0, SEEK_END), 0) << "the file is emptied";
    // Once every block is gone, indices restart at 0 and the file grows again from one unit.
    EXPECT_EQ(store.add(pic), 0) << "an empty store starts afresh";
    EXPECT_EQ(store.fileSize(), ThumbnailStore::BlockUnit);
}

TEST(ThumbnailStore, TheFileGoesWithTheStoreAndWithTheProgram)
{
    TempDir tmp;
    std::string name;
    {
        ThumbnailStore store(tmp.path());
        store.add(makeTestPicture(10, 10));
        name = store.fileName();
        EXPECT_TRUE(fileExists(name));
        // After clear, add makes a new file, which may have a new name, so the name is read again
        // before the store goes.
        store.clear();
        EXPECT_FALSE(fileExists(name)) << "cleared";
        store.add(makeTestPicture(10, 10));
        EXPECT_NE(store.fileName(), "");
        name = store.fileName();
    }
    EXPECT_FALSE(fileExists(name)) << "dropped";

    // A program that ends through exit() with a store alive.
    int fds[2];
    // The child tells the parent its file's name through the pipe, since the parent cannot see the
    // child's store.
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the store never deleted, no destructor runs, so removing the file is left to what
        // runs during exit().
        auto* store = new ThumbnailStore(tmp.path()); // never destroyed
        store->add(makeTestPicture(10, 10));
        const std::string n = store->fileName() + "\n";
        // _exit skips exit handlers and reports 3, kept apart from the status 0 of a normal exit.
        if (::write(fds[1], n.data(), n.size()) < 0)
            ::_exit(3);
        // std::exit, unlike _exit, runs the process's exit handlers, which is the path under test.
        std::exit(0);
    }
    ::close(fds[1]);
    char buf[512] = {};
    // One byte is left free so buf stays terminated; got includes the trailing newline.
    const ssize_t got = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(got, 1);
    // got - 1 drops the newline the child added.
    name.assign(buf, size_t(got - 1));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fileExists(name)) << name << " outlived the program";
}

TEST(ThumbnailStore, AFullDiskFailsTheCallAndKeepsWhatWasStored)
{
    TempDir tmp;
    // A child process with a file size limit of three blocks stands for a disk that runs full.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which kills the process by default; ignored, the
        // write fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{3 * 65536, 3 * 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ThumbnailStore store(tmp.path());
        const TRasterBitmap pic = makeTestPicture(60, 40);
        int stored = 0;
        // Each 60 x 40 picture takes one unit, so a fourth add must fail; the stored < 10 guard
        // stops the loop if no limit is hit.
        while (store.add(pic) >= 0 && stored < 10)
            ++stored;
        TRasterBitmap out;
        // The child passes only with exactly three pictures stored, the matching error text, block
        // 2 still readable and the file still three units long.
        const bool ok = stored == 3 && store.lastError().find("Cannot enlarge the thumbnail file") == 0
            && store.read(2, out) && out.samePixels(pic) && store.fileSize() == 3 * 65536;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has not exited, so WIFEXITED is false.
    ASSERT_TRUE(WIFEXITED(status)) << "the store crashed on a full disk";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
