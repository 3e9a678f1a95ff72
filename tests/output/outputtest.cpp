/*
 * Builds the shared album by running folivo-cli to create it, add three photos and a caption, and
 * bookmark page 1, then opens the same album in this process so tests can read and change its
 * tables directly. SetUp stops at the first command that exits nonzero. open must run before the
 * image table is touched: it loads the album's database and registers the image and thumbnail
 * stores as places 1 and 2. nearColour compares two colours one channel at a time.
 */
#include "tests/output/outputtest.h"

#include "imaging/rasterbitmap.h"

#include <cstdlib>

ToolResult folivoCli(const std::string& args)
{
    // Stderr is merged into the captured text, so the tool's error messages appear in assertion
    // output.
    return runTool(std::string(FOLIVO_CLI) + " " + args + " 2>&1");
}

void HolidayAlbum::SetUp()
{
    const std::string data = testDataDir() + "/output/";
    const std::string fvb = shellQuote(dir.file("Holiday.fvb"));
    // Every command after create addresses the album at Holiday/Holiday.fvb, not at the path given
    // to create.
    albumFile = dir.file("Holiday/Holiday.fvb");
    const std::string album = shellQuote(albumFile);
    for (const std::string& args :
         {"album create " + fvb,
          "album add " + album + " --page 1 " + shellQuote(data + "a.jpg") + " " + shellQuote(data + "holiday.txt"),
          "album add " + album + " --page 2 " + shellQuote(data + "b.JPG"),
          "album add " + album + " --page 3 " + shellQuote(data + "c.jpe"),
          "album page " + album + " 1 --bookmark Beach"}) {
        const ToolResult r = folivoCli(args);
        // ASSERT_EQ leaves SetUp at the first failing command, so the remaining commands and the
        // hand-written record are skipped.
        ASSERT_EQ(r.status, 0) << args << "\n" << r.out;
    }
    open();
    // The program places one stored photo on two pages by copy and paste;
    // the command line has no such command, so the record is written here.
    TLedgerDataSet& t = this->data.tb_Images;
    t.Append();
    // The key is drawn from the archiver's ImagePK.cnt counter, the same source the stored names
    // are numbered from.
    t.FieldByName("PK").SetAsInteger(std::stoll(this->data.Archiver.NextNumber(1, "ImagePK.cnt")));
    t.FieldByName("PAGE").SetAsInteger(3);
    t.FieldByName("LEFT").SetAsFloat(100);
    t.FieldByName("TOP").SetAsFloat(50);
    t.FieldByName("WIDTH").SetAsFloat(80);
    t.FieldByName("HEIGHT").SetAsFloat(60);
    // OWIDTH and OHEIGHT are a.jpg's 400 x 300 pixels, and IMAGE and THUMB reuse its stored names
    // rather than storing a copy.
    t.FieldByName("OWIDTH").SetAsFloat(400);
    t.FieldByName("OHEIGHT").SetAsFloat(300);
    t.FieldByName("IMAGE").SetAsString("00000001.jpg");
    t.FieldByName("THUMB").SetAsString("00000001.bmp");
    t.Post();
}

void HolidayAlbum::open()
{
    album.ReadAlbumFile(albumFile);
    data.OpenAlbumTable(album.GetPath(apDataBase));
    data.Archiver.AddPlace(1, album.GetPath(apImages));
    data.Archiver.AddPlace(2, album.GetPath(apThumbs));
}

::testing::AssertionResult nearColour(uint32_t actual, uint32_t expected, int tolerance)
{
    // Shifts 0, 8 and 16 pick out each byte. For example, 0xE02020 against 0xD52A1C differs by 4,
    // 10 and 11, so it passes the default tolerance of 12.
    for (int shift : {0, 8, 16})
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%06X is not near %06X", actual, expected);
            return ::testing::AssertionFailure() << buf;
        }
    return ::testing::AssertionSuccess();
}
