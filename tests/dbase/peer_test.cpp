// Independent readers agree with the engine: tables written by other
// programs read the same here as in Perl XBase, and tables written here read
// the same in Perl XBase (dbf_dump) and python3-dbfread.
#include "albumtable.h"
#include "tests/support/runtool.h"

#include "dbase/dbasefld.h"
#include "dbase/dbfvalues.h"
#include "dbase/oemtext.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace {

// Splits at every tab and keeps empty fields, so a line with n tabs gives n+1 parts: "a\t\tb"
// gives "a", "", "b", and an empty line gives one empty part.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The text after the last tab, or the whole line when there is none, is pushed here, so a
    // trailing empty field still counts toward the column count.
    parts.push_back(cur);
    return parts;
}

// Splits at newlines with getline, so a final newline adds no empty line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

// One field of ours against Perl XBase's text for it.
void expectSameField(LGO_dBaseFld& t, const LGO_FieldDesc& f, const std::string& theirs, const std::string& where)
{
    // The raw text is kept for character fields, which keep their leading blanks; the trimmed text
    // only decides whether a field is blank.
    const std::string raw = t.FieldText(f);
    const std::string trimmed = dbfvalue::trim(raw);
    switch (f.Type) {
    case 'N':
    case 'F':
        // Perl XBase gives a blank number as "<NULL>" or nothing. Otherwise the values must agree
        // within 1e-9 of max(1, |theirs|): 1234567.89 allows about 0.0012, and 0.5 allows 1e-9.
        if (theirs == "<NULL>" || theirs.empty())
            EXPECT_EQ(trimmed, "") << where;
        else
            EXPECT_NEAR(t.FieldNumber(f), std::stod(theirs), 1e-9 * std::max(1.0, std::fabs(std::stod(theirs)))) << where;
        break;
    case 'D':
        // Both sides are compared as YYYYMMDD text; a blank day trims to "" and matches "<NULL>".
        EXPECT_EQ(dbfvalue::trim(dbfvalue::dtos(t.FieldDay(f))), theirs == "<NULL>" ? "" : theirs) << where;
        break;
    case 'L':
        // A logical field with no value may be stored blank or as "?".
        if (theirs == "<NULL>")
            EXPECT_TRUE(trimmed.empty() || trimmed == "?") << where;
        else
            EXPECT_EQ(t.FieldLogical(f), theirs == "1") << where;
        break;
    case 'M':
        break; // memo contents are not read by the engine
    default:
        // Only the right side is trimmed, so leading blanks in character fields must match the
        // peer exactly.
        EXPECT_EQ(dbfvalue::trimRight(raw), theirs) << where;
    }
}

TEST(PeerRead, CorpusTablesReadLikePerlXBase)
{
    // Each corpus table is paired with a dump of the same table written by Perl XBase.
    const struct { const char* table; const char* oracle; } cases[] = {
        {"xbase_test.dbf", "xbase_test.perlxbase.txt"},
        {"r-spdata_eire.dbf", "r-spdata_eire.perlxbase.txt"},
        {"npm-parsedbf_codepage.dbf", "npm-parsedbf_codepage.perlxbase.txt"},
        {"lo_biblio.dbf", "lo_biblio.perlxbase.txt"},
        {"xbase_ndx-num.dbf", "xbase_ndx-num.perlxbase.txt"},
        {"xbase_ndx-char.dbf", "xbase_ndx-char.perlxbase.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        LGO_dBaseFld t(testDataDir() + "/dbase/" + c.table, true, false);
        const std::vector<std::string> oracle = lines(readFileBytes(testDataDir() + "/dbase/oracle/" + c.oracle));
        size_t at = 0;
        // Finds the first oracle line that begins with key (rfind at 0 is a prefix test) and
        // returns the rest, trimmed. A missing key gives "", so the header check fails instead of
        // throwing.
        auto value = [&](const std::string& key) {
            for (const std::string& l : oracle)
                if (l.rfind(key, 0) == 0)
                    return dbfvalue::trim(l.substr(key.size()));
            return std::string();
        };
        EXPECT_EQ(std::to_string(t.HeaderLength()), value("Header length:\t"));
        EXPECT_EQ(std::to_string(t.RecordLength()), value("Record length:\t"));
        EXPECT_EQ(std::to_string(t.FieldCount()), value("Num fields:\t"));
        // Skips to the column heading of the field list. Field lines follow in table order, and
        // the ++at below steps past the heading before each read.
        while (at < oracle.size() && oracle[at].rfind("Num\tName", 0) != 0)
            ++at;
        for (const LGO_FieldDesc& f : t.Fields()) {
            ASSERT_LT(++at, oracle.size());
            std::istringstream in(oracle[at]);
            std::string num, name, type;
            int len = 0, dec = 0;
            in >> num >> name >> type >> len >> dec;
            EXPECT_EQ(name, dbfvalue::upper(f.Name)); // Perl XBase shows names upper-cased
            EXPECT_EQ(type, std::string(1, f.Type));
            EXPECT_EQ(len, f.Length);
            EXPECT_EQ(dec, f.Decimals);
        }
        while (at < oracle.size() && oracle[at].rfind("--- records", 0) != 0)
            ++at;
        // Steps past the "--- records" marker to the first record row.
        ++at;
        size_t live = 0;
        t.SetReadAhead(true);
        for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof(); t.GotoRecord(LGO_dBaseDBF::Next)) {
            if (t.Deleted())
                continue; // Perl XBase skips deleted records
            // Oracle rows are indexed by live, which counts only records not deleted, so the i-th
            // live record meets the i-th dumped row.
            ASSERT_LT(at + live, oracle.size());
            const std::vector<std::string> theirs = splitTabs(oracle[at + live]);
            ASSERT_EQ(theirs.size(), t.Fields().size()) << oracle[at + live];
            for (const LGO_FieldDesc& f : t.Fields())
                expectSameField(t, f, theirs[static_cast<size_t>(f.Number - 1)],
                                "record " + std::to_string(t.RecNo()) + " field " + f.Name);
            ++live;
        }
        // Fails if any dumped rows are left after the last live record.
        EXPECT_EQ(at + live, oracle.size());
    }
}

// A table made and filled here, with the values that are easy to get wrong.
class PeerWrite : public ::testing::Test
{
protected:
    TempDir dir;
    std::string path;
    struct Row
    {
        int pk, page;
        const char* datum;
        const char* keywords;
        double left;
        bool deleted;
    };
    // Record 3 is deleted. Rows 2 and 5 have no date. Row 4's keywords do not fit CP850, and row 5
    // has a negative PK and empty keywords.
    std::vector<Row> rows = {
        {1, 5, "20240131", "Holiday", 12.5, false},
        {2, 8005, "", "Ferien in Zürich", -0.1, false},
        {3, 1, "19800101", "gone", 0, true},
        {4, 20, "20000229", "Ελληνικά 北京 € 🌊", 1234567.89, false},
        {-5, 0, "", "", -9999.99, false},
    };
    void SetUp() override
    {
        path = dir.file("album.dbf");
        createAlbumTable(path);
        LGO_dBaseFld t(path, true, true);
        for (const Row& r : rows) {
            t.BlankRecord();
            t.SetFieldNumber(t.FindField("PK"), r.pk);
            t.SetFieldNumber(t.FindField("PAGE"), r.page);
            t.PutFieldValue("DATUM", r.datum);
            // fromUtf8 fits the keywords into 64 bytes, as CP850 or as marked UTF-8, so each peer
            // sees the stored bytes the engine writes.
            t.SetFieldText(t.FindField("KEYWORDS"), oemtext::fromUtf8(r.keywords, 64));
            t.SetFieldNumber(t.FindField("LEFT"), r.left);
            t.SetFieldText(t.FindField("IMAGE"), "00000042.jpg");
            t.AppendRecord();
            // The record is marked deleted after it is appended, so it stays in the file and
            // counts toward the header's record total.
            if (r.deleted)
                t.DeleteRecord();
        }
    }
    // A peer's tab-separated rows against the live rows; keywords is the
    // check of the KEYWORDS column, which each peer decodes its own way.
    void expectRows(const std::string& out, const std::function<void(const std::string&, const Row&)>& keywords) const
    {
        const std::vector<std::string> got = lines(out);
        const std::vector<Row> want = live();
        ASSERT_EQ(got.size(), want.size()) << out;
        for (size_t i = 0; i < want.size(); ++i) {
            const std::vector<std::string> f = splitTabs(got[i]);
            // Each row must have 13 columns, but only PK, PAGE, DATUM, KEYWORDS, LEFT and IMAGE
            // are checked.
            ASSERT_EQ(f.size(), 13u) << got[i];
            EXPECT_EQ(std::stod(f[0]), want[i].pk);
            EXPECT_EQ(std::stod(f[1]), want[i].page);
            // An empty date comes out as "<NULL>" from dbf_dump and "" from the script; both
            // compare equal to an empty datum.
            EXPECT_EQ(f[2] == "<NULL>" ? "" : f[2], want[i].datum);
            keywords(f[3], want[i]);
            EXPECT_NEAR(std::stod(f[4]), want[i].left, 1e-9);
            EXPECT_EQ(f[11], "00000042.jpg");
        }
    }
    std::vector<Row> live() const
    {
        std::vector<Row> out;
        for (const Row& r : rows)
            if (!r.deleted)
                out.push_back(r);
        return out;
    }
};

TEST_F(PeerWrite, PerlXBaseReadsWhatWeWrite)
{
    // The tab separator and "<NULL>" for undefined values match splitTabs and the "<NULL>" checks
    // in expectRows.
    const ToolResult r = runTool("dbf_dump --fs '\t' --undef '<NULL>' " + shellQuote(path));
    ASSERT_EQ(r.status, 0) << "dbf_dump (libdbd-xbase-perl) must be installed";
    // Perl XBase gives the stored bytes: CP850, or the marked UTF-8.
    expectRows(r.out, [](const std::string& theirs, const Row& row) {
        EXPECT_EQ(oemtext::toUtf8(theirs == "<NULL>" ? "" : theirs), row.keywords);
    });
    const ToolResult info = runTool("dbf_dump --info " + shellQuote(path));
    // The count is 5 because it includes the deleted record 3, while expectRows sees only the 4
    // live rows.
    EXPECT_NE(info.out.find("Num of records:\t5"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Header length:\t449"), std::string::npos);
    EXPECT_NE(info.out.find("Record length:\t177"), std::string::npos);
}

TEST_F(PeerWrite, Python3DbfreadReadsWhatWeWrite)
{
    // The script prints None as "", dates as YYYYMMDD (isoformat without dashes) and everything
    // else through str(). Strict decoding makes bytes that do not decode fail the script with a
    // nonzero status.
    const std::string script =
        "import dbfread, sys\n"
        "for r in dbfread.DBF(sys.argv[1], encoding='cp850', char_decode_errors='strict'):\n"
        "    print('\\t'.join(['' if v is None else (v.isoformat().replace('-', '') if hasattr(v, 'isoformat') else str(v)) for v in r.values()]))\n";
    const std::string scriptPath = dir.write("read.py", script);
    const ToolResult r = runTool("/usr/bin/python3 " + shellQuote(scriptPath) + " " + shellQuote(path));
    ASSERT_EQ(r.status, 0) << "python3-dbfread must be installed";
    // dbfread decodes CP850 itself.
    expectRows(r.out, [](const std::string& theirs, const Row& row) {
        // Only keywords that fit CP850 are compared, because dbfread decodes marked UTF-8 bytes as
        // CP850 characters, not as the original text.
        if (oemtext::fitsCp850(row.keywords)) {
            EXPECT_EQ(theirs, row.keywords);
        }
    });
}

} // namespace
