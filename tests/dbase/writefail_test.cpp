// Writes that fail half way (a full disk) are reported and leave the table
// and its index as they were: an append, an update, and an index that
// cannot grow.
#include "albumtable.h"

#include "dbase/ledgerdataset.h"
#include "dbase/ndxfile.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

class WriteFailure : public ::testing::Test
{
protected:
    TempDir dir;
    TLedgerDataSet ds;
    std::string table, index;

    // A table of small records (9 bytes) with 25 of them: PAGES.NDX then
    // has one full leaf, and the next key needs a new page.
    void SetUp() override
    {
        TCreateLedgerDataSet c;
        c.CreateFields = {"PAGE;N;8;0"};
        ASSERT_TRUE(c.CreateTableFile(dir.file("album.dbf")));
        ds.SetDatabaseName(dir.path());
        ds.SetTableName("album");
        ds.Open();
        for (int i = 0; i < 25; ++i) {
            ds.Append();
            ds.FieldByName("PAGE").SetAsInteger(i % 5);
            ds.Post();
        }
        ds.BuildIndexFile("PAGES.NDX", "", "PAGE", "", true, 0);
        ds.AddIndexFile("PAGES.NDX");
        ds.SetIndexName("PAGES");
        table = ds.TablePath();
        index = dir.file("PAGES.NDX");
    }
    void expectSound()
    {
        const NdxCheckResult r = checkNdxIntegrity(*ds.DBFObject(), *ds.DBFObject()->Indexes()[0]);
        EXPECT_TRUE(r.ok()) << ::testing::PrintToString(r.problems);
    }
};

TEST_F(WriteFailure, AppendsAndUpdatesThatFailLeaveTableAndIndexAsTheyWere)
{
    const std::string tableBefore = readFileBytes(table), indexBefore = readFileBytes(index);
    ASSERT_EQ(tableBefore.size(), 65u + 25 * 9 + 1);
    ASSERT_EQ(indexBefore.size(), 1024u);
    const struct { const char* what; rlim_t limit; std::string file; bool append; } cases[] = {
        // The record itself does not fit.
        {"an append whose record does not fit", tableBefore.size() + 4, table, true},
        // The record fits, the index's new leaf does not: the record goes again.
        {"an append whose index page does not fit", 1100, index, true},
        // The new key needs the new leaf too: the old record comes back.
        {"an update whose index page does not fit", 1100, index, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.append) {
            ds.Append();
        } else {
            ds.SetRecNo(7);
            ds.Edit();
        }
        ds.FieldByName("PAGE").SetAsInteger(3);
        {
            const FileSizeLimit full(c.limit);
            EXPECT_EQ(errorOf([&] { ds.Post(); }), "Disk write error - " + c.file);
        }
        EXPECT_TRUE(readFileBytes(table) == tableBefore) << "the table changed";
        EXPECT_TRUE(readFileBytes(index) == indexBefore) << "the index changed";
        EXPECT_EQ(ds.DataState(), c.append ? TLedgerDataSet::State::Insert : TLedgerDataSet::State::Edit);
        ds.Cancel();
        expectSound();
    }
    // With room again, the same writes go through.
    ds.Append();
    ds.FieldByName("PAGE").SetAsInteger(3);
    ds.Post();
    ds.SetRecNo(7);
    ds.Edit();
    ds.FieldByName("PAGE").SetAsInteger(3);
    ds.Post();
    EXPECT_EQ(ds.DBFObject()->RecordCount(), 26u);
    expectSound();
}

} // namespace
