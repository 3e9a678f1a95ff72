#pragma once
// Files with Windows-like sharing and byte-range locks, for the table engine,
// the image store's counter files and anything else that coordinates with
// other processes through the disk.
//
// Byte-range locks are fcntl open-file-description locks (F_OFD_SETLK, 64-bit
// offsets). They belong to one open file, like Windows locks: two opens of the
// same file conflict even inside one process, and a lock ends with the file's
// close or with the process.
//
// Share modes are emulated with an OFD lock on one sentinel byte far above
// every lock protocol's range (ShareSentinelOffset). A shared open holds a read
// lock there; an exclusive or deny-write open holds a write lock. An open that
// cannot take its sentinel lock fails with the sharing violation (32).
//
// Errors are reported as Windows error numbers, because the engine's messages
// and their code table use that numbering (see windowsErrorFromErrno).

#include <cstdint>
#include <string>

namespace oserr {
// Windows error numbers the program's messages are written in.
constexpr int None = 0;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int SharingViolation = 32;
constexpr int LockViolation = 33;
constexpr int ReadFault = 100;
constexpr int WriteFault = 101;
constexpr int WriteProtected = 150;
constexpr int AlreadyExists = 183;
}

// Maps an errno value onto the Windows numbering: ENOENT 2, ENOTDIR 3,
// EMFILE/ENFILE 4, EACCES/EPERM 5, EAGAIN/EWOULDBLOCK from a lock 33, EIO 100
// on read and 101 on write, EROFS 150, EEXIST 183. Anything else keeps a
// number of 1000 + errno so that it never collides with a known code.
int windowsErrorFromErrno(int err, bool writing = false);

// A short English text for a Windows error number, for messages outside the
// table engine (the engine has its own code table).
std::string windowsErrorText(int code);

class OsFile
{
public:
    enum Access { ReadOnly, ReadWrite };
    enum Share {
        DenyNone,   // others may read and write (a "shared" open)
        DenyWrite,  // others may not write; used for counter files
        Exclusive   // no other open at all
    };
    enum Disposition {
        OpenExisting,   // fails with 2 when missing
        CreateNew,      // fails with 183 when present
        CreateAlways,   // creates or truncates
        OpenAlways      // opens, creating when missing
    };

    // Far above every lock protocol's range (the highest ends below 2^32).
    static constexpr uint64_t ShareSentinelOffset = uint64_t(1) << 62;

    OsFile() = default;
    ~OsFile();
    OsFile(const OsFile&) = delete;
    OsFile& operator=(const OsFile&) = delete;
    OsFile(OsFile&& other) noexcept;
    OsFile& operator=(OsFile&& other) noexcept;

    // Opens path. On failure returns false and lastError() holds the code;
    // a refused share mode is SharingViolation.
    bool open(const std::string& path, Access access, Share share, Disposition disposition);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }
    Access access() const { return m_access; }
    Share share() const { return m_share; }
    int handle() const { return m_fd; }

    // Positioned I/O. read() returns the number of bytes read (short at the end
    // of the file) or -1; write() returns false unless every byte was written.
    long long read(uint64_t offset, void* buffer, size_t count);
    bool write(uint64_t offset, const void* buffer, size_t count);
    long long size();
    bool truncate(uint64_t length);
    bool flush();

    // Non-blocking byte-range locks; a refused lock sets LockViolation.
    // Exclusive locks unless shared is true.
    bool lock(uint64_t offset, uint64_t length, bool shared = false);
    bool unlock(uint64_t offset, uint64_t length);

    int lastError() const { return m_lastError; }
    int lastErrno() const { return m_lastErrno; }

private:
    bool fail(int err, bool writing);

    int m_fd = -1;
    int m_lockFd = -1;          // where locks are taken: m_fd, or a read-write twin
    bool m_readLocksOnly = false;
    std::string m_path;
    Access m_access = ReadOnly;
    Share m_share = DenyNone;
    int m_lastError = 0;
    int m_lastErrno = 0;
};
