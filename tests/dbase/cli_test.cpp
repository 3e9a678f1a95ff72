// folivo-cli table: the commands that check tables from outside.
#include "albumtable.h"
#include "tests/support/runtool.h"

#include "dbase/dbasefld.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Runs the table subcommand through a shell; "2>&1" merges standard error into out, so listings
// and messages are both checked there.
ToolResult cli(const std::string& args)
{
    return runTool(std::string(FOLIVO_CLI) + " table " + args + " 2>&1");
}

TEST(CliTable, CreateAppendListEvalDeletePack)
{
    TempDir dir;
    const std::string f = shellQuote(dir.file("album.dbf"));
    std::string create = "create " + f;
    // Each field line is single-quoted so the shell passes its ';' separators through unchanged.
    for (const std::string& l : albumFieldLines())
        create += " '" + l + "'";
    ASSERT_EQ(cli(create).status, 0);
    // The empty table is 450 bytes: a 32-byte header, 13 field descriptors of 32 bytes and a
    // terminator make 449, plus one closing byte.
    EXPECT_EQ(readFileBytes(dir.file("album.dbf")).size(), 450u);
    // Creating over an existing file fails with status 1.
    EXPECT_EQ(cli(create).status, 1); // exists
    // Append prints the new record's number.
    EXPECT_EQ(cli("append " + f + " PK=1 PAGE=5 KEYWORDS=Holiday LEFT=12.5").out, "1\n");
    EXPECT_EQ(cli("append " + f + " PK=2 PAGE=8005 'KEYWORDS=Trip €' DATUM=20240131").out, "2\n");
    EXPECT_EQ(cli("append " + f + " PK=3 PAGE=5").out, "3\n");
    const std::string head = "#recno\tdel\tPK\tPAGE\tDATUM\tKEYWORDS\tLEFT\tTOP\tWIDTH\tHEIGHT\tOWIDTH\tOHEIGHT\tZORDER\tIMAGE\tTHUMB\n";
    // Columns that were not set list as 0.00 or 0 for numbers and as empty for dates and text; a
    // blank del column marks a live record.
    const std::string r1 = "1\t \t1\t5\t\tHoliday\t12.50\t0.00\t0.00\t0.00\t0.00\t0.00\t0\t\t\n";
    const std::string r2 = "2\t \t2\t8005\t2024-01-31\tTrip €\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0\t\t\n";
    const std::string r3 = "3\t \t3\t5\t\t\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0\t\t\n";
    EXPECT_EQ(cli("list " + f).out, head + r1 + r2 + r3);
    // The filter names the field as "Page", so field names are matched regardless of case.
    EXPECT_EQ(cli("list " + f + " --filter 'Page = 5'").out, head + r1 + r3);
    // eval prints the record number and the value, for example 8005 * 2 = 16010 for record 2.
    EXPECT_EQ(cli("eval " + f + " 'PAGE * 2'").out, "1\t10\n2\t16010\n3\t10\n");
    ASSERT_EQ(cli("delete " + f + " 2").status, 0);
    EXPECT_EQ(cli("list " + f).out, head + r1 + r3);
    // substr(3) drops "2\t " from the live row so that "2\t*" can mark it as deleted.
    EXPECT_EQ(cli("list " + f + " --deleted").out, head + r1 + "2\t*" + r2.substr(3) + r3);
    EXPECT_EQ(cli("pack " + f).out, "2\n");
    // Each record is 177 bytes: 1 deletion byte plus the field widths 8+8+8+64+6×10+4+12+12.
    EXPECT_EQ(readFileBytes(dir.file("album.dbf")).size(), 449u + 2 * 177 + 1);
    const ToolResult header = cli("header " + f);
    EXPECT_NE(header.out.find("Records:\t2\n"), std::string::npos);
    EXPECT_NE(header.out.find("Record length:\t177\n"), std::string::npos);
    // KEYWORDS is the fourth field, at offset 25: one deletion byte plus three 8-byte fields.
    EXPECT_NE(header.out.find("4\tKEYWORDS\tC\t64\t0\t25\n"), std::string::npos) << header.out;
}

TEST(CliTable, ErrorsGoToStandardErrorWithTheEngineMessage)
{
    TempDir dir;
    const std::string f = shellQuote(dir.file("album.dbf"));
    createAlbumTable(dir.file("album.dbf"));
    // Status 1 means an engine error; status 2 is for arguments the tool itself rejects.
    const struct { std::string args; int status; std::string message; } cases[] = {
        {"append " + f + " PK=123456789", 1, "Number too large to fit in field - PK - 123456789"},
        {"append " + f + " NOPE=1", 1, "dBase field name is invalid - "},
        {"list " + f + " --filter 'Pages = 5'", 1, "There is no function for Pages"},
        {"list " + f + " --filter 'PAGE'", 1, "Filter expression must return boolean result"},
        {"eval " + f + " 'PAGE = 5 .AND. ZORDER = 1'", 1, "A assigned value is required but invalid"},
        {"delete " + f + " 7", 1, "dBase record request beyond EOF - "},
        {"delete " + f + " x", 2, "is not a record number"},
        {"list " + shellQuote(dir.file("missing.dbf")), 1, "File not found - "},
        {"create " + shellQuote(dir.file("x.dbf")) + " 'PK;N;8;0' 'pk;N;8;0'", 1, "Field list is invalid"},
        {"frobnicate " + f, 2, "unknown command"},
    };
    for (const auto& c : cases) {
        // The order matters: standard error is first pointed at the pipe and then standard output
        // is discarded, so out holds only the error text.
        const ToolResult r = runTool(std::string(FOLIVO_CLI) + " table " + c.args + " 2>&1 >/dev/null");
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
    }
}

TEST(CliTable, PackFailsWhileAnotherProcessHasTheTableOpen)
{
    TempDir dir;
    createAlbumTable(dir.file("album.dbf"));
    // Holds the table open in this process for the whole tool run.
    LGO_dBaseFld shared(dir.file("album.dbf"), true, false);
    const ToolResult r = runTool(std::string(FOLIVO_CLI) + " table pack " + shellQuote(dir.file("album.dbf")) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("File access denied - " + shared.FullPath()), std::string::npos) << r.out;
}

} // namespace

namespace {

TEST(CliTable, IndexesFromTheCommandLine)
{
    TempDir dir;
    createAlbumTable(dir.file("album.dbf"));
    const std::string f = shellQuote(dir.file("album.dbf"));
    const std::string n = shellQuote(dir.file("PAGES.NDX"));
    // Records 1 to 4 get pages 3, 1, 8001 and 1.
    for (int page : {3, 1, 8001, 1})
        ASSERT_EQ(cli("append " + f + " PAGE=" + std::to_string(page)).status, 0);
    ASSERT_EQ(cli("index " + f + " " + n + " PAGE").status, 0);
    EXPECT_EQ(readFileBytes(dir.file("PAGES.NDX")).size(), 1024u);
    for (int page : {2, 1})
        ASSERT_EQ(cli("append " + f + " --index " + n + " PAGE=" + std::to_string(page)).status, 0);
    ASSERT_EQ(cli("edit " + f + " 1 --index " + n + " PAGE=8002 KEYWORDS=Cover").status, 0);
    ASSERT_EQ(cli("delete " + f + " 3 --index " + n).status, 0);
    const ToolResult list = cli("list " + f + " --index " + n);
    std::vector<std::string> recs;
    std::istringstream in(list.out);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        recs.push_back(line.substr(0, line.find('\t')));
    // Key 1 gives records 2, 4 and 6, key 2 gives record 5 and key 8002 gives record 1; deleted
    // record 3 is not listed.
    EXPECT_EQ(recs, (std::vector<std::string>{"2", "4", "6", "5", "1"})) << list.out;
    EXPECT_EQ(cli("list " + f + " --index " + n + " --filter 'PAGE = 1'").out.size(),
              cli("list " + f + " --filter 'PAGE = 1'").out.size());
    EXPECT_EQ(cli("seek " + f + " " + n + " 1").out, "2\n4\n6\n");
    EXPECT_EQ(cli("seek " + f + " " + n + " 7").status, 1);
    EXPECT_EQ(cli("locate " + f + " KEYWORDS Cover").out, "1\n");
    EXPECT_EQ(cli("locate " + f + " PAGE 8002").out, "1\n");
    EXPECT_EQ(cli("locate " + f + " PAGE 9").status, 1);
    const ToolResult ok = cli("check " + f + " " + n);
    EXPECT_EQ(ok.status, 0) << ok.out;
    // A change behind the index's back: check reports it and fails.
    ASSERT_EQ(cli("edit " + f + " 2 PAGE=7 --no-index").status, 0);
    const ToolResult bad = cli("check " + f + " " + n);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("record 2"), std::string::npos) << bad.out;
}

} // namespace

namespace {

// A change to a table with NDX files beside it keeps them current or says
// why not: unless --index names all of them, or --no-index is given, it is
// refused with their names and the table is left alone; pack rebuilds the
// indexes it is given.
TEST(CliTable, ChangesBesideAnIndexAreSafeByDefault)
{
    TempDir dir;
    createAlbumTable(dir.file("album.dbf"));
    const std::string table = dir.file("album.dbf");
    const std::string f = shellQuote(table), n = shellQuote(dir.file("PAGES.NDX")),
                      o = shellQuote(dir.file("other.ndx"));
    for (int page : {3, 1, 2, 1})
        ASSERT_EQ(cli("append " + f + " PAGE=" + std::to_string(page)).status, 0);
    ASSERT_EQ(cli("index " + f + " " + n + " PAGE").status, 0);
    ASSERT_EQ(cli("index " + f + " " + o + " PK").status, 0);
    const std::string before = readFileBytes(table);
    // The last case names PAGES.NDX with --index, so only other.ndx is reported as missing.
    const struct { std::string args; bool namesPages; } refused[] = {
        {"append " + f + " PAGE=9", true},       {"edit " + f + " 1 PAGE=9", true},
        {"delete " + f + " 1", true},            {"pack " + f, true},
        {"append " + f + " --index " + n + " PAGE=9", false},
    };
    for (const auto& c : refused) {
        const ToolResult r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.out.find("has index files beside it"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(dir.file("PAGES.NDX")) != std::string::npos, c.namesPages) << r.out;
        EXPECT_NE(r.out.find(dir.file("other.ndx")), std::string::npos) << r.out;
    }
    // Compares whole-file bytes: no refused command may have written anything.
    EXPECT_TRUE(readFileBytes(table) == before) << "a refused change touched the table";

    const std::string both = " --index " + n + " --index " + o;
    ASSERT_EQ(cli("delete " + f + " 2" + both).status, 0);
    ASSERT_EQ(cli("edit " + f + " 3 PAGE=8" + both).status, 0);
    // Pack prints the remaining count, 4 − 1 = 3; old records 1, 3 and 4 become 1, 2 and 3.
    EXPECT_EQ(cli("pack " + f + both).out, "3\n");
    const ToolResult sound = cli("check " + f + " " + n + " " + o);
    EXPECT_EQ(sound.status, 0) << sound.out;
    // Record 2 after the pack is the old record 3, which was edited to page 8.
    EXPECT_EQ(cli("seek " + f + " " + n + " 8").out, "2\n");
    // The user's word that the indexes may go stale.
    EXPECT_EQ(cli("edit " + f + " 1 PAGE=7 --no-index").status, 0);
    EXPECT_EQ(cli("check " + f + " " + n).status, 1);
}

// Arguments that look like options are never taken for files; values that
// begin with "-" follow "--".
TEST(CliTable, OptionsPerSubcommand)
{
    TempDir dir;
    createAlbumTable(dir.file("album.dbf"));
    const std::string f = shellQuote(dir.file("album.dbf"));
    const struct { std::string args; std::string message; } wrong[] = {
        {"list --deleted", "wrong arguments for table list"},
        {"list --frobnicate " + f, "table list has no option '--frobnicate'"},
        {"header -x", "table header has no option '-x'"},
        {"append " + f + " --index", "--index needs a value"},
        {"edit " + f + " 1 --index a.ndx --no-index PK=1", "--index and --no-index exclude each other"},
    };
    for (const auto& c : wrong) {
        const ToolResult r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
        // The message must not end in ".dbf", which would mean an option was taken for a table
        // file.
        EXPECT_EQ(r.out.find(".dbf\n"), std::string::npos) << "taken for a file: " << r.out;
    }
    // Values after "=" may start with "-" without being taken for options.
    EXPECT_EQ(cli("append " + f + " PK=-5 LEFT=-1.5").out, "1\n");
    // "--" ends the options, so '-1 + PK' is read as an expression: -1 + -5 = -6.
    EXPECT_EQ(cli("eval " + f + " -- '-1 + PK'").out, "1\t-6\n");
}

} // namespace
