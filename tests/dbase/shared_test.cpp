// One table, several processes: two writers with PAGES.NDX attached lose no
// record and leave a sound index; a record being edited elsewhere is
// refused; an exclusive open fails while another process has the table.
#include "albumtable.h"

#include "dbase/ledgerdataset.h"
#include "dbase/ndxfile.h"
#include "tests/support/childprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class SharedTable : public ::testing::Test
{
protected:
    TempDir dir;
    void SetUp() override
    {
        createAlbumTable(dir.file("album.dbf"));
        TLedgerDataSet ds;
        ds.SetDatabaseName(dir.path());
        ds.SetTableName("album");
        ds.Open();
        ds.BuildIndexFile("PAGES.NDX", "", "PAGE", "", true, 0);
    }
    std::unique_ptr<ChildProcess> writer()
    {
        auto c = std::make_unique<ChildProcess>(FOLIVO_TABLETOOL, std::vector<std::string>{});
        EXPECT_EQ(c->ask("open " + dir.path()), "ok");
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
