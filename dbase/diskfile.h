#pragma once
// LGO_DiskFile: one open disk file of the table engine (a table or an index)
// with its one locked region; LGobjFileColl: the process-wide list of open
// engine files, so that every file still open at program end is unlocked and
// closed.
//
// Files are opened through OsFile (platform/osfile.h): a shared open lets
// other processes read and write (and coordinates through byte-range locks),
// an exclusive open denies every other open, which then fails with the
// sharing violation 32. Errors become ELedgerError with the file's full path
// as context and the operation's subcode.
//
// Locking: a file holds at most one locked region. Locking when none is held
// records the region and, for a shared file, takes the platform lock; a
// refused lock records the error (33) and returns false without raising.
// Locking the region already held only counts; a different region while one
// is held is refused with 33. Unlocking counts down and releases the platform
// lock at 0. An exclusive file takes no platform locks but counts the same.
// A region may carry a twin byte elsewhere in the file, locked and released
// with it (a record lock at both places the lock protocol may put it).
//
// Beside its region a file can hold a short lock on one byte for the
// engine's own write sections (the append byte around an append or a header
// update); that lock waits within LGO_LockRetry like the index file locks.

#include "platform/osfile.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

// How the locks the engine waits for are retried: every Interval, at most
// Attempts tries (100 x 50 ms, five seconds, in the program). One setting for
// the process; tests shorten it.
struct LGO_LockRetry
{
    int Attempts = 100;
    std::chrono::milliseconds Interval{50};
    static LGO_LockRetry& Current();
};

class LGO_DiskFile
{
public:
    static constexpr uint64_t WholeFileOffset = 0;
    static constexpr uint64_t WholeFileLength = 0x7FFFFFFF;
    static constexpr uint64_t NoTwin = ~uint64_t(0);

    // A path made absolute against the working folder, as messages name files.
    static std::string AbsolutePath(const std::string& path);

    // path is used as given (callers resolve it); the exists flag is taken now.
    LGO_DiskFile(const std::string& path, bool shared, bool readWrite);
    ~LGO_DiskFile();
    LGO_DiskFile(const LGO_DiskFile&) = delete;
    LGO_DiskFile& operator=(const LGO_DiskFile&) = delete;

    const std::string& FullPath() const { return m_path; }
    bool Shared() const { return m_shared; }
    bool ReadWrite() const { return m_readWrite; }
    bool Exists() const { return m_exists; }
    bool IsOpen() const { return m_file.isOpen(); }
    int LastError() const { return m_lastError; }
    long long BytesMoved() const { return m_bytesMoved; }
    int LockCount() const { return m_lockCount; }
    bool WrittenSinceFlush() const { return m_written; }

    void Open();                       // subcode 1107
    void Create();                     // subcode 1108: creates or truncates, then opens as Open()
    void Close();
    // Reads count bytes at offset; returns the bytes read. A short read sets
    // LastError() to 221 and does not raise.
    size_t Read(uint64_t offset, void* buffer, size_t count);
    void Write(uint64_t offset, const void* buffer, size_t count);
    uint64_t Size();
    void Truncate(uint64_t size);      // read-write and exclusive or whole-file lock, else error 5
    // Cuts off what a failed write of this process added at the end, so the
    // file is as it was. Only under the lock that keeps other writers of the
    // file out (the append byte, an index file's lock); never raises, as it
    // runs while another error is on its way.
    void RollBackTo(uint64_t size) noexcept;
    void Flush();
    void Rename(const std::string& newPath);

    bool LockRegion(uint64_t offset, uint64_t length, uint64_t twin = NoTwin);
    // LockRegion, retried within LGO_LockRetry while another open holds the
    // region; a region of this file's own in the way is refused at once.
    bool LockRegionWaiting(uint64_t offset, uint64_t length);
    bool Unlock();
    // The short lock of one byte beside the region, retried within
    // LGO_LockRetry; false (and LastError()) when it stays refused. A byte
    // the held region covers is not locked again; *taken says whether
    // UnlockByte must release it.
    bool LockByteWaiting(uint64_t offset, bool* taken);
    void UnlockByte(uint64_t offset);
    bool HoldsRegion(uint64_t offset, uint64_t length) const
    {
        return m_lockCount > 0 && m_lockOffset == offset && m_lockLength == length;
    }

private:
    [[noreturn]] void raise(int subCode);
    bool covers(uint64_t offset) const
    {
        return m_lockCount > 0 &&
               ((offset >= m_lockOffset && offset - m_lockOffset < m_lockLength) || offset == m_lockTwin);
    }
    void releasePlatformLock();
    void openAs(OsFile::Disposition disposition, int subCode);

    OsFile m_file;
    std::string m_path;
    bool m_shared;
    bool m_readWrite;
    bool m_exists;
    int m_lastError = 0;
    long long m_bytesMoved = 0;
    int m_lockCount = 0;
    uint64_t m_lockOffset = 0;
    uint64_t m_lockLength = 0;
    uint64_t m_lockTwin = NoTwin;
    bool m_written = false;
};

class LGobjFileColl
{
public:
    static LGobjFileColl& instance();
    void add(LGO_DiskFile* file) { m_files.insert(file); }
    void remove(LGO_DiskFile* file) { m_files.erase(file); }
    size_t count() const { return m_files.size(); }
    // Unlocks and closes every file still open.
    void closeAll();
    ~LGobjFileColl();

private:
    std::set<LGO_DiskFile*> m_files;
};
