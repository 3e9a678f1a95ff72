/*
 * Implements OsFile on POSIX descriptors. open() turns the Windows-style access, share and
 * disposition values into open flags, takes the share sentinel lock on a descriptor able to hold
 * it, and only then truncates. Reads and writes are positioned (pread/pwrite) and loop until done,
 * retrying on EINTR. Each failure goes through fail() or sets both error fields directly, and
 * successful calls other than open() leave them untouched, so lastError() describes the most
 * recent failure. Locks go to m_lockFd, which is either m_fd or a read-write twin of it.
 */
#include "platform/osfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// EISDIR counts as AccessDenied, as does the directory check in open(). Values not listed keep
// 1000 + err; for example errno 36 becomes 1036, which windowsErrorText turns back into the C
// library's text.
int windowsErrorFromErrno(int err, bool writing)
{
    switch (err) {
    case 0: return oserr::None;
    case ENOENT: return oserr::FileNotFound;
    case ENOTDIR: return oserr::PathNotFound;
    case EMFILE:
    case ENFILE: return oserr::TooManyOpenFiles;
    case EACCES:
    case EISDIR:
    case EPERM: return oserr::AccessDenied;
    case EAGAIN: return oserr::LockViolation;
    case EIO: return writing ? oserr::WriteFault : oserr::ReadFault;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return oserr::WriteFault;
    case EROFS: return oserr::WriteProtected;
    case EEXIST: return oserr::AlreadyExists;
    default: return 1000 + err;
    }
}

std::string windowsErrorText(int code)
{
    switch (code) {
    case oserr::None: return "No error";
    case oserr::FileNotFound: return "File not found";
    case oserr::PathNotFound: return "Path not found";
    case oserr::TooManyOpenFiles: return "Too many open files";
    case oserr::AccessDenied: return "Access denied";
    case oserr::SharingViolation: return "The file is in use by another process";
    case oserr::LockViolation: return "Part of the file is locked by another process";
    case oserr::ReadFault: return "Disk read error";
    case oserr::WriteFault: return "Disk write error";
    case oserr::WriteProtected: return "Disk is write-protected";
    case oserr::AlreadyExists: return "File already exists";
    default:
        // Only values from the default branch above are over 1000, so 1036 reads as strerror(36),
        // while an unlisted Windows number such as 87 reads "Error 87".
        if (code > 1000)
            return std::strerror(code - 1000);
        return "Error " + std::to_string(code);
    }
}

namespace {

// Sets or clears (F_UNLCK) an open-file-description lock without waiting, retrying only on EINTR;
// false leaves errno set for the caller. The lock belongs to fd's open description and lasts until
// that description is closed.
bool ofdLock(int fd, short type, uint64_t offset, uint64_t length)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0; // required for OFD locks
    int rc;
    do {
        rc = fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

OsFile::~OsFile()
{
    close();
}

// Members start at their defaults (-1 descriptors), so the close() inside the assignment does
// nothing here.
OsFile::OsFile(OsFile&& other) noexcept
{
    *this = std::move(other);
}

// The file this object held is closed first. other gets -1 descriptors so its destructor closes
// nothing; its path is moved out and its remaining fields are left as they were.
OsFile& OsFile::operator=(OsFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_lockFd = other.m_lockFd;
        m_readLocksOnly = other.m_readLocksOnly;
        m_path = std::move(other.m_path);
        m_access = other.m_access;
        m_share = other.m_share;
        m_lastError = other.m_lastError;
        m_lastErrno = other.m_lastErrno;
        other.m_fd = -1;
        other.m_lockFd = -1;
    }
    return *this;
}

// Always returns false, so callers can write return fail(...); writing only matters for EIO, which
// picks WriteFault over ReadFault.
bool OsFile::fail(int err, bool writing)
{
    m_lastErrno = err;
    m_lastError = windowsErrorFromErrno(err, writing);
    return false;
}

bool OsFile::open(const std::string& path, Access access, Share share, Disposition disposition)
{
    close();
    m_lastError = 0;
    m_lastErrno = 0;
    // O_CLOEXEC keeps the descriptors, and the OFD locks on them, from passing into programs
    // started with exec.
    int flags = O_CLOEXEC | (access == ReadWrite ? O_RDWR : O_RDONLY);
    switch (disposition) {
    case OpenExisting: break;
    case CreateNew: flags |= O_CREAT | O_EXCL; break;
    case CreateAlways: flags |= O_CREAT; break;
    case OpenAlways: flags |= O_CREAT; break;
    }
    // After this only an OpenExisting read-only open keeps an O_RDONLY descriptor, which is the
    // one case that needs the lock twin below.
    if (disposition != OpenExisting && access == ReadOnly)
        flags = (flags & ~O_RDONLY) | O_RDWR; // creating needs write access
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(errno, disposition != OpenExisting);

    struct stat st;
    // Opening a directory read-only succeeds, so directories are refused here and reported as
    // AccessDenied.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(EACCES, false);
    }

    // Write locks need a descriptor open for writing. A read-only open takes
    // its locks through a second, read-write description of the same file;
    // where the file cannot be opened for writing it falls back to read locks.
    int lockFd = fd;
    bool readLocksOnly = false;
    if ((flags & O_ACCMODE) == O_RDONLY) {
        do {
            lockFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        } while (lockFd < 0 && errno == EINTR);
        if (lockFd < 0) {
            lockFd = fd;
            // From here every lock this object takes, exclusive requests included, is a read lock,
            // because F_WRLCK on a read-only descriptor fails with EBADF.
            readLocksOnly = true;
        }
    }
    auto closeBoth = [&] {
        if (lockFd != fd)
            ::close(lockFd);
        ::close(fd);
    };

    // The share mode is taken before anything is truncated, so a refused open
    // leaves the other process's file alone.
    const short sentinelType = (share == DenyNone || readLocksOnly) ? F_RDLCK : F_WRLCK;
    // A DenyNone open holds a read lock and coexists with other DenyNone opens; a DenyWrite or
    // Exclusive open holds a write lock and both refuses and is refused by any other open. An open
    // using read locks only takes a read lock here, so at the sentinel it behaves as DenyNone.
    if (!ofdLock(lockFd, sentinelType, ShareSentinelOffset, 1)) {
        const int err = errno;
        closeBoth();
        // F_OFD_SETLK reports a conflicting lock as EAGAIN or EACCES; those become
        // SharingViolation (32) while m_lastErrno keeps the raw value.
        if (err == EAGAIN || err == EACCES) {
            m_lastErrno = err;
            m_lastError = oserr::SharingViolation;
            return false;
        }
        return fail(err, false);
    }
    // OpenAlways never truncates, and CreateNew already has an empty file from O_EXCL.
    if (disposition == CreateAlways && ftruncate(fd, 0) != 0) {
        const int err = errno;
        closeBoth();
        return fail(err, true);
    }

    // Members change only on success, so after a failed open the object is closed, but path(),
    // access() and share() still describe the previous file.
    m_fd = fd;
    m_lockFd = lockFd;
    m_readLocksOnly = readLocksOnly;
    m_path = path;
    m_access = access;
    m_share = share;
    return true;
}

// The twin is closed only when it is not m_fd, so no descriptor is closed twice; closing a
// description drops every OFD lock on it, the sentinel included. m_path and the last error are
// kept.
void OsFile::close()
{
    if (m_lockFd >= 0 && m_lockFd != m_fd)
        ::close(m_lockFd);
    m_lockFd = -1;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// pread may return fewer bytes than asked, hence the loop; 0 means end of file. Asking 100 bytes
// at offset 950 of a 1000-byte file returns 50. On an error the bytes already read are discarded
// and -1 is returned.
long long OsFile::read(uint64_t offset, void* buffer, size_t count)
{
    if (m_fd < 0) {
        fail(EBADF, false);
        return -1;
    }
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(m_fd, p + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, false);
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long long>(done);
}

// On failure part of the range may already be written.
bool OsFile::write(uint64_t offset, const void* buffer, size_t count)
{
    if (m_fd < 0)
        return fail(EBADF, true);
    size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::pwrite(m_fd, p + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, true);
        }
        // A write of zero bytes is taken as a full disk (WriteFault 101), which also keeps the
        // loop from spinning.
        if (n == 0)
            return fail(ENOSPC, true);
        done += static_cast<size_t>(n);
    }
    return true;
}

long long OsFile::size()
{
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0) {
        fail(m_fd < 0 ? EBADF : errno, false);
        return -1;
    }
    return static_cast<long long>(st.st_size);
}

bool OsFile::truncate(uint64_t length)
{
    if (m_fd < 0)
        return fail(EBADF, true);
    if (ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        return fail(errno, true);
    return true;
}

// fsync fails with EINVAL on descriptors that cannot be synced, which counts as success here.
bool OsFile::flush()
{
    if (m_fd < 0)
        return fail(EBADF, true);
    if (fsync(m_fd) != 0 && errno != EINVAL)
        return fail(errno, true);
    return true;
}

bool OsFile::lock(uint64_t offset, uint64_t length, bool shared)
{
    if (m_fd < 0)
        return fail(EBADF, false);
    // fcntl reads length 0 as up to the end of the file, and ranges starting at or above the
    // sentinel would reach the share lock, so both are refused as LockViolation (33) with errno
    // EINVAL.
    if (length == 0 || offset >= ShareSentinelOffset) {
        m_lastErrno = EINVAL;
        m_lastError = oserr::LockViolation;
        return false;
    }
    // Locks of one open description do not conflict with each other, so locking a range this
    // object already holds converts that range in place, for example from shared to exclusive.
    if (!ofdLock(m_lockFd, (shared || m_readLocksOnly) ? F_RDLCK : F_WRLCK, offset, length)) {
        const int err = errno;
        m_lastErrno = err;
        m_lastError = (err == EAGAIN || err == EACCES) ? oserr::LockViolation : windowsErrorFromErrno(err);
        return false;
    }
    return true;
}

// Releasing a range that holds no lock succeeds; other failures go through the usual errno
// mapping.
bool OsFile::unlock(uint64_t offset, uint64_t length)
{
    if (m_fd < 0)
        return fail(EBADF, false);
    if (offset >= ShareSentinelOffset)
        return fail(EINVAL, false);
    if (!ofdLock(m_lockFd, F_UNLCK, offset, length))
        return fail(errno, false);
    return true;
}
