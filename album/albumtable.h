#pragma once
// The album's data: its table "album.dbf" with the index "PAGES.NDX", the
// image store, and the bookmark list. The data module window Tdm1 is built on
// this class; folivo-cli and the tests use it without a window.
//
// One table holds two kinds of record:
//
//   field     type       object record                  page record
//   PK        N(8,0)     key from the counter           a fresh key on every write
//                        "ImagePK.cnt"
//   PAGE      N(8,0)     page number 1 to 20            page number + 8000
//   DATUM     D(8)       -                              -
//   KEYWORDS  C(64)      -                              bookmark text
//   LEFT      N(10,2)    left edge, mm                  -
//   TOP       N(10,2)    top edge, mm                   -
//   WIDTH     N(10,2)    width, mm                      page width, mm
//   HEIGHT    N(10,2)    height, mm                     page height, mm
//   OWIDTH    N(10,2)    full-size pixel width          -
//   OHEIGHT   N(10,2)    full-size pixel height         -
//   ZORDER    N(4,0)     -                              -
//   IMAGE     C(12)      store name in place 1          page colour, decimal text
//   THUMB     C(12)      store name in place 2          -
//
// A PAGE value above 8000 marks a page record. The index is on the key
// "PAGE", duplicates allowed, named "PAGES" in the data set.

#include "album/archiver.h"
#include "album/pagegeometry.h"
#include "dbase/createledgerdataset.h"
#include "dbase/ledgerdataset.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <vector>

// The page record in memory.
struct TPageData
{
    double Width = 0;        // mm
    double Height = 0;       // mm
    uint32_t Color = 0xFFFFFF; // red in the low byte
    std::string Bookmark;    // the first 64 characters are stored
    int Page = 0;            // page number without the 8000
};

// A page's bookmark: its text and the page it leads to.
struct TBookmark
{
    std::string Text;
    int Page = 0;
    bool operator==(const TBookmark&) const = default;
};

constexpr int PageRecordOffset = 8000;

// The page colour a page record's IMAGE text holds: a decimal integer,
// blanks around it allowed (" 255" is 255). Anything else, or a number that
// is no 32-bit colour value, raises "'<text>' is not a valid integer value".
// Every reader of page records (the program, folivo-cli album info and
// check) converts through this one function.
uint32_t PageColorFromText(const std::string& text);

class TAlbumData
{
public:
    TAlbumData();
    virtual ~TAlbumData() = default;

    // The schema of a new album table, in order.
    static const std::vector<std::string>& SchemaFields();

    TLedgerDataSet tb_Images;                 // the album table, opened shared
    TCreateLedgerDataSet CreateLedgerDataSet1; // makes new album tables
    TArchiver Archiver;                        // the image store
    TPageGeometry Geometry;                    // the default page size
    std::vector<TBookmark> Bookmarks;          // bookmark texts with their pages

    // Creates an empty album table and its index in Dir.
    void CreateAlbumTable(const std::string& Dir);
    // Opens the album table of Dir shared, with its index; errors of the open
    // reach the caller. True once open.
    bool OpenAlbumTable(const std::string& Dir);
    // Packs the table (exclusively) and rebuilds its index. When the table
    // cannot be opened exclusively (another process has it open), the error
    // is raised and the table is open shared again as it was, unchanged.
    void ReIndexTable();
    // Edits and posts, unchanged, every record visible through the filter in
    // force, in the current order: each is written again in the engine's
    // format. Stops at the first record that cannot be written, raising the
    // engine's error; the records before it stay written. Returns the number
    // of records written.
    long RestructureRecords();

    // The page record of Page; the defaults (297 x 210 mm, white, no
    // bookmark) and false when there is none.
    bool ReadPageData(int Page, TPageData& PD);
    // Writes the page record of Page, appending it when missing.
    void WritePageData(int Page, const TPageData& PD);

    // Moves page Page and every later page one number up (objects and page
    // records); Page is then empty.
    void InsertPageRecords(int Page);
    // Deletes page Page (objects and page record) and moves every later page
    // one number down.
    void DeletePageRecords(int Page);
    // The two steps behind them; they move a whole page at a time, so a
    // process killed midway never leaves two pages under one number.
    void ShiftPagesUp(int From);
    void ShiftPagesDown(int P);

    // Shows only the records of Page through the table's filter. The filter
    // is evaluated afresh, even when its text is the same as before: another
    // Folivo may have written records of the page since it last looked.
    void FilterPage(int Page);

    // Gives the object record with key PK (within the filter in force) the
    // page Page.
    void MoveToPage(int PK, int Page);

    void LoadBookmarks();
    void UpdateBookmark(const TPageData& PD);

private:
    // Drops the filter and the ordering index: records in record order.
    void useRecordOrder();
    // The live records' numbers by their PAGE value, in record order.
    std::map<long long, std::vector<long>> recordsByPage();
    // Gives each of the records the page Page.
    void renumberRecords(const std::vector<long>& Records, int Page);
    void setPageFilterOff();
};
