#pragma once
// LGO_dBHandler: a table with its attached index files, the master tag that
// gives the order, the filter and its bit set, and navigation that passes
// over deleted and filtered records.
//
// Every record write goes through here: the attached index files are locked
// around it (with retries, see LGobjNDXFile::Lock), and afterwards every
// index and the record's filter bit are brought up to date and the master tag
// is positioned on the record.

#include "dbase/dbasefld.h"
#include "dbase/ndxfile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A bit per record number, in pages of 16384 bytes (131072 records) added as
// needed.
class TlgHugeSet
{
public:
    static constexpr size_t PageBytes = 16384;
    static constexpr size_t PageBits = PageBytes * 8;
    void Set(uint32_t n);
    void Clear(uint32_t n);
    bool Test(uint32_t n) const;
    void ClearAll();
    long long Highest() const { return m_highest; } // -1 when empty
    // The lowest set bit above n (0 for none), the highest below n.
    uint32_t NextAbove(uint32_t n) const;
    uint32_t PriorBelow(uint32_t n) const;

private:
    std::vector<std::vector<uint64_t>> m_pages;
    long long m_highest = -1;
};

class LGO_dBHandler : public LGO_dBaseFld
{
public:
    enum class Move { First, Last, Next, Prior, Current };
    static constexpr int MaxIndexFiles = 63;

    LGO_dBHandler(const std::string& fileName, bool shared, bool readWrite);
    ~LGO_dBHandler() override;

    // Index files.
    LGobjNDXFile& AttachIndex(const std::string& path);
    void DetachIndexes();
    const std::vector<std::unique_ptr<LGobjNDXFile>>& Indexes() const { return m_indexes; }
    // Selects the master tag by name (empty: record order); raises "Cannot
    // find index tag %s".
    void SelectMaster(const std::string& name);
    LGobjNDXTag* MasterTag() const { return m_master; }
    void SetMasterTag(LGobjNDXTag* tag) { m_master = tag; }
    void RebuildIndexes(const TlgStatusReport& progress = {});

    // The filter: text and options; evaluated when wanted and changed.
    // translateText: the text is UTF-8 over the table's text (see
    // TlgExpHandler::TranslateText).
    void SetFilter(const std::string& text, bool caseInsensitive, bool noPartialCompare, bool translateText = false);
    void SetFilterWanted(bool wanted);
    bool FilterWanted() const { return m_filterWanted; }
    bool FilterActive() const { return m_filterWanted && m_filterHandler && m_filterHandler->HasTree(); }
    // Evaluates the filter over the table when its text or options changed.
    // A record whose fields do not read (an overflow marker or zero bytes in
    // a number, a damaged date) does not pass; the pass goes on.
    void EvaluateFilter();
    // Forgets the filter's bits, so that the next evaluation visits every
    // record again (records other processes wrote since included).
    void ForgetFilter() { m_filterEvaluated = false; }
    const TlgHugeSet& FilterBits() const { return m_bits; }
    // The data set's record filter event, consulted for every record visited.
    std::function<bool()> RecordFilter;

    // Moves to the next visible record in the direction of the request; false
    // (and the end or beginning flag) when there is none. The table then
    // holds whatever record was read last.
    bool MoveTo(Move request);
    bool Visible();
    // Positions the master tag on the current record.
    void SyncMaster();

    TlgStatusReport Progress;

    void AppendRecord() override;
    void WriteRecord(long n) override;

protected:
    void Notify(int code, long recNo) override;
    bool HasIndexAttached() const override { return !m_indexes.empty(); }
    void AfterPack() override;

private:
    uint32_t candidate(Move request);
    // The filter on the current record; false when one of its fields does
    // not read.
    bool passesFilter();
    // Locks every attached index file; on failure releases those taken and
    // raises "Error %s in Lock of %s".
    void lockIndexes();
    void unlockIndexes();
    // Runs a record write with every index file locked around it.
    template <typename Write>
    void withIndexLocks(Write write);

    std::vector<std::unique_ptr<LGobjNDXFile>> m_indexes;
    LGobjNDXTag* m_master = nullptr;
    std::unique_ptr<TlgExpHandler> m_filterHandler;
    std::string m_filterText;
    bool m_filterCaseInsensitive = false;
    bool m_filterNoPartial = false;
    bool m_filterTranslate = false;
    bool m_filterEvaluated = false;
    bool m_filterWanted = false;
    TlgHugeSet m_bits;
};
