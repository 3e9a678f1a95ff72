// Files and text that other readers handle, through the command line as a
// user or a script meets them: field names padded with blanks or without
// their zero, damaged and full index pages, text CP850 cannot hold, letters
// beyond ASCII in case-insensitive searches, numbers that other writers mark
// as overflowed or leave as zero bytes, binary fields, and full paths in
// messages. Each case has a small fixture of its own; where another reader
// exists (Perl XBase) the same file is read there too.
#include "albumtable.h"
#include "tests/support/runtool.h"

#include "dbase/dbhandler.h"
#include "dbase/ledgerdataset.h"
#include "dbase/ndxfile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

namespace {

struct Field
{
    std::string name; // the 11 bytes of the descriptor, padded with zeros when shorter
    char type;
    int length;
    int decimals = 0;
};

void put32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// A table as another writer leaves it.
std::string dbfBytes(const std::vector<Field>& fields, const std::vector<std::string>& records, uint8_t version = 3)
{
    const size_t header = 32 + 32 * fields.size() + 1 + (version == 0x30 ? 263 : 0);
    size_t reclen = 1;
    for (const Field& f : fields)
        reclen += static_cast<size_t>(f.length);
    std::string b(header, '\0');
    b[0] = static_cast<char>(version);
    put32(b, 4, static_cast<uint32_t>(records.size()));
    b[8] = static_cast<char>(header & 0xFF);
    b[9] = static_cast<char>(header >> 8);
    b[10] = static_cast<char>(reclen);
    for (size_t i = 0; i < fields.size(); ++i) {
        char* d = &b[32 + 32 * i];
        std::memcpy(d, fields[i].name.data(), std::min<size_t>(11, fields[i].name.size()));
        d[11] = fields[i].type;
        d[16] = static_cast<char>(fields[i].length);
        d[17] = static_cast<char>(fields[i].decimals);
    }
    b[32 + 32 * fields.size()] = 0x0D;
    for (const std::string& r : records) {
        EXPECT_EQ(r.size(), reclen) << r;
        b += r;
    }
    return b + "\x1A";
}

// An index in the layout of dBase itself (key length 8, group 16, 31 keys a
// page) over the numbers 1..992 of N(10,0) records: 32 full leaves under a
// root branch page that holds 31 keys, as many as the header allows.
std::string fullBranchNdx()
{
    std::string b(34 * 512, '\0');
    put32(b, 0, 33);  // root
    put32(b, 4, 34);  // next free page
    b[12] = 8;        // key length
    b[14] = 31;       // keys per page
    b[16] = 1;        // numeric
    b[18] = 16;       // group length
    std::memcpy(&b[24], "FIELD1", 6);
    const auto key = [&](size_t at, double v) { std::memcpy(&b[at], &v, 8); };
    for (uint32_t leaf = 1; leaf <= 32; ++leaf) {
        const size_t page = leaf * 512;
        put32(b, page, 31);
        for (uint32_t i = 0; i < 31; ++i) {
            const uint32_t rec = (leaf - 1) * 31 + i + 1;
            put32(b, page + 4 + 16 * i + 4, rec);
            key(page + 4 + 16 * i + 8, rec);
        }
    }
    const size_t root = 33 * 512;
    put32(b, root, 31);
    for (uint32_t i = 0; i < 32; ++i) {
        put32(b, root + 4 + 16 * i, i + 1);
        if (i < 31)
            key(root + 4 + 16 * i + 8, (i + 1) * 31.0);
    }
    return b;
}

// A table of FIELD1 N(10,0) holding 1..992, for fullBranchNdx().
std::string numbersTable()
{
    std::vector<std::string> records;
    for (int i = 1; i <= 992; ++i) {
        char r[16];
        std::snprintf(r, sizeof r, " %10d", i);
        records.push_back(r);
    }
    return dbfBytes({{"FIELD1", 'N', 10}}, records);
}

// The album table with records of these pages and PAGES.NDX over it.
void albumWithIndex(const TempDir& dir, int records)
{
    createAlbumTable(dir.file("album.dbf"));
    LGO_dBHandler t(dir.file("album.dbf"), true, true);
    for (int i = 0; i < records; ++i) {
        t.BlankRecord();
        t.SetFieldNumber(t.FindField("PAGE"), i % 7);
        t.AppendRecord();
    }
    LGobjNDXFile::Create(t, dir.file("PAGES.NDX"), "PAGE", "", false);
}

// Turns entry 5 of leaf page 1 into a branch entry (a child link).
void mixLeafAndBranch(const TempDir& dir)
{
    std::string b = readFileBytes(dir.file("PAGES.NDX"));
    put32(b, 512 + 4 + 20 * 5, 3);
    dir.write("PAGES.NDX", b);
}

struct ReaderCase
{
    const char* what;
    std::function<void(const TempDir&)> fixture;
    std::string args; // DIR stands for the fixture's folder
    int status;
    std::vector<std::string> output; // each in standard output or error
    std::vector<std::string> absent = {};
};

std::string replaced(std::string s, const std::string& what, const std::string& by)
{
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + by.size()))
        s.replace(p, what.size(), by);
    return s;
}

TEST(Readers, WhatOtherReadersHandleReadsHereToo)
{
    const auto table = [](std::vector<Field> fields, std::vector<std::string> records, uint8_t version = 3) {
        return [=](const TempDir& dir) { dir.write("t.dbf", dbfBytes(fields, records, version)); };
    };
    const auto withRows = [](std::function<void(const TempDir&)> first, std::vector<std::string> appends) {
        return [=](const TempDir& dir) {
            first(dir);
            for (const std::string& a : appends)
                ASSERT_EQ(runTool(std::string(FOLIVO_CLI) + " table append " + dir.file("t.dbf") + " " + a).status, 0);
        };
    };
    const ReaderCase cases[] = {
        {"field names padded with blanks",
         table({{"NAME       ", 'C', 5}, {"NUM  ", 'N', 3}}, {" abcde 12"}), "list DIR/t.dbf", 0,
         {"#recno\tdel\tNAME\tNUM\n1\t \tabcde\t12\n"}},
        {"field names of 11 characters without their zero",
         table({{"ABCDEFGHIJK", 'C', 5}, {"LMNOPQRSTUV", 'N', 3}}, {" abcde 12"}), "eval DIR/t.dbf 'LMNOPQRSTUV * 2'", 0,
         {"1\t24\n"}},

        {"a leaf page with an entry in branch form, walked",
         [](const TempDir& d) { albumWithIndex(d, 60); mixLeafAndBranch(d); }, "list DIR/album.dbf --index DIR/PAGES.NDX",
         1, {"Index file is damaged - DIR/PAGES.NDX (page 1 mixes leaf and branch entries)"}},
        {"a leaf page with an entry in branch form, searched",
         [](const TempDir& d) { albumWithIndex(d, 60); mixLeafAndBranch(d); }, "seek DIR/album.dbf DIR/PAGES.NDX 0", 1,
         {"Index file is damaged - DIR/PAGES.NDX (page 1 mixes leaf and branch entries)"}},
        {"an index left behind by a pack",
         [](const TempDir& d) {
             albumWithIndex(d, 5);
             runTool(std::string(FOLIVO_CLI) + " table delete " + d.file("album.dbf") + " 1 --no-index");
             runTool(std::string(FOLIVO_CLI) + " table pack " + d.file("album.dbf") + " --no-index");
         },
         "list DIR/album.dbf --index DIR/PAGES.NDX", 1,
         {"Index file is damaged - DIR/PAGES.NDX (an entry names record 5 of a table of 4)"}},
        {"a branch page as full as the header allows",
         [](const TempDir& d) {
             d.write("t.dbf", numbersTable());
             d.write("t.ndx", fullBranchNdx());
         },
         "check DIR/t.dbf DIR/t.ndx", 0, {"DIR/t.ndx: sound, 992 entries in 33 pages, depth 2"}},

        {"text CP850 cannot hold, matched by a filter",
         withRows(table({{"KEYWORDS", 'C', 20}}, {}), {"'KEYWORDS=Prix 5 €'", "KEYWORDS=Prix"}),
         "list DIR/t.dbf --filter \"KEYWORDS = 'Prix 5 €'\"", 0, {"1\t \tPrix 5 €\n"}, {"2\t"}},
        {"text CP850 cannot hold, matched by a pattern",
         withRows(table({{"KEYWORDS", 'C', 20}}, {}), {"'KEYWORDS=Prix 5 €'", "KEYWORDS=Rabatt"}),
         "list DIR/t.dbf --filter \"KEYWORDS = 'Prix*'\"", 0, {"1\t \tPrix 5 €\n"}, {"2\t"}},
        {"text CP850 cannot hold, in a field too short for its marked form",
         withRows(table({{"T", 'C', 4}}, {}), {"'T=ab€'"}), "list DIR/t.dbf", 0, {"1\t \tab\n"}},

        {"accented letters in UPPER()",
         withRows(table({{"KEYWORDS", 'C', 20}}, {}), {"KEYWORDS=zürich", "KEYWORDS=Zug"}),
         "list DIR/t.dbf --filter \"UPPER(KEYWORDS) = 'ZÜRICH'\"", 0, {"1\t \tzürich\n"}, {"2\t"}},

        {"overflow markers and zero bytes in a number, listed",
         table({{"NUM", 'N', 5}}, {"    12", " *****", std::string(" ") + std::string(5, '\0'), "     7"}),
         "list DIR/t.dbf", 0, {"1\t \t12\n", "2\t \t*****\n", "3\t \t\\x00\\x00\\x00\\x00\\x00\n", "4\t \t7\n"}},
        {"overflow markers and zero bytes in a number, checked",
         table({{"NUM", 'N', 5}}, {"    12", " *****", std::string(" ") + std::string(5, '\0'), "     7"}),
         "check DIR/t.dbf", 1,
         {"record 2: dBase field is of incorrect type - Invalid number in field T->NUM (*****)",
          "record 3: dBase field is of incorrect type - Invalid number in field T->NUM (\\x00\\x00\\x00\\x00\\x00)"},
         {std::string(1, '\0'), "sound"}},
        {"overflow markers and zero bytes in a number, filtered",
         table({{"NUM", 'N', 5}}, {"    12", " *****", std::string(" ") + std::string(5, '\0'), "     7"}),
         "list DIR/t.dbf --filter 'NUM > 5'", 1,
         {"1\t \t12\n", "record 2: dBase field is of incorrect type - Invalid number in field T->NUM (*****)",
          "record 3: ", "4\t \t7\n"},
         {std::string(1, '\0')}},
        {"a date that does not read, listed",
         table({{"WHEN", 'D', 8}, {"N", 'N', 2}}, {" 2024-1-1 1", " 19800101 2"}), "list DIR/t.dbf", 1,
         {"1\t \t2024-1-1\t1\n", "2\t \t1980-01-01\t2\n",
          "record 1: dBase field is of incorrect type - Invalid date in field T->WHEN (2024-1-1)"}},
        {"binary fields of another writer, listed",
         table({{"ID", 'I', 4}, {"NAME", 'C', 3}}, {std::string(" \x2A\x00\x00\x01", 5) + "abc"}, 0x30),
         "list DIR/t.dbf", 0, {"1\t \t0x2A000001\tabc\n"}},

        {"a missing table named by a relative path", table({{"N", 'N', 2}}, {}), "list nothere.dbf", 1,
         {"File not found - DIR/nothere.dbf"}},
        {"a table in a missing folder", table({{"N", 'N', 2}}, {}), "list nofolder/t.dbf", 1,
         {"Path not found - DIR/nofolder/t.dbf"}},
        {"a missing index named by a relative path", table({{"N", 'N', 2}}, {}), "seek t.dbf nothere.ndx 1", 1,
         {"File not found - DIR/nothere.ndx"}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.fixture(dir);
        const ToolResult r = runTool("cd " + shellQuote(dir.path()) + " && " + std::string(FOLIVO_CLI) + " table " +
                                     replaced(c.args, "DIR", dir.path()) + " 2>&1");
        EXPECT_EQ(r.status, c.status) << r.out;
        for (const std::string& want : c.output)
            EXPECT_NE(r.out.find(replaced(want, "DIR", dir.path())), std::string::npos) << want << " in:\n" << r.out;
        for (const std::string& not_ : c.absent)
            EXPECT_EQ(r.out.find(not_), std::string::npos) << r.out;
    }
}

// The fixtures of other writers read the same in Perl XBase: names padded
// with blanks or without their zero, and the full branch page.
TEST(Readers, PerlXBaseReadsTheSameFixtures)
{
    TempDir dir;
    dir.write("blanks.dbf", dbfBytes({{"NAME       ", 'C', 5}, {"NUM  ", 'N', 3}}, {" abcde 12"}));
    dir.write("eleven.dbf", dbfBytes({{"ABCDEFGHIJK", 'C', 5}, {"LMNOPQRSTUV", 'N', 3}}, {" abcde 12"}));
    for (const char* name : {"blanks.dbf", "eleven.dbf"}) {
        const ToolResult r = runTool("dbf_dump --fs '|' " + shellQuote(dir.file(name)));
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, "abcde|12\n") << name;
    }
    dir.write("t.dbf", numbersTable());
    dir.write("t.ndx", fullBranchNdx());
    const ToolResult theirs = runTool("index_dump -n " + shellQuote(dir.file("t.ndx")) + " T");
    ASSERT_EQ(theirs.status, 0);
    LGO_dBaseFld t(dir.file("t.dbf"), true, false);
    LGobjNDXFile f(t, dir.file("t.ndx"));
    std::ostringstream ours;
    for (uint32_t r = f.NdxTag().First(); r != 0; r = f.NdxTag().Next())
        ours << f.NdxTag().CurrentKey().asDouble() << " " << r << "\n";
    EXPECT_EQ(theirs.out, ours.str() + "Total records: 992\n");
}

} // namespace
