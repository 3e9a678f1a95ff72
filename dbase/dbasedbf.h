#pragma once
// LGO_dBaseDBF: one dBase table file, its header, field descriptors, record
// buffer, record input and output, and its locking protocol.
//
// File layout (integers little-endian, unsigned):
//
//   offset            size             content
//   0                 32               header
//   32                32 x n           field descriptors
//   32 + 32 x n       1                descriptor terminator 0x0D
//   header length     reclen x count   records, record 1 first
//   after the last    1                end-of-file byte 0x1A
//
// Header:
//   0   1  version: 0x03, 0x83 with a memo file (0x30, 0x8B, 0xF5 also read)
//   1   3  date of last update: year mod 100, month, day
//   4   4  record count (not trusted: the count is (size - header) div reclen)
//   8   2  header length (32 x n + 33; for 0x30 another 263 bytes)
//   10  2  record length (1 + the sum of the field lengths)
//   12  3  reserved, kept as read
//   15  1  encryption flag
//   16  4  change stamp: ((hour x 64 + minute) x 64 + second) x 1024 + ms
//   20  4  user number
//   24  4  reserved, kept as read
//   28  1  table flags (bits 0-2 kept as read; bit 1 of a 0x30 file: memo)
//   29  3  reserved, kept as read
//
// Field descriptor:
//   0   11 name, upper case, at most 10 characters, 0-terminated and padded
//          (read as the bytes up to the first 0, trimmed of blanks, so names
//          padded with blanks or 11 characters long read too)
//   11  1  type letter
//   12  4  0
//   16  1  length
//   17  1  decimals; for type C the high byte of the length (up to 65535)
//   18  14 0
//
// Record: byte 0 is " " (live) or "*" (deleted); the fields follow in
// descriptor order as text, each exactly its length.
//
// A table file is untrusted: opening refuses (code 1001, with the path) a
// file shorter than its header, a header length below 33 or one that holds
// no whole descriptor area, a record length of 0 or one that differs from 1
// plus the sum of the field lengths, and a field of length 0. The terminator
// byte itself is not checked, as text-mode transfers turn it into 0x0A and
// other readers accept that; a terminator found where a descriptor should
// start ends the list early.
//
// Locking (a region per file, see LGO_DiskFile) under the lock protocols:
//   protocol            table lock base   append byte    table lock length
//   Default, FoxLock    0x40000000        0x7FFFFFFE     0x3FFFFFFF
//   DB4Lock             0x40000000        0xEFFFFFFF     0xB0000000
//   ClipLock            1000000000        1000000000     1000000000
// Record r: Default/FoxLock 1 byte at 0x7FFFFFFE - r with an index attached,
// else at 0x40000000 + header + (r - 1) x reclen, and in either case the
// other of the two bytes as well (so that holders with and without an index
// exclude each other); DB4Lock 0xEFFFFFFF - r - 1; ClipLock 1000000000 + r.
//
// Every append and every record write holds the append byte while it reads
// the count and writes the record and the header (waiting within
// LGO_LockRetry when another process holds it, and reporting "Error 33 in
// Lock of <path>" before writing anything when it stays refused), so that
// concurrent appends never land on the same record and the header's count
// never goes back.

#include "dbase/diskfile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class TlgLokProtocol { Default, FoxLock, DB4Lock, ClipLock };

// Progress of a long operation: (-1, kind, total) at the start, (kind, n, 0)
// after each step, (0, 0, 0) at the end.
using TlgStatusReport = std::function<void(int, int, int)>;

struct LGO_FieldDesc
{
    std::string Name;   // as stored, without the terminator
    char Type = 'C';
    int Length = 0;     // the full length (C: length byte + 256 x decimals byte)
    int Decimals = 0;   // 0 for C fields
    int Offset = 0;     // within the record; the first field starts at 1
    int Number = 0;     // from 1
};

class LGO_dBaseDBF
{
public:
    // Relative record codes for GotoRecord.
    enum { Next = -1, Prior = -2, First = -3, Last = -4, Current = -5 };
    // State byte.
    enum { StateNormal = 1, StateAppending = 3, StateBuilding = 4, StateEncrypting = 5 };
    // Notification codes of the hook.
    enum { NotifyBlank = 0, NotifyOpened = 2, NotifyBeforeRead = 4, NotifyBeforeWrite = 5, NotifyAfterRead = 6,
           NotifyAfterWrite = 7, NotifyAfterFlush = 8 };
    static constexpr size_t ReadAheadBytes = 32768;

    // Opens the table (subcode 1204). ".dbf" is added when the name has no
    // extension, and the name is resolved without regard to case.
    LGO_dBaseDBF(const std::string& fileName, bool shared, bool readWrite);
    virtual ~LGO_dBaseDBF();
    LGO_dBaseDBF(const LGO_dBaseDBF&) = delete;
    LGO_dBaseDBF& operator=(const LGO_dBaseDBF&) = delete;

    // Writes a dirty header and closes the file.
    void Close();

    const std::string& FullPath() const { return m_file.FullPath(); }
    // The file name without folder and extension, upper case ("ALBUM").
    std::string TableName() const;
    bool Shared() const { return m_file.Shared(); }
    bool ReadWrite() const { return m_file.ReadWrite(); }
    LGO_DiskFile& File() { return m_file; }

    uint8_t Version() const { return m_header[0]; }
    const std::array<uint8_t, 32>& Header() const { return m_header; }
    uint32_t RecordCount() const { return m_count; }
    int HeaderLength() const { return m_headerLength; }
    int RecordLength() const { return m_recordLength; }
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    const std::vector<LGO_FieldDesc>& Fields() const { return m_fields; }
    const LGO_FieldDesc& Field(int number) const; // from 1; 1003 when out of range

    long RecNo() const { return m_recNo; }
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool Deleted() const { return m_buffer[0] == '*'; }
    bool ChangedByOthers() const { return m_changedByOthers; }
    void ClearChangedByOthers() { m_changedByOthers = false; }

    // The record buffer (record length bytes; one more, always 0x1A, follows)
    // and the before-image: the record as last read or written.
    char* RecordBuffer() { return m_buffer.data(); }
    const char* RecordBuffer() const { return m_buffer.data(); }
    const std::string& BeforeImage() const { return m_beforeImage; }
    void SetBeforeImageFromBuffer();
    bool RecordChanged() const { return m_recordChanged; }
    bool FieldChanged(int number) const;

    void GotoRecord(long n);
    // The layer above wraps the writes (index file locks).
    virtual void AppendRecord();
    virtual void WriteRecord(long n);
    void BlankRecord();
    void DeleteRecord();
    void RecallRecord();
    void ReadHeader();
    void WriteHeader();
    void Flush();

    bool LockRecord(long r);
    bool LockAppend();
    bool LockTable();
    // Releases one count of the held lock (record, append or table).
    bool UnlockTable();
    bool TableLocked() const { return m_fileLocked; }
    int LockError() const { return m_file.LastError(); }

    // Removes deleted records (exclusive tables only: error 5, subcode 2105).
    // Reports (-1, 11, count), (11, i, 0) and (0, 0, 0). Returns whether
    // records were removed.
    bool PackRecords(const TlgStatusReport& progress = {});

    // Read-ahead for sequential passes: blocks of 32768 bytes, a whole number
    // of records (at least one).
    void SetReadAhead(bool on);
    bool ReadAhead() const { return m_readAheadOn; }
    void SetReadAheadAllowed(bool allowed);
    bool ReadAheadAllowed() const { return m_readAheadAllowed; }

    bool AutoFlush = false;
    bool UseDeleted = true;
    int UserNumber = 0;
    int State = StateNormal;
    void SetLockProtocol(TlgLokProtocol protocol);
    TlgLokProtocol LockProtocol() const { return m_protocol; }
    uint64_t TableLockBase() const { return m_tableLockBase; }
    uint64_t AppendByte() const { return m_appendByte; }
    uint64_t TableLockLength() const { return m_tableLockLength; }

protected:
    // Called by every record operation; the layer above overrides it.
    // Codes: 0 blanked, 2 opened, 4 before a read, 5 before a write, 6 after
    // a read, 7 after a write (record number for an update, 0 for an append),
    // 8 after a flush.
    virtual void Notify(int code, long recNo);
    // Whether an index file is attached (record locks move then).
    virtual bool HasIndexAttached() const { return false; }
    // Called by PackRecords when records were removed (indexes rebuild).
    virtual void AfterPack() {}
    void markFieldChanged(int number);
    void setAllChanged();
    // Reads record n (1..count) into buffer without touching the state.
    void readRecordInto(long n, char* buffer);
    uint64_t recordOffset(long n) const
    {
        return static_cast<uint64_t>(m_headerLength) + static_cast<uint64_t>(n - 1) * m_recordLength;
    }
    uint32_t countFromSize(uint64_t size) const;
    [[noreturn]] void raise(int code, int subCode, const std::string& context = {}) const;

    std::vector<LGO_FieldDesc> m_fields;

private:
    void readHeaderAndDescriptors();
    void writeRecordAt(long n, const char* data, size_t length);
    // Puts back what a write that failed had changed (size: the file's old
    // length, or ~0 to keep the length).
    void restoreAfterFailedWrite(const std::array<uint8_t, 32>& header, uint64_t at, const std::string& bytes,
                                 uint64_t size) noexcept;
    uint32_t changeStamp() const;

    LGO_DiskFile m_file;
    std::array<uint8_t, 32> m_header{};
    uint32_t m_count = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    long m_recNo = 0;
    std::vector<char> m_buffer;
    std::string m_beforeImage;
    std::vector<bool> m_fieldChanged;
    bool m_recordChanged = false;
    bool m_eof = false;
    bool m_bof = true;
    bool m_headerDirty = false;
    bool m_fileLocked = false;
    bool m_changedByOthers = false;
    uint32_t m_stampRead = 0;
    uint64_t m_sizeRead = 0; // the file's size when ReadHeader last ran

    TlgLokProtocol m_protocol = TlgLokProtocol::Default;
    uint64_t m_tableLockBase = 0x40000000;
    uint64_t m_appendByte = 0x7FFFFFFE;
    uint64_t m_tableLockLength = 0x3FFFFFFF;

    bool m_readAheadOn = false;
    bool m_readAheadAllowed = true;
    std::vector<char> m_raBuffer;
    long m_raFirst = 0;   // first record in the block
    long m_raCount = 0;   // records in the block
};
