/*
 * Implements the engine's disk file on top of OsFile: opening and creating with the share and
 * access modes fixed at construction, reads and writes that record the bytes moved and the last
 * error, and one counted lock region with an optional twin byte. Failures go through raise, which
 * picks the file's error code, turns a missing file in a missing folder into a missing path, and
 * throws through ledgerRaise with the full path. A successful open registers the file with
 * LGobjFileColl and Close unregisters it, so closeAll can empty the collection. Both waiting locks
 * share one retry loop driven by LGO_LockRetry::Current.
 */
#include "dbase/diskfile.h"

#include "dbase/ledgererror.h"
#include "platform/paths.h"

#include <cstdio>
#include <unistd.h>
#include <thread>

// Relative paths are joined to the working folder after any leading "./" pairs are stripped, so
// "./a/b.dbf" under /data becomes /data/a/b.dbf; when the working folder cannot be read, the path
// comes back unchanged.
std::string LGO_DiskFile::AbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    std::string p = path;
    while (p.compare(0, 2, "./") == 0)
        p.erase(0, 2);
    return withTrailingSlash(cwd) + p;
}

LGO_DiskFile::LGO_DiskFile(const std::string& path, bool shared, bool readWrite)
    : m_path(AbsolutePath(path)), m_shared(shared), m_readWrite(readWrite), m_exists(fileExists(path))
{
}

LGO_DiskFile::~LGO_DiskFile()
{
    Close();
}

void LGO_DiskFile::raise(int subCode)
{
    // When OsFile reports no code, AccessDenied is used, so the raised error is never 0.
    m_lastError = m_file.lastError() ? m_file.lastError() : oserr::AccessDenied;
    // A file whose folder is missing is a path that is not there.
    if (m_lastError == oserr::FileNotFound && !directoryExists(directoryOf(m_path)))
        m_lastError = oserr::PathNotFound;
    ledgerRaise(m_lastError, subCode, m_path);
}

void LGO_DiskFile::openAs(OsFile::Disposition disposition, int subCode)
{
    // Closing first means a reopen (Create, Rename) gives up the previous handle, its lock and its
    // collection entry before the new open.
    Close();
    const auto access = m_readWrite ? OsFile::ReadWrite : OsFile::ReadOnly;
    const auto share = m_shared ? OsFile::DenyNone : OsFile::Exclusive;
    // raise never returns, so the lines below run only after a successful open.
    if (!m_file.open(m_path, access, share, disposition))
        raise(subCode);
    m_lastError = 0;
    m_exists = true;
    LGobjFileColl::instance().add(this);
}

void LGO_DiskFile::Open()
{
    openAs(OsFile::OpenExisting, lgcode::SubOpen);
}

void LGO_DiskFile::Create()
{
    // Created (or truncated) and opened in one step: the share mode is taken
    // before the truncation, so a file another process holds is left alone.
    const bool rw = m_readWrite;
    // Creating needs write access even for a read-only file; the flag is put back on both the
    // failing and the succeeding path.
    m_readWrite = true;
    try {
        openAs(OsFile::CreateAlways, lgcode::SubCreate);
    } catch (...) {
        m_readWrite = rw;
        throw;
    }
    m_readWrite = rw;
    // A read-only file is reopened on the new file with read-only access.
    if (!rw)
        Open();
}

void LGO_DiskFile::Close()
{
    if (!m_file.isOpen())
        return;
    // A held region is released at the platform whatever its count, because the handle is about to
    // go.
    if (m_lockCount > 0)
        releasePlatformLock();
    m_lockCount = 0;
    LGobjFileColl::instance().remove(this);
    m_file.close();
}

size_t LGO_DiskFile::Read(uint64_t offset, void* buffer, size_t count)
{
    const long long n = m_file.read(offset, buffer, count);
    if (n < 0) {
        m_bytesMoved = 0;
        raise(lgcode::SubRead);
    }
    m_bytesMoved = n;
    // A short read does not throw: asking for 100 bytes and getting 40 returns 40 with LastError
    // set to ShortRead, and callers check it.
    m_lastError = static_cast<size_t>(n) < count ? lgcode::ShortRead : 0;
    return static_cast<size_t>(n);
}

void LGO_DiskFile::Write(uint64_t offset, const void* buffer, size_t count)
{
    // A write on a read-only file is refused before the file is touched.
    if (!m_readWrite) {
        m_lastError = oserr::AccessDenied;
        ledgerRaise(oserr::AccessDenied, lgcode::SubWrite, m_path);
    }
    if (!m_file.write(offset, buffer, count)) {
        m_bytesMoved = 0;
        raise(lgcode::SubWrite);
    }
    m_bytesMoved = static_cast<long long>(count);
    m_lastError = 0;
    // The written flag tells Flush's callers that data has gone out since the last flush.
    m_written = true;
}

uint64_t LGO_DiskFile::Size()
{
    const long long n = m_file.size();
    if (n < 0)
        raise(lgcode::SubSize);
    return static_cast<uint64_t>(n);
}

void LGO_DiskFile::Truncate(uint64_t size)
{
    // A shared file may be truncated only by the holder of the whole-file region (offset 0, length
    // 0x7FFFFFFF); an exclusive file needs no lock.
    const bool wholeLock = HoldsRegion(WholeFileOffset, WholeFileLength);
    if (!m_readWrite || (m_shared && !wholeLock)) {
        m_lastError = oserr::AccessDenied;
        ledgerRaise(oserr::AccessDenied, lgcode::SubTruncate, m_path);
    }
    if (!m_file.truncate(size))
        raise(lgcode::SubTruncate);
}

void LGO_DiskFile::RollBackTo(uint64_t size) noexcept
{
    // The truncate result is ignored so that this can run while an earlier error is being thrown.
    if (m_readWrite && m_file.isOpen())
        m_file.truncate(size);
}

void LGO_DiskFile::Flush()
{
    if (!m_file.flush())
        raise(lgcode::SubFlush);
    m_written = false;
}

void LGO_DiskFile::Rename(const std::string& newPath)
{
    // The handle is closed before the file is renamed on disk; if the rename fails, the file stays
    // closed under its old path.
    Close();
    if (std::rename(m_path.c_str(), newPath.c_str()) != 0) {
        m_lastError = windowsErrorFromErrno(errno, true);
        ledgerRaise(m_lastError, lgcode::SubRename, m_path);
    }
    m_path = newPath;
    Open();
}

bool LGO_DiskFile::LockRegion(uint64_t offset, uint64_t length, uint64_t twin)
{
    // Only the very same region (offset, length and twin) nests: locking record 5 twice makes the
    // count 2, and one Unlock leaves it held.
    if (m_lockCount > 0) {
        if (m_lockOffset == offset && m_lockLength == length && m_lockTwin == twin) {
            ++m_lockCount;
            return true;
        }
        m_lastError = oserr::LockViolation;
        return false;
    }
    // An exclusive file takes no platform lock but still records the region, so counting and
    // HoldsRegion behave the same.
    if (m_shared) {
        if (!m_file.lock(offset, length)) {
            m_lastError = m_file.lastError();
            return false;
        }
        // The twin is taken after the main region; when it is refused, the main region is released
        // again so nothing stays half locked.
        if (twin != NoTwin && !m_file.lock(twin, 1)) {
            m_lastError = m_file.lastError();
            m_file.unlock(offset, length);
            return false;
        }
    }
    m_lockOffset = offset;
    m_lockLength = length;
    m_lockTwin = twin;
    m_lockCount = 1;
    return true;
}

void LGO_DiskFile::releasePlatformLock()
{
    // Only a shared file took platform locks.
    if (!m_shared)
        return;
    if (m_lockTwin != NoTwin)
        m_file.unlock(m_lockTwin, 1);
    // The twin's unlock result is ignored; only a failed release of the main region sets
    // LastError.
    if (!m_file.unlock(m_lockOffset, m_lockLength))
        m_lastError = m_file.lastError();
}

LGO_LockRetry& LGO_LockRetry::Current()
{
    // A function-local static: one retry setting for the whole process.
    static LGO_LockRetry retry;
    return retry;
}

namespace {

// Tries lock until it succeeds, fails for another reason than a lock held
// elsewhere, or the retry budget is spent.
template <typename Lock>
bool retried(Lock lock, const int& lastError)
{
    const LGO_LockRetry& budget = LGO_LockRetry::Current();
    // Counting starts at 1, so with 100 attempts at 50 ms there are at most 99 sleeps (about 4.95
    // s) before giving up.
    for (int attempt = 1;; ++attempt) {
        if (lock())
            return true;
        // lastError is read by reference, so the error the lock call just stored decides whether
        // another try can help.
        if (lastError != oserr::LockViolation || attempt >= budget.Attempts)
            return false;
        std::this_thread::sleep_for(budget.Interval);
    }
}

} // namespace

bool LGO_DiskFile::LockRegionWaiting(uint64_t offset, uint64_t length)
{
    // LockRegion would refuse this with LockViolation on every try, and retrying would only spend
    // the whole budget.
    if (m_lockCount > 0 && !(m_lockOffset == offset && m_lockLength == length)) {
        m_lastError = oserr::LockViolation; // our own region is in the way: waiting cannot help
        return false;
    }
    return retried([&] { return LockRegion(offset, length); }, m_lastError);
}

bool LGO_DiskFile::LockByteWaiting(uint64_t offset, bool* taken)
{
    *taken = false;
    // Nothing is taken for an exclusive file or for a byte inside the held region or equal to its
    // twin; taken stays false, so UnlockByte is not called.
    if (!m_shared || covers(offset))
        return true;
    const bool ok = retried(
        [&] {
            if (m_file.lock(offset, 1))
                return true;
            m_lastError = m_file.lastError();
            return false;
        },
        m_lastError);
    *taken = ok;
    return ok;
}

void LGO_DiskFile::UnlockByte(uint64_t offset)
{
    m_file.unlock(offset, 1);
}

bool LGO_DiskFile::Unlock()
{
    // With nothing held Unlock fails and changes nothing.
    if (m_lockCount <= 0)
        return false;
    if (--m_lockCount > 0)
        return true;
    // A successful release keeps the previous LastError (a ShortRead, say); a failed one leaves
    // the release error in LastError.
    const int before = m_lastError;
    m_lastError = 0;
    releasePlatformLock();
    const bool ok = m_lastError == 0;
    if (ok)
        m_lastError = before;
    return ok;
}

LGobjFileColl& LGobjFileColl::instance()
{
    static LGobjFileColl coll;
    return coll;
}

void LGobjFileColl::closeAll()
{
    // begin() is taken afresh each round because Close erases the file from the set.
    while (!m_files.empty())
        (*m_files.begin())->Close(); // Close() removes the file from the list
}

LGobjFileColl::~LGobjFileColl()
{
    // The static collection is destroyed at program end, closing and unlocking every engine file
    // still open.
    closeAll();
}
