// The album table: page records, page insertion and deletion, bookmarks.
#include "album/albumdef.h"
#include "album/albumtable.h"
#include "dbase/ndxfile.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "tests/support/runtool.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

class AlbumTableTest : public ::testing::Test
{
protected:
    // Places 1 and 2 are registered so that addObject can draw record keys from the ImagePK.cnt
    // counter in the Images folder.
    void SetUp() override
    {
        ASSERT_EQ(album.CreateAlbum(dir.file("Holiday.fvb")), AlbumCreated);
        data.CreateAlbumTable(album.GetPath(apDataBase));
        ASSERT_TRUE(data.OpenAlbumTable(album.GetPath(apDataBase)));
        data.Archiver.AddPlace(1, album.GetPath(apImages));
        data.Archiver.AddPlace(2, album.GetPath(apThumbs));
    }

    // Appends an object record of a page, as placing a photo does.
    void addObject(int page, const std::string& image = "00000001.jpg")
    {
        // Only the fields the tests read or sort by are set; the rest keep their defaults, which
        // dbf_dump later shows as empty or 0.
        TLedgerDataSet& t = data.tb_Images;
        t.Append();
        t.FieldByName("PK").SetAsInteger(std::stoll(data.Archiver.NextNumber(1, "ImagePK.cnt")));
        t.FieldByName("PAGE").SetAsInteger(page);
        t.FieldByName("LEFT").SetAsFloat(10);
        t.FieldByName("WIDTH").SetAsFloat(80);
        t.FieldByName("IMAGE").SetAsString(image);
        t.Post();
    }

    void addPageRecord(int page, const std::string& bookmark = {})
    {
        // ReadPageData fills in defaults when the page has no record, so this works for new and
        // existing pages alike; WritePageData stores the page record under PAGE 8000 plus the page
        // number.
        TPageData pd;
        data.ReadPageData(page, pd);
        pd.Bookmark = bookmark;
        data.WritePageData(page, pd);
    }

    // PAGE of every live record, in record order.
    std::vector<long long> pagesInRecordOrder()
    {
        TLedgerDataSet& t = data.tb_Images;
        // Filter and index are switched off so that First..Next walks every live record in
        // physical order, not in page order or through a filtered subset.
        t.SetFiltered(false);
        t.SetIndexName("");
        std::vector<long long> pages;
        for (t.First(); !t.Eof(); t.Next())
            pages.push_back(t.FieldByName("PAGE").AsInteger());
        return pages;
    }

    void expectIndexSound()
    {
        // Checks PAGES.NDX against the table and puts every problem found into the failure
        // message.
        NdxCheckResult r = checkNdxIntegrity(*data.tb_Images.DBFObject(), data.tb_Images.TableDirectory() + "PAGES.NDX");
        std::string problems;
        for (const std::string& p : r.problems)
            problems += p + "\n";
        EXPECT_TRUE(r.ok()) << problems;
    }

    TempDir dir;
    ScopedScriptedDialogs dialogs;
    TAlbum album;
    TAlbumData data;
};

TEST_F(AlbumTableTest, NewTableHasTheSchemaAndNoRecords)
{
    std::vector<std::string> names;
    for (const auto& f : data.tb_Images.Fields())
        names.push_back(f->FieldName());
    EXPECT_EQ(names, (std::vector<std::string>{"PK", "PAGE", "DATUM", "KEYWORDS", "LEFT", "TOP", "WIDTH", "HEIGHT",
                                               "OWIDTH", "OHEIGHT", "ZORDER", "IMAGE", "THUMB"}));
    EXPECT_EQ(data.tb_Images.RecordCount(), 0);
    const std::string db = album.GetPath(apDataBase);
    // An empty table is 450 bytes: a dBase header of 32 bytes plus 32 for each of the 13 fields
    // and one terminator byte (449), then the end-of-file byte.
    EXPECT_EQ(readFileBytes(db + "album.dbf").size(), 450u);
    // The index file takes 1024 bytes even with no keys.
    EXPECT_EQ(readFileBytes(db + "PAGES.NDX").size(), 1024u);
    EXPECT_EQ(data.tb_Images.IndexDefs(), std::vector<std::string>{"PAGES"});
}

TEST_F(AlbumTableTest, PageRecordsReadTheirDefaultsAndAreWrittenOnce)
{
    TPageData pd;
    // Page 5 has no record, so the call returns false and fills in the default size, white
    // 16777215 (0xFFFFFF) and the page number.
    EXPECT_FALSE(data.ReadPageData(5, pd));
    EXPECT_EQ(pd.Width, 297.0);
    EXPECT_EQ(pd.Height, 210.0);
    EXPECT_EQ(pd.Color, 16777215u);
    EXPECT_EQ(pd.Bookmark, "");
    EXPECT_EQ(pd.Page, 5);

    data.WritePageData(5, pd);
    // The page record is stored with PAGE 8005, and its colour as decimal text in IMAGE.
    EXPECT_EQ(pagesInRecordOrder(), std::vector<long long>{8005});
    ASSERT_TRUE(data.tb_Images.Locate("PAGE", "8005"));
    EXPECT_EQ(data.tb_Images.FieldByName("IMAGE").AsString(), "16777215");
    const long long firstKey = data.tb_Images.FieldByName("PK").AsInteger();

    // Writing the same page again replaces its record instead of adding a second one.
    pd.Width = 420.5;
    pd.Color = 0xFF0000;
    pd.Bookmark = "Sea & sand";
    data.WritePageData(5, pd);
    EXPECT_EQ(pagesInRecordOrder(), std::vector<long long>{8005}) << "the same page twice is one record";
    ASSERT_TRUE(data.tb_Images.Locate("PAGE", "8005"));
    EXPECT_NE(data.tb_Images.FieldByName("PK").AsInteger(), firstKey) << "a fresh key on every write";

    TPageData back;
    EXPECT_TRUE(data.ReadPageData(5, back));
    EXPECT_EQ(back.Width, 420.5);
    EXPECT_EQ(back.Color, 0xFF0000u);
    EXPECT_EQ(back.Bookmark, "Sea & sand");
    EXPECT_EQ(back.Page, 5);
    expectIndexSound();
}

TEST_F(AlbumTableTest, BookmarksInAnyScriptSurviveASaveAndReload)
{
    const std::string texts[] = {"\xce\x98\xce\xac\xce\xbb\xce\xb1\xcf\x83\xcf\x83\xce\xb1", // Greek
                                 "\xe6\xb5\xb7\xe8\xbe\xba",                                 // CJK
                                 "Caf\xc3\xa9 \xe2\x82\xac 5 \xf0\x9f\x93\xb7"};           // Latin, euro, emoji
    int page = 1;
    // Pages 1 to 3 each get one bookmark, and a second TAlbumData reads them back from disk.
    for (const std::string& text : texts)
        addPageRecord(page++, text);
    TAlbumData reopened;
    reopened.OpenAlbumTable(album.GetPath(apDataBase));
    reopened.LoadBookmarks();
    ASSERT_EQ(reopened.Bookmarks.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(reopened.Bookmarks[i].Text, texts[i]);
}

TEST_F(AlbumTableTest, ABadColourIsAConversionError)
{
    addPageRecord(2);
    ASSERT_TRUE(data.tb_Images.Locate("PAGE", "8002"));
    data.tb_Images.Edit();
    // IMAGE holds the colour as decimal text, so any text that is not an integer makes
    // ReadPageData throw.
    data.tb_Images.FieldByName("IMAGE").SetAsString("blue");
    data.tb_Images.Post();
    TPageData pd;
    try {
        data.ReadPageData(2, pd);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "'blue' is not a valid integer value");
    }
}

TEST_F(AlbumTableTest, InsertingAndDeletingAPageRenumbersTheRest)
{
    // Pages 1 to 4 each get an object record (PAGE p) and a page record (PAGE 8000 + p),
    // interleaved in record order.
    for (int p = 1; p <= 4; ++p) {
        addObject(p);
        addPageRecord(p);
    }
    // Inserting at page 2 adds one to every page from 2 up, in both ranges, and leaves record
    // order alone: 2 becomes 3, 8002 becomes 8003, and page 2 is left empty.
    data.InsertPageRecords(2);
    std::vector<long long> pages = pagesInRecordOrder();
    EXPECT_EQ(pages, (std::vector<long long>{1, 8001, 3, 8003, 4, 8004, 5, 8005}));
    expectIndexSound();

    // Deleting page 2, which is now empty, removes nothing and moves every later page down one,
    // which restores the first numbering.
    data.DeletePageRecords(2);
    EXPECT_EQ(pagesInRecordOrder(), (std::vector<long long>{1, 8001, 2, 8002, 3, 8003, 4, 8004}));
    expectIndexSound();
}

TEST_F(AlbumTableTest, DeletingAPageLooksAtEachRecordOnce)
{
    addObject(5);     // an earlier record of page 5
    addObject(3);
    addPageRecord(4);
    addObject(4);     // the table's last record belongs to page 4
    // Records before the call are 5, 3, 8004, 4. Page 4's two records are deleted and the page-5
    // record moves down to 4; had that record been visited again after the shift, it would have
    // been deleted too.
    data.DeletePageRecords(4);
    EXPECT_EQ(pagesInRecordOrder(), (std::vector<long long>{4, 3}))
        << "only page 4 is deleted; the page-5 record becomes page 4 and stays";
    expectIndexSound();

    // The deleted records leave the file with the next ReIndex.
    const std::string table = album.GetPath(apDataBase) + "album.dbf";
    // Deleted records stay in the file until ReIndexTable: 449 header bytes, four 177-byte records
    // and the end-of-file byte.
    EXPECT_EQ(readFileBytes(table).size(), 449u + 4 * 177 + 1);
    data.ReIndexTable();
    EXPECT_EQ(readFileBytes(table).size(), 449u + 2 * 177 + 1);
    // Reopening after ReIndexTable reads the rewritten files.
    data.OpenAlbumTable(album.GetPath(apDataBase));
    EXPECT_EQ(pagesInRecordOrder(), (std::vector<long long>{4, 3}));
    expectIndexSound();
}

TEST_F(AlbumTableTest, PageShiftsLeaveOtherRangesAlone)
{
    addObject(20);
    addPageRecord(20);
    addObject(1);
    // Inserting at page 1 shifts the objects (20 to 21, 1 to 2) and the page record (8020 to 8021)
    // without one range running into the other.
    data.InsertPageRecords(1);
    EXPECT_EQ(pagesInRecordOrder(), (std::vector<long long>{21, 8021, 2}))
        << "numbers are moved without a limit of 20; the pages stay apart";
    // Deleting page 21 removes both of its records; page 2 lies below 21 and keeps its number.
    data.DeletePageRecords(21);
    EXPECT_EQ(pagesInRecordOrder(), (std::vector<long long>{2}));
}

TEST_F(AlbumTableTest, MoveToPageWithinTheFilter)
{
    addObject(1);
    addObject(1);
    data.tb_Images.SetFilter("Page = 1");
    data.tb_Images.SetFiltered(true);
    // The first argument is a record key: key 2 is the second object, which moves to page 7 and so
    // drops out of the Page = 1 filter.
    data.MoveToPage(2, 7);
    data.MoveToPage(99, 7); // no such key: nothing happens
    EXPECT_EQ(pagesInRecordOrder(), (std::vector<long long>{1, 7}));
}

TEST_F(AlbumTableTest, BookmarksAreLoadedInPageOrderAndUpdated)
{
    // Page records are written in the order 7, 2, 3.
    addPageRecord(7, "Garden");
    addPageRecord(2, "Beach");
    addPageRecord(3, ""); // no bookmark: no entry
    data.OpenAlbumTable(album.GetPath(apDataBase));
    data.LoadBookmarks();
    // After reopening, bookmarks come in page order, and page 3's empty bookmark gives no entry.
    EXPECT_EQ(data.Bookmarks, (std::vector<TBookmark>{{"Beach", 2}, {"Garden", 7}}));

    TPageData pd;
    pd.Page = 7;
    pd.Bookmark = "Roses";
    // An existing page's entry takes the new text in place, and a new page is appended at the end;
    // an empty text then removes the page's entry.
    data.UpdateBookmark(pd);
    pd.Page = 4;
    pd.Bookmark = "Town";
    data.UpdateBookmark(pd);
    EXPECT_EQ(data.Bookmarks, (std::vector<TBookmark>{{"Beach", 2}, {"Roses", 7}, {"Town", 4}})) << "not sorted";
    pd.Page = 2;
    pd.Bookmark = "";
    data.UpdateBookmark(pd);
    EXPECT_EQ(data.Bookmarks, (std::vector<TBookmark>{{"Roses", 7}, {"Town", 4}}));
}

TEST_F(AlbumTableTest, AMissingIndexFailsTheOpen)
{
    // The table is closed first so that its index file can be removed.
    data.tb_Images.Close();
    std::remove((album.GetPath(apDataBase) + "PAGES.NDX").c_str());
    TAlbumData other;
    EXPECT_THROW(other.OpenAlbumTable(album.GetPath(apDataBase)), std::exception);
}

TEST_F(AlbumTableTest, IndependentReadersAgree)
{
    addObject(3, "00000007.JPG");
    addPageRecord(3, "Beach");
    addObject(1);
    // The table is closed before other programs read its files.
    data.tb_Images.Close();
    const std::string db = album.GetPath(apDataBase);
    const ToolResult dump = runTool("dbf_dump --fs '|' " + shellQuote(db + "album.dbf") + " 2>&1");
    ASSERT_EQ(dump.status, 0) << dump.out;
    // Record number, then the fields; numbers as Perl reads them.
    EXPECT_EQ(dump.out, "1|3|||10|0|80|0|0|0|0|00000007.JPG|\n"
                        "2|8003||Beach|0|0|297|210|0|0|0|16777215|\n"
                        "3|1|||10|0|80|0|0|0|0|00000001.jpg|\n");
    // Keys in page order with their record numbers (index_dump wants a tag name; any serves for NDX).
    const ToolResult index = runTool("index_dump -n " + shellQuote(db + "PAGES.NDX") + " PAGES 2>&1");
    ASSERT_EQ(index.status, 0) << index.out;
    // Each line is a key and its record number: page 1 is record 3, page 3 is record 1, and page
    // record 8003 is record 2.
    EXPECT_EQ(index.out, "1 3\n3 1\n8003 2\nTotal records: 3\n");
}

} // namespace
