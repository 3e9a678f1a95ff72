// The DBF table file: layout byte for byte, field encodings, record
// operations, locking, packing and damaged files.
#include "albumtable.h"

#include "dbase/dbasefld.h"
#include "dbase/dbfbuild.h"
#include "dbase/dbfvalues.h"
#include "dbase/ledgererror.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {


// Fixture for the TEST_F cases: each gets its own TempDir and, before the body runs, a fresh album
// table with 13 fields and no records, so the byte offsets below assume that empty layout.
class DbfTest : public ::testing::Test
{
protected:
    TempDir dir;
    std::string album() const { return dir.file("album.dbf"); }
    void SetUp() override { createAlbumTable(album()); }
};

TEST_F(DbfTest, NewAlbumTableIsByteExact)
{
    const std::string b = readFileBytes(album());
    // 450 bytes = 32-byte file header + 13 descriptors of 32 bytes + the 0x0D terminator (449, the
    // stored header length) + the 0x1A end byte, with no records between.
    ASSERT_EQ(b.size(), 450u);
    EXPECT_EQ(uint8_t(b[0]), 0x03);
    EXPECT_EQ(le32(b, 4), 0u);
    EXPECT_EQ(le16(b, 8), 449);
    // Record length 177 is the deletion flag byte plus the field lengths 8+8+8+64+6×10+4+12+12 =
    // 176.
    EXPECT_EQ(le16(b, 10), 177);
    EXPECT_EQ(uint8_t(b[448]), 0x0D);
    EXPECT_EQ(uint8_t(b[449]), 0x1A);
    // Reserved header bytes the writer must leave at zero.
    for (size_t i : {12, 13, 14, 15, 16, 20, 24, 28, 29, 30, 31})
        EXPECT_EQ(b[i], 0) << "header byte " << i;
    const struct { const char* name; char type; int len, dec; } want[] = {
        {"PK", 'N', 8, 0},     {"PAGE", 'N', 8, 0},   {"DATUM", 'D', 8, 0},   {"KEYWORDS", 'C', 64, 0},
        {"LEFT", 'N', 10, 2},  {"TOP", 'N', 10, 2},   {"WIDTH", 'N', 10, 2},  {"HEIGHT", 'N', 10, 2},
        {"OWIDTH", 'N', 10, 2}, {"OHEIGHT", 'N', 10, 2}, {"ZORDER", 'N', 4, 0}, {"IMAGE", 'C', 12, 0},
        {"THUMB", 'C', 12, 0}};
    // Descriptor i starts at 32 + 32·i: the name padded with NULs to 11 bytes, the type at 11, the
    // length at 16 and the decimals at 17, with bytes 12–15 and 18–31 zero.
    for (size_t i = 0; i < 13; ++i) {
        const std::string d = b.substr(32 + 32 * i, 32);
        std::string name(11, '\0');
        std::memcpy(name.data(), want[i].name, std::strlen(want[i].name));
        EXPECT_EQ(d.substr(0, 11), name);
        EXPECT_EQ(d[11], want[i].type);
        EXPECT_EQ(uint8_t(d[16]), want[i].len);
        EXPECT_EQ(uint8_t(d[17]), want[i].dec);
        EXPECT_EQ(d.substr(12, 4), std::string(4, '\0'));
        EXPECT_EQ(d.substr(18), std::string(14, '\0'));
    }
    LGO_dBaseFld t(album(), false, false);
    // Offsets count from the record start, where byte 0 is the deletion flag: 1 + PK 8 + PAGE 8 +
    // DATUM 8 = 25.
    EXPECT_EQ(t.Fields()[3].Offset, 25); // 1 + 8 + 8 + 8
    // Number is 1-based, so the thirteenth descriptor holds 13.
    EXPECT_EQ(t.Fields()[12].Number, 13);
}

TEST_F(DbfTest, AppendToEmptyTableWrites178BytesAt449)
{
    {
        LGO_dBaseFld t(album(), true, true);
        t.BlankRecord();
        // A new record holds the number 0 formatted to each numeric field.
        EXPECT_EQ(t.FieldText("PK"), "       0");
        EXPECT_EQ(t.FieldText("LEFT"), "      0.00");
        EXPECT_EQ(t.FieldText("ZORDER"), "   0");
        // Date and character fields start as blanks instead.
        EXPECT_EQ(t.FieldText("DATUM"), std::string(8, ' '));
        EXPECT_EQ(t.FieldText("KEYWORDS"), std::string(64, ' '));
        t.AppendRecord();
        // After an append, RecNo points at the new record.
        EXPECT_EQ(t.RecNo(), 1);
    }
    const std::string b = readFileBytes(album());
    // 627 = the 449-byte header + one 177-byte record + the 0x1A end byte, which moves past the
    // new record; the flag at 449 is a blank for a live record.
    ASSERT_EQ(b.size(), 627u);
    EXPECT_EQ(le32(b, 4), 1u);
    EXPECT_EQ(b[449], ' ');
    EXPECT_EQ(uint8_t(b[626]), 0x1A);
    // The header carries today's date (year mod 100) and a change stamp.
    const long today = dbfvalue::today();
    int y, m, d;
    dbfvalue::dateFromDay(today, &y, &m, &d);
    EXPECT_EQ(uint8_t(b[1]), y % 100);
    EXPECT_EQ(uint8_t(b[2]), m);
    EXPECT_EQ(uint8_t(b[3]), d);
    // The stamp at offset 16 is only checked against an upper bound, not an exact value.
    EXPECT_LT(le32(b, 16), uint32_t(24 * 64 * 64 * 1024));
}

TEST_F(DbfTest, NumberEncodingsAndRefusals)
{
    LGO_dBaseFld t(album(), false, true);
    t.BlankRecord();
    // Values are right-aligned in the field width with the field's decimals. -0.001 rounds to 0.00
    // with no sign. 2.675 gives 2.67 because the double lies just below it. 0.125 gives 0.12, so
    // an exact tie is not rounded up.
    const struct { const char* field; double value; const char* text; } cases[] = {
        {"PK", 5, "       5"},           {"LEFT", 12.5, "     12.50"},     {"LEFT", -0.1, "     -0.10"},
        {"ZORDER", 0, "   0"},           {"LEFT", 1234567.891, "1234567.89"}, {"LEFT", -0.001, "      0.00"},
        {"PK", -1234567, "-1234567"},    {"LEFT", 2.675, "      2.67"},    {"TOP", 0.125, "      0.12"},
    };
    for (const auto& c : cases) {
        t.SetFieldNumber(t.FindField(c.field), c.value);
        EXPECT_EQ(t.FieldText(c.field), c.text) << c.field << " " << c.value;
    }
    t.SetFieldNumber(t.FindField("PK"), 42);
    // 123456789 needs 9 characters against PK's 8, and -12345678 needs 9 with its sign; both are
    // refused and the field keeps its prior text.
    EXPECT_EQ(errorOf([&] { t.SetFieldNumber(t.FindField("PK"), 123456789); }),
              "Number too large to fit in field - PK - 123456789");
    EXPECT_EQ(t.FieldText("PK"), "      42"); // left as it was
    EXPECT_EQ(errorOf([&] { t.SetFieldNumber(t.FindField("PK"), -12345678); }),
              "Number too large to fit in field - PK - -12345678");
    // Infinity only has to raise some error; its text is not fixed.
    EXPECT_NE(errorOf([&] { t.SetFieldNumber(t.FindField("PK"), 1.0 / 0.0); }), "(no error)");
    // Wrong-type errors name the field by full path, unlike invalid-number errors, which use the
    // table name.
    EXPECT_EQ(errorOf([&] { t.SetFieldNumber(t.FindField("KEYWORDS"), 1); }),
              "dBase field is of incorrect type - " + t.FullPath() + "->KEYWORDS");
}

TEST_F(DbfTest, ReadingNumbersAndTheInvalidNumberMessage)
{
    LGO_dBaseFld t(album(), false, true);
    t.BlankRecord();
    const auto& left = t.FindField("LEFT");
    // Blanks read as 0; a leading sign, an exponent or a missing integer part are accepted.
    const struct { const char* text; double value; } ok[] = {
        {"   12.5   ", 12.5}, {"          ", 0}, {"  -3.25   ", -3.25}, {"     +7.00", 7},
        {"    1.5e2 ", 150},  {"       .50", 0.5},
    };
    for (const auto& c : ok) {
        t.SetFieldText(left, c.text);
        std::memcpy(t.RecordBuffer() + left.Offset, c.text, 10); // raw, as another program wrote it
        EXPECT_DOUBLE_EQ(t.FieldNumber(left), c.value) << c.text;
    }
    // A comma decimal, an embedded blank, hex, inf, a doubled sign and a row of asterisks are all
    // refused when read. The message quotes the text with trailing blanks removed and names the
    // table ALBUM, the upper-cased base file name.
    for (const char* bad : {"12,5      ", "1 2       ", "0x10      ", "inf       ", "--1       ", "*****     "}) {
        std::memcpy(t.RecordBuffer() + left.Offset, bad, 10);
        const std::string trimmed = dbfvalue::trimRight(bad);
        EXPECT_EQ(errorOf([&] { t.FieldNumber(left); }),
                  "dBase field is of incorrect type - Invalid number in field ALBUM->LEFT (" + trimmed + ")");
    }
    // PutFieldValue parses its text through the same check, so the same message results.
    EXPECT_EQ(errorOf([&] { t.PutFieldValue(left, "abc"); }),
              "dBase field is of incorrect type - Invalid number in field ALBUM->LEFT (abc)");
}

TEST_F(DbfTest, DatesAsJulianDayNumbers)
{
    // Days are Julian day numbers: 1980-01-01 is 2444240 and 1899-12-30 is 2415019.
    EXPECT_EQ(dbfvalue::dayFromDate(1980, 1, 1), 2444240);
    EXPECT_EQ(dbfvalue::dayFromDate(1899, 12, 30), 2415019);
    EXPECT_EQ(dbfvalue::dtos(2444240), "19800101");
    // Zero or a negative day formats as eight blanks, the empty date.
    EXPECT_EQ(dbfvalue::dtos(0), "        ");
    EXPECT_EQ(dbfvalue::dtos(-5), "        ");
    LGO_dBaseFld t(album(), false, true);
    t.BlankRecord();
    const auto& datum = t.FindField("DATUM");
    // Zeros and blanks read as 0. An impossible month, or a 29 February outside a leap year, reads
    // as 2415019 rather than failing. 2024 is a leap year, so its 29 February is a real day.
    const struct { const char* text; long day; } cases[] = {
        {"00000000", 0}, {"        ", 0}, {"20241301", 2415019}, {"20230229", 2415019},
        {"19800101", 2444240}, {"20240229", dbfvalue::dayFromDate(2024, 2, 29)},
    };
    for (const auto& c : cases) {
        std::memcpy(t.RecordBuffer() + datum.Offset, c.text, 8);
        EXPECT_EQ(t.FieldDay(datum), c.day) << c.text;
    }
    // Text that is not eight digits is an error when read.
    std::memcpy(t.RecordBuffer() + datum.Offset, "2024-1-1", 8);
    EXPECT_EQ(errorOf([&] { t.FieldDay(datum); }),
              "dBase field is of incorrect type - Invalid date in field ALBUM->DATUM (2024-1-1)");
    // PutFieldValue accepts the dashed form and stores the eight-digit form; FieldDisplay gives it
    // back with dashes and shows day 0 as empty.
    t.PutFieldValue(datum, "1980-01-01");
    EXPECT_EQ(t.FieldText(datum), "19800101");
    EXPECT_EQ(t.FieldDisplay(datum), "1980-01-01");
    t.SetFieldDay(datum, 0);
    EXPECT_EQ(t.FieldText(datum), "        ");
    EXPECT_EQ(t.FieldDisplay(datum), "");
}

TEST_F(DbfTest, DisplayAndPutFieldValueByType)
{
    TempDir d;
    TCreateLedgerDataSet c;
    // Each line is name;type;length;decimals. The M field makes CreateTableFile write a .dbt memo
    // file next to the table and set version 0x83.
    c.CreateFields = {"N;N;6;2", "F;F;5;0", "L;L;1;0", "C;C;5;0", "M;M;10;0"};
    ASSERT_TRUE(c.CreateTableFile(d.file("t.dbf")));
    EXPECT_TRUE(fileExists(d.file("t.dbt")));
    LGO_dBaseFld t(d.file("t.dbf"), false, true);
    EXPECT_EQ(t.Version(), 0x83);
    t.BlankRecord();
    // A blank record shows N with its decimals, L as F and an empty memo as the lower-case marker.
    EXPECT_EQ(t.FieldDisplay("N"), "0.00");
    EXPECT_EQ(t.FieldDisplay("L"), "F");
    EXPECT_EQ(t.FieldDisplay("M"), "---memo---");
    const auto& l = t.FindField("L");
    // T, y, J and 2 read as true; f, N, the empty string and 0 read as false. Either way the
    // stored byte is T or F.
    const struct { const char* in; bool out; } logical[] = {
        {"T", true}, {"y", true}, {"J", true}, {"f", false}, {"N", false}, {"", false}, {"2", true}, {"0", false}};
    for (const auto& v : logical) {
        t.PutFieldValue(l, v.in);
        EXPECT_EQ(t.FieldLogical(l), v.out) << v.in;
        EXPECT_EQ(t.FieldText(l), v.out ? "T" : "F");
    }
    // Text that is none of these throws ELedgerError.
    EXPECT_THROW(t.PutFieldValue(l, "maybe"), ELedgerError);
    // Character values longer than the field are cut to its length, here 5.
    t.PutFieldValue("C", "abcdefgh");
    EXPECT_EQ(t.FieldText("C"), "abcde");
    // Numeric text is parsed and rewritten with the field's 2 decimals, right-aligned in 6.
    t.PutFieldValue("N", "  3.14159 ");
    EXPECT_EQ(t.FieldText("N"), "  3.14");
    // Once the memo field holds text, here 7, the marker turns upper case.
    t.SetFieldText(t.FindField("M"), "7");
    EXPECT_EQ(t.FieldDisplay("M"), "---MEMO---");
    // Unknown names throw with the full path.
    EXPECT_EQ(errorOf([&] { t.FindField("NOPE"); }), "dBase field name is invalid - " + t.FullPath() + "->NOPE");
    EXPECT_EQ(&t.FindField("n  "), &t.FindField("N")); // case and trailing blanks do not matter
}

TEST_F(DbfTest, CountComesFromTheFileSize)
{
    {
        LGO_dBaseFld t(album(), false, true);
        // Appends PK 1 to 12, then closes the writer before the file is edited.
        for (int i = 0; i < 12; ++i) {
            t.BlankRecord();
            t.SetFieldNumber(t.FindField("PK"), i + 1);
            t.AppendRecord();
        }
    }
    std::string b = readFileBytes(album());
    // Byte 4 is the low byte of the record count, so the header now says 10 while the file holds
    // 12 records.
    b[4] = 10; // the header claims 10
    std::ofstream(album(), std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
    LGO_dBaseFld t(album(), true, false);
    // The count comes from how many whole records fit after the header, not from byte 4.
    EXPECT_EQ(t.RecordCount(), 12u);
    t.GotoRecord(12);
    EXPECT_EQ(t.FieldNumber("PK"), 12);
    t.GotoRecord(LGO_dBaseDBF::Next); // count + 1
    EXPECT_TRUE(t.Eof());
    // 14 is beyond count + 1 and is refused with the path; negative numbers throw too.
    EXPECT_EQ(errorOf([&] { t.GotoRecord(14); }), "dBase record request beyond EOF - " + t.FullPath());
    EXPECT_THROW(t.GotoRecord(-9), ELedgerError);
    t.GotoRecord(LGO_dBaseDBF::First);
    // Prior from the first record sets Bof and leaves RecNo at 1.
    t.GotoRecord(LGO_dBaseDBF::Prior);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 1);
    // Another writer appends: a read past the known end picks it up.
    {
        LGO_dBaseFld w(album(), true, true);
        w.BlankRecord();
        w.SetFieldNumber(w.FindField("PK"), 13);
        w.AppendRecord();
    }
    // Asking for 13 makes the reader recheck the file size instead of reporting Eof, and it flags
    // that another open changed the table.
    t.GotoRecord(13);
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.FieldNumber("PK"), 13);
    EXPECT_TRUE(t.ChangedByOthers());
}

TEST_F(DbfTest, WriteDeleteRecallAndTheNotificationHook)
{
    // Subclass that logs each Notify(code, record) call in order so the sequence can be compared.
    struct Recorder : LGO_dBaseFld
    {
        using LGO_dBaseFld::LGO_dBaseFld;
        std::vector<std::pair<int, long>> calls;
        void Notify(int code, long rec) override { calls.emplace_back(code, rec); }
    };
    Recorder t(album(), false, true);
    t.BlankRecord();
    t.AppendRecord();
    t.BlankRecord();
    t.AppendRecord();
    // Clears the calls made by the two appends so only the later ones are compared.
    t.calls.clear();
    t.GotoRecord(1);
    t.SetFieldNumber(t.FindField("PAGE"), 3);
    // FieldChanged takes the 1-based field number, and PAGE is field 2.
    EXPECT_TRUE(t.FieldChanged(2));
    EXPECT_TRUE(t.RecordChanged());
    t.WriteRecord(1);
    // Writing clears the changed state.
    EXPECT_FALSE(t.RecordChanged());
    t.DeleteRecord();
    t.DeleteRecord(); // already deleted: nothing written
    // The write logs (4,1),(6,1), and each delete logs (5,1),(7,1), the second one too even though
    // it writes nothing.
    const std::vector<std::pair<int, long>> want = {{4, 1}, {6, 1}, {5, 1}, {7, 1}, {5, 1}, {7, 1}};
    EXPECT_EQ(t.calls, want);
    t.GotoRecord(1);
    EXPECT_TRUE(t.Deleted());
    // A deleted record keeps its data and reads back with Deleted() true.
    EXPECT_EQ(t.FieldNumber("PAGE"), 3);
    t.RecallRecord();
    t.GotoRecord(1);
    EXPECT_FALSE(t.Deleted());
    t.calls.clear();
    t.BlankRecord();
    t.WriteRecord(99); // outside 1..count: appends
    EXPECT_EQ(t.RecordCount(), 3u);
    // An append through WriteRecord reports record 0 in its final call.
    EXPECT_EQ(t.calls.back(), std::make_pair(7, 0L));
}

TEST_F(DbfTest, PackRefusesASharedTableAndCompactsAnExclusiveOne)
{
    {
        LGO_dBaseFld t(album(), false, true);
        for (int i = 1; i <= 5; ++i) {
            t.BlankRecord();
            t.SetFieldNumber(t.FindField("PK"), i);
            t.AppendRecord();
        }
        // Records 2 and 4 are marked deleted before the writer closes.
        t.GotoRecord(2);
        t.DeleteRecord();
        t.GotoRecord(4);
        t.DeleteRecord();
    }
    const std::string before = readFileBytes(album());
    {
        LGO_dBaseFld t(album(), true, true);
        // The (true, true) open may not pack; the error carries the path, and the file stays byte
        // for byte the same.
        EXPECT_EQ(errorOf([&] { t.PackRecords(); }), "File access denied - " + t.FullPath());
    }
    EXPECT_EQ(readFileBytes(album()), before);
    std::vector<std::vector<int>> progress;
    LGO_dBaseFld t(album(), false, true);
    // The callback gets three ints per step; only the first, fourth and last of the seven calls
    // are pinned.
    EXPECT_TRUE(t.PackRecords([&](int a, int b, int c) { progress.push_back({a, b, c}); }));
    EXPECT_EQ(t.RecordCount(), 3u);
    std::vector<double> pks;
    for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof(); t.GotoRecord(LGO_dBaseDBF::Next))
        pks.push_back(t.FieldNumber("PK"));
    EXPECT_EQ(pks, (std::vector<double>{1, 3, 5}));
    const std::string after = readFileBytes(album());
    // Packed size is the 449-byte header + 3 × 177 + the 0x1A end byte, and the header count is
    // set to 3.
    EXPECT_EQ(after.size(), 449u + 3 * 177 + 1);
    EXPECT_EQ(uint8_t(after.back()), 0x1A);
    EXPECT_EQ(le32(after, 4), 3u);
    ASSERT_EQ(progress.size(), 7u);
    EXPECT_EQ(progress.front(), (std::vector<int>{-1, 11, 5}));
    EXPECT_EQ(progress[3], (std::vector<int>{11, 3, 0}));
    EXPECT_EQ(progress.back(), (std::vector<int>{0, 0, 0}));
    // A second pack with no deleted records returns false.
    EXPECT_FALSE(t.PackRecords()); // nothing left to remove
}

TEST_F(DbfTest, LocksFollowTheProtocolAndTheCountRules)
{
    LGO_dBaseFld a(album(), true, true);
    LGO_dBaseFld b(album(), true, true);
    // Three records, so that records 1 to 3 exist for the locks below.
    for (int i = 0; i < 3; ++i) {
        a.BlankRecord();
        a.AppendRecord();
    }
    // Two opens conflict like two processes (OFD locks belong to the open).
    ASSERT_TRUE(a.LockRecord(1));
    EXPECT_TRUE(a.LockRecord(1)); // the same region only counts
    EXPECT_EQ(a.File().LockCount(), 2);
    // One open holds at most one region; a request for another fails with LockError 33 instead of
    // taking a second lock.
    EXPECT_FALSE(a.LockRecord(2)); // another region while one is held
    EXPECT_EQ(a.LockError(), 33);
    EXPECT_FALSE(b.LockRecord(1));
    EXPECT_EQ(b.LockError(), 33);
    // b can take a different record while a holds record 1, and UnlockTable drops it again.
    EXPECT_TRUE(b.LockRecord(2));
    EXPECT_TRUE(b.UnlockTable());
    EXPECT_FALSE(b.LockTable()); // a's record lock lies in the table range
    // a locked record 1 twice, so it takes two UnlockTable calls to reach count 0 and let b lock
    // the table.
    EXPECT_TRUE(a.UnlockTable());
    EXPECT_FALSE(b.LockTable());
    EXPECT_TRUE(a.UnlockTable());
    EXPECT_EQ(a.File().LockCount(), 0);
    ASSERT_TRUE(b.LockTable());
    EXPECT_TRUE(b.TableLocked());
    // A table lock held by b also blocks a's append lock.
    EXPECT_FALSE(a.LockAppend());
    EXPECT_TRUE(b.LockRecord(3)); // while the table is locked, requests only count
    EXPECT_EQ(b.File().LockCount(), 2);
    // The extra count means two unlocks before the table lock is really gone.
    EXPECT_TRUE(b.UnlockTable());
    EXPECT_TRUE(b.UnlockTable());
    EXPECT_FALSE(b.TableLocked());
    // With b fully unlocked, a can take the append lock.
    EXPECT_TRUE(a.LockAppend());
    a.UnlockTable();

    // The regions of each protocol, seen from a second open.
    // Under the default protocols a record lock also holds the byte that a
    // holder with an index attached takes (0x7FFFFFFE - r), so both exclude
    // each other.
    const struct { TlgLokProtocol p; uint64_t record3, twin, append; } protocols[] = {
        {TlgLokProtocol::Default, 0x40000000ull + 449 + 2 * 177, 0x7FFFFFFEull - 3, 0x7FFFFFFE},
        {TlgLokProtocol::DB4Lock, 0xEFFFFFFFull - 3 - 1, 0, 0xEFFFFFFF},
        {TlgLokProtocol::ClipLock, 1000000003, 0, 1000000000},
    };
    // For each protocol, a locks record 3 and a separate OsFile probe tries single bytes. Failing
    // at the expected byte and succeeding one past it shows the lock covers exactly that byte. The
    // Default record byte is 0x40000000 + header 449 + (3 − 1) × 177. A zero twin means the
    // protocol takes no second byte.
    for (const auto& pr : protocols) {
        a.SetLockProtocol(pr.p);
        ASSERT_TRUE(a.LockRecord(3));
        OsFile probe;
        ASSERT_TRUE(probe.open(a.FullPath(), OsFile::ReadWrite, OsFile::DenyNone, OsFile::OpenExisting));
        EXPECT_FALSE(probe.lock(pr.record3, 1));
        EXPECT_TRUE(probe.lock(pr.record3 + 1, 1));
        if (pr.twin) {
            EXPECT_FALSE(probe.lock(pr.twin, 1));
            EXPECT_TRUE(probe.lock(pr.twin + 1, 1));
        }
        // Release the record lock first, so any probe failure that follows comes only from the
        // append byte.
        a.UnlockTable();
        ASSERT_TRUE(a.LockAppend());
        EXPECT_FALSE(probe.lock(pr.append, 1));
        a.UnlockTable();
    }
}

TEST_F(DbfTest, ExclusiveOpensDenyOthers)
{
    // While a (true, false) open is held, a (false, true) open fails.
    LGO_dBaseFld shared(album(), true, false);
    EXPECT_EQ(errorOf([&] { LGO_dBaseFld x(album(), false, true); }), "File access denied - " + shared.FullPath());
    // The same failure, caught directly: code 32 with subcode 1107, the pair that gives the
    // access-denied text.
    try {
        LGO_dBaseFld x(album(), false, true);
    } catch (const ELedgerError& e) {
        EXPECT_EQ(e.code(), 32);
        EXPECT_EQ(e.subCode(), 1107);
    }
}

TEST_F(DbfTest, ReadAheadServesSequentialPassesAndSeesOwnWrites)
{
    LGO_dBaseFld t(album(), false, true);
    for (int i = 1; i <= 400; ++i) { // more than one 32768-byte block (185 records)
        t.BlankRecord();
        t.SetFieldNumber(t.FindField("PK"), i);
        t.AppendRecord();
    }
    // Read-ahead is switched on after the appends, so the pass below reads the file in blocks.
    t.SetReadAhead(true);
    int n = 0;
    for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof(); t.GotoRecord(LGO_dBaseDBF::Next)) {
        ++n;
        ASSERT_EQ(t.FieldNumber("PK"), n);
        // Writes record 10 in the middle of the pass; the later GotoRecord(10) must see PAGE 7, so
        // the write reaches what is read back.
        if (n == 10) {
            t.SetFieldNumber(t.FindField("PAGE"), 7);
            t.WriteRecord(10);
        }
    }
    EXPECT_EQ(n, 400);
    t.GotoRecord(10);
    EXPECT_EQ(t.FieldNumber("PAGE"), 7);
    // Once read-ahead is disallowed, SetReadAhead(true) has no effect.
    t.SetReadAheadAllowed(false);
    t.SetReadAhead(true);
    EXPECT_FALSE(t.ReadAhead());
}

TEST(DbfCreate, FieldLinesAreCheckedBeforeAnythingIsWritten)
{
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    // Each list fails as a whole with the same message and leaves no file. The cases are an empty
    // list, a duplicate name ignoring case, a two-letter type, an empty type, a non-numeric
    // length, missing decimals, a name alone, an empty name, negative decimals, and names equal in
    // their first 10 characters.
    const std::vector<std::vector<std::string>> invalid = {
        {},
        {"PK;N;8;0", "pk;N;8;0"},
        {"PK;NN;8;0"},
        {"PK;;8;0"},
        {"PK;N;x;0"},
        {"PK;N;8"},
        {"PK"},
        {";N;8;0"},
        {"PK;N;8;-1"},
        {"LONGFIELDNAME1;N;8;0", "LONGFIELDNAME2;N;8;0"}, // both are LONGFIELDN
    };
    for (const auto& lines : invalid) {
        TCreateLedgerDataSet c;
        c.CreateFields = lines;
        EXPECT_EQ(errorOf([&] { c.CreateTableFile(path); }), "Field list is invalid") << ::testing::PrintToString(lines);
        EXPECT_FALSE(fileExists(path));
    }
    // Lines that read but would make an unusable file.
    const std::vector<std::string> refused = {"N;N;4;8", "N;N;256;0", "C;C;70000;0", "X;X;1;0", "1A;C;5;0",
                                              "N;N;3;2"};
    for (const auto& line : refused) {
        TCreateLedgerDataSet c;
        c.CreateFields = {line};
        EXPECT_THROW(c.CreateTableFile(path), ELedgerError) << line;
        EXPECT_FALSE(fileExists(path));
    }
    // Trailing blanks and semicolons, decimals read from at most 3 characters,
    // a long C field through the decimals byte, D and L lengths fixed.
    TCreateLedgerDataSet c;
    // Names become upper case and the C length of 300 is kept. D becomes 8 and L becomes 1
    // whatever is given, and the decimals come from "003".
    c.CreateFields = {"name;c;300;0 ;; ", "when;D;3;0", "ok;L;5;0", "amount;N;12;0034"};
    ASSERT_TRUE(c.CreateTableFile(path));
    LGO_dBaseFld t(path, false, false);
    ASSERT_EQ(t.FieldCount(), 4);
    EXPECT_EQ(t.Fields()[0].Name, "NAME");
    EXPECT_EQ(t.Fields()[0].Length, 300);
    EXPECT_EQ(t.Fields()[1].Length, 8);
    EXPECT_EQ(t.Fields()[2].Length, 1);
    EXPECT_EQ(t.Fields()[3].Decimals, 3);
    // 322 = deletion flag + 300 + 8 + 1 + 12.
    EXPECT_EQ(t.RecordLength(), 1 + 300 + 8 + 1 + 12);
    const std::string b = readFileBytes(path);
    // A C length above 255 is split: the low byte 44 goes at 16 and the high byte 1 at 17, where
    // decimals would go.
    EXPECT_EQ(uint8_t(b[32 + 16]), 300 % 256);
    EXPECT_EQ(uint8_t(b[32 + 17]), 300 / 256);
}

TEST(DbfCreate, ExistingTableAsksBeforeOverwriting)
{
    TempDir dir;
    const std::string path = dir.write("t.dbf", "keep me");
    ScopedScriptedDialogs dialogs;
    TCreateLedgerDataSet c;
    c.CreateFields = {"PK;N;8;0"};
    // Cancel leaves the existing file and returns false, with exactly one warning asked.
    dialogs.answer(DialogResult::Cancel);
    EXPECT_FALSE(c.CreateTableFile(path));
    EXPECT_EQ(readFileBytes(path), "keep me");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, "Table exists.  Do you want to overwrite?");
    EXPECT_EQ(dialogs.asked()[0].type, MessageType::Warning);
    EXPECT_EQ(dialogs.asked()[0].buttons, unsigned(ButtonOk | ButtonCancel));
    // Ok overwrites with a 66-byte file: the 32-byte header, one descriptor, the 0x0D terminator
    // and the 0x1A end byte.
    dialogs.answer(DialogResult::Ok);
    EXPECT_TRUE(c.CreateTableFile(path));
    EXPECT_EQ(readFileBytes(path).size(), 32u + 32 + 2);
    // AutoOverwrite skips the dialog, so the count of questions stays at 2.
    c.AutoOverwrite = true;
    EXPECT_TRUE(c.CreateTableFile(path));
    EXPECT_EQ(dialogs.asked().size(), 2u);
    // Memo versions of the three builders.
    for (auto [type, version] : {std::pair{TlgDBFTypes::DBaseIII, 0x83}, std::pair{TlgDBFTypes::DBaseIV, 0x8B},
                                 std::pair{TlgDBFTypes::FoxPro2, 0xF5}}) {
        c.DBFType = type;
        c.CreateFields = {"NOTE;M;10;0"};
        ASSERT_TRUE(c.CreateTableFile(path));
        EXPECT_EQ(uint8_t(readFileBytes(path)[0]), version);
    }
    EXPECT_TRUE(fileExists(dir.file("t.fpt")));
}

TEST(DbfErrors, MessageComposition)
{
    // Known codes give "description - context", with the text chosen by the code: 1002 and 32 use
    // their own text whatever the subcode.
    EXPECT_STREQ(ELedgerError(1002, 1207, "/a/B.DBF").what(), "dBase record request beyond EOF - /a/B.DBF");
    EXPECT_STREQ(ELedgerError(32, 1107, "/x").what(), "File access denied - /x");
    // Other codes fall back to "Ledger Error code, SubCode sub.\r context>sub". A negative subcode
    // drops the SubCode part, and an empty context drops everything after \r.
    EXPECT_STREQ(ELedgerError(5117, 5114, "Tag Field is Empty").what(),
                 "Ledger Error 5117, SubCode 5114.\r Tag Field is Empty>5114");
    EXPECT_STREQ(ELedgerError(4242, -7, "ctx").what(), "Ledger Error 4242.\r ctx>-7");
    EXPECT_STREQ(ELedgerError(4242, 1101, "").what(), "Ledger Error 4242, SubCode 1101.\r");
    // Code 2 with subcode 1107 reads as not found, not access denied, so the code picks the text.
    EXPECT_STREQ(ELedgerError(2, 1107, "/missing.dbf").what(), "File not found - /missing.dbf");
}

// Damaged tables: each fails with the header error and the path, never a
// crash or a read outside the file.
std::string validTable()
{
    // Builds a minimal valid table. The header length is 97 = 32 + 2 descriptors + 0x0D. The
    // record length is 9 = flag + NAME C 5 + NUM N 3. One live record and one marked '*' follow,
    // before the 0x1A byte.
    std::string b(32 + 64 + 1, '\0');
    b[0] = 0x03;
    b[8] = 97;
    b[10] = 1 + 5 + 3;
    std::memcpy(&b[32], "NAME", 4);
    b[32 + 11] = 'C';
    b[32 + 16] = 5;
    std::memcpy(&b[64], "NUM", 3);
    b[64 + 11] = 'N';
    b[64 + 16] = 3;
    b[96] = 0x0D;
    return b + " abcde 12" + "*xyz    7" + "\x1A";
}

TEST(DbfDamage, BrokenHeadersFailCleanly)
{
    TempDir dir;
    {
        // The deleted second record still counts and reads, with NUM giving 7.
        LGO_dBaseFld ok(dir.write("ok.dbf", validTable()), false, false);
        EXPECT_EQ(ok.RecordCount(), 2u);
        ok.GotoRecord(2);
        EXPECT_EQ(ok.FieldNumber("NUM"), 7);
    }
    // Copy of the valid table with one byte replaced.
    const auto with = [&](size_t at, char v) {
        std::string b = validTable();
        b[at] = v;
        return b;
    };
    // Each case must fail at open with the header error and path. A value of 2 in byte 9 makes the
    // header 97 + 512, past the file. Record lengths 12 and 8 disagree with the 9 the fields sum
    // to, and a field of 200 runs past the record.
    const struct { const char* what; std::string bytes; } cases[] = {
        {"empty", ""},
        {"short header", validTable().substr(0, 20)},
        {"version 0x04", with(0, 4)},
        {"header length 32", with(8, 32)},
        {"header length past the end", with(9, 2)},
        {"record length 0", with(10, 0)},
        {"record length too long", with(10, 12)},
        {"record length too short", with(10, 8)},
        {"field of length 0", with(64 + 16, 0)},
        {"field past the record", with(64 + 16, 200)},
        {"descriptors cut off", validTable().substr(0, 70)},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write("bad.dbf", c.bytes);
        EXPECT_EQ(errorOf([&] { LGO_dBaseFld t(path, false, false); }), "dBase DBF file header invalid - " + path)
            << c.what;
    }
    // Sample files from the test data directory only have to throw ELedgerError when opened with
    // (true, false).
    for (const char* name : {"mimetype_bad.dbf", "npm-parsedbf_empty.dbf"}) {
        const std::string path = testDataDir() + "/dbase/bad/" + name;
        EXPECT_THROW(LGO_dBaseFld(path, true, false), ELedgerError) << name;
    }
    // A non-numeric N field is an error when read, not when opened.
    std::string b = validTable();
    // Offset 97 + 6 is NUM in record 1, after the flag and NAME's 5 bytes. The open succeeds and
    // only the read fails, naming the table NUM after num.dbf.
    std::memcpy(&b[97 + 6], "1,2", 3);
    LGO_dBaseFld t(dir.write("num.dbf", b), false, false);
    t.GotoRecord(1);
    EXPECT_EQ(errorOf([&] { t.FieldNumber("NUM"); }),
              "dBase field is of incorrect type - Invalid number in field NUM->NUM (1,2)");
}

TEST(DbfDamage, TerminatorTurnedIntoLineFeedStillReads)
{
    // Real readers accept this text-mode transfer damage; so do we.
    LGO_dBaseFld t(testDataDir() + "/dbase/xbase_rooms.dbf", true, false);
    // The sample must still give its 2 fields and 42 records, with a nonblank first ROOMNAME.
    EXPECT_EQ(t.FieldCount(), 2);
    EXPECT_EQ(t.RecordCount(), 42u);
    t.GotoRecord(1);
    EXPECT_FALSE(dbfvalue::trim(t.FieldText("ROOMNAME")).empty());
}

TEST(DbfDamage, TruncatedRecordsAreNotCounted)
{
    TempDir dir;
    std::string b = validTable();
    // Keeps record 1 and 4 bytes of record 2, with no 0x1A byte.
    b.resize(97 + 9 + 4); // the second record cut short
    LGO_dBaseFld t(dir.write("cut.dbf", b), true, false);
    // Only whole records count, so the count is 1; record 2 is then count + 1 and reads as Eof
    // rather than an error.
    EXPECT_EQ(t.RecordCount(), 1u);
    t.GotoRecord(2);
    EXPECT_TRUE(t.Eof());
}

} // namespace
