// folivo-cli album repair on albums damaged by the tests as a crash, a full
// disk or another program would: after each repair, album check is clean and
// every record that could be kept is kept.
#include "tests/album/sessiontest.h"

#include "platform/paths.h"
#include "tests/support/childprocess.h"
#include "tests/support/runtool.h"
#include "tests/support/tempdir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The CLI's album command is run with the given arguments under a 60-second timeout. Standard
// error is merged into the output, so that its messages can be searched.
ToolResult cli(const std::string& args)
{
    return runTool("timeout 60 " + std::string(FOLIVO_CLI) + " album " + args + " 2>&1");
}

// The file is truncated and written byte for byte, in binary mode so that nothing is translated.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Reads a little-endian 32-bit value from b[at] to b[at + 3]; the caller must make sure that four
// bytes are there. The bytes 07 00 00 00 give 7.
uint32_t le32(const std::string& b, size_t at)
{
    return uint32_t((unsigned char)b[at]) | uint32_t((unsigned char)b[at + 1]) << 8 |
           uint32_t((unsigned char)b[at + 2]) << 16 | uint32_t((unsigned char)b[at + 3]) << 24;
}

// Two records are equal only when every stored field matches, the keywords included.
bool sameRecord(const StoredRecord& a, const StoredRecord& b)
{
    return a.pk == b.pk && a.page == b.page && a.left == b.left && a.top == b.top && a.width == b.width &&
           a.height == b.height && a.owidth == b.owidth && a.oheight == b.oheight && a.image == b.image &&
           a.thumb == b.thumb && a.keywords == b.keywords;
}

// Each test starts from an album that check finds clean: page 1 holds three 400 x 300 photos and
// page 2 two 300 x 400 photos.
class RepairTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        for (int k = 0; k < 3; ++k)
            session.AddToPage(storePhoto(400, 300), k);
        // Going to page 2 saves page 1, and going back to page 1 saves page 2.
        session.GotoPage(2);
        for (int k = 0; k < 2; ++k)
            session.AddToPage(storePhoto(300, 400), k);
        session.GotoPage(1);
        // The session's table is closed, so that the CLI can open and rewrite the files; an album
        // held by another process is refused.
        data.tb_Images.Close();
        before = records();
        // Seven records: one page record for each of the two pages, and five objects.
        ASSERT_EQ(before.size(), 7u); // two page records, five objects
        const ToolResult sound = cli("check " + shellQuote(albumFile));
        ASSERT_EQ(sound.status, 0) << sound.out;
        // The table and index paths are kept, so that the tests can damage the files directly.
        table = data.tb_Images.TablePath();
        index = data.tb_Images.TableDirectory() + "PAGES.NDX";
    }

    // Repairs, then expects check clean.
    ToolResult repairExpectingSound(const std::string& options = "")
    {
        // Options are appended after the quoted album path, so they need a leading space.
        const ToolResult r = cli("repair " + shellQuote(albumFile) + options);
        EXPECT_EQ(r.status, 0) << r.out;
        const ToolResult check = cli("check " + shellQuote(albumFile));
        EXPECT_EQ(check.status, 0) << check.out;
        return r;
    }

    // The records are compared position by position, so a record that moves in the table counts as
    // a change.
    void expectRecordsKept(const std::vector<StoredRecord>& want)
    {
        const std::vector<StoredRecord> now = records();
        ASSERT_EQ(now.size(), want.size());
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_TRUE(sameRecord(now[i], want[i])) << "record " << i + 1 << " PK " << want[i].pk;
    }

    // The records as SetUp left them, in table order.
    std::vector<StoredRecord> before;
    std::string table, index;
};

// Bytes 10 and 11 of a dBASE header hold the record length in little-endian order. The file is cut
// one byte before its end, which drops the 0x1A end-of-file marker, and then half a record
// further, which leaves the seventh record in part.
TEST_F(RepairTest, ATableCutOffInItsLastRecordLosesOnlyThatRecord)
{
    const std::string bytes = readFileBytes(table);
    const size_t recordLen = (unsigned char)bytes[10] | (unsigned char)bytes[11] << 8;
    // Cut in the middle of the last record (end-of-file byte gone too).
    writeBytes(table, bytes.substr(0, bytes.size() - 1 - recordLen / 2));
    ToolResult check = cli("check " + shellQuote(albumFile));
    EXPECT_NE(check.status, 0);
    EXPECT_NE(check.out.find("the header counts 7 records, the file holds 6"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("ends in a record written only in part"), std::string::npos) << check.out;

    // The repair must cut the partial record, rebuild the index, and leave a clean album behind.
    const ToolResult r = repairExpectingSound();
    EXPECT_NE(r.out.find("cut off a record written only in part"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rebuilt PAGES.NDX"), std::string::npos) << r.out;
    // The backups hold the files as they were before the repair.
    EXPECT_EQ(readFileBytes(table + ".bak"), bytes.substr(0, bytes.size() - 1 - recordLen / 2));
    EXPECT_TRUE(fileExists(index + ".bak"));
    // The lost record's files are no longer named: listed, not deleted.
    const StoredRecord& lost = before.back();
    EXPECT_NE(r.out.find("stray file (not deleted): " + data.Archiver.FullPath(1, lost.image)), std::string::npos)
        << r.out;
    EXPECT_TRUE(fileExists(data.Archiver.FullPath(1, lost.image)));
    expectRecordsKept({before.begin(), before.end() - 1});

    // Perl XBase, which believes the header, reads the same six records.
    const ToolResult peer = runTool("dbf_dump --fs '\t' " + shellQuote(table));
    ASSERT_EQ(peer.status, 0);
    EXPECT_EQ(std::count(peer.out.begin(), peer.out.end(), '\n'), 6) << peer.out;
    const std::string after = readFileBytes(table);
    // Bytes 4 to 7 of the header hold the record count, which is now 6, and the file ends with
    // 0x1A again.
    EXPECT_EQ(le32(after, 4), 6u);
    EXPECT_EQ(after.back(), '\x1A');
}

TEST_F(RepairTest, AHeaderCountBehindTheFileKeepsEveryRecord)
{
    // A crash between an append and its header write: the header counts one
    // record less than the file holds, and other readers miss the last one.
    std::string bytes = readFileBytes(table);
    // Lowering the low byte of the count turns 7 into 6 without a borrow.
    bytes[4] = char((unsigned char)bytes[4] - 1);
    writeBytes(table, bytes);
    EXPECT_NE(cli("check " + shellQuote(albumFile)).status, 0);
    const ToolResult r = repairExpectingSound();
    EXPECT_NE(r.out.find("from 6 to 7"), std::string::npos) << r.out;
    expectRecordsKept(before);
    const ToolResult peer = runTool("dbf_dump --fs '\t' " + shellQuote(table));
    EXPECT_EQ(std::count(peer.out.begin(), peer.out.end(), '\n'), 7) << peer.out;
}

// The index is damaged in two ways, one after the other; the second case starts from the index
// rebuilt in the first.
TEST_F(RepairTest, ADamagedOrMissingIndexIsRebuilt)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"a leaf overwritten", [](const std::string& path) {
             std::string b = readFileBytes(path);
             // Every byte from offset 512 to the end is overwritten with 0xEE.
             for (size_t i = 512; i < b.size(); ++i)
                 b[i] = char(0xEE);
             writeBytes(path, b);
         }},
        {"the file gone", [](const std::string& path) { fs::remove(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage(index);
        EXPECT_NE(cli("check " + shellQuote(albumFile)).status, 0);
        const ToolResult r = repairExpectingSound();
        EXPECT_NE(r.out.find("rebuilt PAGES.NDX"), std::string::npos) << r.out;
        expectRecordsKept(before);
    }
    // The album opens and pages show their objects.
    session.OpenAlbumFile(albumFile);
    session.GotoPage(2);
    EXPECT_EQ(session.Layer().ObjectCount(), 2);
}

TEST_F(RepairTest, LostAndDamagedCountersMoveAheadOfTheNumbersInUse)
{
    TAlbum album;
    album.ReadAlbumFile(albumFile);
    // The counter paths come from the album's own settings, not from the fixture.
    const std::string pkCounter = album.GetPath(apImages) + "ImagePK.cnt";
    const std::string thumbCounter = album.GetPath(apThumbs) + "Archiver.cnt";
    ASSERT_TRUE(fileExists(pkCounter));
    ASSERT_TRUE(fileExists(thumbCounter));
    fs::remove(pkCounter);
    // The page copy counter is cut to two bytes, and the key counter has been removed.
    writeBytes(thumbCounter, std::string("\x01\x00", 2)); // cut short
    EXPECT_NE(cli("check " + shellQuote(albumFile)).status, 0);
    repairExpectingSound();
    expectRecordsKept(before);

    // After the repair the key counter must begin with the highest key in use plus one.
    long long maxKey = 0;
    for (const StoredRecord& r : before)
        maxKey = std::max(maxKey, r.pk);
    EXPECT_EQ(le32(readFileBytes(pkCounter), 0), uint32_t(maxKey + 1));
    // A photo added now gets numbers nobody has.
    session.OpenAlbumFile(albumFile);
    // A photo added after the repair must get a key and page copy name that no record had before.
    const int h = session.AddToPage(storePhoto(400, 300), 5);
    ASSERT_NE(h, -1);
    for (const StoredRecord& r : before) {
        EXPECT_NE(session.MoreInfo(h)->PK, r.pk);
        EXPECT_NE(session.MoreInfo(h)->Thumb, r.thumb);
    }
}

// Three object records are picked: one page copy is deleted, one is cut to 200 bytes, and one is
// overwritten with a JPEG.
TEST_F(RepairTest, MissingAndDamagedPageCopiesAreReportedAndMadeAnewFromTheirPhotos)
{
    const StoredRecord gone = before[2], cut = before[5], other = before[1];
    for (const StoredRecord& r : {gone, cut, other})
        ASSERT_LT(r.page, PageRecordOffset);
    const std::string gonePath = thumbPath(gone.thumb), cutPath = thumbPath(cut.thumb), otherPath = thumbPath(other.thumb);
    const auto goneSize = bitmapSize(gonePath), cutSize = bitmapSize(cutPath), otherSize = bitmapSize(otherPath);
    fs::remove(gonePath);
    writeBytes(cutPath, readFileBytes(cutPath).substr(0, 200));          // a write cut short
    writeBytes(otherPath, readFileBytes(photoFile(400, 300)));           // a JPEG under the page copy's name
    const ToolResult check = cli("check " + shellQuote(albumFile));
    EXPECT_NE(check.status, 0) << check.out;
    EXPECT_NE(check.out.find(gone.thumb + " is missing"), std::string::npos) << check.out;
    // Both the cut copy and the JPEG are reported in the same way by check.
    for (const std::string& damaged : {cut.thumb, other.thumb})
        EXPECT_NE(check.out.find("THUMB " + damaged + " is cut short or no BMP file"), std::string::npos) << check.out;

    const ToolResult r = repairExpectingSound();
    for (const std::string& path : {gonePath, cutPath, otherPath})
        EXPECT_NE(r.out.find("made the page copy " + path), std::string::npos) << r.out;
    // The copies made anew have the sizes the originals had.
    EXPECT_EQ(bitmapSize(gonePath), goneSize);
    EXPECT_EQ(bitmapSize(cutPath), cutSize);
    EXPECT_EQ(bitmapSize(otherPath), otherSize);
    expectRecordsKept(before);
}

// Record 2 loses its photo file, and record 7's THUMB is changed to a name leading out of the
// store. Repair leaves both alone unless --drop-orphans is given.
TEST_F(RepairTest, OrphansAreReportedAndDeletedOnlyWhenAsked)
{
    // One record whose photo is gone, one whose THUMB leads out of the store.
    const StoredRecord noPhoto = before[1];
    fs::remove(data.Archiver.FullPath(1, noPhoto.image));
    // The CLI's table edit changes field THUMB of record 7 (records counted from 1) and updates
    // the index.
    const ToolResult edit = runTool(std::string(FOLIVO_CLI) + " table edit " + shellQuote(table) + " 7 THUMB=../x.bmp --index " +
                                    shellQuote(index) + " 2>&1");
    ASSERT_EQ(edit.status, 0) << edit.out;
    // The records are read again, so that the expected list holds the edited THUMB.
    std::vector<StoredRecord> edited = records();
    ASSERT_LT(noPhoto.page, PageRecordOffset);
    // Record 7 is index 6.
    const StoredRecord unsafe = edited[6];
    ASSERT_EQ(unsafe.thumb, "../x.bmp");

    ToolResult r = cli("repair " + shellQuote(albumFile));
    // Without --drop-orphans, repair exits with an error, because check is still not clean.
    EXPECT_NE(r.status, 0) << "check is not clean while they stay";
    EXPECT_NE(r.out.find("left alone: record 2 (PK " + std::to_string(noPhoto.pk)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("left alone: record 7 (PK " + std::to_string(unsafe.pk)), std::string::npos) << r.out;
    expectRecordsKept(edited);

    r = repairExpectingSound(" --drop-orphans");
    EXPECT_NE(r.out.find("repaired: deleted record 2 (PK " + std::to_string(noPhoto.pk)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("repaired: deleted record 7 (PK " + std::to_string(unsafe.pk)), std::string::npos) << r.out;
    // The photo-less record's page copy stays, listed.
    EXPECT_NE(r.out.find("stray file (not deleted): " + thumbPath(noPhoto.thumb)), std::string::npos) << r.out;
    EXPECT_TRUE(fileExists(thumbPath(noPhoto.thumb)));
    std::vector<StoredRecord> kept = edited;
    // Index 6 is erased before index 1, so that the first erase does not shift the second.
    kept.erase(kept.begin() + 6);
    kept.erase(kept.begin() + 1);
    expectRecordsKept(kept);
}

// Albums stored "00000001.jpeg" while the table kept "00000001.jpe": repair
// gives such a file a name that fits and writes it into the record; with
// more than one file to choose from it leaves the record alone.
TEST_F(RepairTest, NamesCutByTheTableGetTheirFilesBack)
{
    // Each damage names a record index from 0, the extension the photo file is renamed to, the
    // extension cut short in the table, and the extension repair is expected to write.
    struct Damage
    {
        size_t record;
        std::string longExt, cutExt, mendedExt;
    };
    const Damage damages[] = {{1, ".jpeg", ".jpe", ".jpg"}, {2, ".JPEG", ".JPE", ".JPG"}, {5, ".tiff", ".tif", ".tif"}};
    std::vector<StoredRecord> want = before;
    std::string photoBytes[3];
    for (size_t i = 0; i < std::size(damages); ++i) {
        const Damage& d = damages[i];
        const StoredRecord& r = before[d.record];
        const std::string path = data.Archiver.FullPath(1, r.image);
        // The stem is the first eight characters of the stored name.
        const std::string stem = r.image.substr(0, 8);
        photoBytes[i] = readFileBytes(path);
        // The photo file is renamed to the long extension, so that no file has the cut name.
        fs::rename(path, fs::path(path).parent_path() / (stem + d.longExt));
        const ToolResult edit = runTool(std::string(FOLIVO_CLI) + " table edit " + shellQuote(table) + " " +
                                        std::to_string(d.record + 1) + " IMAGE=" + stem + d.cutExt + " --index " +
                                        shellQuote(index) + " 2>&1");
        ASSERT_EQ(edit.status, 0) << edit.out;
        // The expected record carries the mended name, for example .tiff cut to .tif stays .tif.
        want[d.record].image = stem + d.mendedExt;
    }
    // The first one's page copy is gone too: it is made from the file found.
    fs::remove(thumbPath(before[1].thumb));

    ToolResult r = cli("check " + shellQuote(albumFile));
    EXPECT_NE(r.status, 0);
    // Check reports the cut name as missing and names the long name it was cut from.
    EXPECT_NE(r.out.find("IMAGE " + before[1].image.substr(0, 8) + ".jpe is missing"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("its name was cut from " + before[1].image.substr(0, 8) + ".jpeg"), std::string::npos) << r.out;

    r = repairExpectingSound();
    for (const Damage& d : damages) {
        const std::string stem = before[d.record].image.substr(0, 8);
        EXPECT_NE(r.out.find("repaired: renamed " +
                             (fs::path(data.Archiver.FullPath(1, before[d.record].image)).parent_path() /
                              (stem + d.longExt))
                                 .string() +
                             " to " + stem + d.mendedExt),
                  std::string::npos)
            << r.out;
    }
    EXPECT_NE(r.out.find("made the page copy " + thumbPath(before[1].thumb)), std::string::npos) << r.out;
    // A file left under its long name would show up as stray.
    EXPECT_EQ(r.out.find("stray"), std::string::npos) << "no file left under its long name\n" << r.out;
    expectRecordsKept(want);
    // Each renamed file still holds the photo's bytes.
    for (size_t i = 0; i < std::size(damages); ++i)
        EXPECT_EQ(readFileBytes(data.Archiver.FullPath(1, want[damages[i].record].image)), photoBytes[i]);

    // Two files the cut name may come from: which is not known.
    const StoredRecord& other = before[3];
    const std::string path = data.Archiver.FullPath(1, other.image), stem = other.image.substr(0, 8);
    const fs::path folder = fs::path(path).parent_path();
    // The .heic and .heif files both begin with the cut name .hei, so repair cannot choose between
    // them.
    fs::rename(path, folder / (stem + ".heic"));
    writeBytes((folder / (stem + ".heif")).string(), "another");
    ASSERT_EQ(runTool(std::string(FOLIVO_CLI) + " table edit " + shellQuote(table) + " 4 IMAGE=" + stem + ".hei --index " +
                      shellQuote(index) + " 2>&1")
                  .status,
              0);
    const std::vector<StoredRecord> ambiguous = records();
    r = cli("repair " + shellQuote(albumFile));
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("left alone: record 4 (PK " + std::to_string(other.pk)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 files begin with its name"), std::string::npos) << r.out;
    expectRecordsKept(ambiguous);
    EXPECT_TRUE(fileExists((folder / (stem + ".heic")).string()));
    EXPECT_EQ(readFileBytes((folder / (stem + ".heif")).string()), "another");
}

TEST_F(RepairTest, StrayFilesAreListedNeverDeletedAndASoundAlbumIsLeftAlone)
{
    // A file of unknown kind is put into the photo folder of record 2.
    const std::string stray = fs::path(data.Archiver.FullPath(1, before[1].image)).parent_path().string() + "/notes.txt";
    writeBytes(stray, "mine");
    const std::string tableBytes = readFileBytes(table), indexBytes = readFileBytes(index);
    const ToolResult check = cli("check " + shellQuote(albumFile));
    // A stray file is only a note, and check still exits with success.
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("note: stray file " + stray), std::string::npos) << check.out;
    const ToolResult r = repairExpectingSound();
    EXPECT_NE(r.out.find("nothing to repair"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("stray file (not deleted): " + stray), std::string::npos) << r.out;
    EXPECT_EQ(readFileBytes(stray), "mine");
    // Nothing is written: the table and index bytes stay the same, and no backup is made.
    EXPECT_EQ(readFileBytes(table), tableBytes);
    EXPECT_EQ(readFileBytes(index), indexBytes);
    EXPECT_FALSE(fileExists(table + ".bak")) << "no backup when nothing is written";
}

TEST_F(RepairTest, AnAlbumOpenInAnotherProcessIsLeftUnchanged)
{
    // The header count is lowered by one, as in the test above, so that there would be something
    // to repair.
    std::string bytes = readFileBytes(table);
    bytes[4] = char((unsigned char)bytes[4] - 1);
    writeBytes(table, bytes);
    // A session tool process opens the album and locks page 1 until it receives an empty line.
    ChildProcess holder(FOLIVO_SESSIONTOOL, {albumFile});
    holder.send("lock-page 1");
    ASSERT_EQ(holder.readLine(), "locked");
    const ToolResult r = cli("repair " + shellQuote(albumFile));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("the album is open in another program (File access denied - " + table + "); nothing was changed"),
              std::string::npos)
        << r.out;
    // The table keeps the damaged count, unchanged.
    EXPECT_EQ(readFileBytes(table), bytes);
    EXPECT_FALSE(fileExists(table + ".bak"));
    // An empty line releases the lock, and the tool answers "unlocked".
    holder.send("");
    EXPECT_EQ(holder.readLine(), "unlocked");
}

// The session tool is killed at several delays after it reports that it has started writing page
// 2's layout. After each kill, repair must leave a clean album with the same number of records.
TEST_F(RepairTest, AKillDuringSaveLayoutIsRepairedKeepingEveryRecord)
{
    const std::vector<int> delays = {2, 7, 15, 30};
    for (int delay : delays) {
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        // The count is read before each kill, after the repair of the one before.
        const size_t count = records().size();
        {
            // The child is created in an inner block, so that it is gone before the repair runs.
            ChildProcess child(FOLIVO_SESSIONTOOL, {albumFile});
            child.send("layout 2");
            ASSERT_EQ(child.readLine(30000), "started");
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            child.kill();
        }
        repairExpectingSound();
        EXPECT_EQ(records().size(), count);
        for (const StoredRecord& r : records()) {
            if (r.page == 2) {
                // Every page copy of page 2 must be readable, with a width greater than zero.
                EXPECT_GT(bitmapSize(thumbPath(r.thumb)).first, 0) << r.thumb;
            }
        }
    }
}

} // namespace
