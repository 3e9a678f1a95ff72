/*
 * Keeps a single-key B-tree index file, built from fixed-size pages behind a header page, in step
 * with a dBase table. A tag holds the path of loaded pages from root to current leaf entry. First,
 * Last, Next, Prior and Seek move along that path, and InsertKey and DeleteKey edit it before
 * writeBack splits overfull pages and writes the changed ones. The tag's cached page count, next
 * free page and first allocated or appended page are shared by every page read, write and
 * allocation. Create and Rebuild collect keys through TlgSort and write the tree bottom-up with
 * LGobjSortNdx. Check and checkNdxIntegrity test the pages and compare them with the table's
 * records.
 */
#include "dbase/ndxfile.h"

#include "dbase/dbasefld.h"
#include "dbase/dbfvalues.h"
#include "dbase/lebytes.h"
#include "dbase/ledgererror.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

using namespace lebytes;

namespace {

// Stands in as the key of a branch page's rightmost entry for numeric and date keys, above any key
// a record can give.
constexpr double LargestKey = 1.7E308;
// Blank or non-positive dates normalize to this value, so they sort after every real date.
constexpr double NoDate = 1.0E100;

// Drops trailing spaces and NULs only, so "AB  " and "AB\0" both give "AB" and padded keys of
// different widths compare equal.
std::string trimmedText(const std::string& s)
{
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0'))
        --n;
    return s.substr(0, n);
}

} // namespace

// ---- TlgSort ----

std::string TlgSort::image(const TlgVariant& key)
{
    // Character keys sort by their bytes without trailing blanks; a key longer than MaxKeyLength
    // is refused rather than cut.
    if (key.kind == 'C') {
        if (key.bytes.size() > MaxKeyLength)
            throw ELedgerError("Sort key length greater than 240 bytes");
        return trimmedText(key.bytes);
    }
    if (key.kind != 'N' && key.kind != 'D')
        throw ELedgerError("Variant type cannot be sorted");
    // The double's bits become a byte string that sorts like the number. Negatives have every bit
    // flipped, so a larger magnitude comes first, and non-negatives get the sign bit, so they
    // follow all negatives. For example, -1.0 is 0xBFF0… and becomes 0x400F…, while 1.0 is 0x3FF0…
    // and becomes 0xBFF0…, so -1 sorts first.
    const double d = key.asDouble();
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    if (bits & (uint64_t(1) << 63))
        bits = ~bits;
    else
        bits |= uint64_t(1) << 63;
    // Most significant byte first, because std::string compares bytes as unsigned char from the
    // front.
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i)
        s[i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
    return s;
}

// The sort image is computed once per record; the original key is kept because that, not the
// image, is what goes into the index pages.
void TlgSort::add(const TlgVariant& key, uint32_t recNo)
{
    m_items.push_back({image(key), key, recNo});
}

void TlgSort::sort()
{
    // Equal keys keep ascending record order, so the unique filter in build keeps the lowest
    // record number.
    std::sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        const int c = a.image.compare(b.image);
        if (c != 0)
            return c < 0;
        return a.recNo < b.recNo;
    });
}

// ---- the tag ----

LGobjNDXTag::LGobjNDXTag(LGobjNDXFile& file) : m_file(file) {}

// Every structural fault found while reading or walking pages ends here as an ELedgerError naming
// the index file.
void LGobjNDXTag::damaged(const std::string& what) const
{
    throw ELedgerError("Index file is damaged - " + m_file.FullPath() + " (" + what + ")");
}

// Only a record number past the table's end is checked, and the table header is reread once before
// that counts as damage.
void LGobjNDXTag::checkRecordNumber(uint32_t recNo)
{
    LGO_dBaseFld& t = m_file.Table();
    if (recNo <= t.RecordCount())
        return;
    t.ReadHeader(); // another process may have appended it
    if (recNo > t.RecordCount())
        damaged("an entry names record " + std::to_string(recNo) + " of a table of " +
                std::to_string(t.RecordCount()));
}

// Brings a key to the tag's stored form. Character keys are padded with spaces, or cut, to the key
// length, so with length 10 "ABC" gains 7 spaces. Dates of day 0 or less become NoDate. Any other
// kind of key than the tag expects throws.
TlgVariant LGobjNDXTag::Normalize(const TlgVariant& k) const
{
    if (m_keyType == 'C') {
        if (k.kind != 'C')
            throw ELedgerError("Variant types mismatch for compare");
        TlgVariant v = k;
        v.bytes.resize(static_cast<size_t>(m_keyLength), ' ');
        return v;
    }
    if (k.kind == 'D') {
        const double day = k.asDouble();
        return TlgVariant::fromDouble(day <= 0 ? NoDate : day);
    }
    if (k.kind != 'N')
        throw ELedgerError("Variant types mismatch for compare");
    return k;
}

// Evaluates the key expression on the table's current record buffer, so the caller must have the
// record loaded there.
TlgVariant LGobjNDXTag::KeyOfRecord()
{
    return Normalize(m_keyHandler->EvaluateKey());
}

// Trailing blanks are ignored on both sides and the rest compares bytewise, a shorter prefix
// first: "AB" comes before "ABC", and "AB " equals "AB". Numbers and dates compare as doubles.
int LGobjNDXTag::Compare(const TlgVariant& a, const TlgVariant& b) const
{
    if ((a.kind == 'C') != (b.kind == 'C'))
        throw ELedgerError("Variant types mismatch for compare");
    if (a.kind == 'C') {
        const std::string x = trimmedText(a.bytes), y = trimmedText(b.bytes);
        const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    const double x = a.asDouble(), y = b.asDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// A non-exact character seek also accepts an entry that begins with the trimmed sought text, so
// seeking "SM" matches "SMITH".
bool LGobjNDXTag::KeyMatches(const TlgVariant& entryKey, const TlgVariant& sought, bool exact) const
{
    if (Compare(entryKey, sought) == 0)
        return true;
    if (exact || m_keyType != 'C')
        return false;
    const std::string s = trimmedText(sought.bytes);
    return entryKey.bytes.compare(0, s.size(), s) == 0;
}

// Character keys keep their stored padding. Numeric keys are the 8 raw bytes of a double in
// machine byte order.
TlgVariant LGobjNDXTag::keyFromBytes(const uint8_t* p) const
{
    TlgVariant k;
    if (m_keyType == 'C') {
        k.bytes.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(m_keyLength));
        return k;
    }
    double d;
    std::memcpy(&d, p, 8);
    return TlgVariant::fromDouble(d);
}

// Character keys are padded with spaces or cut to exactly the key length, so the bytes never spill
// into the next entry.
void LGobjNDXTag::keyToBytes(const TlgVariant& key, uint8_t* p) const
{
    if (m_keyType == 'C') {
        std::string s = key.bytes;
        s.resize(static_cast<size_t>(m_keyLength), ' ');
        std::memcpy(p, s.data(), s.size());
        return;
    }
    const double d = key.asDouble();
    std::memcpy(p, &d, 8);
}

// Every whole walk restarts the load count that countLoad checks. The file's page count is read
// from disk only while none is cached.
void LGobjNDXTag::resetWalk()
{
    m_loadsSinceStart = 0;
    if (m_filePages == 0)
        m_filePages = m_file.m_disk.Size() / PageSize;
}

void LGobjNDXTag::countLoad()
{
    // A sound tree loads every page at most once in a whole walk; more loads
    // than the file has pages means child links that loop.
    if (++m_loadsSinceStart > m_filePages + MaxDepth)
        damaged("child links form a cycle");
}

// Reads one page and turns it into a Level. At byte 0 is the key count, then each entry of
// m_groupLength bytes: a child link, a record number, and the key at offset 8. Page 0 is the
// header and is never a tree page.
LGobjNDXTag::Level LGobjNDXTag::loadPage(uint32_t pageNo)
{
    if (pageNo >= m_filePages) // the file may have grown (another writer): look again
        m_filePages = m_file.m_disk.Size() / PageSize;
    if (pageNo == 0 || pageNo >= m_filePages)
        damaged("page " + std::to_string(pageNo) + " is past the end of the file");
    countLoad();
    uint8_t buf[PageSize];
    if (m_file.m_disk.Read(static_cast<uint64_t>(pageNo) * PageSize, buf, PageSize) != PageSize)
        damaged("page " + std::to_string(pageNo) + " is cut short");
    Level level;
    level.pageNo = pageNo;
    const uint32_t keys = get32(buf);
    const uint32_t firstChild = get32(buf + 4);
    // Whether a page is a branch is judged from its first entry's child link alone; the loop below
    // then demands every entry agree.
    level.branch = firstChild != 0;
    // A leaf holds k whole entries; a branch k whole entries and the child
    // link of its rightmost one (its key and record bytes mean nothing, and
    // a page with as many keys as the header allows has no room for them).
    const uint64_t used = 4 + static_cast<uint64_t>(keys) * m_groupLength + (level.branch ? 4 : 0);
    if (keys > static_cast<uint32_t>(m_keysPerPage) || used > static_cast<uint64_t>(PageSize))
        damaged("page " + std::to_string(pageNo) + " holds " + std::to_string(keys) + " keys");
    // A branch with k keys has k + 1 children; the extra one is the rightmost link.
    const uint32_t entries = level.branch ? keys + 1 : keys;
    level.entries.resize(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = buf + 4 + static_cast<size_t>(i) * m_groupLength;
        LGobjIndexKeyData& d = level.entries[i];
        d.child = get32(e);
        // Every entry must have the page's form: a page that mixes leaf and
        // branch entries would end a walk early, as if the index ended there.
        if (!level.branch) {
            d.recNo = get32(e + 4);
            if (d.child != 0 || d.recNo == 0)
                damaged("page " + std::to_string(pageNo) + " mixes leaf and branch entries");
            d.key = keyFromBytes(e + 8);
            continue;
        }
        // A child past the cached page count may sit on pages another writer appended, so the size
        // is read once more before the link counts as damage.
        if (d.child >= m_filePages)
            m_filePages = m_file.m_disk.Size() / PageSize;
        if (d.child == 0 || d.child >= m_filePages)
            damaged("page " + std::to_string(pageNo) + " links to page " + std::to_string(d.child));
        // An inner entry's key is the largest key in its child; the rightmost entry gets a
        // sentinel so that searches send any larger key there.
        if (i + 1 < entries)
            d.key = keyFromBytes(e + 8);
        else if (m_keyType == 'C')
            d.key.bytes = std::string(1, '\xFF'); // the rightmost entry takes every larger key
        else
            d.key = TlgVariant::fromDouble(LargestKey);
    }
    return level;
}

// The buffer is zeroed, so leaf entries keep the child field of 0 that loadPage requires, and
// branch entries keep record fields of 0. A branch stores its entry count less one, since its last
// entry is only a link.
void LGobjNDXTag::writePage(const Level& level)
{
    uint8_t buf[PageSize];
    std::memset(buf, 0, PageSize);
    const size_t n = level.entries.size();
    put32(buf, static_cast<uint32_t>(level.branch ? (n == 0 ? 0 : n - 1) : n));
    for (size_t i = 0; i < n; ++i) {
        uint8_t* e = buf + 4 + i * static_cast<size_t>(m_groupLength);
        const LGobjIndexKeyData& d = level.entries[i];
        if (level.branch) {
            put32(e, d.child); // the rightmost entry is its child link alone
            if (i + 1 < n)
                keyToBytes(d.key, e + 8);
        } else {
            put32(e + 4, d.recNo);
            keyToBytes(d.key, e + 8);
        }
    }
    m_file.m_disk.Write(static_cast<uint64_t>(level.pageNo) * PageSize, buf, PageSize);
    // The cached page count grows to cover the page just written, so a newly allocated page loads
    // without reading the file size again.
    const uint64_t pages = static_cast<uint64_t>(level.pageNo) + 1;
    m_filePages = std::max(m_filePages, pages);
}

// After m_nextFree is reset to -1, the first allocation starts at the file's current page count,
// so new pages are appended, for example page 6 in a file of 6 pages. Page 0 is never handed out.
// The first page of a writeBack and the first page of a whole RecordWritten are remembered for
// write ordering and rollback.
uint32_t LGobjNDXTag::allocatePage()
{
    if (m_nextFree < 0)
        m_nextFree = static_cast<long long>(m_file.m_disk.Size() / PageSize);
    if (m_nextFree < 1)
        m_nextFree = 1;
    if (m_firstAllocated < 0)
        m_firstAllocated = m_nextFree;
    if (m_firstAppended < 0)
        m_firstAppended = m_nextFree;
    return static_cast<uint32_t>(m_nextFree++);
}

// Follows the first or last child from the deepest loaded level down to a leaf. An empty branch
// stops the descent, and an empty leaf gets position -1, so settle climbs away from either.
void LGobjNDXTag::descend(bool first)
{
    while (m_path.back().branch) {
        if (static_cast<int>(m_path.size()) >= MaxDepth)
            damaged("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
        Level& top = m_path.back();
        if (top.entries.empty())
            return;
        top.position = first ? 0 : static_cast<int>(top.entries.size()) - 1;
        Level child = loadPage(top.entries[static_cast<size_t>(top.position)].child);
        m_path.push_back(std::move(child));
    }
    Level& leaf = m_path.back();
    leaf.position = first ? 0 : static_cast<int>(leaf.entries.size()) - 1;
}

// Copies the leaf entry under the path into the tag's current key and record, and clears both end
// flags.
void LGobjNDXTag::setCurrent()
{
    const Level& leaf = m_path.back();
    const LGobjIndexKeyData& d = leaf.entries[static_cast<size_t>(leaf.position)];
    m_key = d.key;
    m_recNo = d.recNo;
    m_atStart = m_atEnd = false;
}

// From the current path, finds the nearest leaf entry in the direction
// (the current position included), climbing and descending as needed.
uint32_t LGobjNDXTag::settle(bool forward)
{
    for (;;) {
        Level& leaf = m_path.back();
        // Only a leaf position inside its entries is a real entry; any other position sends the
        // search up the path.
        if (!leaf.branch && leaf.position >= 0 && leaf.position < static_cast<int>(leaf.entries.size())) {
            setCurrent();
            return m_recNo;
        }
        // Climb to a level that has another entry in the direction.
        for (;;) {
            // Only the root is left and it has no further entry: the walk has run off that end.
            // The root's position is set just past it, so Current returns 0.
            if (m_path.size() == 1) {
                m_recNo = 0;
                if (forward)
                    m_atEnd = true;
                else
                    m_atStart = true;
                m_path.back().position = forward ? static_cast<int>(m_path.back().entries.size()) : -1;
                return 0;
            }
            m_path.pop_back();
            Level& up = m_path.back();
            // The parent steps to the sibling next to the subtree just left.
            up.position += forward ? 1 : -1;
            if (up.position >= 0 && up.position < static_cast<int>(up.entries.size()))
                break;
        }
        Level& up = m_path.back();
        if (static_cast<int>(m_path.size()) >= MaxDepth)
            damaged("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
        // Loads the sibling subtree and goes to its nearest entry in the direction; the outer loop
        // checks again because that leaf may be empty.
        m_path.push_back(loadPage(up.entries[static_cast<size_t>(up.position)].child));
        descend(forward);
    }
}

// Rebuilds the whole path from the root, so it also works after a write has cleared the path.
uint32_t LGobjNDXTag::First()
{
    resetWalk();
    m_path.clear();
    m_path.push_back(loadPage(m_root));
    descend(true);
    return settle(true);
}

uint32_t LGobjNDXTag::Last()
{
    resetWalk();
    m_path.clear();
    m_path.push_back(loadPage(m_root));
    descend(false);
    return settle(false);
}

// An empty path, as after a write or Check, or a position before the start, starts again at the
// first entry. Past the end, Next stays at 0 and does not wrap.
uint32_t LGobjNDXTag::Next()
{
    if (m_path.empty() || m_atStart)
        return First();
    if (m_atEnd)
        return 0;
    ++m_path.back().position;
    return settle(true);
}

// Mirrors Next: an empty path or a position past the end restarts at the last entry.
uint32_t LGobjNDXTag::Prior()
{
    if (m_path.empty() || m_atEnd)
        return Last();
    if (m_atStart)
        return 0;
    --m_path.back().position;
    return settle(false);
}

// Reads no page: it only refreshes the current key and record from the path.
uint32_t LGobjNDXTag::Current()
{
    if (m_path.empty() || m_atEnd || m_atStart)
        return 0;
    const Level& leaf = m_path.back();
    if (leaf.position < 0 || leaf.position >= static_cast<int>(leaf.entries.size()))
        return 0;
    setCurrent();
    return m_recNo;
}

// In each page, takes the first entry whose key is not less than the key; with greater set, the
// first that is larger, so equal keys are passed over. In a branch only the keyed entries are
// compared: with keys 10 and 20 and a rightmost link, 15 goes to the child of 20 and 25 to the
// rightmost. A leaf position may equal its entry count, just past its last entry.
void LGobjNDXTag::seekPath(const TlgVariant& key, bool greater)
{
    resetWalk();
    m_path.clear();
    m_path.push_back(loadPage(m_root));
    for (;;) {
        Level& top = m_path.back();
        const int n = static_cast<int>(top.entries.size());
        int i = 0;
        const int keyed = top.branch ? n - 1 : n; // the rightmost branch entry takes the rest
        while (i < keyed) {
            const int c = Compare(top.entries[static_cast<size_t>(i)].key, key);
            if (greater ? c > 0 : c >= 0)
                break;
            ++i;
        }
        if (!top.branch) {
            top.position = i;
            return;
        }
        // An empty branch has no child to follow, so the seek stops on it and settle climbs away.
        if (n == 0) {
            top.position = 0;
            return;
        }
        top.position = std::min(i, n - 1);
        if (static_cast<int>(m_path.size()) >= MaxDepth)
            damaged("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
        m_path.push_back(loadPage(top.entries[static_cast<size_t>(top.position)].child));
    }
}

// Whether or not the key matches, the tag is left on the first entry at or above the key, so a
// failed seek can still be followed by Next.
uint32_t LGobjNDXTag::Seek(const TlgVariant& rawKey, bool exact)
{
    const TlgVariant key = Normalize(rawKey);
    seekPath(key, false);
    // The leaf may hold no key as large: the next leaf has it.
    if (settle(true) == 0)
        return 0;
    return KeyMatches(m_key, key, exact) ? m_recNo : 0;
}

// Entries with equal keys lie together in record order, so the scan starts at the first of them
// and gives up at the first different key.
bool LGobjNDXTag::PositionOnRecord(const TlgVariant& rawKey, uint32_t recNo)
{
    const TlgVariant key = Normalize(rawKey);
    seekPath(key, false);
    for (uint32_t r = settle(true); r != 0; r = Next()) {
        if (Compare(m_key, key) != 0)
            return false;
        if (r == recNo)
            return true;
    }
    return false;
}

// Called when a page's largest key changes, on an insert at its end or a delete of its last entry.
// If the page and all its ancestors are rightmost, no stored key names it and nothing changes.
void LGobjNDXTag::propagateMax(size_t level, const TlgVariant& maxKey)
{
    // The page at path[level] now ends with maxKey: the entry pointing to it
    // carries that key, unless it is its parent's rightmost entry, whose key
    // means nothing; then the parent's own entry above changes the same way.
    for (size_t l = level; l > 0; --l) {
        Level& parent = m_path[l - 1];
        if (parent.position < static_cast<int>(parent.entries.size()) - 1) {
            parent.entries[static_cast<size_t>(parent.position)].key = maxKey;
            parent.dirty = true;
            return;
        }
    }
}

// Splits every overfull page on the path, writes the changed pages in a fail-safe order and
// records the next free page. It returns true when pages were allocated, because the path then no
// longer matches the file.
bool LGobjNDXTag::writeBack(bool)
{
    bool rootSplit = false;
    // Comparing the next free page before and after tells whether this call allocated anything.
    // m_firstAllocated is cleared so only pages of this call count as new.
    const long long freeBefore = m_nextFree;
    m_firstAllocated = -1;
    // Split from the leaf upwards: the first half of an overfull page moves to
    // a new page whose entry goes into the parent before the split page's.
    for (size_t li = m_path.size(); li-- > 0;) {
        if (static_cast<int>(m_path[li].entries.size()) > m_keysPerPage) {
            if (li == 0) {
                // The root keeps its page number: its entries move to a new
                // child, which is then split like any other page.
                Level child;
                child.pageNo = allocatePage();
                child.branch = m_path[0].branch;
                child.entries = std::move(m_path[0].entries);
                child.position = m_path[0].position;
                child.dirty = true;
                Level& root = m_path[0];
                root.entries.clear();
                LGobjIndexKeyData up;
                up.child = child.pageNo;
                // The new root's only entry is its rightmost one, so it gets the sentinel key,
                // which writePage never stores.
                up.key = m_keyType == 'C' ? TlgVariant{'C', std::string(1, '\xFF')} : TlgVariant::fromDouble(LargestKey);
                root.entries.push_back(up);
                root.branch = true;
                root.position = 0;
                root.dirty = true;
                m_path.insert(m_path.begin() + 1, std::move(child));
                rootSplit = true;
                // After the loop's decrement this visits index 1, the old root entries now in the
                // new child, which splits into the new root like any other page.
                li = 2; // continue with the new child (the loop decrements)
                continue;
            }
            Level& page = m_path[li];
            Level& parent = m_path[li - 1];
            while (static_cast<int>(page.entries.size()) > m_keysPerPage) {
                const size_t count = page.entries.size();
                // Moves half the entries, rounded up and at most a page: 21 entries with 20 per
                // page moves 11 and keeps 10. The leading half moves, so the split page keeps its
                // number and its parent entry, whose key stays its largest.
                const size_t move = std::min(count - count / 2, static_cast<size_t>(m_keysPerPage));
                Level fresh;
                fresh.pageNo = allocatePage();
                fresh.branch = page.branch;
                fresh.entries.assign(page.entries.begin(), page.entries.begin() + static_cast<long>(move));
                page.entries.erase(page.entries.begin(), page.entries.begin() + static_cast<long>(move));
                // The position may fall outside the page after the move. That is harmless, because
                // an allocation always ends with the path cleared.
                page.position -= static_cast<int>(move);
                writePage(fresh);
                LGobjIndexKeyData up;
                up.child = fresh.pageNo;
                up.key = fresh.entries.back().key;
                // The fresh page's entry goes just before the split page's entry, and the position
                // is moved on so it still names the split page. The loop checks the parent on its
                // next, higher step.
                parent.entries.insert(parent.entries.begin() + parent.position, up);
                ++parent.position;
                parent.dirty = true;
                page.dirty = true;
            }
        }
    }
    const bool allocated = m_nextFree != freeBefore;
    // New pages go to the end of the file before any page there is
    // overwritten, so that a write that fails (a full disk) has changed
    // nothing a truncation cannot take back.
    for (const bool fresh : {true, false}) {
        for (size_t li = m_path.size(); li-- > 0;) {
            Level& page = m_path[li];
            // Pages numbered from this call's first allocation on are appended pages; all others
            // already existed in the file.
            const bool isNew = m_firstAllocated >= 0 && static_cast<long long>(page.pageNo) >= m_firstAllocated;
            if (page.dirty && isNew == fresh) {
                writePage(page);
                page.dirty = false;
            }
        }
    }
    // A root split rewrites the whole header. Otherwise only the next free page field at byte 4
    // changes.
    if (rootSplit) {
        m_file.WriteHeader();
    } else if (m_nextFree > 0 && allocated) {
        // Other readers bound page numbers by the header's next free page:
        // it follows every allocation, not only root splits.
        uint8_t next[4];
        put32(next, static_cast<uint32_t>(m_nextFree));
        m_file.m_disk.Write(4, next, 4);
    }
    if (!allocated)
        return false; // the path still follows the pages as written
    // Pages were split: the next move starts from the root again.
    m_path.clear();
    m_recNo = 0;
    return true;
}

// Resetting m_nextFree makes the first allocation look at the file's present size, which may have
// grown. With a unique tag, a key already present is silently not added.
void LGobjNDXTag::InsertKey(const TlgVariant& rawKey, uint32_t recNo)
{
    const TlgVariant key = Normalize(rawKey);
    m_nextFree = -1;
    if (m_unique && Seek(key, true) != 0)
        return;
    // Seeking past equal keys puts the new entry after them, so equal keys stay in insertion
    // order.
    seekPath(key, true);
    Level& leaf = m_path.back();
    if (leaf.branch)
        damaged("a branch page without children");
    LGobjIndexKeyData d;
    d.key = key;
    d.recNo = recNo;
    // An entry placed past the last one becomes the leaf's new largest key, which the parent
    // entries must carry.
    const bool atEnd = leaf.position >= static_cast<int>(leaf.entries.size());
    leaf.entries.insert(leaf.entries.begin() + leaf.position, d);
    leaf.dirty = true;
    if (atEnd)
        propagateMax(m_path.size() - 1, key);
    // The tag stands on the new entry: the last one with its key.
    if (writeBack(false)) {
        // After a split the path is gone. Seeking past the key and stepping back one lands on the
        // new entry, the last with that key; settle crosses into the previous leaf if the step
        // falls off this one.
        seekPath(key, true);
        --m_path.back().position;
        settle(false);
    } else {
        setCurrent();
    }
}

// Returns false when no entry for this key and record exists.
bool LGobjNDXTag::DeleteKey(const TlgVariant& rawKey, uint32_t recNo)
{
    const TlgVariant key = Normalize(rawKey);
    m_nextFree = -1;
    if (!PositionOnRecord(key, recNo))
        return false;
    // Removes upward: a page left empty is dropped from its parent, which loses the entry pointing
    // to it, and so on. The emptied pages are not written and stay in the file unused.
    size_t li = m_path.size() - 1;
    for (;;) {
        Level& page = m_path[li];
        const bool wasLast = page.position == static_cast<int>(page.entries.size()) - 1;
        page.entries.erase(page.entries.begin() + page.position);
        page.dirty = true;
        if (page.entries.empty() && li > 0) {
            // An empty page leaves its parent and is abandoned in the file.
            page.dirty = false;
            --li;
            continue;
        }
        if (page.entries.empty()) {
            page.branch = false; // an empty root is an empty leaf
        } else if (wasLast && li > 0) {
            propagateMax(li, page.entries.back().key);
        }
        break;
    }
    // Levels below the last changed page are dropped, so writeBack only sees pages that still
    // belong to the tree.
    m_path.resize(li + 1);
    writeBack(false);
    m_path.clear(); // the current entry is gone
    m_recNo = 0;
    return true;
}

// Called after a record is written, or appended when append is set, to bring this tag's entries in
// line with it.
void LGobjNDXTag::RecordWritten(uint32_t recNo, bool append)
{
    // A change that fails half way (a page that cannot be added) is taken
    // back: the pages it appended are cut off, the pages it would have
    // rewritten were not written yet.
    m_firstAppended = -1;
    try {
        maintain(recNo, append);
    } catch (...) {
        if (m_firstAppended >= 0) {
            // Cuts the file back to where this change began appending, and lowers the cached page
            // count to match.
            m_file.m_disk.RollBackTo(static_cast<uint64_t>(m_firstAppended) * PageSize);
            m_filePages = static_cast<uint64_t>(m_firstAppended);
        }
        // Path and next free page are reset so the next operation reads the tree and the file size
        // afresh.
        m_path.clear();
        m_recNo = 0;
        m_nextFree = -1;
        throw;
    }
}

// When the record did not change and there is no condition, the key cannot have changed. With a
// condition the record is always processed.
void LGobjNDXTag::maintain(uint32_t recNo, bool append)
{
    LGO_dBaseFld& t = m_file.Table();
    if (!append && !t.RecordChanged() && !HasCondition())
        return;
    const bool passes = PassesCondition();
    const TlgVariant newKey = KeyOfRecord();
    if (append) {
        if (passes)
            InsertKey(newKey, recNo);
        return;
    }
    // The old key from the before-image.
    std::string current(t.RecordBuffer(), static_cast<size_t>(t.RecordLength()));
    std::memcpy(t.RecordBuffer(), t.BeforeImage().data(), current.size());
    TlgVariant oldKey;
    try {
        oldKey = KeyOfRecord();
    } catch (...) {
        std::memcpy(t.RecordBuffer(), current.data(), current.size());
        throw;
    }
    std::memcpy(t.RecordBuffer(), current.data(), current.size());
    const bool sameKey = Compare(oldKey, newKey) == 0;
    // Same key, still wanted and already indexed: the index needs nothing.
    if (sameKey && passes && PositionOnRecord(oldKey, recNo))
        return;
    // The new entry goes in before the old one comes out: an insert may need
    // a new page and fail (a full disk) with the index as it was, while a
    // removal only rewrites pages that exist. With equal keys the old entry
    // was not found: there is nothing to remove.
    if (passes)
        InsertKey(newKey, recNo);
    if (!sameKey || !passes)
        DeleteKey(oldKey, recNo);
}

// Tests the tree without the path. The walk goes depth first from an explicit stack, and each
// frame carries the key bounds its parent's separators allow. A page reached twice is reported
// once and not entered again, which also stops link cycles.
NdxCheckResult LGobjNDXTag::Check()
{
    NdxCheckResult r;
    resetWalk();
    std::set<uint32_t> seen;
    struct Frame { uint32_t page; int depth; TlgVariant low; TlgVariant high; bool hasLow; bool hasHigh; };
    std::vector<Frame> stack{{m_root, 1, {}, {}, false, false}};
    TlgVariant previous;
    bool havePrevious = false;
    int leafDepth = -1;
    // Depth first, left to right, so leaf keys come in index order.
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        if (!seen.insert(f.page).second) {
            r.problems.push_back("page " + std::to_string(f.page) + " is reached twice");
            continue;
        }
        if (f.depth > MaxDepth) {
            r.problems.push_back("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
            continue;
        }
        Level p;
        try {
            // The load count restarts for each page, since the seen set, not countLoad, guards
            // this walk against loops.
            m_loadsSinceStart = 0;
            p = loadPage(f.page);
        } catch (const ELedgerError& e) {
            r.problems.push_back(e.what());
            continue;
        }
        ++r.pages;
        r.depth = std::max(r.depth, f.depth);
        if (p.entries.empty() && f.page != m_root)
            r.problems.push_back("page " + std::to_string(f.page) + " is empty");
        if (!p.branch) {
            if (leafDepth < 0)
                leafDepth = f.depth;
            else if (leafDepth != f.depth)
                r.problems.push_back("leaf page " + std::to_string(f.page) + " is at another depth");
            for (const LGobjIndexKeyData& d : p.entries) {
                ++r.entries;
                if (havePrevious && Compare(previous, d.key) > 0)
                    r.problems.push_back("keys out of order in page " + std::to_string(f.page));
                if ((f.hasLow && Compare(d.key, f.low) < 0) || (f.hasHigh && Compare(d.key, f.high) > 0))
                    r.problems.push_back("a key of page " + std::to_string(f.page) + " is outside its parent's range");
                previous = d.key;
                havePrevious = true;
            }
            continue;
        }
        // Children are pushed right to left so the leftmost is popped first, keeping leaf keys in
        // index order.
        for (size_t i = p.entries.size(); i-- > 0;) {
            const bool last = i + 1 == p.entries.size();
            Frame c{p.entries[i].child, f.depth + 1, f.low, f.high, f.hasLow, f.hasHigh};
            if (!last) {
                c.high = p.entries[i].key;
                c.hasHigh = true;
                // Separators must not decrease. The rightmost entry's key is not stored, so it is
                // left out of the comparison.
                if (i + 1 < p.entries.size() - 1 && Compare(p.entries[i].key, p.entries[i + 1].key) > 0)
                    r.problems.push_back("branch keys out of order in page " + std::to_string(f.page));
            }
            // The previous sibling's key is the largest in that sibling, so this child's keys must
            // be at least that.
            if (i > 0) {
                c.low = p.entries[i - 1].key;
                c.hasLow = true;
            }
            stack.push_back(c);
        }
    }
    // A later Next or Prior starts a fresh walk from the root.
    m_path.clear();
    return r;
}

// ---- the file ----

LGobjNDXFile::LGobjNDXFile(LGO_dBaseFld& table, const std::string& path, bool create)
    : m_table(table), m_disk(path, table.Shared(), create || table.ReadWrite()),
      m_tag(std::make_unique<LGobjNDXTag>(*this))
{
    // The tag is named by the upper-cased base name of the path. The disk file is opened
    // read-write when creating or when the table is read-write.
    m_tag->m_tagName = dbfvalue::upper(baseNameOf(path));
    if (create)
        m_disk.Create();
    else
        m_disk.Open();
}

// Opens an existing index and reads its header; on a bad header the file is closed before the
// error is passed on.
LGobjNDXFile::LGobjNDXFile(LGO_dBaseFld& table, const std::string& path) : LGobjNDXFile(table, path, false)
{
    try {
        readHeader();
    } catch (...) {
        m_disk.Close();
        throw;
    }
}

// Errors from Close are swallowed, so a destructor never throws.
LGobjNDXFile::~LGobjNDXFile()
{
    try {
        Close();
    } catch (...) {
    }
}

// The header is written only when flagged dirty and the file can be written.
void LGobjNDXFile::Close()
{
    if (!m_disk.IsOpen())
        return;
    if (m_tag->m_headerDirty && m_disk.ReadWrite())
        WriteHeader();
    m_disk.Close();
}

// Reads the header fields: root page at 0, key length at 12, keys per page at 14, key type at 16
// (1 for numbers and dates, otherwise character), group length at 18, unique flag at 23, and the
// key expression as a NUL-ended text from 24.
void LGobjNDXFile::readHeader()
{
    uint8_t h[LGobjNDXTag::PageSize];
    const auto bad = [&](const std::string& what) { m_tag->damaged(what); };
    if (m_disk.Read(0, h, sizeof h) != sizeof h)
        bad("the header is cut short");
    LGobjNDXTag& t = *m_tag;
    t.m_root = get32(h);
    t.m_keyLength = get16(h + 12);
    t.m_keysPerPage = get16(h + 14);
    const int keyType = get16(h + 16);
    t.m_groupLength = get16(h + 18);
    t.m_unique = h[23] != 0;
    const void* end = std::memchr(h + 24, 0, sizeof h - 24);
    if (!end)
        bad("the key expression has no end");
    t.m_expression.assign(reinterpret_cast<const char*>(h + 24), static_cast<const uint8_t*>(end) - (h + 24));
    // The sizes must agree with one another: for a key length of 10, groups of at least 18 bytes,
    // at least two keys per page, all within one page, and numeric keys exactly 8 bytes.
    if (t.m_keyLength < 1 || t.m_keyLength > 240 || t.m_keysPerPage < 2 || t.m_groupLength < t.m_keyLength + 8 ||
        4 + t.m_keysPerPage * t.m_groupLength > LGobjNDXTag::PageSize || (keyType == 1 && t.m_keyLength != 8))
        bad("the header's sizes do not fit a page");
    if (t.m_root == 0)
        bad("the root page is 0");
    // The working key length is the group less its 8 bytes of child link and record number.
    t.m_workKeyLength = t.m_groupLength - 8;
    t.m_keyHandler = std::make_unique<TlgExpHandler>(m_table.Resolver(), false, t.m_expression);
    const int type = t.m_keyHandler->ResultType();
    // A numeric header covers both numbers and dates; the expression's result type decides which.
    if (keyType == 1)
        t.m_keyType = type == lgtype::Date ? 'D' : 'N';
    else
        t.m_keyType = 'C';
    // An expression whose type disagrees with the header's character or numeric kind is refused.
    if ((t.m_keyType == 'C') != (type == lgtype::Character))
        throw ELedgerError("Variant types mismatch for compare");
    t.resetWalk();
    if (t.m_root >= t.m_filePages)
        bad("the root page is past the end of the file");
}

// Writes the header in the layout readHeader expects. The next free page is m_nextFree when set,
// otherwise the file's page count. Unused header bytes stay zero.
void LGobjNDXFile::WriteHeader()
{
    uint8_t h[LGobjNDXTag::PageSize];
    std::memset(h, 0, sizeof h);
    const LGobjNDXTag& t = *m_tag;
    put32(h, t.m_root);
    const long long next = t.m_nextFree >= 0 ? t.m_nextFree : static_cast<long long>(m_disk.Size() / 512);
    put32(h + 4, static_cast<uint32_t>(next));
    put16(h + 12, static_cast<uint16_t>(t.m_keyLength));
    put16(h + 14, static_cast<uint16_t>(t.m_keysPerPage));
    put16(h + 16, t.m_keyType == 'C' ? 0 : 1);
    put16(h + 18, static_cast<uint16_t>(t.m_groupLength));
    h[23] = t.m_unique ? 1 : 0;
    std::memcpy(h + 24, t.m_expression.data(), t.m_expression.size());
    m_disk.Write(0, h, sizeof h);
    m_tag->m_headerDirty = false;
}

// Checks the expression, fixes key type and sizes from its result, creates the file with a blank
// header page and fills it from the table.
std::unique_ptr<LGobjNDXFile> LGobjNDXFile::Create(LGO_dBaseFld& table, const std::string& path,
                                                   const std::string& expression, const std::string& condition,
                                                   bool unique, const TlgStatusReport& progress)
{
    const std::string expr = dbfvalue::trim(expression);
    if (expr.size() > 400)
        throw ELedgerError("Key expression is too long for an index header");
    auto handler = std::make_unique<TlgExpHandler>(table.Resolver(), false, expr);
    if (!handler->HasTree())
        throw ELedgerExpression("Expression cannot be evaluated");
    char keyType = 'N';
    // Numbers give a group of (12 + 8 + 3) / 4 * 4 = 20 bytes and 504 / 20 = 25 keys per page.
    // Dates give 16-byte groups and 31 keys per page.
    int keyLength = 8, work = 12;
    switch (handler->ResultType()) {
    case lgtype::Character: {
        // The length of the text the expression yields (on a blank record
        // when the table is empty).
        keyType = 'C';
        // The record buffer is saved and put back, since a table with no current record is blanked
        // to get a value.
        std::string saved(table.RecordBuffer(), static_cast<size_t>(table.RecordLength()));
        if (table.RecNo() == 0)
            table.BlankRecord();
        const TlgValue v = handler->Evaluate();
        std::memcpy(table.RecordBuffer(), saved.data(), saved.size());
        // A character key is as long as the text the expression gives, and must be 1 to 240 bytes;
        // a 10-byte text gives 20-byte groups.
        keyLength = work = static_cast<int>(v.text.size());
        if (keyLength < 1 || keyLength > 240)
            throw ELedgerError("Sort key length greater than 240 bytes");
        break;
    }
    case lgtype::Date:
        keyType = 'D';
        work = 8;
        break;
    case lgtype::Logical: throw ELedgerError("Variant type cannot be sorted");
    default: break;
    }
    std::unique_ptr<LGobjNDXFile> f(new LGobjNDXFile(table, path, true));
    LGobjNDXTag& t = *f->m_tag;
    t.m_expression = expr;
    t.m_keyHandler = std::move(handler);
    if (!dbfvalue::trim(condition).empty())
        t.m_condition = std::make_unique<TlgExpHandler>(table.Resolver(), false, condition);
    t.m_keyType = keyType;
    t.m_keyLength = keyLength;
    t.m_workKeyLength = work;
    t.m_groupLength = (work + 8 + 3) / 4 * 4;
    t.m_keysPerPage = 504 / t.m_groupLength;
    t.m_unique = unique;
    // The zero header page takes page 0, so tree pages are numbered from 1.
    const uint8_t zero[512] = {};
    f->m_disk.Write(0, zero, sizeof zero);
    f->build(progress, false);
    return f;
}

// Empties the index and fills it again from the table.
void LGobjNDXFile::Rebuild(const TlgStatusReport& progress)
{
    LGobjNDXTag& t = *m_tag;
    // A shared file is emptied only under the whole-file lock.
    const bool wholeLock = m_disk.Shared();
    // Failing to get the lock raises an error before anything is truncated.
    if (wholeLock && !m_disk.LockRegion(LGO_DiskFile::WholeFileOffset, LGO_DiskFile::WholeFileLength))
        ledgerRaise(m_disk.LastError(), lgcode::SubTruncate, FullPath());
    // Releases the whole-file lock on every way out, including errors from the build.
    struct Release
    {
        LGO_DiskFile& disk;
        bool on;
        ~Release()
        {
            if (on)
                disk.Unlock();
        }
    } release{m_disk, wholeLock};
    // Leaves the header and page 1, written as an empty root leaf, so the file is a valid empty
    // index before the build starts.
    m_disk.Truncate(1024);
    t.m_root = 1;
    t.m_nextFree = 2;
    WriteHeader();
    LGobjNDXTag::Level empty;
    empty.pageNo = 1;
    t.m_filePages = 2;
    t.writePage(empty);
    build(progress, true);
}

// Reads every record in table order and gathers the keys of those passing the condition. Then it
// sorts them and writes the tree from page 1 on. Table state and read-ahead are set back whether
// the scan succeeds or throws.
void LGobjNDXFile::build(const TlgStatusReport& progress, bool rebuild)
{
    // Progress arrives as (-1, phase, total) at the start of a phase, (phase, done, 0) per step
    // and (0, 0, 0) at the end; nothing is reported without a callback.
    const auto report = [&](int a, int b, int c) {
        if (progress)
            progress(a, b, c);
    };
    LGobjNDXTag& t = *m_tag;
    LGO_dBaseFld& table = m_table;
    const long saved = table.RecNo();
    const int savedState = table.State;
    const bool savedReadAhead = table.ReadAhead();
    table.State = LGO_dBaseDBF::StateBuilding;
    table.SetReadAhead(true);
    TlgSort sort;
    const uint32_t count = table.RecordCount();
    try {
        if (count > 0) {
            report(-1, 1, static_cast<int>(count));
            for (uint32_t r = 1; r <= count; ++r) {
                table.GotoRecord(static_cast<long>(r));
                if (table.Eof())
                    break;
                if (t.PassesCondition())
                    sort.add(t.KeyOfRecord(), r);
                report(1, static_cast<int>(r), 0);
            }
        }
    } catch (...) {
        table.State = savedState;
        table.SetReadAhead(savedReadAhead);
        throw;
    }
    table.State = savedState;
    table.SetReadAhead(savedReadAhead);
    sort.sort();
    // Building overwrites pages from page 1, the first after the header.
    t.m_nextFree = 1;
    t.m_filePages = std::max<uint64_t>(t.m_filePages, 1);
    if (sort.size() == 0) {
        LGobjNDXTag::Level empty;
        empty.pageNo = t.allocatePage();
        t.writePage(empty);
        t.m_root = empty.pageNo;
        if (rebuild)
            t.m_nextFree = 1; // counted again from the file size before the next allocation
        WriteHeader();
    } else {
        report(-1, 2, static_cast<int>(sort.size()));
        LGobjSortNdx writer(t, 1);
        for (size_t i = 0; i < sort.size(); ++i) {
            // With a unique tag only the first of equal keys, the lowest record, gets an entry.
            if (t.m_unique && i > 0 && t.Compare(sort.key(i), sort.key(i - 1)) == 0)
                continue;
            LGobjIndexKeyData d;
            d.key = sort.key(i);
            d.recNo = sort.recNo(i);
            writer.Add(d);
            report(2, static_cast<int>(i + 1), 0);
        }
        // The last page written is the root, and the writer's counter gives the next free page for
        // the header.
        t.m_root = writer.Finish();
        t.m_nextFree = writer.NextFree();
        WriteHeader();
    }
    if (count > 0)
        report(0, 0, 0);
    // Reset so the next change takes its first new page from the file's size.
    t.m_nextFree = -1;
    t.m_path.clear();
    if (saved > 0 && saved <= static_cast<long>(table.RecordCount()))
        table.GotoRecord(saved);
}

// Chooses the byte range used as the index lock from the table's lock protocol.
void LGobjNDXFile::lockRegion(uint64_t* offset, uint64_t* length) const
{
    switch (m_table.LockProtocol()) {
    case TlgLokProtocol::DB4Lock:
        *offset = 0xEFFFFFFFull - 1;
        *length = 2;
        break;
    case TlgLokProtocol::ClipLock:
        *offset = 1000000000;
        *length = 1;
        break;
    default:
        *offset = 0x7FFFFFFD;
        *length = 1;
    }
}

// Waits for the lock region rather than failing at once.
bool LGobjNDXFile::Lock()
{
    uint64_t offset, length;
    lockRegion(&offset, &length);
    return m_disk.LockRegionWaiting(offset, length);
}

void LGobjNDXFile::Unlock()
{
    m_disk.Unlock();
}

// ---- building bottom-up ----

LGobjSortNdx::LGobjSortNdx(LGobjNDXTag& tag, uint32_t firstFree) : m_tag(tag), m_nextFree(firstFree) {}

// Writes a level's collected entries as one page with the next page number. It returns that page's
// entry for the level above, keyed by its largest key.
LGobjIndexKeyData LGobjSortNdx::flush(size_t level)
{
    LGobjIndexKey page;
    page.pageNo = m_nextFree++;
    page.branch = level > 0;
    page.entries = std::move(m_levels[level]);
    m_levels[level].clear();
    m_tag.writePage(page);
    LGobjIndexKeyData up; // the entry of this page for the level above
    up.child = page.pageNo;
    up.key = page.entries.back().key;
    return up;
}

// When a level already holds a full page, that page is flushed first and its entry is added one
// level up, which may add a new top level. With 25 keys per page, the 26th leaf entry writes leaf
// page 1 and gives level 1 its first entry.
void LGobjSortNdx::addAt(size_t level, const LGobjIndexKeyData& entry)
{
    if (m_levels.size() <= level)
        m_levels.resize(level + 1);
    if (static_cast<int>(m_levels[level].size()) >= m_tag.KeysPerPage()) {
        const LGobjIndexKeyData up = flush(level);
        addAt(level + 1, up);
    }
    m_levels[level].push_back(entry);
}

void LGobjSortNdx::Add(const LGobjIndexKeyData& entry)
{
    addAt(0, entry);
}

// Flushes every level's last, partly filled page from the bottom up, passing each page's entry to
// the level above. The page flushed last is the root. With 25 keys per page and 30 entries, leaves
// go to pages 1 and 2 and the root branch to page 3; with exactly 25, page 1 is a leaf and the
// root.
uint32_t LGobjSortNdx::Finish()
{
    uint32_t root = 0;
    for (size_t level = 0; level < m_levels.size(); ++level) {
        if (m_levels[level].empty())
            continue;
        const LGobjIndexKeyData up = flush(level);
        root = up.child;
        if (level + 1 < m_levels.size())
            addAt(level + 1, up);
    }
    return root;
}

// ---- integrity ----

NdxCheckResult checkNdxIntegrity(LGO_dBaseFld& table, const std::string& path)
{
    // A file that cannot be opened, for example one with a bad header, is reported as a single
    // problem.
    NdxCheckResult r;
    std::unique_ptr<LGobjNDXFile> f;
    try {
        f = std::make_unique<LGobjNDXFile>(table, path);
    } catch (const std::exception& e) {
        r.problems.push_back(e.what());
        return r;
    }
    return checkNdxIntegrity(table, *f);
}

// Content is compared with the table only when the page structure passed Check.
NdxCheckResult checkNdxIntegrity(LGO_dBaseFld& table, LGobjNDXFile& file)
{
    LGobjNDXTag& tag = file.NdxTag();
    NdxCheckResult r = tag.Check();
    if (!r.ok())
        return r;
    // Every entry in index order, keyed by record number.
    std::map<uint32_t, std::vector<TlgVariant>> byRecord;
    uint32_t walked = 0;
    // The walk is bounded by the entry count Check found, so a walk that loops cannot run forever.
    for (uint32_t rec = tag.First(); rec != 0; rec = tag.Next()) {
        byRecord[rec].push_back(tag.CurrentKey());
        if (++walked > r.entries)
            break;
    }
    if (walked != r.entries)
        r.problems.push_back("a walk in index order meets " + std::to_string(walked) + " entries, the pages hold " +
                             std::to_string(r.entries));
    const long saved = table.RecNo();
    for (uint32_t rec = 1; rec <= table.RecordCount(); ++rec) {
        table.GotoRecord(static_cast<long>(rec));
        if (table.Eof())
            break;
        const auto it = byRecord.find(rec);
        // A deleted record with two or more entries is still checked and reported.
        if (table.Deleted() && (it == byRecord.end() || it->second.size() == 1))
            continue; // a deleted record may keep its entry until the table is packed
        bool wanted;
        TlgVariant key;
        try {
            // A record whose key fields do not read is reported; the check goes on.
            wanted = tag.PassesCondition();
            if (wanted)
                key = tag.KeyOfRecord();
        } catch (const ELedgerError& e) {
            r.problems.push_back("record " + std::to_string(rec) + ": " + e.what());
            continue;
        }
        if (!wanted) {
            if (it != byRecord.end())
                r.problems.push_back("record " + std::to_string(rec) + " fails the condition but has an entry");
            continue;
        }
        if (it == byRecord.end()) {
            r.problems.push_back("record " + std::to_string(rec) + " has no entry");
            continue;
        }
        if (it->second.size() != 1) {
            r.problems.push_back("record " + std::to_string(rec) + " has " + std::to_string(it->second.size()) +
                                 " entries");
            continue;
        }
        if (tag.Compare(it->second[0], key) != 0)
            r.problems.push_back("the entry of record " + std::to_string(rec) + " holds an old key");
    }
    // Record 0, or a number past the table's end, means an entry for no record.
    for (const auto& [rec, keys] : byRecord)
        if (rec == 0 || rec > table.RecordCount())
            r.problems.push_back("an entry names record " + std::to_string(rec) + ", which does not exist");
    if (saved > 0 && saved <= static_cast<long>(table.RecordCount()))
        table.GotoRecord(saved);
    return r;
}
