#include "album/albumtable.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

uint32_t PageColorFromText(const std::string& text)
{
    std::string t = text;
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    size_t b = t.find_first_not_of(' ');
    t = b == std::string::npos ? std::string() : t.substr(b);
    char* end = nullptr;
    errno = 0;
    const long long v = t.empty() ? 0 : std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > UINT32_MAX)
        throw std::runtime_error("'" + t + "' is not a valid integer value");
    return static_cast<uint32_t>(v);
}

TAlbumData::TAlbumData()
{
    tb_Images.AutoFlush = false;
    tb_Images.UseDeleted = false;
    tb_Images.LockProtocol = TlgLokProtocol::Default;
    tb_Images.TranslateASCII = true;
    CreateLedgerDataSet1.DBFType = TlgDBFTypes::DBaseIII;
    CreateLedgerDataSet1.AutoOverwrite = false;
    CreateLedgerDataSet1.DBFTable = &tb_Images;
}

const std::vector<std::string>& TAlbumData::SchemaFields()
{
    static const std::vector<std::string> fields = {
        "PK;N;8;0",    "PAGE;N;8;0",    "DATUM;D;8;0",   "KEYWORDS;C;64;0", "LEFT;N;10;2",
        "TOP;N;10;2",  "WIDTH;N;10;2",  "HEIGHT;N;10;2", "OWIDTH;N;10;2",   "OHEIGHT;N;10;2",
        "ZORDER;N;4;0", "IMAGE;C;12;0", "THUMB;C;12;0",
    };
    return fields;
}

void TAlbumData::CreateAlbumTable(const std::string& Dir)
{
    tb_Images.Close();
    tb_Images.SetDatabaseName(Dir);
    tb_Images.ClearIndexFiles();
    // The order of the album open before names an index the new table has not.
    tb_Images.SetIndexName("");
    tb_Images.SetTableName("album.dbf");
    CreateLedgerDataSet1.CreateFields = SchemaFields();
    CreateLedgerDataSet1.CreateTable();
    ReIndexTable();
}

bool TAlbumData::OpenAlbumTable(const std::string& Dir)
{
    tb_Images.Close();
    tb_Images.SetDatabaseName(Dir);
    tb_Images.SetTableName("ALBUM");
    tb_Images.ClearIndexFiles();
    try {
        tb_Images.AddIndexFile("PAGES.NDX");
    } catch (const std::exception&) {
    }
    try {
        tb_Images.SetIndexName("PAGES");
    } catch (const std::exception&) {
    }
    tb_Images.Exclusive = false;
    tb_Images.Open();
    return true;
}

void TAlbumData::ReIndexTable()
{
    const bool wasOpen = tb_Images.Active();
    const std::vector<std::string> indexFiles = tb_Images.IndexFiles();
    const std::string indexName = tb_Images.IndexName();
    tb_Images.Close();
    tb_Images.ClearIndexFiles();
    tb_Images.SetIndexName("");
    tb_Images.Exclusive = true;
    try {
        tb_Images.Open();
    } catch (...) {
        // Another process holds the table: nothing was changed, and the
        // album stays usable as it was opened.
        tb_Images.Exclusive = false;
        if (wasOpen) {
            try {
                tb_Images.SetIndexFiles(indexFiles);
                tb_Images.SetIndexName(indexName);
                tb_Images.Open();
            } catch (const std::exception&) {
            }
        }
        throw;
    }
    tb_Images.PackTable();
    tb_Images.BuildIndexFile("PAGES.NDX", "PAGES", "PAGE", "", true);
    tb_Images.AddIndexFile("PAGES.NDX");
    tb_Images.SetIndexName("PAGES");
    // Takes effect at the next open: the table stays exclusive until then.
    tb_Images.Exclusive = false;
}

long TAlbumData::RestructureRecords()
{
    // Each record is visited once; the bound (the records in the file) stops
    // a walk that a damaged index would lead round in a circle.
    const long bound = tb_Images.RecordCount();
    long written = 0;
    for (tb_Images.First(); !tb_Images.Eof() && written < bound; tb_Images.Next()) {
        tb_Images.Edit();
        try {
            tb_Images.Post();
        } catch (...) {
            tb_Images.Cancel();
            throw;
        }
        ++written;
    }
    return written;
}

void TAlbumData::setPageFilterOff()
{
    tb_Images.SetFiltered(false);
}

void TAlbumData::FilterPage(int Page)
{
    // The filter is off while its text changes and the table is refreshed,
    // so the records are visited once, when it is switched on.
    tb_Images.SetFiltered(false);
    tb_Images.SetFilter("Page = " + std::to_string(Page));
    tb_Images.Refresh();
    tb_Images.SetFiltered(true);
}

bool TAlbumData::ReadPageData(int Page, TPageData& PD)
{
    setPageFilterOff();
    if (tb_Images.Locate("PAGE", std::to_string(Page + PageRecordOffset))) {
        PD.Width = tb_Images.FieldByName("WIDTH").AsFloat();
        PD.Height = tb_Images.FieldByName("HEIGHT").AsFloat();
        PD.Color = PageColorFromText(tb_Images.FieldByName("IMAGE").AsString());
        PD.Bookmark = tb_Images.FieldByName("KEYWORDS").AsString();
        PD.Page = static_cast<int>(tb_Images.FieldByName("PAGE").AsInteger()) - PageRecordOffset;
        return true;
    }
    PD.Width = Geometry.PageWidth;
    PD.Height = Geometry.PageHeight;
    PD.Color = 0xFFFFFF;
    PD.Bookmark.clear();
    PD.Page = Page;
    return false;
}

void TAlbumData::WritePageData(int Page, const TPageData& PD)
{
    setPageFilterOff();
    if (tb_Images.Locate("PAGE", std::to_string(Page + PageRecordOffset)))
        tb_Images.Edit();
    else
        tb_Images.Append();
    try {
        tb_Images.FieldByName("PK").SetAsInteger(std::stoll(Archiver.NextNumber(1, "ImagePK.cnt")));
        tb_Images.FieldByName("PAGE").SetAsInteger(Page + PageRecordOffset);
        tb_Images.FieldByName("WIDTH").SetAsFloat(PD.Width);
        tb_Images.FieldByName("HEIGHT").SetAsFloat(PD.Height);
        tb_Images.FieldByName("IMAGE").SetAsString(std::to_string(PD.Color));
        tb_Images.FieldByName("KEYWORDS").SetAsString(PD.Bookmark);
        tb_Images.Post();
    } catch (...) {
        // Nothing half-written stays pending: the record keeps what it held.
        tb_Images.Cancel();
        throw;
    }
}

void TAlbumData::useRecordOrder()
{
    tb_Images.SetFiltered(false);
    tb_Images.SetIndexName("");
}

// Inserting and deleting a page renumber many records, one write at a time,
// and a process may be killed between any two of them. The records are
// therefore moved a whole page at a time, taking each page to a number that
// is already empty: a kill midway leaves at worst one page split between two
// neighbouring numbers and an empty page, never two pages' objects or two
// page records under one number.
std::map<long long, std::vector<long>> TAlbumData::recordsByPage()
{
    useRecordOrder();
    std::map<long long, std::vector<long>> out;
    for (tb_Images.First(); !tb_Images.Eof(); tb_Images.Next())
        out[tb_Images.FieldByName("PAGE").AsInteger()].push_back(tb_Images.RecNo());
    return out;
}

void TAlbumData::renumberRecords(const std::vector<long>& Records, int Page)
{
    for (long r : Records) {
        tb_Images.SetRecNo(r);
        tb_Images.Edit();
        tb_Images.FieldByName("PAGE").SetAsInteger(Page);
        tb_Images.Post();
    }
}

void TAlbumData::InsertPageRecords(int Page)
{
    ShiftPagesUp(Page);
}

void TAlbumData::DeletePageRecords(int Page)
{
    ShiftPagesDown(Page);
}

void TAlbumData::ShiftPagesUp(int From)
{
    std::map<long long, std::vector<long>> pages = recordsByPage();
    const auto of = [&](int p) { const auto it = pages.find(p); return it == pages.end() ? std::vector<long>{} : it->second; };
    // From the last page down: each page moves onto the one just vacated.
    for (int q = PageRecordOffset - 1; q >= std::max(From, 1); --q) {
        renumberRecords(of(q), q + 1);
        renumberRecords(of(q + PageRecordOffset), q + PageRecordOffset + 1);
    }
}

void TAlbumData::ShiftPagesDown(int P)
{
    std::map<long long, std::vector<long>> pages = recordsByPage();
    const auto of = [&](int p) { const auto it = pages.find(p); return it == pages.end() ? std::vector<long>{} : it->second; };
    for (int p : {P, P + PageRecordOffset})
        for (long r : of(p)) {
            tb_Images.SetRecNo(r);
            tb_Images.Delete();
        }
    // From the page after it up: each page moves onto the one just vacated.
    for (int q = std::max(P + 1, 1); q < PageRecordOffset; ++q) {
        renumberRecords(of(q), q - 1);
        renumberRecords(of(q + PageRecordOffset), q + PageRecordOffset - 1);
    }
}

void TAlbumData::MoveToPage(int PK, int Page)
{
    if (tb_Images.Locate("PK", std::to_string(PK))) {
        tb_Images.Edit();
        tb_Images.FieldByName("PAGE").SetAsInteger(Page);
        tb_Images.Post();
    }
}

void TAlbumData::LoadBookmarks()
{
    Bookmarks.clear();
    setPageFilterOff();
    tb_Images.First();
    while (!tb_Images.Eof()) {
        const long long page = tb_Images.FieldByName("PAGE").AsInteger();
        if (page > PageRecordOffset) {
            const std::string text = tb_Images.FieldByName("KEYWORDS").AsString();
            if (!text.empty())
                Bookmarks.push_back({text, static_cast<int>(page - PageRecordOffset)});
        }
        tb_Images.Next();
    }
}

void TAlbumData::UpdateBookmark(const TPageData& PD)
{
    bool found = false;
    for (auto it = Bookmarks.begin(); it != Bookmarks.end();) {
        if (it->Page == PD.Page) {
            found = true;
            if (PD.Bookmark.empty()) {
                it = Bookmarks.erase(it);
                continue;
            }
            it->Text = PD.Bookmark;
        }
        ++it;
    }
    if (!found && !PD.Bookmark.empty())
        Bookmarks.push_back({PD.Bookmark, PD.Page});
}
