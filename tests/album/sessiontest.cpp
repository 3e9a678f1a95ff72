/*
 * Gives each album test a new album, Holiday.fvb, made in the test folder with its table created
 * and opened in the session. Subclasses call SetUp first. The read helpers open a TAlbumData of
 * their own on the album file, so they see only what the session has written to disk. records()
 * reads the whole table, and objectRecords and recordOf pick from that list. photoFile and
 * storePhoto make the test photos and place them in store 1, and thumbPath names page copies in
 * store 2.
 */
#include "tests/album/sessiontest.h"

#include "imaging/rasterio.h"
#include "platform/paths.h"
#include "tests/imaging/imagingtest.h"

void SessionTest::SetUp()
{
    TAlbum album;
    ASSERT_EQ(album.CreateAlbum(dir.file("Holiday.fvb")), AlbumCreated);
    data.CreateAlbumTable(album.GetPath(apDataBase));
    albumFile = album.GetPath(apAlbumFile);
    session.OpenAlbumFile(albumFile);
    ASSERT_TRUE(session.AlbumOpen);
}

std::string SessionTest::photoFile(int w, int h)
{
    const std::string file = dir.file("photos/photo-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg");
    // A photo is made only when missing, so calls with the same size share one file.
    if (!fileExists(file)) {
        makeDirectories(dir.file("photos"));
        savePicture(makeSmoothPicture(w, h), file);
    }
    return file;
}

std::string SessionTest::storePhoto(int w, int h)
{
    return data.Archiver.StoreFile(1, photoFile(w, h));
}

std::vector<StoredRecord> SessionTest::records()
{
    TAlbumData reader;
    TAlbum album;
    album.ReadAlbumFile(albumFile);
    reader.OpenAlbumTable(album.GetPath(apDataBase));
    TLedgerDataSet& t = reader.tb_Images;
    // An empty index name gives the records in the order they stand in the table, not in PAGES.NDX
    // order. The renumber tests rely on this to see that page 5's record stands first.
    t.SetIndexName("");
    std::vector<StoredRecord> out;
    for (t.First(); !t.Eof(); t.Next()) {
        StoredRecord r;
        r.pk = t.FieldByName("PK").AsInteger();
        r.page = t.FieldByName("PAGE").AsInteger();
        r.left = t.FieldByName("LEFT").AsFloat();
        r.top = t.FieldByName("TOP").AsFloat();
        r.width = t.FieldByName("WIDTH").AsFloat();
        r.height = t.FieldByName("HEIGHT").AsFloat();
        r.owidth = t.FieldByName("OWIDTH").AsFloat();
        r.oheight = t.FieldByName("OHEIGHT").AsFloat();
        r.image = t.FieldByName("IMAGE").AsString();
        r.thumb = t.FieldByName("THUMB").AsString();
        r.keywords = t.FieldByName("KEYWORDS").AsString();
        out.push_back(r);
    }
    return out;
}

std::vector<StoredRecord> SessionTest::objectRecords(int page)
{
    std::vector<StoredRecord> out;
    for (const StoredRecord& r : records())
        if (r.page == page)
            out.push_back(r);
    return out;
}

StoredRecord SessionTest::recordOf(int pk)
{
    for (const StoredRecord& r : records())
        if (r.pk == pk)
            return r;
    // The failure is not fatal. The default record has pk 0 and page 0, so the caller's own checks
    // then fail too.
    ADD_FAILURE() << "no record with PK " << pk;
    return {};
}

std::string SessionTest::thumbPath(const std::string& thumb)
{
    return data.Archiver.FullPath(2, thumb);
}

std::pair<int, int> SessionTest::bitmapSize(const std::string& path)
{
    bool ok = false;
    const TRasterBitmap b = loadPicture(path, &ok);
    // When the load fails the size is -1 x -1, which no picture has.
    return ok ? std::pair<int, int>{b.width(), b.height()} : std::pair<int, int>{-1, -1};
}

std::vector<int> SessionTest::zorder()
{
    std::vector<int> out;
    // Position 0 is the bottom object, so the handles run from bottom to top.
    for (int z = 0; z < session.Layer().ObjectCount(); ++z)
        out.push_back(session.Layer().ObjectAt(z));
    return out;
}
