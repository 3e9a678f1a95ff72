// folivo-cli table: look into and change dBase tables from the command line,
// through the same engine the program uses. Text is UTF-8 on the terminal
// and CP850 (or marked UTF-8) in the file, as the program stores it.
#include "tools/cli.h"

#include "dbase/createledgerdataset.h"
#include "dbase/dbasefld.h"
#include "dbase/dbhandler.h"
#include "dbase/ledgerdataset.h"
#include "dbase/ndxfile.h"
#include "dbase/dbfvalues.h"
#include "dbase/ledgererror.h"
#include "dbase/lgexpr.h"
#include "dbase/oemtext.h"
#include "platform/paths.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

namespace {

const char* const Usage =
    "Usage: folivo-cli table COMMAND FILE [ARGUMENTS...]\n\n"
    "  create FILE FIELDLINE...         new table from lines NAME;TYPE;LENGTH;DECIMALS\n"
    "         [--overwrite]             replace an existing file\n"
    "  append FILE NAME=VALUE...        append a record (other fields blank)\n"
    "  list FILE [--filter EXPR] [--deleted]\n"
    "                                   records as tab-separated text\n"
    "  header FILE                      the header and the field descriptors\n"
    "  eval FILE EXPR                   the expression on every live record\n"
    "  delete FILE RECNO                mark a record deleted\n"
    "  pack FILE                        remove deleted records (needs the table to itself)\n"
    "  edit FILE RECNO NAME=VALUE...    change fields of a record\n"
    "  index FILE NDX EXPR              build an NDX index on a key expression\n"
    "  seek FILE NDX KEY                record numbers whose key equals KEY\n"
    "  locate FILE FIELD VALUE          the first record whose field shows VALUE\n"
    "  check FILE [NDX...]              check the table and its indexes (status 0 when sound)\n"
    "append, edit and delete take --index NDX (repeatable): the index is kept current;\n"
    "list takes --index NDX to list in index order.\n";

struct UsageError
{
    std::string message;
};

// Text of a field as the program shows it: C fields translated to UTF-8.
std::string displayText(LGO_dBaseFld& t, const LGO_FieldDesc& f)
{
    std::string s = t.FieldDisplay(f);
    if (f.Type == 'C')
        s = oemtext::toUtf8(s);
    return s;
}

std::string valueText(const TlgValue& v)
{
    switch (v.type) {
    case lgtype::Character: return oemtext::toUtf8(v.text);
    case lgtype::Logical: return v.logical ? ".T." : ".F.";
    case lgtype::Date: return dbfvalue::shortDate(static_cast<long>(v.number));
    default: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v.number);
        return buf;
    }
    }
}

// Takes "--index NDX" pairs out of args.
std::vector<std::string> takeIndexes(std::vector<std::string>& args)
{
    std::vector<std::string> out, rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--index") {
            if (i + 1 >= args.size())
                throw UsageError{"--index needs a file"};
            out.push_back(args[++i]);
        } else {
            rest.push_back(args[i]);
        }
    }
    args = rest;
    return out;
}

void attach(LGO_dBHandler& t, const std::vector<std::string>& indexes)
{
    for (const std::string& n : indexes) {
        const std::string path = resolvePath(n);
        if (!fileExists(path))
            throw ELedgerError("Cannot find file " + path);
        t.AttachIndex(path);
    }
}

void putValue(LGO_dBaseFld& t, const std::string& assignment)
{
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError{"expected NAME=VALUE, not '" + assignment + "'"};
    const LGO_FieldDesc& f = t.FindField(assignment.substr(0, eq));
    std::string value = assignment.substr(eq + 1);
    if (f.Type == 'C')
        value = oemtext::fromUtf8(value, static_cast<size_t>(f.Length));
    t.PutFieldValue(f, value);
}

int create(const std::vector<std::string>& args)
{
    TCreateLedgerDataSet c;
    bool overwrite = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--overwrite")
            overwrite = true;
        else
            c.CreateFields.push_back(args[i]);
    }
    std::string path = args[0];
    if (extensionOf(path).empty())
        path += ".dbf";
    if (fileExists(resolvePath(path)) && !overwrite)
        ledgerRaise(183, 1108, resolvePath(path));
    c.AutoOverwrite = true;
    c.CreateTableFile(path);
    return ExitOk;
}

int append(std::vector<std::string> args)
{
    const std::vector<std::string> indexes = takeIndexes(args);
    LGO_dBHandler t(args[0], true, true);
    attach(t, indexes);
    t.BlankRecord();
    for (size_t i = 1; i < args.size(); ++i)
        putValue(t, args[i]);
    t.AppendRecord();
    std::cout << t.RecNo() << "\n";
    return ExitOk;
}

int list(std::vector<std::string> args)
{
    const std::vector<std::string> indexes = takeIndexes(args);
    std::string filter;
    bool deleted = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--deleted")
            deleted = true;
        else if (args[i] == "--filter" && i + 1 < args.size())
            filter = args[++i];
        else
            throw UsageError{"unknown argument '" + args[i] + "'"};
    }
    LGO_dBHandler t(args[0], true, false);
    attach(t, indexes);
    if (!indexes.empty())
        t.SelectMaster(baseNameOf(resolvePath(indexes[0])));
    std::unique_ptr<TlgExpHandler> h;
    if (!filter.empty()) {
        h = std::make_unique<TlgExpHandler>(t.Resolver(), false, filter);
        if (h->HasTree() && h->ResultType() != lgtype::Logical)
            throw ELedgerError("Filter expression must return boolean result");
    }
    std::string line = "#recno\tdel";
    for (const LGO_FieldDesc& f : t.Fields())
        line += "\t" + f.Name;
    std::cout << line << "\n";
    t.UseDeleted = deleted;
    for (bool ok = t.MoveTo(LGO_dBHandler::Move::First); ok; ok = t.MoveTo(LGO_dBHandler::Move::Next)) {
        if (h && h->HasTree()) {
            const TlgValue v = h->Evaluate();
            if (v.type != lgtype::Logical)
                throw ELedgerError("Filter expression must return boolean result");
            if (!v.logical)
                continue;
        }
        line = std::to_string(t.RecNo()) + "\t" + (t.Deleted() ? "*" : " ");
        for (const LGO_FieldDesc& f : t.Fields())
            line += "\t" + displayText(t, f);
        std::cout << line << "\n";
    }
    return ExitOk;
}

int header(const std::vector<std::string>& args)
{
    LGO_dBaseFld t(args[0], true, false);
    const auto& h = t.Header();
    char buf[128];
    std::snprintf(buf, sizeof buf, "0x%02X", t.Version());
    std::cout << "Version:\t" << buf << "\n";
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", h[1], h[2], h[3]);
    std::cout << "Last update:\t" << buf << "\n";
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

int eval(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        throw UsageError{"eval needs FILE and EXPR"};
    LGO_dBaseFld t(args[0], true, false);
    TlgExpHandler h(t.Resolver(), false, args[1]);
    t.SetReadAhead(true);
    bool any = false;
    for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof() && t.RecNo() > 0; t.GotoRecord(LGO_dBaseDBF::Next)) {
        if (t.Deleted())
            continue;
        any = true;
        std::cout << t.RecNo() << "\t" << valueText(h.Evaluate()) << "\n";
    }
    if (!any) {
        t.BlankRecord(); // an empty table: the expression on a blank record
        std::cout << "0\t" << valueText(h.Evaluate()) << "\n";
    }
    return ExitOk;
}

long recordNumber(const std::string& s)
{
    const auto v = dbfvalue::parseNumber(s);
    if (!v || *v < 1 || *v != std::floor(*v) || *v > 4294967295.0)
        throw UsageError{"'" + s + "' is not a record number"};
    return static_cast<long>(*v);
}

// The record locked for a change, read anew under the lock.
void lockForChange(LGO_dBHandler& t, long n)
{
    t.GotoRecord(n);
    if (t.Eof())
        ledgerRaise(lgcode::BeyondEof, lgcode::SubReadRecord, t.FullPath());
    if (!t.LockRecord(n))
        throw ELedgerError("Record is locked by another user");
    t.GotoRecord(n);
}

int remove(std::vector<std::string> args)
{
    const std::vector<std::string> indexes = takeIndexes(args);
    if (args.size() != 2)
        throw UsageError{"delete needs FILE and RECNO"};
    const long n = recordNumber(args[1]);
    LGO_dBHandler t(args[0], true, true);
    attach(t, indexes);
    lockForChange(t, n);
    t.DeleteRecord();
    t.UnlockTable();
    return ExitOk;
}

int edit(std::vector<std::string> args)
{
    const std::vector<std::string> indexes = takeIndexes(args);
    if (args.size() < 3)
        throw UsageError{"edit needs FILE, RECNO and NAME=VALUE"};
    const long n = recordNumber(args[1]);
    LGO_dBHandler t(args[0], true, true);
    attach(t, indexes);
    lockForChange(t, n);
    try {
        for (size_t i = 2; i < args.size(); ++i)
            putValue(t, args[i]);
        t.WriteRecord(n);
    } catch (...) {
        t.UnlockTable();
        throw;
    }
    t.UnlockTable();
    return ExitOk;
}

int index(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        throw UsageError{"index needs FILE, NDX and EXPR"};
    LGO_dBaseFld t(args[0], true, false);
    LGobjNDXFile::Create(t, resolvePath(args[1]), args[2], "", false);
    return ExitOk;
}

int seek(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        throw UsageError{"seek needs FILE, NDX and KEY"};
    LGO_dBaseFld t(args[0], true, false);
    LGobjNDXFile f(t, resolvePath(args[1]));
    LGobjNDXTag& tag = f.NdxTag();
    TlgVariant key;
    if (tag.KeyType() == 'C') {
        key.bytes = oemtext::fromUtf8(args[2], static_cast<size_t>(tag.KeyLength()));
    } else if (tag.KeyType() == 'D') {
        const auto d = dbfvalue::dayFromText(args[2]);
        if (!d)
            throw UsageError{"'" + args[2] + "' is not a date"};
        key = TlgVariant::fromDay(*d);
    } else {
        const auto v = dbfvalue::parseNumber(args[2]);
        if (!v)
            throw UsageError{"'" + args[2] + "' is not a number"};
        key = TlgVariant::fromDouble(*v);
    }
    const TlgVariant sought = tag.Normalize(key);
    int found = 0;
    for (uint32_t r = tag.Seek(sought, true); r != 0 && tag.KeyMatches(tag.CurrentKey(), sought, true); r = tag.Next()) {
        std::cout << r << "\n";
        ++found;
    }
    return found ? ExitOk : ExitFailure;
}

int locate(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        throw UsageError{"locate needs FILE, FIELD and VALUE"};
    TLedgerDataSet ds;
    const std::string path = resolvePath(args[0]);
    ds.SetDatabaseName(directoryOf(path).empty() ? "." : directoryOf(path));
    ds.SetTableName(fileNameOf(path));
    ds.ReadOnly = true;
    ds.Open();
    if (!ds.Locate(args[1], args[2])) {
        std::cerr << "folivo-cli table: no record has " << args[1] << " = " << args[2] << "\n";
        return ExitFailure;
    }
    std::cout << ds.RecNo() << "\n";
    return ExitOk;
}

int check(const std::vector<std::string>& args)
{
    LGO_dBaseFld t(args[0], true, false);
    // Every record and field reads.
    int problems = 0;
    t.SetReadAhead(true);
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
    for (size_t i = 1; i < args.size(); ++i) {
        const NdxCheckResult r = checkNdxIntegrity(t, resolvePath(args[i]));
        for (const std::string& p : r.problems)
            std::cout << args[i] << ": " << p << "\n";
        problems += static_cast<int>(r.problems.size());
        if (r.ok())
            std::cout << args[i] << ": sound, " << r.entries << " entries in " << r.pages << " pages, depth "
                      << r.depth << "\n";
    }
    if (problems == 0)
        std::cout << t.FullPath() << ": sound, " << t.RecordCount() << " records\n";
    return problems ? ExitFailure : ExitOk;
}

int pack(const std::vector<std::string>& args)
{
    LGO_dBaseFld t(args[0], false, true);
    t.PackRecords();
    std::cout << t.RecordCount() << "\n";
    return ExitOk;
}

int run(const std::vector<std::string>& all)
{
    if (all.size() < 2) {
        std::cerr << Usage;
        return ExitUsage;
    }
    const std::string cmd = all[0];
    const std::vector<std::string> args(all.begin() + 1, all.end());
    try {
        if (cmd == "create")
            return create(args);
        if (cmd == "append")
            return append(args);
        if (cmd == "list")
            return list(args);
        if (cmd == "header")
            return header(args);
        if (cmd == "eval")
            return eval(args);
        if (cmd == "delete")
            return remove(args);
        if (cmd == "pack")
            return pack(args);
        if (cmd == "edit")
            return edit(args);
        if (cmd == "index")
            return index(args);
        if (cmd == "seek")
            return seek(args);
        if (cmd == "locate")
            return locate(args);
        if (cmd == "check")
            return check(args);
    } catch (const UsageError& e) {
        std::cerr << "folivo-cli table: " << e.message << "\n";
        return ExitUsage;
    }
    std::cerr << "folivo-cli table: unknown command '" << cmd << "'\n" << Usage;
    return ExitUsage;
}

const CliRegistrar registrar({"table", "dBase tables and NDX indexes: create, append, edit, list, index, check, ...", Usage, run});

} // namespace
