#pragma once
// NDX index files: one ordering of a table as a B-tree of 512-byte pages
// whose entries pair a key, computed from the key expression, with a record
// number. The index is kept current on every record write and searched by key.
//
// File: 512-byte pages numbered from 0 (file offset / 512). Page 0 is the
// header; new pages are appended at the end; pages that fall empty are never
// reused. Header (little-endian, rest of the page 0):
//
//   offset size content
//   0      4    root page number
//   4      4    next free page, as counted when the header was last written
//   8      4    0
//   12     2    key length: 8 for numeric and date keys, else the text length
//   14     2    keys per page
//   16     2    key type: 1 numeric or date, 0 character
//   18     2    group length: the size of one entry
//   20     3    0
//   23     1    1 when the index is unique
//   24     ...  key expression, 0-terminated
//
// Sizes written at creation: the working key length is 12 for numeric keys, 8
// for dates and the expression's length for text; group length = working key
// length + 8 rounded up to a multiple of 4; keys per page = 504 div group
// length (numeric: 20 and 25, date: 16 and 31). Opening reads the sizes back,
// so files of other programs (key length 8, group 16, 31 keys) read too.
//
// Node page:
//   0      4    number of keys k
//   4 + i x group length: entry i = left child page (0 in a leaf), record
//                number (0 in a branch), key, zero bytes to the group length
//
// A page is a branch when the child of its first entry is not 0. A branch
// with k keys has k + 1 entries: entry i < k points to a subtree whose keys go
// up to and including its key; entry k points to the rightmost subtree and
// its key bytes mean nothing (in memory it carries the largest key). A leaf
// with k keys has k entries; an empty index is a root leaf with 0 keys.
//
// Keys: numeric and date keys are 8-byte IEEE doubles (a date is its day
// number; no date is 1.0E100), compared as numbers; character keys are the
// text padded with blanks, compared byte by byte (the collation is the byte
// order) with trailing blanks ignored and the shorter text first. Equal keys
// stand in record-number order after a build; a key inserted later goes after
// every equal key.
//
// Every page read from a file is untrusted: a page number past the end, a key
// count above what a page holds, a header whose sizes do not fit a page, a
// tree deeper than 32 levels or a walk that would load more pages than the
// file has (a cycle of child links) is reported as a damaged index
// (ELedgerError "Index file is damaged - <path> (<what>)"), never followed.
// So is a page whose entries mix the leaf and branch forms (a leaf entry with
// a child link or without a record number), and an entry that names a record
// past the table's end: either would otherwise end a walk early, as if the
// index ended there. A branch page may hold as many keys as the header
// allows: its rightmost entry is a child link of 4 bytes.

#include "dbase/dbasedbf.h"
#include "dbase/diskfile.h"
#include "dbase/lgexpr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LGO_dBaseFld;

// One entry: a key and the record number (leaf) or child page (branch).
struct LGobjIndexKeyData
{
    TlgVariant key;
    uint32_t child = 0;
    uint32_t recNo = 0;
};

// One page in memory, with the position of the current entry.
struct LGobjIndexKey
{
    enum Kind { Root, Branch, Leaf };
    uint32_t pageNo = 0;
    bool branch = false;
    std::vector<LGobjIndexKeyData> entries;
    int position = 0;
    bool dirty = false;
};

// The in-memory sort of an index build: keys compared through a byte image
// (numbers as big-endian doubles with the sign bit set for positive values and
// every bit inverted for negative ones; text without trailing blanks) followed
// by the record number as 4 big-endian bytes.
class TlgSort
{
public:
    static constexpr size_t MaxKeyLength = 240;
    void add(const TlgVariant& key, uint32_t recNo);
    void sort();
    size_t size() const { return m_items.size(); }
    const TlgVariant& key(size_t i) const { return m_items[i].key; }
    uint32_t recNo(size_t i) const { return m_items[i].recNo; }
    static std::string image(const TlgVariant& key);

private:
    struct Item
    {
        std::string image;
        TlgVariant key;
        uint32_t recNo;
    };
    std::vector<Item> m_items;
};

// What an integrity check found: empty when the index is sound.
struct NdxCheckResult
{
    std::vector<std::string> problems;
    uint32_t entries = 0;
    uint32_t pages = 0;
    int depth = 0;
    bool ok() const { return problems.empty(); }
};

class LGobjIndexTag;

// An open index file (one tag for NDX).
class LGobjIndexFile
{
public:
    virtual ~LGobjIndexFile() = default;
    virtual LGobjIndexTag& Tag() = 0;
    virtual const std::string& FullPath() const = 0;
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
    virtual int LockError() const = 0;
    virtual void Close() = 0;
};

// The ordering of one index: key expression, sizes, the current entry.
class LGobjIndexTag
{
public:
    virtual ~LGobjIndexTag() = default;
    const std::string& TagName() const { return m_tagName; }
    char KeyType() const { return m_keyType; }           // 'C', 'N' or 'D'
    int KeyLength() const { return m_keyLength; }
    int KeysPerPage() const { return m_keysPerPage; }
    int GroupLength() const { return m_groupLength; }
    uint32_t RootPage() const { return m_root; }
    bool Unique() const { return m_unique; }
    bool Ascending() const { return true; }
    const std::string& Expression() const { return m_expression; }
    TlgExpHandler& KeyHandler() { return *m_keyHandler; }
    bool HasCondition() const { return m_condition && m_condition->HasTree(); }
    // Whether the table's current record passes the condition (true without one).
    bool PassesCondition()
    {
        if (!HasCondition())
            return true;
        const TlgValue v = m_condition->Evaluate();
        return v.type == lgtype::Logical && v.logical;
    }
    bool AtStart() const { return m_atStart; }
    bool AtEnd() const { return m_atEnd; }
    uint32_t CurrentRecNo() const { return m_recNo; }
    const TlgVariant& CurrentKey() const { return m_key; }

    // The key of the table's current record buffer, as this index stores it.
    virtual TlgVariant KeyOfRecord() = 0;
    // Moves; each returns the record number reached, 0 past either end.
    virtual uint32_t First() = 0;
    virtual uint32_t Last() = 0;
    virtual uint32_t Next() = 0;
    virtual uint32_t Prior() = 0;
    virtual uint32_t Current() = 0;
    // The first entry whose key equals key (exact) or, for text with exact
    // off, starts with it; 0 when there is none. Positions the tag on the
    // first entry not smaller than key either way.
    virtual uint32_t Seek(const TlgVariant& key, bool exact) = 0;
    // Positions the tag on the entry of (key, recNo); false when absent.
    virtual bool PositionOnRecord(const TlgVariant& key, uint32_t recNo) = 0;
    // Whether the entry reached by Seek matches the key (equal or prefix).
    virtual bool KeyMatches(const TlgVariant& entryKey, const TlgVariant& sought, bool exact) const = 0;

protected:
    std::string m_tagName;
    std::string m_expression;
    std::unique_ptr<TlgExpHandler> m_keyHandler;
    std::unique_ptr<TlgExpHandler> m_condition;
    char m_keyType = 'N';
    int m_keyLength = 8;
    int m_workKeyLength = 12;
    int m_keysPerPage = 25;
    int m_groupLength = 20;
    uint32_t m_root = 1;
    bool m_unique = false;
    bool m_headerDirty = false;
    bool m_atStart = false;
    bool m_atEnd = false;
    uint32_t m_recNo = 0;
    TlgVariant m_key;
};

class LGobjNDXFile;

class LGobjNDXTag : public LGobjIndexTag
{
public:
    static constexpr int PageSize = 512;
    static constexpr int MaxDepth = 32;

    explicit LGobjNDXTag(LGobjNDXFile& file);

    TlgVariant KeyOfRecord() override;
    uint32_t First() override;
    uint32_t Last() override;
    uint32_t Next() override;
    uint32_t Prior() override;
    uint32_t Current() override;
    uint32_t Seek(const TlgVariant& key, bool exact) override;
    bool PositionOnRecord(const TlgVariant& key, uint32_t recNo) override;
    bool KeyMatches(const TlgVariant& entryKey, const TlgVariant& sought, bool exact) const override;

    // Maintenance after a record write: the key of the written record from
    // the record buffer, the old key from the before-image.
    // A maintenance that fails leaves the file as it was.
    void RecordWritten(uint32_t recNo, bool append);
    void InsertKey(const TlgVariant& key, uint32_t recNo);
    bool DeleteKey(const TlgVariant& key, uint32_t recNo);

    // Key comparison: numbers as doubles, text byte by byte without trailing
    // blanks; two kinds raise "Variant types mismatch for compare".
    int Compare(const TlgVariant& a, const TlgVariant& b) const;
    // A key of this index from an expression value's key.
    TlgVariant Normalize(const TlgVariant& expressionKey) const;

    NdxCheckResult Check();
    // Raises "Index file is damaged - <path> (<what>)".
    [[noreturn]] void damaged(const std::string& what) const;
    // Raises the damage unless recNo names a record of the table: an entry
    // past the end (an index left behind by a pack elsewhere) is no record.
    void checkRecordNumber(uint32_t recNo);

private:
    friend class LGobjNDXFile;
    friend class LGobjSortNdx;
    using Level = LGobjIndexKey;

    Level loadPage(uint32_t pageNo);
    void writePage(const Level& level);
    uint32_t allocatePage();
    void countLoad();
    void resetWalk();
    // Descends from path.back() to a leaf along the first or last entries.
    void descend(bool first);
    // The path to the first entry not smaller (insert: greater) than key.
    void seekPath(const TlgVariant& key, bool greater);
    uint32_t settle(bool forward);
    void propagateMax(size_t level, const TlgVariant& maxKey);
    // Writes the changed pages of the path, splitting overfull ones; true
    // when pages were split (the path is then cleared).
    bool writeBack(bool rootSplitWritesHeader);
    void setCurrent();
    void maintain(uint32_t recNo, bool append);
    TlgVariant keyFromBytes(const uint8_t* p) const;
    void keyToBytes(const TlgVariant& key, uint8_t* p) const;

    LGobjNDXFile& m_file;
    std::vector<Level> m_path;
    long long m_nextFree = -1;
    long long m_firstAllocated = -1; // the first page allocated by the write under way
    long long m_firstAppended = -1;  // the first page a record's maintenance added
    uint64_t m_loadsSinceStart = 0;
    uint64_t m_filePages = 0;
};

class LGobjNDXFile : public LGobjIndexFile
{
public:
    // Opens an existing index of table (shared and read-write as the table).
    LGobjNDXFile(LGO_dBaseFld& table, const std::string& path);
    // Creates or replaces the file and builds it over every record.
    static std::unique_ptr<LGobjNDXFile> Create(LGO_dBaseFld& table, const std::string& path,
                                                const std::string& expression, const std::string& condition,
                                                bool unique, const TlgStatusReport& progress = {});
    ~LGobjNDXFile() override;

    LGobjIndexTag& Tag() override { return *m_tag; }
    LGobjNDXTag& NdxTag() { return *m_tag; }
    const std::string& FullPath() const override { return m_disk.FullPath(); }
    LGO_DiskFile& Disk() { return m_disk; }
    LGO_dBaseFld& Table() { return m_table; }
    bool Lock() override;
    void Unlock() override;
    int LockError() const override { return m_disk.LastError(); }
    void Close() override;

    // Empties the file and builds it again from the table (1024 bytes before
    // the build).
    void Rebuild(const TlgStatusReport& progress = {});
    void WriteHeader();

private:
    LGobjNDXFile(LGO_dBaseFld& table, const std::string& path, bool create);
    void readHeader();
    void build(const TlgStatusReport& progress, bool rebuild);
    void lockRegion(uint64_t* offset, uint64_t* length) const;

    friend class LGobjNDXTag;
    LGO_dBaseFld& m_table;
    LGO_DiskFile m_disk;
    std::unique_ptr<LGobjNDXTag> m_tag;
};

// Builds an NDX file bottom-up from sorted entries.
class LGobjSortNdx
{
public:
    LGobjSortNdx(LGobjNDXTag& tag, uint32_t firstFree);
    void Add(const LGobjIndexKeyData& entry);
    // Writes the partly filled pages; returns the root page.
    uint32_t Finish();
    uint32_t NextFree() const { return m_nextFree; }

private:
    void addAt(size_t level, const LGobjIndexKeyData& entry);
    LGobjIndexKeyData flush(size_t level);
    LGobjNDXTag& m_tag;
    std::vector<std::vector<LGobjIndexKeyData>> m_levels;
    uint32_t m_nextFree;
};

// Opens the index file at path and checks it against its table: key order,
// page bounds, child links, and every live record having exactly one entry
// with its current key (deleted records may keep theirs).
NdxCheckResult checkNdxIntegrity(LGO_dBaseFld& table, const std::string& path);
// The same for an index file already open on the table.
NdxCheckResult checkNdxIntegrity(LGO_dBaseFld& table, LGobjNDXFile& file);
