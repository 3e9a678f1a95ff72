// TLedgerDataSet: opening with indexes, fields and conversions, navigation
// with the filter, Locate and Lookup, editing, deleting, packing, building
// indexes, bookmarks, aliases and text in every script.
#include "albumtable.h"

#include "dbase/ledgerdataset.h"
#include "dbase/ledgererror.h"
#include "dbase/ndxfile.h"
#include "platform/dialogs.h"
#include "platform/osfile.h"
#include "platform/paths.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

class DataSetTest : public ::testing::Test
{
protected:
    TempDir dir;
    TLedgerDataSet ds;

    // The album as the store opens it: shared, PAGES.NDX attached and selected.
    void SetUp() override
    {
        createAlbumTable(dir.file("album.dbf"));
        ds.SetDatabaseName(dir.path());
        ds.SetTableName("ALBUM");
        ds.Open();
        // Records 1..8: pages 3, 1, 3, 8003, 2, 3, 1, 8001; PK 10, 20, ...
        for (int page : {3, 1, 3, 8003, 2, 3, 1, 8001})
            append(page);
        ds.BuildIndexFile("PAGES.NDX", "", "PAGE", "", true, 0);
        ds.AddIndexFile("PAGES.NDX");
        ds.SetIndexName("PAGES");
    }
    void append(int page, const std::string& keywords = {})
    {
        ds.Append();
        ds.FieldByName("PK").SetAsInteger(10 * (ds.DBFObject()->RecordCount() + 1));
        ds.FieldByName("PAGE").SetAsInteger(page);
        if (!keywords.empty())
            ds.FieldByName("KEYWORDS").SetAsString(keywords);
        ds.Post();
    }
    std::vector<long> walk()
    {
        std::vector<long> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.push_back(ds.RecNo());
        return out;
    }
    void setPageFilter(int page)
    {
        ds.SetFilter("Page = " + std::to_string(page));
        ds.SetFiltered(true);
    }
    void expectSound()
    {
        // The attached index itself (an exclusive table admits no second open).
        LGO_dBHandler& t = *ds.DBFObject();
        const NdxCheckResult r = t.Indexes().empty() ? checkNdxIntegrity(t, dir.file("PAGES.NDX"))
                                                     : checkNdxIntegrity(t, *t.Indexes()[0]);
        EXPECT_TRUE(r.ok()) << ::testing::PrintToString(r.problems);
    }
};

TEST_F(DataSetTest, FieldsAndConversions)
{
    EXPECT_EQ(ds.FieldByName("pk").DataType(), TLedgerField::Type::Integer);
    EXPECT_EQ(ds.FieldByName("Page").DataType(), TLedgerField::Type::Integer);
    EXPECT_EQ(ds.FieldByName("DATUM").DataType(), TLedgerField::Type::Date);
    EXPECT_EQ(ds.FieldByName("KEYWORDS").DataType(), TLedgerField::Type::String);
    EXPECT_EQ(ds.FieldByName("KEYWORDS").Size(), 64);
    EXPECT_EQ(ds.FieldByName("LEFT").DataType(), TLedgerField::Type::Float);
    EXPECT_EQ(ds.FieldByName("ZORDER").DataType(), TLedgerField::Type::SmallInt);
    EXPECT_EQ(ds.Fields().size(), 13u);
    EXPECT_EQ(errorOf([&] { ds.FieldByName("NOPE"); }), "Field 'NOPE' not found");
    ds.SetRecNo(1);
    EXPECT_EQ(errorOf([&] { ds.FieldByName("PAGE").SetAsInteger(4); }), "Dataset not in edit or insert mode");
    ds.Edit();
    auto& left = ds.FieldByName("LEFT");
    left.SetAsCurrency(125060); // 12.506 -> two decimals
    EXPECT_EQ(ds.DBFObject()->FieldText("LEFT"), "     12.51");
    EXPECT_EQ(left.AsCurrency(), 125100);
    left.SetAsFloat(-0.1);
    EXPECT_DOUBLE_EQ(left.AsFloat(), -0.1);
    auto& image = ds.FieldByName("IMAGE");
    EXPECT_TRUE(image.IsNull());
    image.SetAsInteger(16777215); // the page colour
    EXPECT_EQ(image.AsString(), "16777215");
    EXPECT_EQ(image.AsInteger(), 16777215);
    image.SetAsString("not a number at all");
    EXPECT_EQ(image.AsString(), "not a number"); // cut to the field's 12
    EXPECT_EQ(errorOf([&] { image.AsInteger(); }), "'not a number' is not a valid integer value");
    auto& zorder = ds.FieldByName("ZORDER");
    zorder.SetAsFloat(2.5);
    EXPECT_EQ(ds.DBFObject()->FieldText("ZORDER"), "   2"); // an exact half rounds to even
    auto& datum = ds.FieldByName("DATUM");
    EXPECT_TRUE(datum.IsNull());
    datum.SetAsDate(2444240);
    EXPECT_EQ(datum.AsString(), "1980-01-01");
    EXPECT_FALSE(datum.IsNull());
    datum.Clear();
    EXPECT_TRUE(datum.IsNull());
    EXPECT_FALSE(ds.FieldByName("PK").IsNull()); // numbers are never null
    ds.Post();
    ds.SetRecNo(1);
    EXPECT_EQ(ds.FieldByName("PAGE").AsString(), "3");
    // Halves round to the even neighbour.
    ds.Edit();
    ds.FieldByName("WIDTH").SetAsFloat(2.5);
    EXPECT_EQ(ds.FieldByName("WIDTH").AsInteger(), 2);
    ds.FieldByName("WIDTH").SetAsFloat(3.5);
    EXPECT_EQ(ds.FieldByName("WIDTH").AsInteger(), 4);
    ds.Cancel();
}

TEST_F(DataSetTest, TextInEveryScriptSurvivesASaveAndReload)
{
    const char* texts[] = {"Ferien in Zürich", "Ελληνικά νησιά", "北京の夏休み", "Trip 🏖️🌊", "Price 5 €"};
    for (const char* t : texts)
        append(8010, t);
    ds.Close();
    ds.Open();
    ds.SetIndexName("");
    ds.SetRecNo(9);
    for (const char* t : texts) {
        EXPECT_EQ(ds.FieldByName("KEYWORDS").AsString(), t);
        ds.Next();
    }
    // The file holds CP850 where it can.
    ds.SetRecNo(9);
    EXPECT_EQ(ds.DBFObject()->FieldText("KEYWORDS").substr(0, 16), "Ferien in Z\x81rich");
    ds.SetFilter("KEYWORDS = 'Ferien in Zürich'");
    ds.SetFiltered(true);
    EXPECT_EQ(walk(), (std::vector<long>{9}));
    ds.SetFiltered(false);
    ds.SetRecNo(9);
    ds.TranslateASCII = false;
    EXPECT_EQ(ds.FieldByName("KEYWORDS").AsString(), "Ferien in Z\x81rich");
}

// Text CP850 cannot hold is stored in UTF-8 behind its mark; filters and
// Locate meet it as the text it stands for, and case-insensitive searches
// fold the accented letters too.
TEST_F(DataSetTest, FiltersAndLocateMeetEveryTextAsItReads)
{
    append(8010, "Prix 5 €");     // record 9
    append(8010, "ZÜRICH");       // 10
    append(8010, "zürich ferien"); // 11
    ds.SetIndexName("");
    const struct { const char* filter; bool caseInsensitive; std::vector<long> records; } filters[] = {
        {"KEYWORDS = 'Prix 5 €'", false, {9}},
        {"KEYWORDS = 'Prix*'", false, {9}},
        {"KEYWORDS = '*5 €'", false, {9}},
        {"'€' $ KEYWORDS", false, {9}},
        {"KEYWORDS = 'zürich'", true, {10}},
        {"KEYWORDS = 'ZÜRICH*'", true, {10, 11}},
        {"UPPER(KEYWORDS) = 'ZÜRICH FERIEN'", false, {11}},
        {"KEYWORDS = 'prix 5 €'", true, {9}},
    };
    for (const auto& f : filters) {
        ds.SetFilterOptions(f.caseInsensitive ? std::vector<TlgFilterOption>{TlgFilterOption::CaseInsensitive}
                                              : std::vector<TlgFilterOption>{});
        ds.SetFilter(f.filter);
        ds.SetFiltered(true);
        EXPECT_EQ(walk(), f.records) << f.filter;
        ds.SetFiltered(false);
    }
    const struct { const char* value; std::vector<TlgLocateOption> options; long record; } locates[] = {
        {"Prix 5 €", {}, 9},
        {"prix 5 €", {TlgLocateOption::CaseInsensitive}, 9},
        {"zürich", {TlgLocateOption::CaseInsensitive}, 10},
        {"ZÜRICH F", {TlgLocateOption::CaseInsensitive, TlgLocateOption::PartialKey}, 11},
        {"Prix 5", {TlgLocateOption::PartialKey}, 9},
    };
    for (const auto& l : locates) {
        ds.SetRecNo(1);
        EXPECT_TRUE(ds.Locate("KEYWORDS", l.value, l.options)) << l.value;
        EXPECT_EQ(ds.RecNo(), l.record) << l.value;
    }
}

// Recall takes the deletion mark off under the record's lock and leaves the
// cursor on the record; a record held elsewhere is refused.
TEST_F(DataSetTest, RecallClearsTheMarkUnderTheRecordLock)
{
    setPageFilter(3);
    ds.SetRecNo(3);
    ds.Delete();
    EXPECT_EQ(walk(), (std::vector<long>{1, 6}));
    ds.SetRecNo(3); // by number, deleted or not
    ds.Recall();
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.DBFObject()->Deleted());
    EXPECT_EQ(walk(), (std::vector<long>{1, 3, 6})); // its filter bit is back
    expectSound();

    ds.SetRecNo(6);
    ds.Delete();
    OsFile other; // another holder of record 6's lock
    ASSERT_TRUE(other.open(ds.TablePath(), OsFile::ReadWrite, OsFile::DenyNone, OsFile::OpenExisting));
    ASSERT_TRUE(other.lock(0x7FFFFFFEull - 6, 1));
    ds.SetRecNo(6);
    EXPECT_EQ(errorOf([&] { ds.Recall(); }), "Cannot recall the record");
    EXPECT_TRUE(ds.DBFObject()->Deleted());
    other.close();
    ds.Recall();
    EXPECT_FALSE(ds.DBFObject()->Deleted());
}

TEST_F(DataSetTest, FilterWithTheIndexVisitsOnePageInKeyOrder)
{
    setPageFilter(3);
    EXPECT_EQ(walk(), (std::vector<long>{1, 3, 6}));
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 6);
    // A deleted page-3 record is never visited.
    ds.SetRecNo(3);
    ds.Delete();
    EXPECT_EQ(ds.RecNo(), 6);
    EXPECT_EQ(walk(), (std::vector<long>{1, 6}));
    // Switching the same filter off and on does not evaluate it again; the
    // bits of records written meanwhile are kept current.
    ds.SetFiltered(false);
    EXPECT_EQ(walk().size(), 7u);
    append(3);
    ds.SetFiltered(true);
    EXPECT_EQ(walk(), (std::vector<long>{1, 6, 9}));
    // Without the index: record order, through the bit set.
    ds.SetIndexName("");
    setPageFilter(1);
    EXPECT_EQ(walk(), (std::vector<long>{2, 7}));
    EXPECT_EQ(errorOf([&] { ds.SetFilter("PAGE"); }), "Filter expression must return boolean result");
    ds.SetFilter("Page > 8000");
    EXPECT_EQ(walk(), (std::vector<long>{4, 8}));
    ds.SetFilterOptions({TlgFilterOption::CaseInsensitive});
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 9);
    ds.ExactCount = true;
    EXPECT_EQ(ds.RecordCount(), 8); // the deleted record is not visible
    // The record filter event.
    ds.OnFilterRecord = [](TLedgerDataSet& d) { return d.FieldByName("PAGE").AsInteger() < 3; };
    ds.SetFiltered(true);
    ds.SetFilter("");
    EXPECT_EQ(walk(), (std::vector<long>{2, 5, 7}));
}

// A filter keeps its bits while its text stays the same, so what another
// user of the table wrote meanwhile shows only after Refresh.
TEST_F(DataSetTest, RefreshShowsWhatAnotherUserWrote)
{
    setPageFilter(3);
    EXPECT_EQ(walk(), (std::vector<long>{1, 3, 6}));
    {
        TLedgerDataSet other;
        other.SetDatabaseName(dir.path());
        other.SetTableName("ALBUM");
        other.Open();
        other.AddIndexFile("PAGES.NDX");
        other.SetIndexName("PAGES");
        other.Append();
        other.FieldByName("PK").SetAsInteger(90);
        other.FieldByName("PAGE").SetAsInteger(3);
        other.Post();
        other.SetIndexName("");
        other.SetRecNo(1);
        other.Edit();
        other.FieldByName("PAGE").SetAsInteger(2);
        other.Post();
    }
    setPageFilter(3);
    EXPECT_EQ(walk(), (std::vector<long>{1, 3, 6}));
    ds.Refresh();
    EXPECT_EQ(walk(), (std::vector<long>{3, 6, 9}));
    expectSound();
}

TEST_F(DataSetTest, NavigationEdgesAndPostInsideAWalk)
{
    // Index order: 2(1) 7(1) 5(2) 1(3) 3(3) 6(3) 8(8001) 4(8003).
    EXPECT_EQ(walk(), (std::vector<long>{2, 7, 5, 1, 3, 6, 8, 4}));
    std::vector<long> back;
    for (ds.Last(); !ds.Bof(); ds.Prior()) {
        back.push_back(ds.RecNo());
        if (ds.RecNo() == 1) {
            ds.Edit();
            ds.FieldByName("KEYWORDS").SetAsString("seen");
            ds.Post();
            EXPECT_EQ(ds.RecNo(), 1); // still on the written record
        }
    }
    EXPECT_EQ(back, (std::vector<long>{4, 8, 6, 3, 1, 5, 7, 2}));
    ds.First();
    EXPECT_TRUE(ds.Bof());
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 2); // the cursor stays
    ds.Last();
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 4);
    // Changing the order keeps the cursor on its record.
    ds.SetRecNo(5);
    ds.SetIndexName("");
    EXPECT_EQ(ds.RecNo(), 5);
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 6);
    EXPECT_EQ(errorOf([&] { ds.SetIndexName("NOPE"); }), "Cannot find index tag NOPE");
    EXPECT_EQ(errorOf([&] { ds.SetRecNo(99); }), "Record request beyond range of table");
    // An empty visible set gives both ends.
    setPageFilter(77);
    ds.First();
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
}

TEST_F(DataSetTest, DeleteLandsOnTheNextVisibleRecord)
{
    ds.First(); // 2
    ds.Next();  // 7
    ds.Delete();
    EXPECT_EQ(ds.RecNo(), 5); // the walk goes on without Next
    EXPECT_FALSE(ds.Eof());
    ds.Last(); // 4
    ds.Delete();
    EXPECT_EQ(ds.RecNo(), 8); // the new last one, walked over already
    EXPECT_FALSE(ds.Eof());
    EXPECT_FALSE(ds.Bof());
    EXPECT_EQ(walk(), (std::vector<long>{2, 5, 1, 3, 6, 8}));
    expectSound();
}

TEST_F(DataSetTest, LocateAndLookup)
{
    // By index: 8003 is found although other records come first in record order.
    EXPECT_TRUE(ds.Locate("Page", "8003"));
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_FALSE(ds.Locate("Page", "8005"));
    EXPECT_EQ(ds.RecNo(), 4); // stays
    EXPECT_TRUE(ds.Locate("Page", "3"));
    EXPECT_EQ(ds.RecNo(), 1); // the first entry of key 3
    // PK with PAGES as master: a scan; display texts are compared.
    EXPECT_TRUE(ds.Locate("PK", "50"));
    EXPECT_EQ(ds.RecNo(), 5);
    // Outside the filter in force: not found, the cursor stays.
    setPageFilter(1);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.Locate("PK", "50"));
    EXPECT_EQ(ds.RecNo(), 2);
    ds.SetFiltered(false);
    // With no index: a scan finds the page record too.
    ds.SetIndexName("");
    EXPECT_TRUE(ds.Locate("Page", "8003"));
    EXPECT_EQ(ds.RecNo(), 4);
    // Case-insensitive and partial keys on text.
    ds.SetRecNo(3);
    ds.Edit();
    ds.FieldByName("KEYWORDS").SetAsString("Holiday");
    ds.Post();
    EXPECT_TRUE(ds.Locate("KEYWORDS", "holiday", {TlgLocateOption::CaseInsensitive}));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.Locate("KEYWORDS", "Hol"));
    EXPECT_TRUE(ds.Locate("KEYWORDS", "Hol", {TlgLocateOption::PartialKey}));
    EXPECT_TRUE(ds.Locate("PAGE;PK", std::vector<std::string>{"3", "60"}));
    EXPECT_EQ(ds.RecNo(), 6);
    // Lookup leaves the cursor where it was.
    ds.SetRecNo(2);
    const auto r = ds.Lookup("PK", {"40"}, "PAGE;KEYWORDS");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (std::vector<std::string>{"8003", ""}));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.Lookup("PK", {"41"}, "PAGE").has_value());
}

TEST_F(DataSetTest, EditAppendPostCancelKeepTheIndexCurrent)
{
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("PAGE").SetAsInteger(3); // 1 -> 3
    ds.Post();
    ds.SetRecNo(5);
    ds.Edit();
    ds.FieldByName("PAGE").SetAsInteger(99);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("PAGE").AsInteger(), 2);
    append(1);
    EXPECT_EQ(ds.RecNo(), 9);
    // The changed record 2 now stands after the older entries with key 3.
    EXPECT_EQ(walk(), (std::vector<long>{7, 9, 5, 1, 3, 6, 2, 8, 4}));
    expectSound();
    // A failed write keeps the edit state and the lock.
    ds.SetRecNo(1);
    ds.Edit();
    EXPECT_THROW(ds.FieldByName("PK").SetAsInteger(123456789), ELedgerError);
    EXPECT_EQ(ds.DataState(), TLedgerDataSet::State::Edit);
    ds.FieldByName("PK").SetAsInteger(11);
    ds.Post();
    EXPECT_EQ(ds.DataState(), TLedgerDataSet::State::Browse);
    // Another open of the table (like another process) is refused the record
    // while it is being edited.
    ds.Edit();
    TLedgerDataSet other;
    other.SetDatabaseName(dir.path());
    other.SetTableName("album.dbf");
    other.AddIndexFile("PAGES.NDX");
    other.Open();
    other.SetRecNo(1);
    EXPECT_EQ(errorOf([&] { other.Edit(); }), "Record is locked by another user");
    EXPECT_EQ(other.DataState(), TLedgerDataSet::State::Browse);
    ds.Cancel();
    other.Edit();
    other.FieldByName("PAGE").SetAsInteger(4);
    other.Post();
    // Records appended elsewhere become visible when navigation runs past the end.
    other.Append();
    other.FieldByName("PAGE").SetAsInteger(5);
    other.Post();
    ds.SetIndexName("");
    ds.Last();
    EXPECT_EQ(ds.RecNo(), 10);
    expectSound();
}

TEST_F(DataSetTest, PackAndBuildIndexFile)
{
    ds.SetRecNo(2);
    ds.Delete();
    ds.SetRecNo(4);
    ds.Delete();
    EXPECT_EQ(errorOf([&] { ds.PackTable(); }), "File access denied - " + ds.TablePath());
    ds.Close();
    ds.Exclusive = true;
    ds.Open();
    std::vector<std::vector<int>> status;
    ds.OnStatus = [&](int a, int b, int c) { status.push_back({a, b, c}); };
    ds.PackTable();
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(status.front(), (std::vector<int>{-1, 11, 8}));
    // The rebuild of PAGES.NDX follows the pack.
    bool rebuilt = false;
    for (const auto& s : status)
        rebuilt = rebuilt || (s[0] == -1 && s[1] == 1);
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(walk(), (std::vector<long>{5, 3, 1, 2, 4, 6}));
    expectSound();
    // BuildIndexFile leaves IndexFiles as it was, but nothing attached.
    status.clear();
    ds.BuildIndexFile("PAGES.NDX", "", "PAGE", "", true, 0);
    EXPECT_EQ(ds.IndexFiles(), (std::vector<std::string>{"PAGES.NDX"}));
    EXPECT_TRUE(ds.IndexDefs().empty());
    EXPECT_EQ(walk(), (std::vector<long>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(status.front(), (std::vector<int>{-1, 1, 6}));
    EXPECT_EQ(status.back(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(errorOf([&] { ds.BuildIndexFile("X.CDX", "", "PAGE", "", true); }),
              "Ledger Error 5117, SubCode 5114.\r Tag Field is Empty>5114");
    ds.SetIndexFiles({"PAGES.NDX"});
    ds.SetIndexName("PAGES");
    EXPECT_EQ(walk(), (std::vector<long>{5, 3, 1, 2, 4, 6}));
}

TEST_F(DataSetTest, OpeningErrorsAndIndexFileChecks)
{
    ds.Close();
    TLedgerDataSet fresh;
    EXPECT_EQ(errorOf([&] { fresh.Open(); }), "Table name missing");
    fresh.SetDatabaseName(dir.path());
    fresh.SetTableName("missing");
    EXPECT_EQ(errorOf([&] { fresh.Open(); }), "Cannot find file " + dir.path() + "/missing.DBF");
    EXPECT_EQ(fresh.TableName(), "missing.DBF");
    EXPECT_EQ(errorOf([&] { fresh.RecNo(); }), "Cannot perform this operation on a closed dataset");
    // A missing index named while closed fails the change and the next Open.
    TLedgerDataSet d;
    d.SetDatabaseName(dir.path());
    d.SetTableName("album");
    EXPECT_EQ(errorOf([&] { d.AddIndexFile("GONE.NDX"); }), "Cannot find file " + dir.path() + "/GONE.NDX");
    EXPECT_EQ(d.IndexFiles(), (std::vector<std::string>{"GONE.NDX"}));
    EXPECT_EQ(errorOf([&] { d.Open(); }), "Cannot find file " + dir.path() + "/GONE.NDX");
    EXPECT_FALSE(d.Active());
    EXPECT_EQ(errorOf([&] { d.SetIndexFiles({"PAGES", "pages.ndx"}); }),
              "Index file " + dir.path() + "/PAGES.NDX already open");
    dir.write("notes.txt", "x");
    EXPECT_EQ(errorOf([&] { d.SetIndexFiles({"notes.txt"}); }), "File not found - " + dir.path() + "/notes.txt");
    d.SetIndexFiles({"pages"});
    d.SetIndexName("pages");
    d.Open();
    EXPECT_EQ(d.IndexDefs(), (std::vector<std::string>{"PAGES"}));
    EXPECT_EQ(errorOf([&] { d.SetTableName("other"); }), "Cannot perform this operation on an open dataset");
    // Bookmarks: the record number in 10 characters and a 0 byte.
    d.SetRecNo(7);
    const std::string b = d.GetBookmark();
    EXPECT_EQ(b, std::string("         7") + std::string(1, '\0'));
    d.First();
    d.GotoBookmark(b);
    EXPECT_EQ(d.RecNo(), 7);
    EXPECT_EQ(errorOf([&] { d.GotoBookmark("abc"); }), "Bookmark is invalid for table album.DBF");
}

TEST(DataSetAlias, LedgerCfgAndDirectoryNames)
{
    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir.path());
    makeDirectories(dir.file("Folivo"));
    makeDirectories(dir.file("albums/trip/Database"));
    dir.write("Folivo/ledger.cfg", "[Alias]\nTrip=" + dir.file("albums/trip/Database") + "\n");
    TlgAliasList::instance().Load();
    createAlbumTable(dir.file("albums/trip/Database/album.dbf"));
    TLedgerDataSet ds;
    ds.SetDatabaseName("TRIP");
    ds.SetTableName("ALBUM");
    EXPECT_EQ(ds.TablePath(), dir.file("albums/trip/Database/album.dbf"));
    ds.Open();
    ds.Close();
    // A path names itself, with or without its trailing "/", in any case.
    TLedgerDataSet p;
    p.SetDatabaseName(dir.file("ALBUMS/TRIP/DATABASE/"));
    EXPECT_EQ(p.DatabaseName(), dir.file("ALBUMS/TRIP/DATABASE"));
    p.SetTableName("album");
    EXPECT_EQ(p.TablePath(), dir.file("albums/trip/Database/album.dbf"));
    EXPECT_TRUE(TlgAliasList::instance().Has(dir.file("albums/trip/database")) ||
                TlgAliasList::instance().Has(dir.file("ALBUMS/TRIP/DATABASE")));
    TlgAliasList::instance().Clear();
}

TEST(DataSetCreate, CreateTableIsBoundToTheDataSet)
{
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    TCreateLedgerDataSet c;
    c.CreateFields = albumFieldLines();
    EXPECT_EQ(errorOf([&] { c.CreateTable(); }), "A table is not assigned to this object");
    TLedgerDataSet ds;
    ds.SetDatabaseName(dir.path());
    ds.SetTableName("album.dbf");
    c.DBFTable = &ds;
    EXPECT_TRUE(c.CreateTable());
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(readFileBytes(dir.file("album.dbf")).size(), 450u);
    EXPECT_EQ(errorOf([&] { c.CreateTable(); }), "Cannot perform this operation on an open table");
    ds.Close();
    dialogs.answer(DialogResult::Cancel);
    EXPECT_FALSE(c.CreateTable());
    EXPECT_FALSE(ds.Active());
    ASSERT_EQ(dialogs.messages().size(), 1u);
}

} // namespace

namespace {

TEST_F(DataSetTest, IndexLockThatStaysRefusedStopsTheWrite)
{
    // Another holder of the index file's lock byte (0x7FFFFFFD under the
    // default protocol) for longer than the 100 retries of 50 ms: the one
    // test that waits out the program's full retry budget.
    OsFile other;
    ASSERT_TRUE(other.open(dir.file("PAGES.NDX"), OsFile::ReadWrite, OsFile::DenyNone, OsFile::OpenExisting));
    ASSERT_TRUE(other.lock(0x7FFFFFFD, 1));
    const std::string before = readFileBytes(dir.file("album.dbf"));
    ds.Append();
    ds.FieldByName("PAGE").SetAsInteger(4);
    EXPECT_EQ(errorOf([&] { ds.Post(); }), "Error 33 in Lock of " + dir.file("PAGES.NDX"));
    EXPECT_EQ(readFileBytes(dir.file("album.dbf")), before); // nothing written
    EXPECT_EQ(ds.DataState(), TLedgerDataSet::State::Insert);
    other.close();
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 9);
    expectSound();
}

} // namespace
