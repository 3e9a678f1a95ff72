// One table, several processes: two writers with PAGES.NDX attached lose no
// record and leave a sound index; a record being edited elsewhere is
// refused; an exclusive open fails while another process has the table.
#include "albumtable.h"

#include "dbase/dbfvalues.h"
#include "dbase/ledgerdataset.h"
#include "dbase/ndxfile.h"
#include "platform/osfile.h"
#include "tests/support/childprocess.h"
#include "tests/support/runtool.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

namespace {

class SharedTable : public ::testing::Test
{
protected:
    TempDir dir;
    void SetUp() override { reset(); }
    // An album table of records with these pages, and PAGES.NDX.
    void reset(const std::vector<int>& pages = {})
    {
        createAlbumTable(dir.file("album.dbf"));
        TLedgerDataSet ds;
        ds.SetDatabaseName(dir.path());
        ds.SetTableName("album");
        ds.Open();
        for (int page : pages) {
            ds.Append();
            ds.FieldByName("PAGE").SetAsInteger(page);
            ds.Post();
        }
        ds.BuildIndexFile("PAGES.NDX", "", "PAGE", "", true, 0);
    }
    void openAlbum(TLedgerDataSet& ds)
    {
        ds.SetDatabaseName(dir.path());
        ds.SetTableName("album");
        ds.AddIndexFile("PAGES.NDX");
        ds.SetIndexName("PAGES");
        ds.Open();
    }
    void expectSoundIndex(LGO_dBaseFld& t)
    {
        const NdxCheckResult r = checkNdxIntegrity(t, dir.file("PAGES.NDX"));
        EXPECT_TRUE(r.ok()) << ::testing::PrintToString(r.problems);
    }
    std::unique_ptr<ChildProcess> writer(const std::string& how = {})
    {
        auto c = std::make_unique<ChildProcess>(FOLIVO_TABLETOOL, std::vector<std::string>{});
        EXPECT_EQ(c->ask("open " + dir.path() + " " + how), "ok");
        return c;
    }
};

TEST_F(SharedTable, TwoWritersLoseNothing)
{
    auto a = writer();
    auto b = writer();
    const int rounds = 300;
    a->send("work " + std::to_string(rounds) + " 1");
    b->send("work " + std::to_string(rounds) + " 2");
    const std::string ra = a->readLine(120000), rb = b->readLine(120000);
    ASSERT_EQ(ra.rfind("ok 300 ", 0), 0u) << ra;
    ASSERT_EQ(rb.rfind("ok 300 ", 0), 0u) << rb;
    a->send("close");
    b->send("close");
    a->readLine();
    b->readLine();

    LGO_dBaseFld t(dir.file("album.dbf"), true, false);
    ASSERT_EQ(t.RecordCount(), 600u);
    std::set<long> pks;
    for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof(); t.GotoRecord(LGO_dBaseDBF::Next))
        pks.insert(static_cast<long>(t.FieldNumber("PK")));
    for (long seed : {1, 2})
        for (long i = 0; i < rounds; ++i)
            EXPECT_TRUE(pks.count(seed * 100000 + i)) << seed << " " << i;
    const NdxCheckResult r = checkNdxIntegrity(t, dir.file("PAGES.NDX"));
    EXPECT_TRUE(r.ok()) << ::testing::PrintToString(r.problems);
    EXPECT_EQ(r.entries, 600u);
}

// The album walks its table in record order, with read-ahead, after Insert
// and Delete Page. A change that another process posts to a record the walk
// has already read survives an Edit or a Delete of that record here.
TEST_F(SharedTable, ChangesInRecordOrderKeepWhatAnotherProcessPosted)
{
    const struct { const char* change; bool deleted; } cases[] = {{"edit KEYWORDS=mine", false}, {"delete", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        reset({1, 2, 3});
        auto walker = writer();
        ASSERT_EQ(walker->ask("order -"), "ok");
        ASSERT_EQ(walker->ask("first"), "ok 1");
        ASSERT_EQ(walker->ask("next"), "ok 2");
        {
            TLedgerDataSet other;
            openAlbum(other);
            other.SetRecNo(2);
            other.Edit();
            other.FieldByName("PAGE").SetAsInteger(99);
            other.Post();
        }
        ASSERT_EQ(walker->ask(c.change), "ok");
        ASSERT_EQ(walker->ask("close"), "ok");

        LGO_dBaseFld t(dir.file("album.dbf"), true, false);
        t.GotoRecord(2);
        EXPECT_EQ(t.FieldNumber("PAGE"), 99);
        EXPECT_EQ(t.Deleted(), c.deleted);
        EXPECT_EQ(dbfvalue::trim(t.FieldText("KEYWORDS")), c.deleted ? "" : "mine");
        expectSoundIndex(t);
    }
}

// Appends and record writes (which rewrite the header's count) wait for the
// table's append byte while another process holds it: a write lands whole
// once the byte is free, and one whose lock stays refused is reported with
// nothing written. Appends that went ahead without it landed on the same
// record as a concurrent append.
TEST_F(SharedTable, WritesWaitForTheAppendByteAndReportWhenItStaysHeld)
{
    reset({1});
    auto child = writer("noindex");
    ASSERT_EQ(child->ask("budget 5 20"), "ok");
    const std::string path = LGO_dBaseFld(dir.file("album.dbf"), true, false).FullPath();
    OsFile holder;
    ASSERT_TRUE(holder.open(path, OsFile::ReadWrite, OsFile::DenyNone, OsFile::OpenExisting));
    ASSERT_TRUE(holder.lock(0x7FFFFFFE, 1));
    const std::string before = readFileBytes(path);
    const std::string refused = "error Error 33 in Lock of " + path;
    EXPECT_EQ(child->ask("append PAGE=7"), refused);
    ASSERT_EQ(child->ask("release"), "ok");
    ASSERT_EQ(child->ask("first"), "ok 1");
    EXPECT_EQ(child->ask("edit PAGE=7"), refused);
    ASSERT_EQ(child->ask("release"), "ok");
    EXPECT_TRUE(readFileBytes(path) == before) << "a refused write changed the file";

    ASSERT_EQ(child->ask("budget 300 10"), "ok");
    child->send("append PAGE=8");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.close();
    EXPECT_EQ(child->readLine(), "ok");
    ASSERT_EQ(child->ask("close"), "ok");
    LGO_dBaseFld t(path, true, false);
    ASSERT_EQ(t.RecordCount(), 2u);
    t.GotoRecord(2);
    EXPECT_EQ(t.FieldNumber("PAGE"), 8);
    EXPECT_EQ(le32(readFileBytes(path), 4), 2u);
}

// The program holds a record in Edit with PAGES.NDX attached; the command
// line and every other holder, with or without an index, are kept out of it.
TEST_F(SharedTable, EveryHolderOfARecordLockExcludesEveryOther)
{
    reset({1, 2, 3});
    const std::string path = LGO_dBaseFld(dir.file("album.dbf"), true, false).FullPath();
    auto album = writer();
    ASSERT_EQ(album->ask("hold 2"), "ok");
    const std::string before = readFileBytes(path);
    const std::string f = shellQuote(path), n = shellQuote(dir.file("PAGES.NDX"));
    for (const std::string& args :
         {"edit " + f + " 2 KEYWORDS=cli --no-index", "edit " + f + " 2 KEYWORDS=cli --index " + n,
          "delete " + f + " 2 --no-index"}) {
        const ToolResult r = runTool(std::string(FOLIVO_CLI) + " table " + args + " 2>&1");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.out.find("Record is locked by another user"), std::string::npos) << args << ": " << r.out;
    }
    {
        LGO_dBaseFld plain(path, true, true); // no index attached
        EXPECT_FALSE(plain.LockRecord(2));
        ASSERT_TRUE(plain.LockRecord(3));
        plain.UnlockTable();
    }
    EXPECT_TRUE(readFileBytes(path) == before) << "a refused change touched the table";
    ASSERT_EQ(album->ask("release"), "ok");
    const ToolResult r = runTool(std::string(FOLIVO_CLI) + " table edit " + f + " 2 KEYWORDS=cli --index " + n);
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(SharedTable, EditOfALockedRecordAndExclusiveOpenAreRefused)
{
    {
        TLedgerDataSet ds;
        ds.SetDatabaseName(dir.path());
        ds.SetTableName("album");
        ds.Open();
        for (int i = 0; i < 3; ++i) {
            ds.Append();
            ds.FieldByName("PAGE").SetAsInteger(i + 1);
            ds.Post();
        }
    }
    auto other = writer();
    ASSERT_EQ(other->ask("hold 2"), "ok");
    TLedgerDataSet ds;
    ds.SetDatabaseName(dir.path());
    ds.SetTableName("album");
    ds.AddIndexFile("PAGES.NDX");
    ds.Open();
    ds.SetRecNo(2);
    try {
        ds.Edit();
        ADD_FAILURE() << "Edit of a record held by another process";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Record is locked by another user");
    }
    EXPECT_EQ(ds.DataState(), TLedgerDataSet::State::Browse);
    EXPECT_EQ(errorOf([&] { ds.Delete(); }), "Cannot delete the record");
    ds.SetRecNo(3);
    ds.Edit(); // another record is free
    ds.Cancel();
    ASSERT_EQ(other->ask("release"), "ok");
    ds.SetRecNo(2);
    ds.Edit();
    ds.Cancel();
    ds.Close();

    // The other process has the table open: an exclusive open fails with the
    // sharing violation, and the other way round.
    TLedgerDataSet excl;
    excl.SetDatabaseName(dir.path());
    excl.SetTableName("album");
    excl.Exclusive = true;
    try {
        excl.Open();
        ADD_FAILURE() << "exclusive open beside a shared one";
    } catch (const ELedgerError& e) {
        EXPECT_EQ(e.code(), 32);
        EXPECT_EQ(std::string(e.what()), "File access denied - " + excl.TablePath());
    }
    ASSERT_EQ(other->ask("close"), "ok");
    excl.Open();
    EXPECT_EQ(other->ask("open " + dir.path()).rfind("error File access denied", 0), 0u);
}

} // namespace
