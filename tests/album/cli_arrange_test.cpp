// folivo-cli album align, distribute and send, on an album made by
// folivo-cli and read back from its table by a data set of our own.
#include "album/albumdef.h"
#include "album/albumtable.h"
#include "tests/support/runtool.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

ToolResult cli(const std::string& args)
{
    // Appends 2>&1 so the tool's error messages land in out, where the refusal tests look for
    // them.
    return runTool(std::string(FOLIVO_CLI) + " album " + args + " 2>&1");
}

class ArrangeCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(cli("create " + shellQuote(dir.file("Lake.fvb"))).status, 0);
        // Creating Lake.fvb makes a folder of that name and puts the album file inside it, so
        // later commands must name this path.
        album = dir.file("Lake/Lake.fvb");
        const std::string wide = dir.file("wide.jpg"), tall = dir.file("tall.jpg");
        ASSERT_EQ(runTool("convert -size 400x300 gradient:red-blue " + shellQuote(wide)).status, 0);
        ASSERT_EQ(runTool("convert -size 300x400 gradient:green-yellow " + shellQuote(tall)).status, 0);
        // PK 2, 3, 4 at 10, 20, 30 mm; 80 mm wide, 60, 106.67 and 60 mm high.
        const ToolResult r = cli("add " + shellQuote(album) + " --page 1 " + shellQuote(wide) + " " + shellQuote(tall) +
                                 " " + shellQuote(wide));
        // An ASSERT failure in SetUp ends the test before its body runs, so no test works on a
        // half-made album.
        ASSERT_EQ(r.status, 0) << r.out;
    }

    // Key to (page, left, top) as stored.
    std::map<long long, std::array<double, 3>> stored()
    {
        TAlbum a;
        a.ReadAlbumFile(album);
        TAlbumData data;
        data.OpenAlbumTable(a.GetPath(apDataBase));
        std::map<long long, std::array<double, 3>> out;
        TLedgerDataSet& t = data.tb_Images;
        // Walks every table row; rows whose PAGE is PageRecordOffset or more hold page records
        // rather than objects and are skipped, so the map holds only PK 2, 3 and 4.
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("PAGE").AsInteger() < PageRecordOffset)
                out[t.FieldByName("PK").AsInteger()] = {double(t.FieldByName("PAGE").AsInteger()),
                                                        t.FieldByName("LEFT").AsFloat(), t.FieldByName("TOP").AsFloat()};
        return out;
    }

    TempDir dir;
    std::string album;
};

TEST_F(ArrangeCliTest, AlignDistributeAndSendWriteTheTable)
{
    // Bottoms on the first named (PK 3: top 60, 320 pixels high): 200 pixels = 66.67 mm.
    ToolResult r = cli("align " + shellQuote(album) + " 1 3,2,4 --v bottom");
    ASSERT_EQ(r.status, 0) << r.out;
    // Output rows follow the order named, with PK 3 first as the anchor, which does not move.
    EXPECT_EQ(r.out, "PK\tLEFT\tTOP\n3\t20.00\t20.00\n2\t10.00\t66.67\n4\t30.00\t66.67\n");
    EXPECT_EQ(stored()[2][2], 66.67);

    // Equal gaps over the 891-pixel page: (891 - 720) / 4 = 42.75; lefts 43,
    // 325.5 -> 326 and 608.25 -> 608 pixels.
    r = cli("distribute " + shellQuote(album) + " 1 4,3,2 --h spacing --over page");
    ASSERT_EQ(r.status, 0) << r.out;
    auto s = stored();
    // 43 px / 3 px per mm = 14.33 mm; likewise 326 / 3 = 108.67 and 608 / 3 = 202.67 for PK 3 and
    // 4.
    EXPECT_EQ(s[2][1], 14.33);
    EXPECT_EQ(s[3][1], 108.67);
    EXPECT_EQ(s[4][1], 202.67);

    r = cli("send " + shellQuote(album) + " 1 2,4 --to 2");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "sent 2 objects from page 1 to page 2\n");
    // Only the page number changes: PK 3, not named, stays on page 1, and the lefts set by
    // distribute are kept.
    s = stored();
    EXPECT_EQ(s[2][0], 2);
    EXPECT_EQ(s[3][0], 1);
    EXPECT_EQ(s[4][0], 2);
    EXPECT_EQ(s[4][1], 202.67) << "the place goes along";
}

TEST_F(ArrangeCliTest, RefusalsChangeNothing)
{
    // Snapshot of every object row, compared at the end to prove that no refused command wrote
    // anything.
    const auto before = stored();
    const struct
    {
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {" 1 2,3 --to 21", 1, "Page 21 cannot be shown: objects can be sent to pages 1 to 20."},
        {" 1 2,9 --to 2", 1, "There is no object with the key 9 on page 1."},
        {" 1 2 --to 100", 2, "send ALBUM.fvb PAGE"},
        {" 1 two --to 2", 2, "send ALBUM.fvb PAGE"},
    };
    // Status 1 marks well-formed arguments that are refused (page 21 beyond the 20 pages, key 9
    // not on page 1); status 2 marks a command line that does not parse, as with page 100 or the
    // key "two".
    for (const auto& c : cases) {
        const ToolResult r = cli("send " + shellQuote(album) + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    ToolResult r = cli("align " + shellQuote(album) + " 1 2,3 --v middle");
    // The vertical value middle is refused as a usage error, with status 2.
    EXPECT_EQ(r.status, 2) << r.out;
    r = cli("distribute " + shellQuote(album) + " 1 2 --h center");
    EXPECT_EQ(r.status, 2) << "one object cannot be distributed\n" << r.out;
    // Nothing changed even for "2,9", where key 2 exists: send checks all keys before moving any.
    EXPECT_EQ(stored(), before);
}

} // namespace
