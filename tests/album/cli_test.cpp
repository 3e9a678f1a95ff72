// folivo-cli album, and albums made by it read with independent tools.
#include "album/albumdef.h"
#include "album/albumtable.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "tests/support/runtool.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

ToolResult cli(const std::string& args)
{
    // Appends 2>&1 so messages written to standard error are matched in out too.
    return runTool(std::string(FOLIVO_CLI) + " album " + args + " 2>&1");
}

class AlbumCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name holds a colon and a space, so every command line depends on shellQuote.
        const ToolResult r = cli("create " + shellQuote(dir.file("Trip: 2026.fvb")));
        ASSERT_EQ(r.status, 0) << r.out;
        albumFile = dir.file("Trip: 2026/Trip: 2026.fvb");
        // On success create prints only the path of the new album file, inside a new folder named
        // after it.
        ASSERT_EQ(r.out, albumFile + "\n");
    }

    // Opens the album in this process, as the program does.
    void open(TAlbum& album, TAlbumData& data)
    {
        album.ReadAlbumFile(albumFile);
        data.OpenAlbumTable(album.GetPath(apDataBase));
        // The Archiver's place numbers 1 and 2 are Images and Thumbs; StoreFile, FullPath and
        // NextNumber below use these numbers.
        data.Archiver.AddPlace(1, album.GetPath(apImages));
        data.Archiver.AddPlace(2, album.GetPath(apThumbs));
    }

    // Places a stored photo with its page copy on a page.
    void place(TAlbumData& data, int page, const std::string& photo)
    {
        // Stores the photo under the Images place and returns the name written into IMAGE.
        const std::string image = data.Archiver.StoreFile(1, photo);
        // Given an empty source, StoreFile only reserves the next Thumbs name; ".bmp" is added and
        // the page copy is then written by hand.
        const std::string thumb = data.Archiver.StoreFile(2, "") + ".bmp";
        // A whole BMP of one white pixel: 14 + 40 bytes of headers, one row of 4.
        static const unsigned char bmp[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                                              0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B,
                                              0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0};
        std::FILE* f = std::fopen(data.Archiver.FullPath(2, thumb).c_str(), "wb");
        std::fwrite(bmp, 1, sizeof bmp, f);
        std::fclose(f);
        TLedgerDataSet& t = data.tb_Images;
        t.Append();
        // The key comes from the ImagePK.cnt counter, as the program takes it, so the counters
        // that info and check report stay consistent with the rows.
        t.FieldByName("PK").SetAsInteger(std::stoll(data.Archiver.NextNumber(1, "ImagePK.cnt")));
        t.FieldByName("PAGE").SetAsInteger(page);
        t.FieldByName("IMAGE").SetAsString(image);
        t.FieldByName("THUMB").SetAsString(thumb);
        // Only PK, PAGE, IMAGE and THUMB are set; the other fields keep whatever Append gives
        // them.
        t.Post();
    }

    TempDir dir;
    ScopedScriptedDialogs dialogs;
    std::string albumFile;
};

TEST_F(AlbumCliTest, CreateMakesAnAlbumThatOtherToolsRead)
{
    const std::string d = dir.file("Trip: 2026/");
    for (const char* sub : {"Database", "Images", "Thumbs"})
        EXPECT_TRUE(directoryExists(d + sub));
    const std::string bytes = readFileBytes(albumFile);
    // 33 bytes: a length byte, the album name and padding; 0x0e = 14 is the length of "Trip:
    // 2026.fvb".
    ASSERT_EQ(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 15), "\x0e" "Trip: 2026.fvb");

    const ToolResult dump = runTool("dbf_dump --info " + shellQuote(d + "Database/album.dbf") + " 2>&1");
    ASSERT_EQ(dump.status, 0) << dump.out;
    // These match the dBASE layout: a header of 32 bytes, plus 32 per field for 13 fields, plus a
    // 1-byte terminator, is 32 + 416 + 1 = 449.
    for (const char* line : {"Num of records:\t0\n", "Header length:\t449\n", "Record length:\t177\n",
                             "Num fields:\t13\n", "1.\tPK              N       8       0\n",
                             "4.\tKEYWORDS        C       64      0\n", "13.\tTHUMB           C       12      0\n"})
        EXPECT_NE(dump.out.find(line), std::string::npos) << line << dump.out;
    const ToolResult index = runTool("index_dump -n " + shellQuote(d + "Database/PAGES.NDX") + " PAGES 2>&1");
    EXPECT_EQ(index.status, 0) << index.out;
    // The PAGES index is made empty with the table, and another reader can open it.
    EXPECT_EQ(index.out, "Total records: 0\n");

    const ToolResult again = cli("create " + shellQuote(dir.file("Trip: 2026.fvb")));
    // Status 1, not 0: create refuses to overwrite the album that SetUp made.
    EXPECT_EQ(again.status, 1) << "an existing album is never overwritten";
}

TEST_F(AlbumCliTest, InfoListsPagesObjectsAndCounters)
{
    {
        TAlbum album;
        TAlbumData data;
        open(album, data);
        const std::string photo = dir.write("IMG_0001.JPG", "jpeg");
        place(data, 2, photo);
        place(data, 2, photo);
        place(data, 3, photo);
        TPageData pd;
        data.ReadPageData(2, pd);
        // 0x0000FF is stored as 255 and printed as #FF0000, so the low byte holds red.
        pd.Color = 0x0000FF;
        pd.Bookmark = "Beach";
        data.WritePageData(2, pd);
    }
    const ToolResult r = cli("info " + shellQuote(albumFile));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("page 2: 297.00 x 210.00 mm, colour 255 (#FF0000), bookmark \"Beach\", 2 objects\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("page 3: no page record, 1 object\n"), std::string::npos) << r.out;
    // Three object keys plus the key taken by the page record that WritePageData added for page 2
    // leave the next key at 5.
    EXPECT_NE(r.out.find("next number of record keys (Images/ImagePK.cnt): 5\n"), std::string::npos) << r.out;
    // The three page copies took numbers 1 to 3.
    EXPECT_NE(r.out.find("next number of page copies (Thumbs/Archiver.cnt): 4\n"), std::string::npos) << r.out;
}

TEST_F(AlbumCliTest, CheckFindsWhatIsWrong)
{
    {
        TAlbum album;
        TAlbumData data;
        open(album, data);
        place(data, 1, dir.write("a.jpg", "a"));
        place(data, 1, dir.write("b.jpg", "b"));
    }
    ToolResult r = cli("check " + shellQuote(albumFile));
    EXPECT_EQ(r.status, 0) << r.out;
    // Status 0 with one summary line means that records, index, stored files and both counters
    // were all checked.
    EXPECT_EQ(r.out, "sound: 2 records, index, stored files and counters\n");

    TAlbum album;
    TAlbumData data;
    open(album, data);
    // A stored name leading out of the store, a missing file, a counter behind.
    TLedgerDataSet& t = data.tb_Images;
    // With no index, First goes to record 1 in table order, the record that check reports as
    // "record 1".
    t.SetIndexName("");
    t.First();
    t.Edit();
    t.FieldByName("IMAGE").SetAsString("../../x.jpg");
    t.Post();
    // Removes the photo stored for record 2, the second file placed.
    std::remove(data.Archiver.FullPath(1, "00000002.jpg").c_str());
    // Closing writes the edit, so the tool reads it.
    t.Close();
    const std::string counter = album.GetPath(apThumbs) + "Archiver.cnt";
    std::FILE* f = std::fopen(counter.c_str(), "wb");
    // Sets the page copy counter to 1 as four bytes, behind copies 1 and 2 that are already in
    // use.
    std::fwrite("\x01\0\0\0", 1, 4, f);
    std::fclose(f);

    r = cli("check " + shellQuote(albumFile));
    // Any problem found makes check exit 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("problem: record 1: IMAGE \"../../x.jpg\" is not a stored file's name"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("problem: record 2: IMAGE 00000002.jpg is missing"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("would hand out 1 again: the highest page copy number in use is 2"), std::string::npos)
        << r.out;
}

// info and check read a page record with the conversion the program uses,
// and of two page records for one page the first counts, as the program finds it.
TEST_F(AlbumCliTest, PageRecordsAreReadAsTheProgramReadsThem)
{
    {
        TAlbum album;
        TAlbumData data;
        open(album, data);
        TLedgerDataSet& t = data.tb_Images;
        const std::pair<int, const char*> records[] = {
            {8001, " 255"}, {8002, "99999999999"}, {8003, "65280"}, {8003, "16711680"}};
        for (const auto& [page, colour] : records) {
            t.Append();
            // Page records take keys from the same counter as objects.
            t.FieldByName("PK").SetAsInteger(std::stoll(data.Archiver.NextNumber(1, "ImagePK.cnt")));
            t.FieldByName("PAGE").SetAsInteger(page);
            t.FieldByName("WIDTH").SetAsFloat(297);
            t.FieldByName("HEIGHT").SetAsFloat(210);
            t.FieldByName("IMAGE").SetAsString(colour);
            t.Post();
        }
        TPageData pd;
        ASSERT_TRUE(data.ReadPageData(1, pd));
        // The leading blank is allowed: " 255" reads as 255.
        EXPECT_EQ(pd.Color, 255u) << "the program reads the blank-led colour";
        // The colour is too large for an integer, so ReadPageData throws instead of returning
        // false.
        EXPECT_THROW(data.ReadPageData(2, pd), std::exception) << "and cannot read the too large one";
        ASSERT_TRUE(data.ReadPageData(3, pd));
        EXPECT_EQ(pd.Color, 65280u) << "the first page record of page 3 counts";
    }
    ToolResult r = cli("info " + shellQuote(albumFile));
    EXPECT_EQ(r.status, 0) << r.out;
    // 0 objects: page records are not counted as objects.
    EXPECT_NE(r.out.find("page 1: 297.00 x 210.00 mm, colour 255 (#FF0000), 0 objects\n"), std::string::npos) << r.out;
    // info reports the reading error for page 2 and keeps going through the other pages.
    EXPECT_NE(r.out.find("page 2: page record unreadable ('99999999999' is not a valid integer value), 0 objects\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("page 3: 297.00 x 210.00 mm, colour 65280 (#00FF00), 0 objects\n"), std::string::npos)
        << r.out;

    r = cli("check " + shellQuote(albumFile));
    EXPECT_EQ(r.status, 1) << r.out;
    // check takes " 255" as the program does and does not report record 1.
    EXPECT_EQ(r.out.find("record 1:"), std::string::npos) << "\" 255\" is a colour the program reads\n" << r.out;
    EXPECT_NE(r.out.find("problem: record 2: the page colour \"99999999999\" cannot be read"), std::string::npos)
        << r.out;
    // Of the two page-3 rows the first in the table counts, matching the colour 65280 that
    // ReadPageData returned.
    EXPECT_NE(r.out.find("problem: page 3 has 2 page records (records 3, 4); the program reads record 3\n"),
              std::string::npos)
        << r.out;
}

// The companion runs where no desktop is: it links no Qt Widgets.
TEST(AlbumCli, NeedsNoWidgets)
{
    const ToolResult r = runTool(std::string("ldd ") + FOLIVO_CLI);
    ASSERT_EQ(r.status, 0) << r.out;
    // ldd lists every shared library the binary loads, so an absent Qt Widgets library means the
    // tool starts with no desktop.
    EXPECT_EQ(r.out.find("libQt6Widgets"), std::string::npos) << r.out;
}

// add places photos as the browser's Add does, page lists them, and
// delete-page takes a page out; what they write is what the program reads.
TEST_F(AlbumCliTest, AddPageAndDeletePage)
{
    const std::string wide = dir.file("wide.jpg"), tall = dir.file("tall.jpg");
    ASSERT_EQ(runTool("convert -size 1600x1200 gradient:red-blue " + shellQuote(wide)).status, 0);
    ASSERT_EQ(runTool("convert -size 1200x1600 gradient:green-yellow " + shellQuote(tall)).status, 0);
    ToolResult r = cli("add " + shellQuote(albumFile) + " --page 3 " + shellQuote(wide) + " " + shellQuote(tall));
    ASSERT_EQ(r.status, 0) << r.out;
    // Photos are 80 mm wide, with height from the aspect ratio: 1200 / 1600 × 80 = 60 and 1600 /
    // 1200 × 80 = 106.67; each new object is placed 10 mm further down and right.
    EXPECT_EQ(r.out, wide + ": page 3, PK 2, photo at 10.00, 10.00 mm, 80.00 x 60.00 mm, Images/00000001.jpg, "
                            "Thumbs/00000001.bmp\n" +
                         tall + ": page 3, PK 3, photo at 20.00, 20.00 mm, 80.00 x 106.67 mm, Images/00000002.jpg, "
                                "Thumbs/00000002.bmp\n")
        << "the page record took the first key when the page got its defaults";
    r = runTool("identify -format '%wx%h ' " + shellQuote(dir.file("Trip: 2026/Thumbs/000000xx/00000001.bmp")) + " " +
                shellQuote(dir.file("Trip: 2026/Thumbs/000000xx/00000002.bmp")));
    // Page copies are 3 pixels per millimetre of the placed size: 80 × 60 mm gives 240×180, 80 ×
    // 106.67 mm gives 240×320.
    EXPECT_EQ(r.out, "240x180 240x320 ");

    // Only the width is given, so the height keeps its 210 mm default; #0000FF is stored as
    // 16711680.
    r = cli("page " + shellQuote(albumFile) + " 3 --color '#0000FF' --bookmark 'Sea & sand' --width 210");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "page 3: 210.00 x 210.00 mm, colour 16711680 (#0000FF), bookmark \"Sea & sand\"\n"
                     "PK\tKIND\tLEFT\tTOP\tWIDTH\tHEIGHT\tOWIDTH\tOHEIGHT\tIMAGE\tTHUMB\n"
                     "2\tphoto\t10.00\t10.00\t80.00\t60.00\t1600\t1200\t00000001.jpg\t00000001.bmp\n"
                     "3\tphoto\t20.00\t20.00\t80.00\t106.67\t1200\t1600\t00000002.jpg\t00000002.bmp\n");
    {
        // The program reads the page as the command wrote it.
        TAlbum album;
        TAlbumData data;
        open(album, data);
        TPageData pd;
        ASSERT_TRUE(data.ReadPageData(3, pd));
        // The stored 16711680 is 0xFF0000 as ReadPageData reads it.
        EXPECT_EQ(pd.Color, 0xFF0000u);
        EXPECT_EQ(pd.Width, 210.0);
        data.LoadBookmarks();
        EXPECT_EQ(data.Bookmarks, (std::vector<TBookmark>{{"Sea & sand", 3}}));
    }
    r = cli("page " + shellQuote(albumFile) + " 7");
    // A page with no page record shows the defaults: 297 × 210 mm and white, 16777215, and page
    // does not create a record for it.
    EXPECT_EQ(r.out, "page 7: 297.00 x 210.00 mm, colour 16777215 (#FFFFFF) (no page record yet: the defaults)\n"
                     "PK\tKIND\tLEFT\tTOP\tWIDTH\tHEIGHT\tOWIDTH\tOHEIGHT\tIMAGE\tTHUMB\n");

    r = cli("delete-page " + shellQuote(albumFile) + " 2");
    // Page 2 was empty; deleting it moves every later page down one.
    EXPECT_EQ(r.out, "deleted page 2 with 0 objects; the pages after it moved down one\n");
    r = cli("page " + shellQuote(albumFile) + " 2");
    EXPECT_NE(r.out.find("\n2\tphoto\t"), std::string::npos) << "page 3 became page 2\n" << r.out;
    // After the pages move, check still finds the album sound.
    EXPECT_EQ(cli("check " + shellQuote(albumFile)).status, 0);
}

TEST_F(AlbumCliTest, AddRefusesWhatItCannotPlace)
{
    const std::string notAPhoto = dir.write("notes.jpg", "no picture in here");
    struct Row
    {
        std::string args;
        int status;
        const char* says;
    };
    // Pages outside 1 to 20, and add with no files, are usage errors (status 2); a missing file or
    // an unreadable picture is refused with status 1.
    const Row rows[] = {
        {"--page 21 " + shellQuote(notAPhoto), 2, "N from 1 to 20"},
        {"--page 0 " + shellQuote(notAPhoto), 2, "N from 1 to 20"},
        {"--page 1", 2, "FILE..."},
        {"--page 1 " + shellQuote(dir.file("missing.jpg")), 1, "is not a file"},
        {"--page 1 " + shellQuote(notAPhoto), 1, "was not placed"},
    };
    for (const Row& row : rows) {
        const ToolResult r = cli("add " + shellQuote(albumFile) + " " + row.args);
        EXPECT_EQ(r.status, row.status) << row.args << "\n" << r.out;
        EXPECT_NE(r.out.find(row.says), std::string::npos) << r.out;
    }
    // Nothing is left of the photo that could not be placed.
    const ToolResult page = cli("page " + shellQuote(albumFile) + " 1");
    ASSERT_NE(page.out.find("PK\t"), std::string::npos) << page.out;
    EXPECT_EQ(page.out.substr(page.out.find("PK\t")), "PK\tKIND\tLEFT\tTOP\tWIDTH\tHEIGHT\tOWIDTH\tOHEIGHT\tIMAGE\tTHUMB\n");
    // The failed photo was neither kept in the table nor left in the Images store.
    EXPECT_FALSE(fileExists(dir.file("Trip: 2026/Images/000000xx/00000001.jpg")));
    EXPECT_EQ(cli("check " + shellQuote(albumFile)).status, 0);
}

// Photos whose extensions are longer than three letters are stored under
// names that fit the table's twelve characters, and the album made of them
// is sound: checked, shown, exported and printed, and read by other tools.
TEST_F(AlbumCliTest, LongExtensionsAreStoredUnderNamesThatFit)
{
    const std::string sources[] = {"a.jpeg", "b.JPEG", "c.tiff", "d.webp", "e.heic"};
    std::string args;
    for (const std::string& name : sources) {
        ASSERT_EQ(runTool("convert -size 160x120 gradient:red-blue " + shellQuote(dir.file(name))).status, 0) << name;
        args += " " + shellQuote(dir.file(name));
    }
    ToolResult r = cli("add " + shellQuote(albumFile) + " --page 1" + args);
    ASSERT_EQ(r.status, 0) << r.out;

    // The names as another reader of the table sees them, each naming its file.
    const std::string names[] = {"00000001.jpg", "00000002.JPG", "00000003.tif", "00000004.wbp", "00000005.hif"};
    const std::string d = dir.file("Trip: 2026/");
    r = runTool("dbf_dump --fields IMAGE " + shellQuote(d + "Database/album.dbf") + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    // The first row is the page record that add made for page 1; its IMAGE field holds the default
    // white, 16777215.
    std::string expected = "16777215\n";
    for (const std::string& name : names) {
        expected += name + "\n";
        EXPECT_TRUE(fileExists(d + "Images/000000xx/" + name)) << name;
    }
    EXPECT_EQ(r.out, expected);
    r = cli("check " + shellQuote(albumFile));
    EXPECT_EQ(r.status, 0) << r.out;
    // check does not report any stored file as stray, even under its shortened name.
    EXPECT_EQ(r.out.find("stray"), std::string::npos) << r.out;
    // Each page copy was made from its stored photo.
    for (int n = 1; n <= 5; ++n) {
        r = runTool("identify -format '%wx%h' " + shellQuote(d + "Thumbs/000000xx/0000000" + std::to_string(n) + ".bmp"));
        // 160×120 sources placed 80 mm wide give 240×180 copies, so each copy was made by reading
        // the stored file.
        EXPECT_EQ(r.out, "240x180") << n;
    }

    // --photos 50 exports each photo at half size: 160×120 becomes 80×60.
    r = runTool(std::string(FOLIVO_CLI) + " album export-html " + shellQuote(albumFile) + " --out " +
                shellQuote(dir.file("site")) + " --photos 50 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    // Copies under names browsers know, in the format they name, read by other tools.
    const std::pair<const char*, const char*> copies[] = {
        {"00000001.jpg", "JPEG"}, {"00000002.jpg", "JPEG"}, {"00000003.tif", "TIFF"},
        {"00000004.webp", "WEBP"}, {"00000005.jpg", "JPEG"},
    };
    for (const auto& [copy, format] : copies) {
        const std::string path = dir.file("site/" + std::string(copy));
        r = runTool("identify -format '%m %wx%h' " + shellQuote(path) + " 2>&1");
        EXPECT_EQ(r.out, std::string(format) + " 80x60") << copy;
        if (std::string(format) == "JPEG")
            EXPECT_EQ(runTool("djpeg " + shellQuote(path) + " >/dev/null 2>&1").status, 0) << copy;
        // Each photo's page is named zoom plus the 8-digit stem of its stored name, with .htm.
        const std::string zoom = readFileBytes(dir.file("site/zoom" + std::string(copy).substr(0, 8) + ".htm"));
        EXPECT_NE(zoom.find("SRC=\"" + std::string(copy) + "\""), std::string::npos) << "the photo page shows " << copy;
    }

    r = runTool(std::string(FOLIVO_CLI) + " album print-pdf " + shellQuote(albumFile) + " --out " +
                shellQuote(dir.file("album.pdf")) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    // tail drops the two header lines of pdfimages -list, and awk prints the width and height
    // columns of each image.
    r = runTool("pdfimages -list " + shellQuote(dir.file("album.pdf")) + " | tail -n +3 | awk '{print $4 \"x\" $5}'");
    EXPECT_EQ(r.out, "160x120\n160x120\n160x120\n160x120\n160x120\n") << "every photo printed at full size";
}

// A source whose long extension has no short form is refused with a clear
// message; the other files of the command are still added.
TEST_F(AlbumCliTest, AddRefusesAnExtensionWithoutAShortForm)
{
    const std::string odd = dir.file("odd.jfif"), good = dir.file("good.jpg");
    // The jpg: prefix makes convert write JPEG data whatever the extension, so only the extension
    // can cause the refusal.
    ASSERT_EQ(runTool("convert -size 80x60 gradient:red-blue jpg:" + shellQuote(odd)).status, 0);
    ASSERT_EQ(runTool("convert -size 80x60 gradient:red-blue " + shellQuote(good)).status, 0);
    const ToolResult r = cli("add " + shellQuote(albumFile) + " --page 1 " + shellQuote(odd) + " " + shellQuote(good));
    // One refused file gives status 1 for the whole command, though the other file is still added.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("odd.jfif cannot be stored in the album: its extension .jfif is longer than three letters"),
              std::string::npos)
        << r.out;
    // good.jpg got number 1, so the refused file used no stored-file number.
    EXPECT_NE(r.out.find("Images/00000001.jpg"), std::string::npos) << r.out;
    EXPECT_EQ(cli("check " + shellQuote(albumFile)).status, 0);
}

TEST_F(AlbumCliTest, ReindexRemovesDeletedRecords)
{
    {
        TAlbum album;
        TAlbumData data;
        open(album, data);
        for (int p = 1; p <= 3; ++p)
            place(data, p, dir.write("p.jpg", "p"));
        // Marks the page-2 row as deleted but leaves it in the table file.
        data.DeletePageRecords(2);
    }
    const std::string table = dir.file("Trip: 2026/Database/album.dbf");
    // Header, three 177-byte records and a 1-byte end marker: the deleted row still takes up
    // space.
    EXPECT_EQ(readFileBytes(table).size(), 449u + 3 * 177 + 1);
    const ToolResult r = cli("reindex " + shellQuote(albumFile));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "reindexed: 2 records\n");
    // reindex rewrote the table without the deleted row, leaving the two live ones.
    EXPECT_EQ(readFileBytes(table).size(), 449u + 2 * 177 + 1);
    EXPECT_EQ(cli("check " + shellQuote(albumFile)).status, 0);
}

TEST_F(AlbumCliTest, DamagedAlbumFileIsAClearError)
{
    const std::string bad = dir.write("bad.fvb", "short");
    ToolResult r = cli("info " + shellQuote(bad));
    EXPECT_EQ(r.status, 1);
    // The album file must be exactly 33 bytes; "short" gives 5, and this is reported before the
    // album is opened.
    EXPECT_NE(r.out.find("is damaged: it holds 5 bytes instead of 33."), std::string::npos) << r.out;
    r = cli("check " + shellQuote(bad));
    EXPECT_EQ(r.status, 1);
    r = cli("frobnicate " + shellQuote(bad));
    // An unknown command is a usage error, status 2, and is found before the file is read.
    EXPECT_EQ(r.status, 2);
}

} // namespace
