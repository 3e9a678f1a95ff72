#include "dbase/dbasedbf.h"

#include "dbase/dbfvalues.h"
#include "dbase/lebytes.h"
#include "dbase/ledgererror.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstring>
#include <ctime>

using namespace lebytes;

namespace {

// The table's path: trimmed, ".dbf" added without an extension, made
// absolute and resolved without regard to case.
std::string tablePath(const std::string& fileName)
{
    std::string name = dbfvalue::trim(fileName);
    if (extensionOf(name).empty())
        name += ".dbf";
    return resolvePath(LGO_DiskFile::AbsolutePath(name));
}

} // namespace

LGO_dBaseDBF::LGO_dBaseDBF(const std::string& fileName, bool shared, bool readWrite)
    : m_file(tablePath(fileName), shared, readWrite)
{
    m_file.Open();
    try {
        readHeaderAndDescriptors();
    } catch (...) {
        m_file.Close();
        throw;
    }
    m_buffer.assign(static_cast<size_t>(m_recordLength) + 1, ' ');
    m_buffer.back() = 0x1A;
    m_beforeImage.assign(m_buffer.data(), static_cast<size_t>(m_recordLength));
    m_fieldChanged.assign(m_fields.size(), false);
    Notify(NotifyOpened, 0);
}

LGO_dBaseDBF::~LGO_dBaseDBF()
{
    try {
        Close();
    } catch (...) {
        // A header that cannot be written at the end is lost; the records are
        // on disk already and the count is taken from the size.
    }
}

void LGO_dBaseDBF::raise(int code, int subCode, const std::string& context) const
{
    ledgerRaise(code, subCode, context.empty() ? FullPath() : context);
}

void LGO_dBaseDBF::readHeaderAndDescriptors()
{
    const auto bad = [&] { raise(lgcode::HeaderInvalid, lgcode::SubOpenTable); };
    if (m_file.Read(0, m_header.data(), 32) != 32)
        bad();
    const uint8_t v = m_header[0];
    if (v != 0x03 && v != 0x30 && v != 0x83 && v != 0x8B && v != 0xF5)
        bad();
    m_headerLength = get16(&m_header[8]);
    m_recordLength = get16(&m_header[10]);
    const uint64_t size = m_file.Size();
    const int extra = v == 0x30 ? 296 : 33;
    if (m_headerLength < 33 || m_headerLength < extra || m_recordLength == 0 ||
        size < static_cast<uint64_t>(m_headerLength))
        bad();
    const size_t areaSize = static_cast<size_t>(m_headerLength - extra);
    const size_t count = areaSize / 32;
    std::vector<uint8_t> area(count * 32);
    if (!area.empty() && m_file.Read(32, area.data(), area.size()) != area.size())
        bad();
    int offset = 1;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* d = &area[i * 32];
        if (d[0] == 0x0D || d[0] == 0x0A)
            break; // the terminator, found early
        // The name is its 11 bytes up to the first zero, without blanks:
        // other writers pad names with blanks, or fill all 11 bytes.
        const void* nul = std::memchr(d, 0, 11);
        LGO_FieldDesc f;
        f.Name = dbfvalue::trim(std::string(reinterpret_cast<const char*>(d),
                                            nul ? static_cast<const uint8_t*>(nul) - d : 11));
        f.Type = static_cast<char>(d[11]);
        if (f.Type == 'C') {
            f.Length = d[16] + 256 * d[17];
            f.Decimals = 0;
        } else {
            f.Length = d[16];
            f.Decimals = d[17];
        }
        if (f.Length == 0)
            bad();
        f.Offset = offset;
        f.Number = static_cast<int>(m_fields.size()) + 1;
        offset += f.Length;
        if (offset > m_recordLength)
            bad(); // the field runs past the record
        m_fields.push_back(f);
    }
    if (offset != m_recordLength)
        bad();
    m_count = countFromSize(size);
    m_stampRead = get32(&m_header[16]);
}

uint32_t LGO_dBaseDBF::countFromSize(uint64_t size) const
{
    if (size <= static_cast<uint64_t>(m_headerLength))
        return 0;
    const uint64_t n = (size - m_headerLength) / static_cast<uint64_t>(m_recordLength);
    return static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFEu));
}

void LGO_dBaseDBF::Close()
{
    if (!m_file.IsOpen())
        return;
    if (m_headerDirty && !m_fileLocked)
        WriteHeader();
    m_file.Close();
}

std::string LGO_dBaseDBF::TableName() const
{
    return dbfvalue::upper(baseNameOf(FullPath()));
}

const LGO_FieldDesc& LGO_dBaseDBF::Field(int number) const
{
    if (number < 1 || number > FieldCount())
        raise(lgcode::FieldNameInvalid, lgcode::SubFieldLookup, FullPath() + "->" + std::to_string(number));
    return m_fields[static_cast<size_t>(number - 1)];
}

void LGO_dBaseDBF::SetBeforeImageFromBuffer()
{
    m_beforeImage.assign(m_buffer.data(), static_cast<size_t>(m_recordLength));
}

bool LGO_dBaseDBF::FieldChanged(int number) const
{
    return number >= 1 && number <= FieldCount() && m_fieldChanged[static_cast<size_t>(number - 1)];
}

void LGO_dBaseDBF::markFieldChanged(int number)
{
    if (number >= 1 && number <= FieldCount())
        m_fieldChanged[static_cast<size_t>(number - 1)] = true;
    m_recordChanged = true;
}

void LGO_dBaseDBF::setAllChanged()
{
    std::fill(m_fieldChanged.begin(), m_fieldChanged.end(), true);
    m_recordChanged = true;
}

void LGO_dBaseDBF::Notify(int, long) {}

void LGO_dBaseDBF::readRecordInto(long n, char* buffer)
{
    const size_t len = static_cast<size_t>(m_recordLength);
    // A read under a lock decides a write (Edit, Delete, Recall): it comes
    // from the file, never from the block, which may hold what another
    // process has changed since.
    if (m_readAheadOn && m_file.LockCount() == 0) {
        if (n < m_raFirst || n >= m_raFirst + m_raCount) {
            const long perBlock = std::max<long>(1, static_cast<long>(ReadAheadBytes / len));
            const long want = std::min<long>(perBlock, static_cast<long>(m_count) - n + 1);
            m_raBuffer.resize(static_cast<size_t>(perBlock) * len);
            const size_t got = m_file.Read(recordOffset(n), m_raBuffer.data(), static_cast<size_t>(want) * len);
            m_raFirst = n;
            m_raCount = static_cast<long>(got / len);
            if (m_raCount == 0)
                raise(lgcode::BeyondEof, lgcode::SubReadRecord);
        }
        std::memcpy(buffer, m_raBuffer.data() + static_cast<size_t>(n - m_raFirst) * len, len);
        return;
    }
    // A record cut short (the file shrank under us) is not a record.
    if (m_file.Read(recordOffset(n), buffer, len) != len)
        raise(lgcode::BeyondEof, lgcode::SubReadRecord);
    if (m_readAheadOn && n >= m_raFirst && n < m_raFirst + m_raCount)
        std::memcpy(m_raBuffer.data() + static_cast<size_t>(n - m_raFirst) * len, buffer, len);
}

void LGO_dBaseDBF::GotoRecord(long n)
{
    if (m_count == 0) {
        ReadHeader();
        if (m_count == 0) {
            m_eof = m_bof = true;
            return;
        }
    }
    long target;
    switch (n) {
    case Current:
        target = m_recNo;
        if (target == 0)
            return;
        break;
    case Last: target = static_cast<long>(m_count); break;
    case First: target = 1; break;
    case Prior:
        if (m_recNo <= 1) {
            m_bof = true;
            return;
        }
        target = m_recNo - 1;
        break;
    case Next: target = m_recNo + 1; break;
    case 0: return;
    default:
        if (n < 0)
            raise(lgcode::BeyondEof, lgcode::SubReadRecord);
        target = n;
    }
    if (target > static_cast<long>(m_count)) {
        ReadHeader(); // another user may have appended
        if (target > static_cast<long>(m_count)) {
            if (target > static_cast<long>(m_count) + 1)
                raise(lgcode::BeyondEof, lgcode::SubReadRecord);
            m_eof = true;
            return;
        }
    }
    Notify(NotifyBeforeRead, target);
    readRecordInto(target, m_buffer.data());
    m_recNo = target;
    SetBeforeImageFromBuffer();
    m_eof = m_bof = false;
    std::fill(m_fieldChanged.begin(), m_fieldChanged.end(), false);
    Notify(NotifyAfterRead, target);
    m_recordChanged = false;
}

void LGO_dBaseDBF::writeRecordAt(long n, const char* data, size_t length)
{
    m_file.Write(recordOffset(n), data, length);
    if (m_readAheadOn && n >= m_raFirst && n < m_raFirst + m_raCount)
        std::memcpy(m_raBuffer.data() + static_cast<size_t>(n - m_raFirst) * m_recordLength, data,
                    static_cast<size_t>(m_recordLength));
}

namespace {

// The table's append byte, held while a write reads the count and writes the
// record and the header: appends of other processes wait, so that no two of
// them write the same record and no header write puts back an older count. A
// lock that stays refused is reported before anything is written.
class AppendByteLock
{
public:
    AppendByteLock(LGO_DiskFile& file, uint64_t offset) : m_file(file), m_offset(offset)
    {
        if (!m_file.LockByteWaiting(offset, &m_taken))
            ledgerLockFailure(m_file.LastError(), m_file.FullPath());
    }
    ~AppendByteLock()
    {
        if (m_taken)
            m_file.UnlockByte(m_offset);
    }
    AppendByteLock(const AppendByteLock&) = delete;
    AppendByteLock& operator=(const AppendByteLock&) = delete;

private:
    LGO_DiskFile& m_file;
    uint64_t m_offset;
    bool m_taken = false;
};

} // namespace

void LGO_dBaseDBF::restoreAfterFailedWrite(const std::array<uint8_t, 32>& header, uint64_t at, const std::string& bytes,
                                            uint64_t size) noexcept
{
    // Best effort, as another error is on its way: the bytes that were at
    // the place written, the header as it was, and the file's old length.
    try {
        if (!bytes.empty())
            m_file.Write(at, bytes.data(), bytes.size());
        m_file.Write(0, header.data(), header.size());
    } catch (...) {
    }
    if (size != ~uint64_t(0))
        m_file.RollBackTo(size);
    m_header = header;
    m_raCount = 0; // the block may hold what was written
}

void LGO_dBaseDBF::AppendRecord()
{
    const uint32_t countBefore = m_count;
    const long recBefore = m_recNo;
    {
        const AppendByteLock lock(m_file, m_appendByte);
        m_headerDirty = true;
        if (Shared())
            ReadHeader();
        // What a failure must put back: the header, the file's length and the
        // bytes the new record replaces. The size is fresh from ReadHeader on
        // a shared table; the one byte after the last record is the
        // end-of-file byte, anything longer (a cut record) is read.
        const std::array<uint8_t, 32> header = m_header;
        const uint64_t size = Shared() ? m_sizeRead : m_file.Size();
        const uint64_t at = recordOffset(static_cast<long>(m_count) + 1);
        std::string replaced;
        if (size == at + 1) {
            replaced = "\x1A";
        } else if (at < size) {
            replaced.resize(static_cast<size_t>(std::min<uint64_t>(size - at, m_buffer.size())));
            replaced.resize(m_file.Read(at, replaced.data(), replaced.size()));
        }
        bool written = false;
        try {
            Notify(NotifyBeforeWrite, 0);
            m_buffer[0] = ' ';
            ++m_count;
            m_recNo = static_cast<long>(m_count);
            written = true;
            // The record and the end-of-file byte after it.
            writeRecordAt(m_recNo, m_buffer.data(), m_buffer.size());
            WriteHeader();
            m_eof = m_bof = false;
            // The layer above (the indexes) still sees the before-image of the
            // record written, and works under the same lock, so a failure there
            // takes the record back as well.
            Notify(NotifyAfterWrite, 0);
        } catch (...) {
            m_count = countBefore;
            m_recNo = recBefore;
            if (written)
                restoreAfterFailedWrite(header, at, replaced, size);
            throw;
        }
    }
    if (AutoFlush)
        Flush();
    SetBeforeImageFromBuffer();
    m_recordChanged = false;
}

void LGO_dBaseDBF::WriteRecord(long n)
{
    if (n > static_cast<long>(m_count) || n < 1 || State == StateAppending) {
        AppendRecord();
        return;
    }
    {
        const AppendByteLock lock(m_file, m_appendByte);
        // What a failure must put back: the record and the header as the
        // file holds them.
        std::array<uint8_t, 32> header = m_header;
        m_file.Read(0, header.data(), header.size());
        std::string old(static_cast<size_t>(m_recordLength), ' ');
        old.resize(m_file.Read(recordOffset(n), old.data(), old.size()));
        bool written = false;
        try {
            m_headerDirty = true;
            Notify(NotifyBeforeWrite, n);
            written = true;
            writeRecordAt(n, m_buffer.data(), static_cast<size_t>(m_recordLength));
            m_recNo = n;
            ReadHeader();
            WriteHeader();
            Notify(NotifyAfterWrite, n);
        } catch (...) {
            if (written)
                restoreAfterFailedWrite(header, recordOffset(n), old, ~uint64_t(0));
            throw;
        }
    }
    if (AutoFlush)
        Flush();
    SetBeforeImageFromBuffer();
    m_recordChanged = false;
}

void LGO_dBaseDBF::BlankRecord()
{
    std::fill(m_buffer.begin(), m_buffer.end() - 1, ' ');
    for (const LGO_FieldDesc& f : m_fields) {
        if (f.Type != 'N' && f.Type != 'F')
            continue;
        const std::string zero = dbfvalue::formatNumber(0, f.Length, f.Decimals);
        // A field too narrow for its own decimals (a foreign file) stays blank.
        if (static_cast<int>(zero.size()) == f.Length)
            std::memcpy(&m_buffer[static_cast<size_t>(f.Offset)], zero.data(), zero.size());
    }
    Notify(NotifyBlank, 0);
    setAllChanged();
}

void LGO_dBaseDBF::DeleteRecord()
{
    if (m_recNo < 1)
        raise(lgcode::BeyondEof, lgcode::SubReadRecord);
    if (m_buffer[0] == '*')
        return;
    m_buffer[0] = '*';
    m_recordChanged = true;
    WriteRecord(m_recNo);
}

void LGO_dBaseDBF::RecallRecord()
{
    if (m_recNo < 1)
        raise(lgcode::BeyondEof, lgcode::SubReadRecord);
    m_buffer[0] = ' ';
    m_recordChanged = true;
    WriteRecord(m_recNo);
}

uint32_t LGO_dBaseDBF::changeStamp() const
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    const time_t secs = ts.tv_sec;
    localtime_r(&secs, &tm);
    return ((static_cast<uint32_t>(tm.tm_hour) * 64 + tm.tm_min) * 64 + tm.tm_sec) * 1024 +
           static_cast<uint32_t>(ts.tv_nsec / 1000000);
}

void LGO_dBaseDBF::WriteHeader()
{
    if (!ReadWrite() || !m_headerDirty || m_fileLocked)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    m_header[1] = static_cast<uint8_t>(tm.tm_year % 100);
    m_header[2] = static_cast<uint8_t>(tm.tm_mon + 1);
    m_header[3] = static_cast<uint8_t>(tm.tm_mday);
    put32(&m_header[4], m_count);
    put16(&m_header[8], static_cast<uint16_t>(m_headerLength));
    put16(&m_header[10], static_cast<uint16_t>(m_recordLength));
    const uint32_t stamp = changeStamp();
    put32(&m_header[16], stamp);
    put32(&m_header[20], static_cast<uint32_t>(UserNumber));
    m_header[28] &= 0x07;
    m_file.Write(0, m_header.data(), 32);
    m_stampRead = stamp;
    m_headerDirty = false;
}

void LGO_dBaseDBF::ReadHeader()
{
    if (!Shared() || !m_file.IsOpen())
        return;
    std::array<uint8_t, 32> h{};
    if (m_file.Read(0, h.data(), 32) != 32)
        return; // the file is being replaced; keep what we know
    m_sizeRead = m_file.Size();
    const uint32_t count = countFromSize(m_sizeRead);
    const uint32_t stamp = get32(&h[16]);
    if (count != m_count || stamp != m_stampRead)
        m_changedByOthers = true;
    // Header length and record length never change after creation: ours
    // stay, whatever another writer put there.
    std::copy(h.begin(), h.end(), m_header.begin());
    m_count = count;
    m_stampRead = stamp;
    if (m_readAheadOn && m_changedByOthers)
        m_raCount = 0; // records in the block may be stale
}

void LGO_dBaseDBF::Flush()
{
    m_file.Flush();
    Notify(NotifyAfterFlush, 0);
}

void LGO_dBaseDBF::SetLockProtocol(TlgLokProtocol protocol)
{
    m_protocol = protocol;
    switch (protocol) {
    case TlgLokProtocol::Default:
    case TlgLokProtocol::FoxLock:
        m_tableLockBase = 0x40000000;
        m_appendByte = 0x7FFFFFFE;
        m_tableLockLength = 0x3FFFFFFF;
        break;
    case TlgLokProtocol::DB4Lock:
        m_tableLockBase = 0x40000000;
        m_appendByte = 0xEFFFFFFF;
        m_tableLockLength = 0xB0000000;
        break;
    case TlgLokProtocol::ClipLock:
        m_tableLockBase = 1000000000;
        m_appendByte = 1000000000;
        m_tableLockLength = 1000000000;
        break;
    }
}

bool LGO_dBaseDBF::LockRecord(long r)
{
    if (m_fileLocked)
        return m_file.LockRegion(m_tableLockBase, m_tableLockLength);
    switch (m_protocol) {
    case TlgLokProtocol::DB4Lock: return m_file.LockRegion(0xEFFFFFFFull - static_cast<uint64_t>(r) - 1, 1);
    case TlgLokProtocol::ClipLock: return m_file.LockRegion(1000000000ull + static_cast<uint64_t>(r), 1);
    default: {
        // The place depends on whether an index is attached, which differs
        // between the program (PAGES.NDX), the command line and a data set
        // between BuildIndexFile and its next IndexFiles: the lock takes both
        // places, so that every holder excludes every other.
        const uint64_t byIndex = 0x7FFFFFFEull - static_cast<uint64_t>(r);
        const uint64_t byOffset = 0x40000000ull + recordOffset(r);
        return HasIndexAttached() ? m_file.LockRegion(byIndex, 1, byOffset) : m_file.LockRegion(byOffset, 1, byIndex);
    }
    }
}

bool LGO_dBaseDBF::LockAppend()
{
    if (m_fileLocked)
        return m_file.LockRegion(m_tableLockBase, m_tableLockLength);
    return m_file.LockRegion(m_appendByte, 1);
}

bool LGO_dBaseDBF::LockTable()
{
    if (!m_file.LockRegion(m_tableLockBase, m_tableLockLength))
        return false;
    if (!m_fileLocked) {
        m_fileLocked = true;
        ReadHeader();
    }
    return true;
}

bool LGO_dBaseDBF::UnlockTable()
{
    if (m_file.LockCount() <= 0)
        return false;
    if (m_file.LockCount() == 1 && m_fileLocked) {
        m_fileLocked = false;
        const bool ok = m_file.Unlock();
        WriteHeader();
        return ok;
    }
    return m_file.Unlock();
}

bool LGO_dBaseDBF::PackRecords(const TlgStatusReport& progress)
{
    if (Shared())
        raise(oserr::AccessDenied, lgcode::SubNeedsExclusive);
    const auto report = [&](int a, int b, int c) {
        if (progress)
            progress(a, b, c);
    };
    const bool readAhead = m_readAheadOn;
    m_readAheadOn = false;
    m_raCount = 0;
    State = StateBuilding;
    const uint32_t count = m_count;
    report(-1, 11, static_cast<int>(count));
    std::vector<char> rec(static_cast<size_t>(m_recordLength));
    long k = 0;
    try {
        for (long i = 1; i <= static_cast<long>(count); ++i) {
            readRecordInto(i, rec.data());
            if (rec[0] != '*') {
                ++k;
                if (k != i)
                    m_file.Write(recordOffset(k), rec.data(), rec.size());
            }
            report(11, static_cast<int>(i), 0);
        }
    } catch (...) {
        State = StateNormal;
        m_readAheadOn = readAhead;
        throw;
    }
    const bool removed = k < static_cast<long>(count);
    if (removed) {
        m_count = static_cast<uint32_t>(k);
        const char eof = 0x1A;
        m_file.Write(recordOffset(k + 1), &eof, 1);
        m_file.Truncate(recordOffset(k + 1) + 1);
        m_headerDirty = true;
        WriteHeader();
    }
    report(0, 0, 0);
    State = StateNormal;
    m_readAheadOn = readAhead && m_readAheadAllowed;
    m_recNo = 0;
    if (removed)
        AfterPack();
    GotoRecord(First);
    return removed;
}

void LGO_dBaseDBF::SetReadAhead(bool on)
{
    const bool value = on && m_readAheadAllowed;
    if (value != m_readAheadOn) {
        m_readAheadOn = value;
        m_raCount = 0;
    }
}

void LGO_dBaseDBF::SetReadAheadAllowed(bool allowed)
{
    m_readAheadAllowed = allowed;
    if (!allowed)
        SetReadAhead(false);
}
