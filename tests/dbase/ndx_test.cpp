// NDX index files: the file as written, building, maintenance on insert,
// update and delete, seeking and moving, files of other programs, damage.
#include "albumtable.h"
#include "tests/support/runtool.h"

#include "dbase/dbhandler.h"
#include "dbase/dbfvalues.h"
#include "dbase/ledgererror.h"
#include "dbase/ndxfile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Reads 8 bytes at the offset as a double in host byte order. The caller must make sure at + 8
// lies within the buffer.
double keyAt(const std::string& b, size_t at)
{
    double d;
    std::memcpy(&d, b.data() + at, 8);
    return d;
}


class NdxTest : public ::testing::Test
{
protected:
    TempDir dir;
    std::string dbf, ndx;
    // The handler type is the one that can attach indexes and keep them up to date on writes, as
    // the maintenance tests use.
    std::unique_ptr<LGO_dBHandler> t;

    void SetUp() override
    {
        dbf = dir.file("album.dbf");
        ndx = dir.file("PAGES.NDX");
        createAlbumTable(dbf);
        t = std::make_unique<LGO_dBHandler>(dbf, true, true);
    }
    // Only PK and PAGE are set, so DATUM stays blank in these rows, which the date index test
    // relies on.
    void add(int page)
    {
        t->BlankRecord();
        t->SetFieldNumber(t->FindField("PK"), t->RecordCount() + 1);
        t->SetFieldNumber(t->FindField("PAGE"), page);
        t->AppendRecord();
    }
    // The returned file object is released when build returns, so the tests read the index again
    // from disk.
    void build()
    {
        auto f = LGobjNDXFile::Create(*t, ndx, "PAGE", "", false);
    }
    // (key, record) pairs in index order.
    std::vector<std::pair<double, uint32_t>> order(LGobjNDXTag& tag)
    {
        std::vector<std::pair<double, uint32_t>> out;
        // Record number 0 from First or Next marks the end of the index.
        for (uint32_t r = tag.First(); r != 0; r = tag.Next())
            out.emplace_back(tag.CurrentKey().asDouble(), r);
        return out;
    }
    std::vector<std::pair<double, uint32_t>> order()
    {
        // A fresh LGobjNDXFile on each call means the order reflects what is on disk, not an
        // already open tag.
        LGobjNDXFile f(*t, ndx);
        return order(f.NdxTag());
    }
    void expectSound()
    {
        const NdxCheckResult r = checkNdxIntegrity(*t, ndx);
        EXPECT_TRUE(r.ok()) << ::testing::PrintToString(r.problems);
    }
};

TEST_F(NdxTest, EmptyTableGivesA1024ByteIndex)
{
    std::vector<std::vector<int>> progress;
    // The callback records each progress triple it receives; building on an empty table reports
    // none.
    LGobjNDXFile::Create(*t, ndx, "PAGE", "", false, [&](int a, int b, int c) { progress.push_back({a, b, c}); });
    const std::string b = readFileBytes(ndx);
    // One 512-byte header page plus one 512-byte leaf page.
    ASSERT_EQ(b.size(), 1024u);
    EXPECT_EQ(le32(b, 0), 1u);  // root
    EXPECT_EQ(le32(b, 4), 2u);  // next free page
    EXPECT_EQ(le32(b, 8), 0u);
    EXPECT_EQ(le16(b, 12), 8);  // key length
    // Worked numbers: 25 is (512 - 4) / 20 rounded down, with 4 bytes at the start of each page
    // for the key count.
    EXPECT_EQ(le16(b, 14), 25); // keys per page
    EXPECT_EQ(le16(b, 16), 1);  // numeric
    // Each 20-byte group is a 4-byte child page, a 4-byte record number, the 8-byte key, and 4
    // bytes that stay zero in a leaf.
    EXPECT_EQ(le16(b, 18), 20); // group length
    // A zero here marks a non-unique index; the unique index below has 1.
    EXPECT_EQ(b[23], 0);
    // The key expression starts at byte 24 and is NUL-terminated.
    EXPECT_EQ(std::string(b.data() + 24), "PAGE");
    // 24 + 5 is just past "PAGE" and its terminator; the remaining 483 bytes of the header page
    // must be zero.
    EXPECT_EQ(b.substr(24 + 5, 512 - 29), std::string(512 - 29, '\0'));
    EXPECT_EQ(le32(b, 512), 0u); // page 1: no keys
    EXPECT_TRUE(progress.empty());
    // A rebuild of the empty table leaves next free page 1; a later split
    // still allocates page 2, counted from the file size.
    LGobjNDXFile f(*t, ndx);
    f.Rebuild();
    const std::string r = readFileBytes(ndx);
    ASSERT_EQ(r.size(), 1024u);
    EXPECT_EQ(le32(r, 0), 1u);
    // After Rebuild the next-free field is 1, not the 2 written by Create.
    EXPECT_EQ(le32(r, 4), 1u);
    for (int i = 0; i < 26; ++i) {
        add(i);
        // No index is attached to t in this test, so each appended record is handed to the tag
        // directly.
        f.NdxTag().RecordWritten(static_cast<uint32_t>(t->RecNo()), true);
    }
    EXPECT_EQ(readFileBytes(ndx).size(), 4u * 512); // pages 2 and 3 appended
    EXPECT_EQ(le32(readFileBytes(ndx), 0), 1u);        // the root stays page 1
    // Check() on the open tag reports no problems after the splits.
    EXPECT_EQ(f.NdxTag().Check().problems, std::vector<std::string>{});
}

TEST_F(NdxTest, OneLeafInKeyThenRecordOrder)
{
    for (int p : {1, 8001, 1, 2})
        add(p);
    std::vector<std::vector<int>> progress;
    LGobjNDXFile::Create(*t, ndx, "PAGE", "", false, [&](int a, int b, int c) { progress.push_back({a, b, c}); });
    const std::string b = readFileBytes(ndx);
    ASSERT_EQ(b.size(), 1024u);
    // The single leaf holds 4 keys.
    EXPECT_EQ(le32(b, 512), 4u);
    // Sorted by key, with equal keys in record order: the two key-1 entries, records 1 and 3, come
    // first.
    const std::pair<double, uint32_t> want[] = {{1, 1}, {1, 3}, {2, 4}, {8001, 2}};
    for (size_t i = 0; i < 4; ++i) {
        // Entry i sits after the page's 4-byte key count, at 20-byte steps.
        const size_t e = 512 + 4 + 20 * i;
        EXPECT_EQ(le32(b, e), 0u);
        EXPECT_EQ(le32(b, e + 4), want[i].second);
        EXPECT_EQ(keyAt(b, e + 8), want[i].first);
        EXPECT_EQ(le32(b, e + 16), 0u);
    }
    // Captured shape: two rounds of four calls, each round opened by a triple with -1 first and
    // the record count 4 last, then a closing {0, 0, 0}.
    const std::vector<std::vector<int>> wantProgress = {{-1, 1, 4}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0},
                                                        {-1, 2, 4}, {2, 1, 0}, {2, 2, 0}, {2, 3, 0}, {2, 4, 0},
                                                        {0, 0, 0}};
    EXPECT_EQ(progress, wantProgress);
    // Appending PAGE 1 puts it after the two entries with key 1.
    LGobjNDXFile f(*t, ndx);
    add(1);
    f.NdxTag().RecordWritten(5, true);
    // order() here walks the tag already open in f, which saw the insert directly.
    EXPECT_EQ(order(f.NdxTag()),
              (std::vector<std::pair<double, uint32_t>>{{1, 1}, {1, 3}, {1, 5}, {2, 4}, {8001, 2}}));
}

TEST_F(NdxTest, TwentySixRecordsMakeTwoLeavesAndARootBranch)
{
    for (int i = 1; i <= 26; ++i)
        add(i);
    build();
    const std::string b = readFileBytes(ndx);
    // 26 entries exceed one leaf's 25, giving a header, two leaves and a root branch: 4 pages.
    ASSERT_EQ(b.size(), 4u * 512);
    // The root is page 3 and the next free page is 4.
    EXPECT_EQ(le32(b, 0), 3u);
    EXPECT_EQ(le32(b, 4), 4u);
    // The first leaf is full with 25 keys; the second holds the one left over.
    EXPECT_EQ(le32(b, 512), 25u);
    EXPECT_EQ(le32(b, 1024), 1u);
    const size_t root = 3 * 512;
    EXPECT_EQ(le32(b, root), 1u); // key count of a branch: entries - 1
    // The root's first child is leaf page 1, with record 0 and separating key 25, the last key of
    // that leaf. The next child field, 20 bytes on, points to leaf page 2.
    EXPECT_EQ(le32(b, root + 4), 1u);
    EXPECT_EQ(le32(b, root + 8), 0u);
    EXPECT_EQ(keyAt(b, root + 12), 25.0);
    EXPECT_EQ(le32(b, root + 24), 2u);
    EXPECT_EQ(order().size(), 26u);
    expectSound();
}

TEST_F(NdxTest, MaintenanceOnAppendUpdateAndDelete)
{
    for (int p : {1, 8001, 1, 2})
        add(p);
    build();
    // From here on, the handler updates the index itself on write, delete and append.
    t->AttachIndex(ndx);
    // A key change from 1 to 3 moves the entry.
    t->GotoRecord(1);
    t->SetFieldNumber(t->FindField("PAGE"), 3);
    t->WriteRecord(1);
    LGobjNDXTag& tag = t->Indexes()[0]->NdxTag();
    // Record 1 moved from key 1 to key 3, so it now sorts after record 4 (key 2).
    EXPECT_EQ(order(tag), (std::vector<std::pair<double, uint32_t>>{{1, 3}, {2, 4}, {3, 1}, {8001, 2}}));
    // Posting without a change leaves the file as it was.
    const std::string before = readFileBytes(ndx);
    t->GotoRecord(2);
    t->WriteRecord(2);
    EXPECT_EQ(readFileBytes(ndx), before);
    // Deleting a record keeps its entry until the table is packed.
    t->GotoRecord(4);
    t->DeleteRecord();
    // The deleted record 4 still counts among the 4 entries.
    EXPECT_EQ(order(tag).size(), 4u);
    expectSound();
    // Many appends split leaves and the root; the root page number stays.
    const uint32_t root = tag.RootPage();
    for (int i = 0; i < 700; ++i)
        add((i * 37) % 23);
    EXPECT_EQ(tag.RootPage(), root);
    // The root field in the file header matches the tag's root page.
    EXPECT_EQ(le32(readFileBytes(ndx), 0), root);
    const auto all = order(tag);
    // The 4 earlier records plus the 700 appended.
    EXPECT_EQ(all.size(), 704u);
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_LE(all[i - 1].first, all[i].first);
    expectSound();
    // Removing every entry of the middle keys empties pages, abandoned in place.
    for (uint32_t r = 5; r <= 704; ++r) {
        t->GotoRecord(static_cast<long>(r));
        // Every record past the first four whose key is below 20 moves to key 5000, emptying those
        // keys.
        if (t->FieldNumber(t->FindField("PAGE")) < 20) {
            t->SetFieldNumber(t->FindField("PAGE"), 5000);
            t->WriteRecord(static_cast<long>(r));
        }
    }
    expectSound();
    // The moved entries are all found under 5000.
    EXPECT_EQ(tag.Seek(TlgVariant::fromDouble(5000), true) != 0, true);
}

TEST_F(NdxTest, SeekExactAndPartial)
{
    // Records 1 to 5 get PAGE 8005, 3, 5, 8005, 7.
    for (int p : {8005, 3, 5, 8005, 7})
        add(p);
    build();
    LGobjNDXFile f(*t, ndx);
    LGobjNDXTag& tag = f.NdxTag();
    // An exact seek returns the first of equal keys, record 1; Next then gives record 4, the other
    // 8005.
    EXPECT_EQ(tag.Seek(TlgVariant::fromDouble(8005.0), true), 1u);
    EXPECT_EQ(tag.Next(), 4u);
    EXPECT_EQ(tag.Seek(TlgVariant::fromDouble(8005.5), true), 0u);
    // A missed seek returns 0 but leaves the tag on the next larger key: 4 misses and lands on key
    // 5, record 3.
    EXPECT_EQ(tag.Seek(TlgVariant::fromDouble(4), true), 0u);
    EXPECT_EQ(tag.CurrentRecNo(), 3u); // positioned on the next larger key
    EXPECT_EQ(tag.Seek(TlgVariant::fromDouble(9000), true), 0u);
    EXPECT_TRUE(tag.AtEnd());
    // Seeking a character key in a numeric index throws.
    EXPECT_EQ(errorOf([&] { tag.Seek(TlgVariant{'C', "x"}, true); }), "Variant types mismatch for compare");
    // Last is record 4, the second 8005. Prior steps back to record 1, then to record 5 (key 7),
    // and Current does not move.
    EXPECT_EQ(tag.Last(), 4u);
    EXPECT_EQ(tag.Prior(), 1u);
    EXPECT_EQ(tag.Prior(), 5u);
    EXPECT_EQ(tag.Current(), 5u);
    // First is record 2 (key 3). Prior from there returns 0 and sets AtStart.
    EXPECT_EQ(tag.First(), 2u);
    EXPECT_EQ(tag.Prior(), 0u);
    EXPECT_TRUE(tag.AtStart());
    EXPECT_TRUE(tag.PositionOnRecord(TlgVariant::fromDouble(8005), 4));
    EXPECT_EQ(tag.CurrentRecNo(), 4u);
    // Both key and record must match: record 2 has key 3, not 8005.
    EXPECT_FALSE(tag.PositionOnRecord(TlgVariant::fromDouble(8005), 2));

    // Character keys: partial matches a leading part; trailing blanks ignored.
    auto c = LGobjNDXFile::Create(*t, dir.file("KEYS.NDX"), "STR(PAGE, 4) + 'x'", "", false);
    LGobjNDXTag& ct = c->NdxTag();
    EXPECT_EQ(ct.KeyType(), 'C');
    // STR(PAGE, 4) + 'x' gives 5 characters, for example "8005x".
    EXPECT_EQ(ct.KeyLength(), 5);
    // 16 bytes is 4 for the child, 4 for the record and 8 for the 5-byte key, and (512 - 4) / 16
    // gives 31 keys a page.
    EXPECT_EQ(ct.GroupLength(), 16);
    EXPECT_EQ(ct.KeysPerPage(), 31);
    EXPECT_EQ(ct.Seek(TlgVariant{'C', "8005x"}, true), 1u);
    EXPECT_EQ(ct.Seek(TlgVariant{'C', "800"}, true), 0u);
    // With the second argument true, "800" finds nothing; with false it matches as a leading part
    // and lands on record 1.
    EXPECT_EQ(ct.Seek(TlgVariant{'C', "800"}, false), 1u);
    // A date index: 16 bytes a group, 31 keys a page, no date last.
    t->GotoRecord(2);
    t->PutFieldValue("DATUM", "19800101");
    t->WriteRecord(2);
    // Only record 2 has a date; records 1, 3, 4 and 5 are blank.
    auto d = LGobjNDXFile::Create(*t, dir.file("DATES.NDX"), "DATUM", "", false);
    EXPECT_EQ(d->NdxTag().KeyType(), 'D');
    EXPECT_EQ(d->NdxTag().GroupLength(), 16);
    EXPECT_EQ(d->NdxTag().KeysPerPage(), 31);
    EXPECT_EQ(d->NdxTag().First(), 2u);
    // Day number 2444240 is 1980-01-01. Blank dates key as 1.0E100, so the last entry is record 5,
    // the highest-numbered blank.
    EXPECT_EQ(d->NdxTag().CurrentKey().asDouble(), 2444240.0);
    EXPECT_EQ(d->NdxTag().Last(), 5u);
    EXPECT_EQ(d->NdxTag().CurrentKey().asDouble(), 1.0E100);
    // Unique: only the first record of each key.
    auto u = LGobjNDXFile::Create(*t, dir.file("UNIQUE.NDX"), "PAGE", "", true);
    // Keys 8005, 3, 5, 8005, 7 have 4 distinct values, so record 4 is left out.
    EXPECT_EQ(order(u->NdxTag()).size(), 4u);
    // Byte 23 is the unique flag.
    EXPECT_EQ(readFileBytes(dir.file("UNIQUE.NDX"))[23], 1);
}

TEST(NdxForeign, RealNdxFilesReadInIndexDumpOrder)
{
    const struct { const char* dbf; const char* ndx; const char* oracle; } cases[] = {
        {"xbase_ndx-num.dbf", "xbase_ndx-num.ndx", "xbase_ndx-num.ndx.index_dump.txt"},
        {"xbase_ndx-char.dbf", "xbase_ndx-char.ndx", "xbase_ndx-char.ndx.index_dump.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ndx);
        TempDir dir; // copies: opening must not change the test data
        const std::string dbf = dir.write(c.dbf, readFileBytes(testDataDir() + "/dbase/" + c.dbf));
        const std::string ndx = dir.write(c.ndx, readFileBytes(testDataDir() + "/dbase/" + c.ndx));
        LGO_dBaseFld t(dbf, true, false);
        LGobjNDXFile f(t, ndx);
        LGobjNDXTag& tag = f.NdxTag();
        // Each oracle line holds a key and a record number; "Total records:" lines are skipped.
        std::istringstream oracle(readFileBytes(testDataDir() + "/dbase/oracle/" + c.oracle));
        std::string line;
        uint32_t r = tag.First();
        size_t n = 0;
        while (std::getline(oracle, line)) {
            if (line.rfind("Total records:", 0) == 0)
                continue;
            // The split is at the last blank or tab, so character keys containing spaces stay
            // whole.
            const size_t cut = line.find_last_of(" \t");
            const std::string key = dbfvalue::trim(line.substr(0, cut));
            const uint32_t rec = static_cast<uint32_t>(std::stoul(line.substr(cut + 1)));
            ASSERT_NE(r, 0u) << "index ends early at line " << n;
            EXPECT_EQ(r, rec) << "line " << n;
            // Character keys are compared after trimming trailing blanks; numeric keys are
            // compared as doubles.
            if (tag.KeyType() == 'C')
                EXPECT_EQ(dbfvalue::trimRight(tag.CurrentKey().bytes), key);
            else
                EXPECT_EQ(tag.CurrentKey().asDouble(), std::stod(key));
            r = tag.Next();
            ++n;
        }
        // The index must end exactly where the dump ends, and must hold more than 20 entries.
        EXPECT_EQ(r, 0u);
        EXPECT_GT(n, 20u);
        const NdxCheckResult check = checkNdxIntegrity(t, ndx);
        EXPECT_TRUE(check.ok()) << ::testing::PrintToString(check.problems);
        // And a seek finds the first of equal keys.
        if (tag.KeyType() == 'N') {
            // Only the numeric file is sought; its first entry for 1001 is record 1.
            EXPECT_EQ(tag.Seek(TlgVariant::fromDouble(1001), true), 1u);
        }
    }
}

TEST(NdxDamage, BrokenIndexesFailCleanly)
{
    TempDir dir;
    createAlbumTable(dir.file("album.dbf"));
    LGO_dBHandler t(dir.file("album.dbf"), true, true);
    for (int i = 0; i < 60; ++i) {
        t.BlankRecord();
        // The 60 records have keys 0 to 6, each repeated.
        t.SetFieldNumber(t.FindField("PAGE"), i % 7);
        t.AppendRecord();
    }
    LGobjNDXFile::Create(t, dir.file("good.ndx"), "PAGE", "", false);
    const std::string good = readFileBytes(dir.file("good.ndx"));
    ASSERT_EQ(good.size(), 5u * 512); // 3 leaves and a root
    // Returns a copy of the good file with 4 bytes at the given offset replaced by v in
    // little-endian order.
    const auto with = [&](size_t at, uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
        return b;
    };
    // Damage targets the header (root at 0, keys per page at 14, group length at 18, expression
    // from 24) and page fields at 512-byte steps. These include key counts, child page numbers
    // and, in leaf 1, entry 5's child and record fields.
    const struct { const char* what; std::string bytes; } cases[] = {
        {"missing header", ""},
        {"cut header", good.substr(0, 300)},
        {"root past the end", with(0, 99)},
        {"root 0", with(0, 0)},
        {"keys per page too large", [&] { std::string b = good; b[14] = 30; return b; }()},
        {"group shorter than the key", [&] { std::string b = good; b[18] = 10; return b; }()},
        {"expression without end", [&] { std::string b = good; std::memset(&b[24], 'A', 488); return b; }()},
        {"expression that does not compile", [&] { std::string b = good; std::memcpy(&b[24], "PAGE +\0", 7); return b; }()},
        {"key count above keys per page", with(512, 26)},
        {"child past the end", with(4 * 512 + 4, 77)},
        {"child link to itself", with(4 * 512 + 4, 4)},
        {"cycle through a leaf turned branch", with(512 + 4, 4)},
        {"truncated file", good.substr(0, 3 * 512 + 100)},
        {"a leaf entry in branch form", with(512 + 4 + 20 * 5, 3)},
        {"a leaf entry without a record", with(512 + 4 + 20 * 5 + 4, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each damaged image overwrites the same bad.ndx before it is opened.
        const std::string path = dir.write("bad.ndx", c.bytes);
        // Opening, walking both ways, seeking and checking: errors only.
        std::string failure;
        try {
            LGobjNDXFile f(t, path);
            int steps = 0;
            // The step caps of 1000 and 2000 stop a cyclic file from looping forever.
            for (uint32_t r = f.NdxTag().First(); r != 0 && steps < 1000; r = f.NdxTag().Next())
                ++steps;
            for (uint32_t r = f.NdxTag().Last(); r != 0 && steps < 2000; r = f.NdxTag().Prior())
                ++steps;
            f.NdxTag().Seek(TlgVariant::fromDouble(3), true);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // At least one of open, walk or seek must throw, and the integrity check must also report
        // a problem.
        EXPECT_FALSE(failure.empty());
        EXPECT_FALSE(checkNdxIntegrity(t, path).ok());
    }
    // A missing file fails with a message containing "File not found - ".
    EXPECT_NE(errorOf([&] { LGobjNDXFile f(t, dir.file("missing.ndx")); }).find("File not found - "), std::string::npos);
}

TEST(NdxPeer, IndexDumpReadsWhatWeBuildAndMaintain)
{
    TempDir dir;
    createAlbumTable(dir.file("album.dbf"));
    LGO_dBHandler t(dir.file("album.dbf"), true, true);
    for (int i = 0; i < 300; ++i) {
        t.BlankRecord();
        // (i * 7) % 20 + 1 spreads the 300 keys over 1 to 20.
        t.SetFieldNumber(t.FindField("PAGE"), (i * 7) % 20 + 1);
        t.AppendRecord();
    }
    const std::string ndx = dir.file("PAGES.NDX");
    LGobjNDXFile::Create(t, ndx, "PAGE", "", false);
    t.AttachIndex(ndx);
    // Each round appends one record keyed 8001 to 8005, rekeys record (3i mod 300) + 1 to i % 11,
    // and deletes that record every 17th round. The 200 appends give 500 entries, and deleted
    // records keep theirs.
    for (int i = 0; i < 200; ++i) { // appends, key changes, deletions, splits
        t.BlankRecord();
        t.SetFieldNumber(t.FindField("PAGE"), i % 5 + 8001);
        t.AppendRecord();
        t.GotoRecord(i * 3 % 300 + 1);
        t.SetFieldNumber(t.FindField("PAGE"), i % 11);
        t.WriteRecord(t.RecNo());
        if (i % 17 == 0)
            t.DeleteRecord();
    }
    // The indexes are detached before the integrity check and before the external tool reads the
    // file.
    t.DetachIndexes();
    const NdxCheckResult check = checkNdxIntegrity(t, ndx);
    ASSERT_TRUE(check.ok()) << ::testing::PrintToString(check.problems);
    // index_dump lists the entries when given a tag name (any, for NDX).
    const ToolResult r = runTool("index_dump -n " + shellQuote(ndx) + " PAGES");
    // A nonzero status fails the test with this installation message.
    ASSERT_EQ(r.status, 0) << "index_dump (libdbd-xbase-perl) must be installed";
    LGobjNDXFile f(t, ndx);
    std::istringstream in(r.out);
    std::string line;
    uint32_t rec = f.NdxTag().First();
    size_t n = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Total records:", 0) == 0) {
            // The dump's total must match the 500 entries.
            EXPECT_EQ(line, "Total records: 500");
            continue;
        }
        std::istringstream l(line);
        double key;
        uint32_t theirs;
        // Each entry line gives the key first, then the record number.
        l >> key >> theirs;
        ASSERT_NE(rec, 0u);
        EXPECT_EQ(theirs, rec) << "entry " << n;
        EXPECT_EQ(key, f.NdxTag().CurrentKey().asDouble()) << "entry " << n;
        rec = f.NdxTag().Next();
        ++n;
    }
    // The walk must end exactly where the dump ends, after all 500 entries.
    EXPECT_EQ(rec, 0u);
    EXPECT_EQ(n, 500u);
}

} // namespace
