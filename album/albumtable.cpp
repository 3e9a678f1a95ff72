#include "album/albumtable.h"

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

void TAlbumData::InsertPageRecords(int Page)
{
    ShiftPagesUp(Page);
    ShiftPagesUp(Page + PageRecordOffset);
}

void TAlbumData::DeletePageRecords(int Page)
{
    ShiftPagesDown(Page);
    ShiftPagesDown(Page + PageRecordOffset);
}

void TAlbumData::ShiftPagesUp(int From)
{
    const int lo = From > PageRecordOffset ? PageRecordOffset : 0;
    const int hi = From > PageRecordOffset ? 2 * PageRecordOffset : PageRecordOffset;
    useRecordOrder();
    tb_Images.Last();
    while (!tb_Images.Bof()) {
        TLedgerField& page = tb_Images.FieldByName("PAGE");
        const long long p = page.AsInteger();
        if (From <= p && lo < p && p < hi) {
            tb_Images.Edit();
            page.SetAsInteger(p + 1);
            tb_Images.Post();
        }
        tb_Images.Prior();
    }
}

void TAlbumData::ShiftPagesDown(int P)
{
    const int lo = P > PageRecordOffset ? PageRecordOffset : 0;
    const int hi = P > PageRecordOffset ? 2 * PageRecordOffset : PageRecordOffset;
    useRecordOrder();
    // Each record is looked at once, in record order: a deleted record's
    // successor takes its place under the cursor.
    tb_Images.First();
    while (!tb_Images.Eof()) {
        const long here = tb_Images.RecNo();
        TLedgerField& page = tb_Images.FieldByName("PAGE");
        const long long p = page.AsInteger();
        if (p == P) {
            tb_Images.Delete();
            if (tb_Images.Eof() || tb_Images.RecNo() <= here)
                break; // that was the last record
            continue;
        }
        if (P < p && lo < p && p < hi) {
            tb_Images.Edit();
            page.SetAsInteger(p - 1);
            tb_Images.Post();
        }
        tb_Images.Next();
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
