// folivo-cli table: look into and change dBase tables from the command line,
// through the same engine the program uses. Text is UTF-8 on the terminal
// and CP850 (or marked UTF-8) in the file, as the program stores it.
//
// Changes are safe by default: a change to a table with NDX files beside it
// (an album's PAGES.NDX) is refused unless --index names every one of them,
// so that they are kept current (pack rebuilds them), or --no-index says the
// user knows they will be stale.
#include "tools/cli.h"

#include "dbase/createledgerdataset.h"
#include "dbase/dbasefld.h"
#include "dbase/dbfvalues.h"
#include "dbase/dbhandler.h"
#include "dbase/ledgerdataset.h"
#include "dbase/ledgererror.h"
#include "dbase/lgexpr.h"
#include "dbase/ndxfile.h"
#include "dbase/oemtext.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <iostream>
#include <memory>
#include <optional>
#include <set>

namespace {

// Carries a command-line mistake up to run(), which prints the message and returns ExitUsage; it
// does not derive from std::exception, so handlers for ELedgerError leave it alone.
struct UsageError
{
    std::string message;
};

// A command line taken apart: the options a subcommand accepts, wherever
// they stand, and the rest in order. "--" ends the options.
struct Arguments
{
    // Arguments that are not options, FILE first; every subcommand takes the table path from
    // positional[0].
    std::vector<std::string> positional;
    std::vector<std::string> indexes; // --index NDX, repeatable
    bool noIndex = false;
    bool deleted = false;
    bool overwrite = false;
    std::string filter;
    // Tells an absent --filter from one given with an empty expression; list compiles the
    // expression whenever it was given.
    bool hasFilter = false;
};

struct Subcommand
{
    const char* name;
    const char* usage;   // its lines of the group's help
    const char* options; // the options it accepts, blank-separated
    int minArgs;         // positional arguments, FILE included
    int maxArgs;         // -1: no limit
    // Gets the parsed arguments after their count has been checked against minArgs and maxArgs.
    int (*run)(const Arguments&);
};

// ---- shared helpers ----

// A cell of a listing as the program shows it (C fields translated to
// UTF-8), control bytes written as \xNN. Field types the engine does not
// decode (binary integers, currency, date-times of other writers) show
// their bytes in hex. A cell that does not read shows its bytes as they are
// stored and is reported through *problem.
std::string displayCell(LGO_dBaseFld& t, const LGO_FieldDesc& f, std::string* problem)
{
    // Only these eight type letters are decoded; any other type shows its raw field bytes in hex,
    // two digits a byte, so the bytes 01 A0 show as 0x01A0.
    if (std::string("CNFDLMBG").find(f.Type) == std::string::npos) {
        static const char hex[] = "0123456789ABCDEF";
        std::string s = "0x";
        for (unsigned char c : t.FieldText(f)) {
            s += hex[c >> 4];
            s += hex[c & 15];
        }
        return s;
    }
    try {
        std::string s = t.FieldDisplay(f);
        // Only character fields are converted from the table's code page to UTF-8; printable then
        // writes control bytes as \xNN.
        return dbfvalue::printable(f.Type == 'C' ? oemtext::toUtf8(s) : s);
    } catch (const ELedgerError& e) {
        // Only a field that fails to decode is tolerated; every other engine error still ends the
        // command.
        if (e.code() != lgcode::FieldType)
            throw;
        *problem = e.what();
        // The fallback shows the stored bytes trimmed, with control bytes escaped.
        return dbfvalue::printable(dbfvalue::trim(t.FieldText(f)));
    }
}

// An expression over the table's text, with literals typed in UTF-8.
std::unique_ptr<TlgExpHandler> compileOver(LGO_dBaseFld& t, const std::string& text)
{
    // Field names resolve through the table, so each Evaluate works on the record the table
    // currently holds.
    auto h = std::make_unique<TlgExpHandler>(t.Resolver());
    h->TranslateText = true;
    h->Compile(text);
    return h;
}

// The value of an expression on the current record, or nullopt when one of
// its fields does not read (reported on standard error).
std::optional<TlgValue> evaluateOn(LGO_dBaseFld& t, TlgExpHandler& h)
{
    try {
        return h.Evaluate();
    } catch (const ELedgerError& e) {
        if (e.code() != lgcode::FieldType)
            throw;
        std::cerr << "folivo-cli table: record " << t.RecNo() << ": " << e.what() << "\n";
        return std::nullopt;
    }
}

// Numbers use %.15g, so 0.1 prints as 0.1, 3 as 3 and 1e20 as 1e+20; dates are day numbers shown
// through shortDate.
std::string valueText(const TlgValue& v)
{
    switch (v.type) {
    case lgtype::Character: return dbfvalue::printable(oemtext::toUtf8(v.text));
    case lgtype::Logical: return v.logical ? ".T." : ".F.";
    case lgtype::Date: return dbfvalue::shortDate(static_cast<long>(v.number));
    default: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v.number);
        return buf;
    }
    }
}

std::string absolute(const std::string& path)
{
    // The engine's absolute form of the path, passed through resolvePath; index names are compared
    // and attached in this form.
    return resolvePath(LGO_DiskFile::AbsolutePath(path));
}

// The NDX files in the table's folder, in name order.
std::vector<std::string> indexFilesBeside(const std::string& tablePath)
{
    std::vector<std::string> found;
    const std::string folder = directoryOf(tablePath);
    // An empty folder part stands for the root; a folder that cannot be opened yields no index
    // files, and the check below then refuses nothing.
    DIR* d = opendir(folder.empty() ? "/" : folder.c_str());
    if (!d)
        return found;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // The extension is compared in upper case, so pages.ndx and PAGES.NDX both count; readdir
        // gives no order, hence the sort.
        if (dbfvalue::upper(extensionOf(name)) == ".NDX")
            found.push_back(withTrailingSlash(folder) + name);
    }
    closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

// Refuses a change that would leave an index beside the table stale, unless
// --index names it or --no-index is given.
void checkIndexesBeside(const std::string& tablePath, const Arguments& a)
{
    if (a.noIndex)
        return;
    // The --index names are made absolute so they can be matched as text against the paths built
    // from the table's folder; an --index file that does not lie beside the table is not refused
    // here and is simply attached.
    std::set<std::string> named;
    for (const std::string& n : a.indexes)
        named.insert(absolute(n));
    std::string missing;
    for (const std::string& f : indexFilesBeside(tablePath))
        if (!named.count(f))
            missing += (missing.empty() ? "" : ", ") + f;
    // Every unnamed index is listed in one comma-separated message, before any index is attached
    // or any record changed.
    if (!missing.empty())
        throw UsageError{tablePath + " has index files beside it that this change would leave stale: " + missing +
                         ". Name them with --index to keep them current, or give --no-index"};
}

void attach(LGO_dBHandler& t, const std::vector<std::string>& indexes)
{
    // Each name must exist as a file; the first missing one throws, leaving the indexes named
    // before it attached.
    for (const std::string& n : indexes) {
        const std::string path = absolute(n);
        if (!fileExists(path))
            throw ELedgerError("Cannot find file " + path);
        t.AttachIndex(path);
    }
}

// The table for a change: shared and read-write, its indexes checked and
// attached.
std::unique_ptr<LGO_dBHandler> openForChange(const Arguments& a, bool shared = true)
{
    // The last argument opens the table read-write; pack passes shared=false to have it to itself.
    auto t = std::make_unique<LGO_dBHandler>(a.positional[0], shared, true);
    // The check starts from the engine's full path of the table, not the path as typed, so the
    // indexes are looked for in the folder the table was opened from.
    checkIndexesBeside(t->FullPath(), a);
    attach(*t, a.indexes);
    return t;
}

void putValue(LGO_dBaseFld& t, const std::string& assignment)
{
    // Splits at the first '=', so NOTE=a=b sets NOTE to a=b; no '=' or an empty name such as =x is
    // a usage error, while NAME= gives an empty value.
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError{"expected NAME=VALUE, not '" + assignment + "'"};
    const LGO_FieldDesc& f = t.FindField(assignment.substr(0, eq));
    std::string value = assignment.substr(eq + 1);
    // Character values are converted from UTF-8 to the table's code page, with the field length
    // passed along; other types get the text as typed.
    if (f.Type == 'C')
        value = oemtext::fromUtf8(value, static_cast<size_t>(f.Length));
    t.PutFieldValue(f, value);
}

long recordNumber(const std::string& s)
{
    const auto v = dbfvalue::parseNumber(s);
    // Accepts whole numbers from 1 to 4294967295: 7 and 7.0 give 7, while 0, 2.5 and non-numeric
    // text are usage errors.
    if (!v || *v < 1 || *v != std::floor(*v) || *v > 4294967295.0)
        throw UsageError{"'" + s + "' is not a record number"};
    return static_cast<long>(*v);
}

// The record locked for a change; read under the lock, so from the file.
void lockForChange(LGO_dBHandler& t, long n)
{
    // This first move only proves the record exists: past the end, BeyondEof is raised before any
    // lock is taken.
    t.GotoRecord(n);
    if (t.Eof())
        ledgerRaise(lgcode::BeyondEof, lgcode::SubReadRecord, t.FullPath());
    // A failed lock throws with nothing to undo; callers unlock the table only once this function
    // has returned.
    if (!t.LockRecord(n))
        throw ELedgerError("Record is locked by another user");
    t.GotoRecord(n);
}

// ---- the subcommands ----

int create(const Arguments& a)
{
    TCreateLedgerDataSet c;
    // Every positional argument after FILE is one field line, in order.
    c.CreateFields.assign(a.positional.begin() + 1, a.positional.end());
    std::string path = a.positional[0];
    // A name without an extension gets .dbf, so album becomes album.dbf; a name with any other
    // extension is kept as it is.
    if (extensionOf(path).empty())
        path += ".dbf";
    path = absolute(path);
    // Existence is checked here, before AutoOverwrite is set, so an existing file is replaced only
    // when --overwrite was given.
    if (fileExists(path) && !a.overwrite)
        ledgerRaise(183, 1108, path);
    c.AutoOverwrite = true;
    c.CreateTableFile(path);
    return ExitOk;
}

int append(const Arguments& a)
{
    auto t = openForChange(a);
    // The record buffer is blanked first, so every field not named in an assignment is stored
    // blank.
    t->BlankRecord();
    for (size_t i = 1; i < a.positional.size(); ++i)
        putValue(*t, a.positional[i]);
    t->AppendRecord();
    std::cout << t->RecNo() << "\n";
    return ExitOk;
}

int list(const Arguments& a)
{
    LGO_dBHandler t(a.positional[0], true, false);
    attach(t, a.indexes);
    // The first index named sets the order of the listing, selected by its base name; the others
    // are only attached.
    if (!a.indexes.empty())
        t.SelectMaster(baseNameOf(absolute(a.indexes[0])));
    std::unique_ptr<TlgExpHandler> h;
    if (a.hasFilter) {
        h = compileOver(t, a.filter);
        // An empty expression has no tree and filters nothing; an expression whose type is already
        // known not to be logical is refused before any output.
        if (h->HasTree() && h->ResultType() != lgtype::Logical)
            throw ELedgerError("Filter expression must return boolean result");
    }
    std::string line = "#recno\tdel";
    for (const LGO_FieldDesc& f : t.Fields()) {
        line += '\t';
        line += dbfvalue::printable(f.Name);
    }
    std::cout << line << "\n";
    // --deleted sets UseDeleted for the walk below; the del column shows * for a record marked
    // deleted and a blank otherwise.
    t.UseDeleted = a.deleted;
    // A record or cell that does not read is reported and the listing goes
    // on; the status tells that something was reported.
    bool unread = false;
    for (bool ok = t.MoveTo(LGO_dBHandler::Move::First); ok; ok = t.MoveTo(LGO_dBHandler::Move::Next)) {
        if (h && h->HasTree()) {
            const std::optional<TlgValue> v = evaluateOn(t, *h);
            if (!v) {
                unread = true;
                continue;
            }
            // The result's type is checked on each record as well, and a non-logical result ends
            // the listing with an error.
            if (v->type != lgtype::Logical)
                throw ELedgerError("Filter expression must return boolean result");
            if (!v->logical)
                continue;
        }
        // Each row holds the record number, the deletion mark and then every cell, all separated
        // by tabs.
        line = std::to_string(t.RecNo()) + "\t" + (t.Deleted() ? "*" : " ");
        for (const LGO_FieldDesc& f : t.Fields()) {
            std::string problem;
            line += '\t';
            line += displayCell(t, f, &problem);
            if (!problem.empty()) {
                std::cerr << "folivo-cli table: record " << t.RecNo() << ": " << problem << "\n";
                unread = true;
            }
        }
        std::cout << line << "\n";
    }
    return unread ? ExitFailure : ExitOk;
}

int header(const Arguments& a)
{
    LGO_dBaseFld t(a.positional[0], true, false);
    const auto& h = t.Header();
    char buf[128];
    // The version byte in two-digit hex.
    std::snprintf(buf, sizeof buf, "0x%02X", t.Version());
    std::cout << "Version:\t" << buf << "\n";
    // Bytes 1 to 3 of the header, each printed as a two-digit number as it stands, with no century
    // added.
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", h[1], h[2], h[3]);
    std::cout << "Last update:\t" << buf << "\n";
    // Bytes 4 to 7 read little-endian give the record count the header stores, so 0A 00 00 00
    // gives 10; it is printed beside RecordCount() so the two can be compared.
    const uint32_t stored = uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24;
    std::cout << "Records:\t" << t.RecordCount() << "\n";
    std::cout << "Header count:\t" << stored << "\n";
    std::cout << "Header length:\t" << t.HeaderLength() << "\n";
    std::cout << "Record length:\t" << t.RecordLength() << "\n";
    std::cout << "Fields:\t" << t.FieldCount() << "\n";
    for (const LGO_FieldDesc& f : t.Fields())
        std::cout << f.Number << "\t" << f.Name << "\t" << f.Type << "\t" << f.Length << "\t" << f.Decimals << "\t"
                  << f.Offset << "\n";
    return ExitOk;
}

int eval(const Arguments& a)
{
    LGO_dBaseFld t(a.positional[0], true, false);
    const auto h = compileOver(t, a.positional[1]);
    t.SetReadAhead(true);
    bool any = false, unread = false;
    // Walks the records in file order and skips those marked deleted, so only live records are
    // shown.
    for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof() && t.RecNo() > 0; t.GotoRecord(LGO_dBaseDBF::Next)) {
        if (t.Deleted())
            continue;
        any = true;
        if (const std::optional<TlgValue> v = evaluateOn(t, *h))
            std::cout << t.RecNo() << "\t" << valueText(*v) << "\n";
        else
            unread = true;
    }
    // With no live record at all, even when every record is deleted, the expression is evaluated
    // once on a blank record and shown as record 0.
    if (!any) {
        t.BlankRecord(); // an empty table: the expression on a blank record
        std::cout << "0\t" << valueText(h->Evaluate()) << "\n";
    }
    return unread ? ExitFailure : ExitOk;
}

int remove(const Arguments& a)
{
    // RECNO is checked before the table is opened, so a bad number fails without touching the
    // file.
    const long n = recordNumber(a.positional[1]);
    auto t = openForChange(a);
    lockForChange(*t, n);
    try {
        // The table is unlocked on the failing path as well as the normal one, and the exception
        // is passed on unchanged.
        t->DeleteRecord();
    } catch (...) {
        t->UnlockTable();
        throw;
    }
    t->UnlockTable();
    return ExitOk;
}

int edit(const Arguments& a)
{
    const long n = recordNumber(a.positional[1]);
    auto t = openForChange(a);
    lockForChange(*t, n);
    try {
        for (size_t i = 2; i < a.positional.size(); ++i)
            putValue(*t, a.positional[i]);
        // Only reached after every assignment was taken; a failing assignment skips WriteRecord
        // and only unlocks.
        t->WriteRecord(n);
    } catch (...) {
        t->UnlockTable();
        throw;
    }
    t->UnlockTable();
    return ExitOk;
}

int pack(const Arguments& a)
{
    // Not shared, since packing needs the table to itself.
    auto t = openForChange(a, false);
    // The indexes given are rebuilt whether or not records went: an index
    // left stale by an earlier change is mended the same way.
    if (!t->PackRecords())
        t->RebuildIndexes();
    // Prints the record count left after packing.
    std::cout << t->RecordCount() << "\n";
    return ExitOk;
}

int index(const Arguments& a)
{
    LGO_dBaseFld t(a.positional[0], true, false);
    // The NDX path is made absolute, and the table is read shared and read-only while the index is
    // built from the key expression.
    LGobjNDXFile::Create(t, absolute(a.positional[1]), a.positional[2], "", false);
    return ExitOk;
}

int seek(const Arguments& a)
{
    LGO_dBaseFld t(a.positional[0], true, false);
    LGobjNDXFile f(t, absolute(a.positional[1]));
    LGobjNDXTag& tag = f.NdxTag();
    const std::string& text = a.positional[2];
    TlgVariant key;
    if (tag.KeyType() == 'C') {
        // A character key is converted to the table's code page with the key length passed along;
        // a date key must parse as a date, and any other key type as a number.
        key.bytes = oemtext::fromUtf8(text, static_cast<size_t>(tag.KeyLength()));
    } else if (tag.KeyType() == 'D') {
        const auto d = dbfvalue::dayFromText(text);
        if (!d)
            throw UsageError{"'" + text + "' is not a date"};
        key = TlgVariant::fromDay(*d);
    } else {
        const auto v = dbfvalue::parseNumber(text);
        if (!v)
            throw UsageError{"'" + text + "' is not a number"};
        key = TlgVariant::fromDouble(*v);
    }
    // The typed key is brought into the tag's own form; the loop then walks every entry equal to
    // it, so each duplicate key prints its own record number.
    const TlgVariant sought = tag.Normalize(key);
    int found = 0;
    for (uint32_t r = tag.Seek(sought, true); r != 0 && tag.KeyMatches(tag.CurrentKey(), sought, true); r = tag.Next()) {
        tag.checkRecordNumber(r);
        std::cout << r << "\n";
        ++found;
    }
    // Finding no record is a failure status, not an error message.
    return found ? ExitOk : ExitFailure;
}

int locate(const Arguments& a)
{
    TLedgerDataSet ds;
    const std::string path = absolute(a.positional[0]);
    // The dataset takes the folder and the file name separately; an empty folder stands for the
    // root.
    ds.SetDatabaseName(directoryOf(path).empty() ? "/" : directoryOf(path));
    ds.SetTableName(fileNameOf(path));
    ds.ReadOnly = true;
    ds.Open();
    // The field name and the value are passed as typed; no match prints a message and gives
    // ExitFailure.
    if (!ds.Locate(a.positional[1], a.positional[2])) {
        std::cerr << "folivo-cli table: no record has " << a.positional[1] << " = " << a.positional[2] << "\n";
        return ExitFailure;
    }
    std::cout << ds.RecNo() << "\n";
    return ExitOk;
}

int check(const Arguments& a)
{
    LGO_dBaseFld t(a.positional[0], true, false);
    // Every record and field reads.
    int problems = 0;
    t.SetReadAhead(true);
    // Every field of every record is read for display, and N and F fields are also read as
    // numbers, so a field that shows but does not read as a number is still counted.
    for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof() && t.RecNo() > 0; t.GotoRecord(LGO_dBaseDBF::Next)) {
        for (const LGO_FieldDesc& f : t.Fields()) {
            try {
                (void)t.FieldDisplay(f);
                if (f.Type == 'N' || f.Type == 'F')
                    (void)t.FieldNumber(f);
            } catch (const ELedgerError& e) {
                std::cout << t.FullPath() << ": record " << t.RecNo() << ": " << e.what() << "\n";
                ++problems;
            }
        }
    }
    t.SetReadAhead(false);
    for (size_t i = 1; i < a.positional.size(); ++i) {
        // Each NDX named after FILE is checked against the table; its problems are printed one a
        // line and added to the count, and a sound index prints its entries, pages and depth.
        const NdxCheckResult r = checkNdxIntegrity(t, absolute(a.positional[i]));
        for (const std::string& p : r.problems)
            std::cout << a.positional[i] << ": " << p << "\n";
        problems += static_cast<int>(r.problems.size());
        if (r.ok())
            std::cout << a.positional[i] << ": sound, " << r.entries << " entries in " << r.pages << " pages, depth "
                      << r.depth << "\n";
    }
    // The table is called sound only when neither its records nor any index gave a problem.
    if (problems == 0)
        std::cout << t.FullPath() << ": sound, " << t.RecordCount() << " records\n";
    return problems ? ExitFailure : ExitOk;
}

// minArgs and maxArgs count FILE: edit's 3 means FILE, RECNO and at least one NAME=VALUE, and
// create's 2 means at least one field line.
const Subcommand Subcommands[] = {
    {"create",
     "  create FILE FIELDLINE... [--overwrite]\n"
     "                                   new table from lines NAME;TYPE;LENGTH;DECIMALS\n",
     "--overwrite", 2, -1, create},
    {"append",
     "  append FILE NAME=VALUE... [--index NDX]... [--no-index]\n"
     "                                   append a record (other fields blank)\n",
     "--index --no-index", 1, -1, append},
    {"list",
     "  list FILE [--filter EXPR] [--deleted] [--index NDX]\n"
     "                                   records as tab-separated text, in the order of NDX\n",
     "--filter --deleted --index", 1, 1, list},
    {"header", "  header FILE                      the header and the field descriptors\n", "", 1, 1, header},
    {"eval", "  eval FILE EXPR                   the expression on every live record\n", "", 2, 2, eval},
    {"delete",
     "  delete FILE RECNO [--index NDX]... [--no-index]\n"
     "                                   mark a record deleted\n",
     "--index --no-index", 2, 2, remove},
    {"edit",
     "  edit FILE RECNO NAME=VALUE... [--index NDX]... [--no-index]\n"
     "                                   change fields of a record\n",
     "--index --no-index", 3, -1, edit},
    {"pack",
     "  pack FILE [--index NDX]... [--no-index]\n"
     "                                   remove deleted records and rebuild the indexes given\n"
     "                                   (needs the table to itself)\n",
     "--index --no-index", 1, 1, pack},
    {"index", "  index FILE NDX EXPR              build an NDX index on a key expression\n", "", 3, 3, index},
    {"seek", "  seek FILE NDX KEY                record numbers whose key equals KEY\n", "", 3, 3, seek},
    {"locate", "  locate FILE FIELD VALUE          the first record whose field shows VALUE\n", "", 3, 3, locate},
    {"check", "  check FILE [NDX...]              check the table and its indexes (status 0 when sound)\n", "", 1, -1,
     check},
};

std::string groupUsage()
{
    std::string s = "Usage: folivo-cli table COMMAND FILE [ARGUMENTS...]\n"
                    "       folivo-cli table COMMAND --help\n\n";
    for (const Subcommand& c : Subcommands)
        s += c.usage;
    s += "\nappend, edit, delete and pack refuse a table with NDX files beside it unless\n"
         "--index names every one of them (they are then kept current) or --no-index is given.\n"
         "A value that begins with \"-\" follows \"--\".\n";
    return s;
}

bool accepts(const Subcommand& c, const std::string& option)
{
    // Padding with blanks makes the match whole-word: --index is found in " --index --no-index "
    // but --in is not, and an empty list accepts nothing.
    const std::string list = std::string(" ") + c.options + " ";
    return list.find(" " + option + " ") != std::string::npos;
}

Arguments parse(const Subcommand& c, const std::vector<std::string>& args)
{
    Arguments a;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        // A leading '-' followed by a digit or a point marks a number, not an option, so -5 and
        // -.5 are positional, and so is a lone -.
        const bool looksLikeOption = s.size() > 1 && s[0] == '-' && !(s[1] >= '0' && s[1] <= '9') && s[1] != '.';
        if (!options || !looksLikeOption) {
            a.positional.push_back(s);
            continue;
        }
        if (s == "--") {
            options = false;
            continue;
        }
        if (!accepts(c, s))
            throw UsageError{"table " + std::string(c.name) + " has no option '" + s + "'"};
        // Takes the next argument as the option's value whatever it looks like, so --filter -x
        // passes -x as the expression.
        const auto value = [&] {
            if (i + 1 >= args.size())
                throw UsageError{s + " needs a value"};
            return args[++i];
        };
        if (s == "--index")
            a.indexes.push_back(value());
        else if (s == "--filter") {
            a.filter = value();
            a.hasFilter = true;
        } else if (s == "--no-index")
            a.noIndex = true;
        else if (s == "--deleted")
            a.deleted = true;
        else if (s == "--overwrite")
            a.overwrite = true;
    }
    if (a.noIndex && !a.indexes.empty())
        throw UsageError{"--index and --no-index exclude each other"};
    const int n = static_cast<int>(a.positional.size());
    // The usage line is the subcommand's help line with one leading blank dropped, so "  list
    // FILE..." becomes "Usage: folivo-cli table list FILE...".
    if (n < c.minArgs || (c.maxArgs >= 0 && n > c.maxArgs))
        throw UsageError{std::string("wrong arguments for table ") + c.name + "\nUsage: folivo-cli table" +
                         std::string(c.usage).substr(1)};
    return a;
}

int run(const std::vector<std::string>& all)
{
    if (all.empty()) {
        std::cerr << groupUsage();
        return ExitUsage;
    }
    const std::string& name = all[0];
    const std::vector<std::string> args(all.begin() + 1, all.end());
    for (const Subcommand& c : Subcommands) {
        if (name != c.name)
            continue;
        // Only UsageError is answered here; engine errors leave run for its caller.
        try {
            return c.run(parse(c, args));
        } catch (const UsageError& e) {
            std::cerr << "folivo-cli table: " << e.message << "\n";
            return ExitUsage;
        }
    }
    std::cerr << "folivo-cli table: unknown command '" << name << "'\n" << groupUsage();
    return ExitUsage;
}

// groupUsage() is built once, when the registrar is constructed.
const CliRegistrar registrar({"table", "dBase tables and NDX indexes: create, append, edit, list, index, check, ...",
                              groupUsage(), run});

} // namespace
