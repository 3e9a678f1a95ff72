/*
 * Adds index files, a master index order, a record filter and movement rules on top of a table
 * with named fields. The filter is compiled and run over all records, and the record numbers that
 * pass are kept in TlgHugeSet, a bit set whose pages are allocated on demand; moves then test that
 * set instead of evaluating the filter again. A move asks the master tag, the filter set or plain
 * record numbers for a candidate and steps on in the same direction until a record is visible.
 * Writes lock every attached index first, and Notify keeps the filter set, the tags and the master
 * position current after each write.
 */
#include "dbase/dbhandler.h"

#include "dbase/dbfvalues.h"
#include "dbase/ledgererror.h"
#include "platform/paths.h"

// ---- TlgHugeSet ----

void TlgHugeSet::Set(uint32_t n)
{
    const size_t page = n / PageBits, bit = n % PageBits;
    // Pages exist only up to the highest one touched, and an empty vector marks a page no bit was
    // ever set in, so a few large record numbers cost little memory.
    if (m_pages.size() <= page)
        m_pages.resize(page + 1);
    if (m_pages[page].empty())
        m_pages[page].assign(PageBytes / 8, 0);
    m_pages[page][bit / 64] |= uint64_t(1) << (bit % 64);
    if (static_cast<long long>(n) > m_highest)
        m_highest = n;
}

void TlgHugeSet::Clear(uint32_t n)
{
    const size_t page = n / PageBits, bit = n % PageBits;
    if (page < m_pages.size() && !m_pages[page].empty())
        m_pages[page][bit / 64] &= ~(uint64_t(1) << (bit % 64));
}

bool TlgHugeSet::Test(uint32_t n) const
{
    if (static_cast<long long>(n) > m_highest)
        return false;
    const size_t page = n / PageBits, bit = n % PageBits;
    return page < m_pages.size() && !m_pages[page].empty() && (m_pages[page][bit / 64] >> (bit % 64) & 1);
}

void TlgHugeSet::ClearAll()
{
    m_pages.clear();
    m_highest = -1;
}

uint32_t TlgHugeSet::NextAbove(uint32_t n) const
{
    // Bits count from 1, and 0 means none above n. With 5 and 130 set on one page and n = 5, the
    // rest of word 0 is zero so i jumps to 63, word 1 is zero so i jumps to 127, and in word 2 the
    // trailing-zero count 2 gives 130.
    for (long long i = static_cast<long long>(n) + 1; i <= m_highest; ++i) {
        const size_t page = static_cast<size_t>(i) / PageBits;
        if (page >= m_pages.size() || m_pages[page].empty()) {
            i = static_cast<long long>((page + 1) * PageBits) - 1;
            continue;
        }
        const size_t bit = static_cast<size_t>(i) % PageBits;
        const uint64_t word = m_pages[page][bit / 64] >> (bit % 64);
        if (word == 0) {
            i += static_cast<long long>(63 - bit % 64);
            continue;
        }
        return static_cast<uint32_t>(i + __builtin_ctzll(word));
    }
    return 0;
}

uint32_t TlgHugeSet::PriorBelow(uint32_t n) const
{
    long long i = std::min<long long>(static_cast<long long>(n) - 1, m_highest);
    for (; i >= 1; --i)
        if (Test(static_cast<uint32_t>(i)))
            return static_cast<uint32_t>(i);
    return 0;
}

// ---- the handler ----

LGO_dBHandler::LGO_dBHandler(const std::string& fileName, bool shared, bool readWrite)
    : LGO_dBaseFld(fileName, shared, readWrite)
{
}

LGO_dBHandler::~LGO_dBHandler()
{
    try {
        DetachIndexes();
    } catch (...) {
    }
}

LGobjNDXFile& LGO_dBHandler::AttachIndex(const std::string& path)
{
    if (static_cast<int>(m_indexes.size()) >= MaxIndexFiles)
        throw ELedgerError("Too many index files");
    m_indexes.push_back(std::make_unique<LGobjNDXFile>(*this, path));
    return *m_indexes.back();
}

void LGO_dBHandler::DetachIndexes()
{
    // The master points into a tag owned by an index file, so it is cleared before the files are
    // closed and destroyed.
    m_master = nullptr;
    for (auto& f : m_indexes)
        f->Close();
    m_indexes.clear();
}

void LGO_dBHandler::SelectMaster(const std::string& name)
{
    const std::string n = dbfvalue::upper(dbfvalue::trim(name));
    if (n.empty()) {
        m_master = nullptr;
        SetReadAhead(true);
        return;
    }
    for (auto& f : m_indexes) {
        if (f->NdxTag().TagName() == n) {
            m_master = &f->NdxTag();
            SetReadAhead(false);
            return;
        }
    }
    throw ELedgerError("Cannot find index tag " + name);
}

void LGO_dBHandler::RebuildIndexes(const TlgStatusReport& progress)
{
    for (auto& f : m_indexes)
        f->Rebuild(progress);
}

void LGO_dBHandler::AfterPack()
{
    RebuildIndexes(Progress);
}

void LGO_dBHandler::SetFilter(const std::string& text, bool caseInsensitive, bool noPartialCompare,
                              bool translateText)
{
    // Only a change to the text or an option marks the filter for re-evaluation, so setting the
    // same filter again keeps the computed bits.
    if (text != m_filterText || caseInsensitive != m_filterCaseInsensitive || noPartialCompare != m_filterNoPartial ||
        translateText != m_filterTranslate)
        m_filterEvaluated = false;
    m_filterText = text;
    m_filterCaseInsensitive = caseInsensitive;
    m_filterNoPartial = noPartialCompare;
    m_filterTranslate = translateText;
}

bool LGO_dBHandler::passesFilter()
{
    try {
        const TlgValue v = m_filterHandler->Evaluate();
        return v.type == lgtype::Logical && v.logical;
    } catch (const ELedgerError& e) {
        // A field type error while evaluating counts as the record not passing; any other error is
        // passed on.
        if (e.code() == lgcode::FieldType)
            return false;
        throw;
    }
}

void LGO_dBHandler::SetFilterWanted(bool wanted)
{
    m_filterWanted = wanted;
}

void LGO_dBHandler::EvaluateFilter()
{
    if (m_filterEvaluated && m_filterHandler)
        return;
    if (!m_filterHandler)
        m_filterHandler = std::make_unique<TlgExpHandler>(Resolver());
    m_bits.ClearAll();
    m_filterHandler->CaseInsensitive = m_filterCaseInsensitive;
    m_filterHandler->PartialCompare = !m_filterNoPartial;
    m_filterHandler->TranslateText = m_filterTranslate;
    m_filterHandler->Compile(m_filterText);
    if (m_filterHandler->HasTree() && m_filterHandler->ResultType() != lgtype::Logical) {
        // The handler is dropped so that the next call builds and compiles a fresh one.
        m_filterHandler.reset();
        throw ELedgerError("Filter expression must return boolean result");
    }
    m_filterEvaluated = true;
    if (!m_filterHandler->HasTree())
        return;
    const long saved = RecNo();
    const bool readAhead = ReadAhead();
    SetReadAhead(true);
    try {
        const uint32_t count = RecordCount();
        // Each record from 1 to the count is visited in file order with read-ahead on; deleted
        // records are left out unless UseDeleted is set.
        for (uint32_t r = 1; r <= count; ++r) {
            GotoRecord(static_cast<long>(r));
            if (Eof())
                break;
            if (Deleted() && !UseDeleted)
                continue;
            if (passesFilter())
                m_bits.Set(r);
        }
    } catch (...) {
        // On any error the flag is reset so that the next call walks again, and the read-ahead
        // setting is put back before rethrowing.
        m_filterEvaluated = false;
        SetReadAhead(readAhead);
        throw;
    }
    SetReadAhead(readAhead);
    if (saved > 0)
        GotoRecord(saved);
}

bool LGO_dBHandler::Visible()
{
    if (Deleted() && !UseDeleted)
        return false;
    return !RecordFilter || RecordFilter();
}

uint32_t LGO_dBHandler::candidate(Move request)
{
    const bool forward = request == Move::First || request == Move::Next || request == Move::Current;
    const bool filter = FilterActive();
    if (m_master) {
        uint32_t r = 0;
        switch (request) {
        case Move::First: r = m_master->First(); break;
        case Move::Last: r = m_master->Last(); break;
        case Move::Next: r = m_master->Next(); break;
        case Move::Prior: r = m_master->Prior(); break;
        case Move::Current: r = m_master->Current(); break;
        }
        // Index entries whose records are not in the filter set are skipped in the direction of
        // the move: First and Current step forward, Last and Prior back.
        while (r != 0 && filter && !m_bits.Test(r))
            r = forward ? m_master->Next() : m_master->Prior();
        return r;
    }
    const uint32_t cur = static_cast<uint32_t>(std::max<long>(RecNo(), 0));
    if (filter) {
        switch (request) {
        case Move::First: return m_bits.NextAbove(0);
        // Last under a filter is the highest set bit: with bits up to 130, PriorBelow(131) returns
        // 130; with nothing set, Highest is -1, clamped to 0, and PriorBelow(1) gives 0.
        case Move::Last: return m_bits.PriorBelow(static_cast<uint32_t>(std::max<long long>(m_bits.Highest(), 0)) + 1);
        case Move::Next: return m_bits.NextAbove(cur);
        case Move::Prior: return m_bits.PriorBelow(cur);
        case Move::Current: return m_bits.Test(cur) ? cur : m_bits.NextAbove(cur);
        }
    }
    switch (request) {
    case Move::First: return 1;
    case Move::Last:
        ReadHeader();
        return RecordCount();
    case Move::Next: return cur + 1;
    case Move::Prior: return cur > 1 ? cur - 1 : 0;
    case Move::Current: return cur;
    }
    return 0;
}

bool LGO_dBHandler::MoveTo(Move request)
{
    const bool forward = request == Move::First || request == Move::Next || request == Move::Current;
    for (;;) {
        const uint32_t r = candidate(request);
        bool found = r != 0;
        if (found && m_master)
            m_master->checkRecordNumber(r);
        if (found) {
            GotoRecord(static_cast<long>(r));
            // Success needs GotoRecord to land exactly on r and not at the end, so a candidate
            // past the last record gives false.
            found = !Eof() && RecNo() == static_cast<long>(r);
        }
        if (!found)
            return false;
        if (Visible()) {
            if (m_master && m_master->CurrentRecNo() != static_cast<uint32_t>(RecNo()))
                SyncMaster();
            return true;
        }
        // A record that is not visible is passed over in the same direction, First and Current
        // continuing as Next and Last as Prior, until a visible record or none is found.
        request = forward ? Move::Next : Move::Prior;
    }
}

void LGO_dBHandler::SyncMaster()
{
    if (!m_master || RecNo() < 1)
        return;
    if (m_master->CurrentRecNo() == static_cast<uint32_t>(RecNo()) && !m_master->AtEnd() && !m_master->AtStart())
        return; // already there (a walk, or the entry just written)
    m_master->PositionOnRecord(m_master->KeyOfRecord(), static_cast<uint32_t>(RecNo()));
}

void LGO_dBHandler::lockIndexes()
{
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        // Indexes are locked in order; when one fails, those already locked are unlocked before
        // the failure is reported with its error and the file's path.
        if (!m_indexes[i]->Lock()) {
            const int err = m_indexes[i]->LockError();
            for (size_t k = 0; k < i; ++k)
                m_indexes[k]->Unlock();
            ledgerLockFailure(err, m_indexes[i]->FullPath());
        }
    }
}

void LGO_dBHandler::unlockIndexes()
{
    for (auto& f : m_indexes)
        f->Unlock();
}

template <typename Write>
void LGO_dBHandler::withIndexLocks(Write write)
{
    lockIndexes();
    try {
        write();
    } catch (...) {
        unlockIndexes();
        throw;
    }
    unlockIndexes();
}

void LGO_dBHandler::AppendRecord()
{
    withIndexLocks([this] { LGO_dBaseFld::AppendRecord(); });
}

void LGO_dBHandler::WriteRecord(long n)
{
    withIndexLocks([this, n] { LGO_dBaseFld::WriteRecord(n); });
}

void LGO_dBHandler::Notify(int code, long recNo)
{
    if (code != NotifyAfterWrite || State == StateBuilding)
        return;
    // A record number of 0 tells an append from a rewrite; the record just written is the current
    // one.
    const bool append = recNo == 0;
    const uint32_t rec = static_cast<uint32_t>(RecNo());
    if (m_filterHandler && m_filterHandler->HasTree()) {
        // The filter bit follows the new contents at once, so an edited record enters or leaves
        // the filtered set without a full re-evaluation.
        if (passesFilter() && (!Deleted() || UseDeleted))
            m_bits.Set(rec);
        else
            m_bits.Clear(rec);
    }
    for (auto& f : m_indexes)
        f->NdxTag().RecordWritten(rec, append);
    SyncMaster();
}
