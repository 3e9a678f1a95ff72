/*
 * Implements TLedgerDataSet, a cursor over one dBase table held in an LGO_dBHandler, and the
 * process-wide alias list read from ledger.cfg. The database name resolves through the aliases, or
 * to the program or working folder, to the directory where the table and its .NDX files are found.
 * Open builds the handler, the field objects, the filter and the index order, then moves to the
 * first visible record; navigation goes through fetch, which keeps m_recNo, m_eof and m_bof. Edit,
 * Append, Post, Cancel, Delete and Recall follow a Browse/Edit/Insert state, with a record lock
 * held from Edit until Post or Cancel. Most operations first post a pending edit and refuse while
 * an index is being built.
 */
#include "dbase/ledgerdataset.h"

#include "dbase/dbfvalues.h"
#include "dbase/ledgererror.h"
#include "dbase/oemtext.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Names are split on ';' and trimmed; empty entries in the middle are kept but a trailing empty
// one is dropped, so "A; ;B;" gives A, "" and B.
std::vector<std::string> splitFields(const std::string& s)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ';') {
            out.push_back(dbfvalue::trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!dbfvalue::trim(cur).empty())
        out.push_back(dbfvalue::trim(cur));
    return out;
}

bool contains(const std::vector<TlgLocateOption>& o, TlgLocateOption v)
{
    for (auto x : o)
        if (x == v)
            return true;
    return false;
}

} // namespace

// ---- aliases ----

TlgAliasList& TlgAliasList::instance()
{
    // The list is filled from the configuration once, on first use, by the lambda that initializes
    // the static.
    static TlgAliasList list = [] {
        TlgAliasList l;
        l.Load();
        return l;
    }();
    return list;
}

void TlgAliasList::Load()
{
    m_entries.clear();
    ProfileFile cfg(configDirectory() + "ledger.cfg");
    // Each key of the Alias section becomes an alias whose path is that key's value.
    for (const std::string& key : cfg.keys("Alias"))
        Add(key, cfg.readString("Alias", key));
}

bool TlgAliasList::Has(const std::string& name) const
{
    // Names are stored upper-cased, so every lookup ignores case.
    return m_entries.count(upperCaseText(name)) > 0;
}

std::string TlgAliasList::Path(const std::string& name) const
{
    const auto it = m_entries.find(upperCaseText(name));
    return it == m_entries.end() ? std::string() : it->second;
}

void TlgAliasList::Add(const std::string& name, const std::string& path)
{
    // Adding a name already present replaces its path.
    m_entries[upperCaseText(name)] = path;
}

// ---- the data set ----

TLedgerDataSet::TLedgerDataSet() = default;

TLedgerDataSet::~TLedgerDataSet()
{
    // Close can throw while releasing a record lock; the destructor swallows it.
    try {
        Close();
    } catch (...) {
    }
}

void TLedgerDataSet::checkBusy() const
{
    if (m_busy)
        throw EDatabaseError("Table is busy building an index");
}

void TLedgerDataSet::checkOpen() const
{
    if (!m_table)
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TLedgerDataSet::SetDatabaseName(const std::string& name)
{
    if (name == m_databaseName)
        return;
    if (Active())
        throw EDatabaseError("Cannot perform this operation on an open dataset");
    // "DEFAULT DIRECTORY", in any case, is stored as given and never registered as an alias;
    // TableDirectory maps it to the program folder.
    if (upperCaseText(name) == "DEFAULT DIRECTORY") {
        m_databaseName = name;
        return;
    }
    std::string v = name;
    // A trailing slash is dropped (except for a lone "/"), so "/data/" and "/data" name the same
    // alias.
    if (v.size() > 1 && v.back() == '/')
        v.pop_back();
    TlgAliasList& aliases = TlgAliasList::instance();
    // An unknown name is registered as an alias of itself, so a plain folder path works as a
    // database name.
    if (!aliases.Has(v))
        aliases.Add(v, v);
    m_databaseName = v;
}

void TLedgerDataSet::SetTableName(const std::string& name)
{
    if (name == m_tableName)
        return;
    if (Active())
        throw EDatabaseError("Cannot perform this operation on an open dataset");
    m_tableName = name;
    // The index file list belongs to the old table and is cleared with the change.
    m_indexFiles.clear();
}

std::string TLedgerDataSet::TableDirectory() const
{
    std::string dir;
    // Order of lookup: the default-directory name, then an alias, then the name taken as a folder.
    if (upperCaseText(m_databaseName) == "DEFAULT DIRECTORY")
        dir = programDirectory();
    else if (!m_databaseName.empty() && TlgAliasList::instance().Has(m_databaseName))
        dir = TlgAliasList::instance().Path(m_databaseName);
    else
        dir = m_databaseName;
    // An empty result falls back to the working folder, or "." when that cannot be read.
    if (dir.empty()) {
        char cwd[4096];
        dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    }
    return withTrailingSlash(dir);
}

std::string TLedgerDataSet::TablePath() const
{
    std::string name = dbfvalue::trim(m_tableName);
    if (extensionOf(name).empty())
        name += ".DBF";
    // Only names starting with '/' count as absolute; "sub/x.dbf" is placed under the table
    // directory.
    const std::string path = name.find('/') != std::string::npos && name[0] == '/' ? name : TableDirectory() + name;
    return resolvePath(path);
}

void TLedgerDataSet::buildFields()
{
    m_fields.clear();
    for (const LGO_FieldDesc& f : m_table->Fields()) {
        TLedgerField::Type type;
        switch (f.Type) {
        case 'C': type = TLedgerField::Type::String; break;
        case 'N':
        case 'F':
            // Decimals make a Float; otherwise a width below 5 gives SmallInt: N(4,0) is SmallInt,
            // N(10,0) Integer, N(8,2) Float.
            type = f.Decimals > 0 ? TLedgerField::Type::Float
                                  : (f.Length < 5 ? TLedgerField::Type::SmallInt : TLedgerField::Type::Integer);
            break;
        case 'I': type = TLedgerField::Type::Integer; break;
        case 'D': type = TLedgerField::Type::Date; break;
        case 'L': type = TLedgerField::Type::Boolean; break;
        case 'M': type = TLedgerField::Type::Memo; break;
        case 'B':
        case 'G': type = TLedgerField::Type::Blob; break;
        case 'T': type = TLedgerField::Type::DateTime; break;
        // Fields of other types get no field object, so FindField and FieldByName do not see them.
        default: continue; // no field
        }
        m_fields.push_back(std::unique_ptr<TLedgerField>(new TLedgerField(*this, f, type)));
    }
}

TLedgerField* TLedgerDataSet::FindField(const std::string& name)
{
    // Field names are ASCII: compared without regard to case, without
    // building new strings (this runs for every field of every record written).
    const auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'a' && x <= 'z')
                x = static_cast<char>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z')
                y = static_cast<char>(y - 'a' + 'A');
            if (x != y)
                return false;
        }
        return true;
    };
    // A trimmed copy is made only when the name is padded; the usual call compares the caller's
    // string in place.
    const bool padded = !name.empty() && (name.front() == ' ' || name.back() == ' ');
    const std::string trimmed = padded ? dbfvalue::trim(name) : std::string();
    const std::string& n = padded ? trimmed : name;
    for (auto& f : m_fields)
        if (same(f->FieldName(), n))
            return f.get();
    return nullptr;
}

TLedgerField& TLedgerDataSet::FieldByName(const std::string& name)
{
    TLedgerField* f = FindField(name);
    if (!f)
        throw EDatabaseError("Field '" + name + "' not found");
    return *f;
}

void TLedgerDataSet::Open()
{
    checkBusy();
    if (Active())
        return;
    if (dbfvalue::trim(m_tableName).empty())
        throw EDatabaseError("Table name missing");
    // The stored table name itself gains ".DBF" when it has none.
    if (extensionOf(dbfvalue::trim(m_tableName)).empty())
        m_tableName = dbfvalue::trim(m_tableName) + ".DBF";
    const std::string path = TablePath();
    if (!fileExists(path))
        throw EDatabaseError("Cannot find file " + path);
    try {
        // Exclusive gives an unshared open and ReadOnly a read-only one.
        m_table = std::make_unique<LGO_dBHandler>(path, !Exclusive, !ReadOnly);
        m_table->AutoFlush = AutoFlush;
        m_table->UseDeleted = UseDeleted;
        m_table->SetReadAhead(false);
        m_table->SetLockProtocol(LockProtocol);
        m_table->UserNumber = UserID;
        m_table->Progress = [this](int a, int b, int c) { reportStatus(a, b, c); };
        // OnFilterRecord is consulted only while Filtered is on; without a handler every record
        // passes.
        m_table->RecordFilter = [this] { return !m_filtered || !OnFilterRecord || OnFilterRecord(*this); };
        m_readAheadDisallowed = false;
        buildFields();
        // The filter is set before the index files are attached and the master chosen, and First
        // runs last, so the cursor starts on the first visible record of the chosen order.
        m_state = State::Browse;
        applyFilter();
        attachIndexFiles();
        selectIndexName();
        First();
    } catch (...) {
        m_fields.clear();
        m_table.reset();
        m_state = State::Inactive;
        throw;
    }
}

void TLedgerDataSet::Close()
{
    if (!m_table)
        return;
    // A lock taken by Edit is released; an edit in progress is dropped, not posted.
    if (m_locked) {
        m_table->UnlockTable();
        m_locked = false;
    }
    m_fields.clear();
    m_table.reset();
    m_state = State::Inactive;
    m_recNo = 0;
    m_eof = m_bof = true;
}

std::string TLedgerDataSet::resolveIndexPath(const std::string& name) const
{
    std::string n = dbfvalue::trim(name);
    if (extensionOf(n).empty())
        n += ".NDX";
    // A name with no '/' goes in the table directory; one containing a '/' anywhere is resolved as
    // given.
    if (n.find('/') == std::string::npos)
        n = TableDirectory() + n;
    return resolvePath(n);
}

void TLedgerDataSet::attachIndexFiles()
{
    m_table->DetachIndexes();
    std::vector<std::string> attached;
    // Each entry must exist, appear once and be an .NDX file; the first failing entry throws, and
    // the files attached before it stay attached.
    for (const std::string& entry : m_indexFiles) {
        const std::string path = resolveIndexPath(entry);
        if (!fileExists(path))
            throw EDatabaseError("Cannot find file " + path);
        for (const std::string& a : attached)
            if (a == path)
                throw EDatabaseError("Index file " + path + " already open");
        const std::string ext = dbfvalue::upper(extensionOf(path));
        // A file of another type is reported as a file not found, with the open subcode.
        if (ext != ".NDX")
            ledgerRaise(oserr::FileNotFound, lgcode::SubOpen, path);
        try {
            m_table->AttachIndex(path);
        } catch (const ELedgerError& e) {
            // An attach error with a nonzero code is reported as file not found for this path; one
            // with code 0 goes on unchanged.
            if (e.code() != 0)
                ledgerRaise(oserr::FileNotFound, lgcode::SubOpen, path);
            throw;
        }
        attached.push_back(path);
    }
}

void TLedgerDataSet::selectIndexName()
{
    m_table->SelectMaster(m_indexName);
    // Once PackTable has disallowed read-ahead, choosing record order (an empty index name) turns
    // it off again.
    if (m_indexName.empty() && m_readAheadDisallowed)
        m_table->SetReadAhead(false);
}

void TLedgerDataSet::SetIndexFiles(const std::vector<std::string>& files)
{
    checkBusy();
    m_indexFiles = files;
    if (Active()) {
        postPending();
        // The record is remembered because reattaching and reselecting move the handler.
        const long rec = m_recNo;
        attachIndexFiles();
        try {
            selectIndexName();
        } catch (const ELedgerError&) {
            m_table->SelectMaster({}); // the order named is not among the files now
        }
        if (rec > 0)
            goTo(rec);
        return;
    }
    // Closed: the table is opened briefly to check the files.
    std::unique_ptr<LGO_dBHandler> probe;
    try {
        const std::string path = TablePath();
        if (m_tableName.empty() || !fileExists(path))
            return;
        probe = std::make_unique<LGO_dBHandler>(path, true, false);
    } catch (const ELedgerError&) {
        return; // a table that cannot be opened is not an error of the change
    }
    // attachIndexFiles works on m_table, so the probe is lent to it and dropped afterwards,
    // leaving the data set closed.
    m_table = std::move(probe);
    try {
        attachIndexFiles();
    } catch (...) {
        m_table.reset();
        throw;
    }
    m_table.reset();
}

void TLedgerDataSet::AddIndexFile(const std::string& file)
{
    std::vector<std::string> files = m_indexFiles;
    files.push_back(file);
    SetIndexFiles(files);
}

std::vector<std::string> TLedgerDataSet::IndexDefs() const
{
    std::vector<std::string> out;
    if (m_table)
        for (const auto& f : m_table->Indexes())
            out.push_back(f->NdxTag().TagName());
    return out;
}

void TLedgerDataSet::SetIndexName(const std::string& name)
{
    checkBusy();
    m_indexName = name;
    if (!Active())
        return;
    postPending();
    const long rec = m_recNo;
    const bool atEnd = m_eof || m_bof;
    m_table->SelectMaster(name);
    if (m_indexName.empty() && m_readAheadDisallowed)
        m_table->SetReadAhead(false);
    // The cursor stays on its record when that record is visible and passes the filter bits;
    // otherwise, or when it stood at an end, it goes to First in the new order.
    if (rec > 0 && !atEnd) {
        goTo(rec);
        if (m_table->Visible() && (!m_table->FilterActive() || m_table->FilterBits().Test(static_cast<uint32_t>(rec))))
            return;
    }
    First();
}

void TLedgerDataSet::applyFilter()
{
    bool ci = false, noPartial = false;
    for (auto o : m_filterOptions) {
        if (o == TlgFilterOption::CaseInsensitive)
            ci = true;
        if (o == TlgFilterOption::NoPartialCompare)
            noPartial = true;
    }
    // Literals typed in UTF-8 meet fields stored in CP850 or marked UTF-8.
    m_table->SetFilter(m_filter, ci, noPartial, TranslateASCII);
    // The filter bits are evaluated only while filtering is on.
    m_table->SetFilterWanted(m_filtered);
    if (m_filtered)
        m_table->EvaluateFilter();
}

void TLedgerDataSet::SetFilter(const std::string& text)
{
    checkBusy();
    m_filter = text;
    // While closed or unfiltered only the text is stored; it takes effect at Open or
    // SetFiltered(true).
    if (Active() && m_filtered) {
        postPending();
        applyFilter();
        First();
    }
}

void TLedgerDataSet::Refresh()
{
    checkBusy();
    if (!Active())
        return;
    postPending();
    // The header is read again to see records appended elsewhere, and the filter bits are
    // forgotten so those records are evaluated too.
    m_table->ReadHeader();
    m_table->ForgetFilter();
    if (m_filtered)
        applyFilter();
    First();
}

void TLedgerDataSet::SetFilterOptions(const std::vector<TlgFilterOption>& options)
{
    m_filterOptions = options;
    if (Active() && m_filtered) {
        postPending();
        applyFilter();
        First();
    }
}

void TLedgerDataSet::SetFiltered(bool on)
{
    checkBusy();
    if (!Active()) {
        m_filtered = on;
        return;
    }
    postPending();
    // The filter is reapplied only on a real change, but the cursor always goes back to First.
    if (on != m_filtered) {
        m_filtered = on;
        applyFilter();
    }
    First();
}

void TLedgerDataSet::postPending()
{
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
}

void TLedgerDataSet::goTo(long recNo)
{
    // The handler reads the record, m_recNo takes the number it reports, and the master tag is
    // positioned there so that Next and Prior continue from it in index order.
    m_table->GotoRecord(recNo);
    m_recNo = m_table->RecNo();
    m_table->SyncMaster();
}

void TLedgerDataSet::fetch(LGO_dBHandler::Move request)
{
    checkBusy();
    checkOpen();
    postPending();
    const long before = m_recNo;
    const bool found = m_table->MoveTo(request);
    const bool forward = request == LGO_dBHandler::Move::First || request == LGO_dBHandler::Move::Next;
    if (found) {
        m_recNo = m_table->RecNo();
        m_eof = m_bof = false;
        return;
    }
    // Nothing there: the cursor stays where it was.
    if (before > 0 && before <= static_cast<long>(m_table->RecordCount()))
        goTo(before);
    else
        m_recNo = 0;
    // First or Last finding nothing means no record is visible at all, so both flags are set and
    // the record number is 0.
    if (request == LGO_dBHandler::Move::First || request == LGO_dBHandler::Move::Last) {
        m_eof = m_bof = true; // no visible record at all
        m_recNo = 0;
    } else if (forward) {
        m_eof = true;
    } else {
        m_bof = true;
    }
}

void TLedgerDataSet::First()
{
    fetch(LGO_dBHandler::Move::First);
    // bof is set even when a record was found, so a Prior right after First returns at once.
    m_bof = true;
}

void TLedgerDataSet::Last()
{
    fetch(LGO_dBHandler::Move::Last);
    m_eof = true;
}

void TLedgerDataSet::Next()
{
    // At the end on a record, Next does nothing; with record number 0 (nothing shown) it tries
    // again.
    if (m_eof && m_recNo != 0)
        return;
    fetch(LGO_dBHandler::Move::Next);
}

void TLedgerDataSet::Prior()
{
    if (m_bof && m_recNo != 0)
        return;
    fetch(LGO_dBHandler::Move::Prior);
}

void TLedgerDataSet::Edit()
{
    checkBusy();
    checkOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_recNo < 1)
        throw EDatabaseError("Record request beyond range of table");
    m_table->GotoRecord(m_recNo);
    // A refused lock fails Edit with the state and the lock flag unchanged.
    if (!m_table->LockRecord(m_recNo))
        throw EDatabaseError("Record is locked by another user");
    m_locked = true;
    try {
        m_table->GotoRecord(m_recNo); // the record as it is now that it is ours
    } catch (...) {
        // The lock is released when the reread fails, so a failed Edit holds no lock and stays in
        // Browse.
        m_table->UnlockTable();
        m_locked = false;
        throw;
    }
    m_state = State::Edit;
}

void TLedgerDataSet::Append()
{
    checkBusy();
    checkOpen();
    postPending();
    m_table->BlankRecord();
    m_table->SetBeforeImageFromBuffer();
    // Append writes nothing to the file; the blank buffer is filled through the fields and written
    // by Post.
    m_state = State::Insert;
}

void TLedgerDataSet::Post()
{
    checkOpen();
    // Edit writes over the current record number, Insert appends; the handler then brings the
    // indexes and the filter bit up to date.
    if (m_state == State::Edit)
        m_table->WriteRecord(m_recNo);
    else if (m_state == State::Insert)
        m_table->AppendRecord();
    else
        return;
    // Written: the lock goes, and the cursor is on the written record.
    if (m_locked) {
        m_table->UnlockTable();
        m_locked = false;
    }
    m_state = State::Browse;
    // The table's buffer holds the record as just written; the master tag
    // stands on its entry.
    m_recNo = m_table->RecNo();
    m_table->SyncMaster();
    m_eof = m_bof = false;
    // A written record that is deleted or filtered out cannot stay current: MoveTo(Current) is
    // tried first, then the written record and a step Prior, and with neither both flags are set.
    if (!m_table->Visible() || (m_table->FilterActive() && !m_table->FilterBits().Test(static_cast<uint32_t>(m_recNo)))) {
        const long written = m_recNo;
        if (m_table->MoveTo(LGO_dBHandler::Move::Current)) {
            m_recNo = m_table->RecNo();
        } else {
            goTo(written);
            if (m_table->MoveTo(LGO_dBHandler::Move::Prior))
                m_recNo = m_table->RecNo();
            else
                m_eof = m_bof = true;
        }
    }
}

void TLedgerDataSet::Cancel()
{
    checkOpen();
    // Cancel outside Edit and Insert changes nothing.
    if (m_state == State::Browse || m_state == State::Inactive)
        return;
    if (m_locked) {
        m_table->UnlockTable();
        m_locked = false;
    }
    m_state = State::Browse;
    // Rereading the record drops the changes in the buffer; after an Append, m_recNo still names
    // the record that was current before it.
    if (m_recNo > 0 && m_recNo <= static_cast<long>(m_table->RecordCount()))
        goTo(m_recNo);
}

void TLedgerDataSet::Delete()
{
    checkBusy();
    checkOpen();
    postPending();
    if (m_recNo < 1)
        throw EDatabaseError("Cannot delete the record");
    const long deleted = m_recNo;
    // The whole record is written back with its flag: it is locked and read
    // from the file first, so that a change another process posted since the
    // cursor read it is kept, and a record held in Edit elsewhere is refused.
    if (!m_table->LockRecord(deleted))
        throw EDatabaseError("Cannot delete the record");
    try {
        m_table->GotoRecord(deleted);
        m_table->DeleteRecord();
    } catch (const ELedgerError&) {
        m_table->UnlockTable();
        throw EDatabaseError("Cannot delete the record");
    }
    m_table->UnlockTable();
    m_eof = m_bof = false;
    if (m_table->Visible())
        return; // UseDeleted: the record stays in view
    if (m_table->MoveTo(LGO_dBHandler::Move::Current)) {
        m_recNo = m_table->RecNo();
        return;
    }
    goTo(deleted);
    if (m_table->MoveTo(LGO_dBHandler::Move::Prior)) {
        m_recNo = m_table->RecNo();
        return;
    }
    m_recNo = 0;
    m_eof = m_bof = true;
}

void TLedgerDataSet::Recall()
{
    checkBusy();
    checkOpen();
    postPending();
    const long rec = m_recNo;
    // For a record number below 1, no lock is tried.
    if (rec < 1 || !m_table->LockRecord(rec))
        throw EDatabaseError("Cannot recall the record");
    try {
        m_table->GotoRecord(rec); // under the lock: from the file
        // A record not marked deleted is not written again.
        if (m_table->Deleted())
            m_table->RecallRecord();
    } catch (const ELedgerError&) {
        m_table->UnlockTable();
        throw EDatabaseError("Cannot recall the record");
    }
    m_table->UnlockTable();
    m_table->SyncMaster();
    m_eof = m_bof = false;
}

bool TLedgerDataSet::Locate(const std::string& keyFields, const std::vector<std::string>& values,
                            const std::vector<TlgLocateOption>& options)
{
    checkBusy();
    checkOpen();
    postPending();
    // The starting record is kept so that a failed search leaves the cursor where it was.
    const long remembered = m_recNo;
    const bool ci = contains(options, TlgLocateOption::CaseInsensitive);
    const bool partial = contains(options, TlgLocateOption::PartialKey);
    const std::vector<std::string> names = splitFields(keyFields);
    // An empty name list, or fewer values than names, fails at once without moving the cursor.
    if (names.empty() || values.size() < names.size())
        return false;
    LGO_dBHandler& t = *m_table;
    std::vector<const LGO_FieldDesc*> descs;
    for (const std::string& n : names)
        descs.push_back(&t.FindField(n));
    // The cursor returns only to a record still within the count; otherwise it stays where the
    // search left it.
    const auto restore = [&] {
        if (remembered > 0 && remembered <= static_cast<long>(t.RecordCount()))
            goTo(remembered);
    };
    // 2. The first visible record in the current order.
    if (!t.MoveTo(LGO_dBHandler::Move::First)) {
        restore();
        return false;
    }
    // 3. The searched values in a scratch record.
    const std::string saved(t.RecordBuffer(), static_cast<size_t>(t.RecordLength()));
    // Display texts compared as the text they stand for, upper-cased when
    // the search is case-insensitive.
    const auto comparable = [&](std::string display) {
        // Non-ASCII display text is translated to UTF-8 when TranslateASCII is set; case folding
        // then uses the UTF-8 or the stored-text rule to match.
        if (TranslateASCII && !oemtext::isAscii(display))
            display = dbfvalue::trimRight(oemtext::toUtf8(display));
        if (ci)
            display = TranslateASCII ? oemtext::upperUtf8(display) : oemtext::upperStored(display);
        return display;
    };
    std::vector<std::string> wanted;
    TlgVariant indexKey;
    LGobjNDXTag* tag = nullptr;
    try {
        t.BlankRecord();
        for (size_t i = 0; i < descs.size(); ++i) {
            std::string v = values[i];
            // Text values typed in UTF-8 are converted to the stored form, sized to the field's
            // length, before being put in the field.
            if (descs[i]->Type == 'C' && TranslateASCII)
                v = oemtext::fromUtf8(v, static_cast<size_t>(descs[i]->Length));
            t.PutFieldValue(*descs[i], v);
            // Each wanted value is taken as the field displays it after being stored, so search
            // values and record values go through the same formatting.
            wanted.push_back(comparable(t.FieldDisplay(*descs[i])));
        }
        // 4. A tag on exactly these fields serves the search when it is
        // case-sensitive and there is a master tag.
        if (!ci && t.MasterTag()) {
            std::string want;
            for (const auto* d : descs)
                want += dbfvalue::upper(d->Name) + ";";
            // A tag qualifies when it has no condition and its field list begins with the key
            // fields in order: keys NAME;CITY give "NAME;CITY;", which a tag on "NAME;CITY;ZIP"
            // begins with.
            const auto qualifies = [&](LGobjNDXTag& candidate) {
                if (candidate.HasCondition())
                    return false;
                std::string list = dbfvalue::upper(candidate.KeyHandler().FieldList());
                return list.substr(0, want.size()) == want;
            };
            // The master tag is preferred; other attached tags are tried in attach order.
            if (qualifies(*t.MasterTag()))
                tag = t.MasterTag();
            for (const auto& f : t.Indexes())
                if (!tag && qualifies(f->NdxTag()))
                    tag = &f->NdxTag();
            if (tag)
                indexKey = tag->KeyOfRecord();
        }
    } catch (...) {
        std::memcpy(t.RecordBuffer(), saved.data(), saved.size());
        restore();
        throw;
    }
    std::memcpy(t.RecordBuffer(), saved.data(), saved.size());

    long found = 0;
    if (tag) {
        uint32_t r = tag->Seek(indexKey, !partial);
        // When Seek returns 0 but the tag stands on an entry whose key matches, that entry's
        // record is used.
        if (r == 0 && !tag->AtEnd() && tag->CurrentRecNo() != 0 && tag->KeyMatches(tag->CurrentKey(), indexKey, !partial))
            r = tag->CurrentRecNo();
        // Matching entries are walked in key order, skipping records that are hidden or outside
        // the filter bits; the first visible one wins.
        while (r != 0 && tag->KeyMatches(tag->CurrentKey(), indexKey, !partial)) {
            tag->checkRecordNumber(r);
            t.GotoRecord(static_cast<long>(r));
            if (t.Visible() && (!t.FilterActive() || t.FilterBits().Test(r))) {
                found = static_cast<long>(r);
                break;
            }
            r = tag->Next();
        }
    } else {
        // 5. In record order, comparing display texts.
        LGobjNDXTag* master = t.MasterTag();
        // The master tag is cleared so MoveTo walks record order, and read-ahead is on for the
        // scan; both are put back on every exit.
        t.SetMasterTag(nullptr);
        const bool readAhead = t.ReadAhead();
        t.SetReadAhead(true);
        try {
            for (bool ok = t.MoveTo(LGO_dBHandler::Move::First); ok; ok = t.MoveTo(LGO_dBHandler::Move::Next)) {
                bool all = true;
                for (size_t i = 0; i < descs.size() && all; ++i) {
                    std::string d;
                    try {
                        // Numbers and dates show ASCII: only text may need folding.
                        d = t.FieldDisplay(*descs[i]);
                        if (descs[i]->Type == 'C')
                            d = comparable(std::move(d));
                    } catch (const ELedgerError& e) {
                        if (e.code() != lgcode::FieldType)
                            throw;
                        all = false; // a field that does not read matches nothing
                        break;
                    }
                    // Partial matching applies only to the last key field: the record's text is
                    // cut to the wanted length, so "SMI" matches "SMITH".
                    if (partial && i + 1 == descs.size())
                        d = d.substr(0, wanted[i].size());
                    all = d == wanted[i];
                }
                if (all) {
                    found = t.RecNo();
                    break;
                }
            }
        } catch (...) {
            t.SetMasterTag(master);
            t.SetReadAhead(readAhead);
            restore();
            throw;
        }
        t.SetMasterTag(master);
        t.SetReadAhead(readAhead);
    }
    if (!found) {
        restore();
        return false;
    }
    goTo(found);
    m_eof = m_bof = false;
    return true;
}

std::optional<std::vector<std::string>> TLedgerDataSet::Lookup(const std::string& keyFields,
                                                               const std::vector<std::string>& values,
                                                               const std::string& resultFields)
{
    // Lookup searches case-sensitively and exactly, reads the result fields from the found record,
    // then restores the cursor and both flags whether or not it found one.
    const long remembered = m_recNo;
    const bool eof = m_eof, bof = m_bof;
    std::optional<std::vector<std::string>> result;
    if (Locate(keyFields, values)) {
        std::vector<std::string> out;
        for (const std::string& n : splitFields(resultFields))
            out.push_back(FieldByName(n).AsString());
        result = out;
    }
    if (remembered > 0 && remembered <= static_cast<long>(m_table->RecordCount()))
        goTo(remembered);
    m_eof = eof;
    m_bof = bof;
    return result;
}

long TLedgerDataSet::RecNo() const
{
    checkOpen();
    return m_recNo;
}

void TLedgerDataSet::SetRecNo(long n)
{
    checkBusy();
    checkOpen();
    postPending();
    // An out-of-range number gets one more try after rereading the header, in case another process
    // appended records.
    if (n < 1 || n > static_cast<long>(m_table->RecordCount())) {
        m_table->ReadHeader();
        if (n < 1 || n > static_cast<long>(m_table->RecordCount()))
            throw EDatabaseError("Record request beyond range of table");
    }
    goTo(n);
    m_eof = m_bof = false;
}

long TLedgerDataSet::RecordCount()
{
    checkOpen();
    // Without ExactCount the handler's count is returned unchecked; with it every visible record
    // is walked, and the cursor is set back afterwards.
    if (!ExactCount)
        return static_cast<long>(m_table->RecordCount());
    const long remembered = m_recNo;
    long n = 0;
    for (bool ok = m_table->MoveTo(LGO_dBHandler::Move::First); ok; ok = m_table->MoveTo(LGO_dBHandler::Move::Next))
        ++n;
    if (remembered > 0)
        goTo(remembered);
    return n;
}

std::string TLedgerDataSet::GetBookmark() const
{
    checkOpen();
    char buf[16];
    // The record number is right-aligned in 10 characters and followed by a NUL: record 42 gives
    // eight spaces, "42" and '\0', 11 bytes in all.
    std::snprintf(buf, sizeof buf, "%10ld", m_recNo);
    return std::string(buf, 10) + std::string(1, '\0');
}

void TLedgerDataSet::GotoBookmark(const std::string& bookmark)
{
    checkOpen();
    const std::string text = dbfvalue::trim(bookmark.substr(0, bookmark.find('\0')));
    const auto v = dbfvalue::parseNumber(text);
    // Only plain positive digits are accepted, so "+5" and "1.0" fail the digit check.
    if (text.empty() || !v || *v < 1 || *v != std::floor(*v) || text.find_first_not_of("0123456789") != std::string::npos)
        throw EDatabaseError("Bookmark is invalid for table " + m_tableName);
    SetRecNo(static_cast<long>(*v));
}

void TLedgerDataSet::PackTable()
{
    checkBusy();
    checkOpen();
    postPending();
    // Read-ahead stays disallowed after a pack, and the flag lets selectIndexName keep it off.
    m_table->SetReadAheadAllowed(false);
    m_readAheadDisallowed = true;
    m_table->PackRecords([this](int a, int b, int c) { reportStatus(a, b, c); });
    First();
}

void TLedgerDataSet::BuildIndexFile(const std::string& fileName, const std::string& tag,
                                    const std::string& keyExpression, const std::string& condition,
                                    bool duplicatesAllowed, int /*ordering*/)
{
    checkBusy();
    checkOpen();
    postPending();
    std::string name = dbfvalue::trim(fileName);
    std::string ext = dbfvalue::upper(extensionOf(name));
    if (ext.empty()) {
        name += ".NDX";
        ext = ".NDX";
    }
    // A CDX or MDX name without a tag raises the empty-tag error before the type is refused; only
    // NDX files are built.
    if ((ext == ".CDX" || ext == ".MDX") && dbfvalue::trim(tag).empty())
        ledgerRaise(5117, 5114, "Tag Field is Empty");
    if (ext != ".NDX")
        throw ELedgerError("Index files of type " + ext + " cannot be built");
    const std::string path = resolveIndexPath(name);
    // While m_busy is set, every operation that calls checkBusy refuses, including any reached
    // from the progress callback during the build.
    m_busy = 1;
    // Every attached index file is detached before the build.
    m_table->DetachIndexes();
    m_table->SetReadAhead(true);
    try {
        try {
            auto f = LGobjNDXFile::Create(*m_table, path, keyExpression, condition, !duplicatesAllowed,
                                          [this](int a, int b, int c) { reportStatus(a, b, c); });
            f->Close();
        } catch (const ELedgerError& e) {
            // A failed create of the new file is reported as a file not found for its path.
            if (e.subCode() == lgcode::SubCreate)
                ledgerRaise(oserr::FileNotFound, lgcode::SubCreate, path);
            throw;
        }
    } catch (...) {
        // The busy flag is cleared on failure too, so the data set is usable after a failed build.
        m_busy = 0;
        throw;
    }
    m_busy = 0;
    First();
}
