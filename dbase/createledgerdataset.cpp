/*
 * Turns "NAME;TYPE;LENGTH;DECIMALS" lines into field descriptions and writes an empty table file
 * from them with the builder that DBFType selects. CreateTable takes the path from the bound data
 * set's directory and table name, calls CreateTableFile, and opens the data set only when a file
 * was written.
 */
#include "dbase/createledgerdataset.h"

#include "dbase/dbfbuild.h"
#include "dbase/dbfvalues.h"
#include "dbase/ledgerdataset.h"
#include "dbase/ledgererror.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

#include <memory>
#include <set>

namespace {

[[noreturn]] void invalidList()
{
    throw ELedgerError("Field list is invalid");
}

// Accepts at most six digits after trimming, so the value stays below 1,000,000 and cannot
// overflow an int; a sign, an inner blank or empty text makes the list invalid.
int wholeNumber(const std::string& raw)
{
    const std::string s = dbfvalue::trim(raw);
    if (s.empty() || s.size() > 6)
        invalidList();
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            invalidList();
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

std::vector<TCreateLedgerDataSet::FieldLine> TCreateLedgerDataSet::ParseFieldLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        invalidList();
    std::vector<FieldLine> out;
    std::set<std::string> names;
    for (const std::string& raw : lines) {
        std::string line = raw;
        // Because trailing ";" are stripped too, "PK;N;8;0;" reads as "PK;N;8;0", but "PK;N;8;"
        // becomes "PK;N;8" and fails at the third separator.
        while (!line.empty() && (line.back() == ' ' || line.back() == ';' || line.back() == '\r' || line.back() == '\t'))
            line.pop_back();
        const size_t a = line.find(';');
        if (a == std::string::npos)
            invalidList();
        const size_t b = line.find(';', a + 1);
        if (b == std::string::npos)
            invalidList();
        const size_t c = line.find(';', b + 1);
        if (c == std::string::npos)
            invalidList();
        FieldLine f;
        // The name is cut to 10 characters before the duplicate check, so two names that differ
        // only after the tenth character are rejected as repeats.
        f.name = dbfvalue::trim(line.substr(0, a)).substr(0, 10);
        const std::string type = dbfvalue::trim(line.substr(a + 1, b - a - 1));
        if (f.name.empty() || type.size() != 1)
            invalidList();
        f.type = type[0];
        f.length = wholeNumber(line.substr(b + 1, c - b - 1));
        // Only the three characters after the third ";" are read: "A;N;10;2345" gives 234.
        f.decimals = wholeNumber(line.substr(c + 1, 3));
        const std::string key = dbfvalue::upper(f.name);
        if (!names.insert(key).second)
            invalidList();
        out.push_back(f);
    }
    return out;
}

bool TCreateLedgerDataSet::CreateTableFile(const std::string& rawPath)
{
    // Parsing comes first, so a bad list throws before any overwrite question is asked.
    const std::vector<FieldLine> lines = ParseFieldLines(CreateFields);
    const std::string path = resolvePath(rawPath);
    // Any answer other than Ok returns false and leaves the existing file untouched.
    if (fileExists(path) && !AutoOverwrite &&
        Dialogs::instance().message(MessageType::Warning, "Table exists.  Do you want to overwrite?",
                                    ButtonOk | ButtonCancel) != DialogResult::Ok)
        return false;
    std::unique_ptr<LGO_DBFBuild> builder;
    switch (DBFType) {
    case TlgDBFTypes::Clipper:
    case TlgDBFTypes::DBaseIII: builder = std::make_unique<LGO_DBFBuild>(path); break;
    case TlgDBFTypes::DBaseIV: builder = std::make_unique<LGO_DB4Build>(path); break;
    case TlgDBFTypes::FoxPro2: builder = std::make_unique<LGO_DBFoxBuild>(path); break;
    }
    for (const FieldLine& f : lines)
        builder->AddField(f.name, f.type, f.length, f.decimals);
    builder->CreateFile();
    return true;
}

// ---- bound to a data set ----

bool TCreateLedgerDataSet::CreateTable()
{
    if (!DBFTable)
        throw ELedgerError("A table is not assigned to this object");
    if (DBFTable->Active())
        throw ELedgerError("Cannot perform this operation on an open table");
    std::string name = dbfvalue::trim(DBFTable->TableName());
    // ".dbf" is added only when the name has no extension of its own.
    if (extensionOf(name).empty())
        name += ".dbf";
    const std::string path = resolvePath(DBFTable->TableDirectory() + name);
    if (!CreateTableFile(path))
        return false;
    // A declined overwrite returns before this, leaving the data set closed.
    DBFTable->Open();
    return true;
}
