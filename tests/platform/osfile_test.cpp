// Byte-range locks and share modes between two processes: the test is one
// process, folivo_filetool the other.
#include "platform/osfile.h"
#include "tests/support/childprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh 64-byte file of 'x' in its own temp folder. The child processes run the
// filetool program at FOLIVO_FILETOOL.
class OsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { path = dir.write("shared.dat", std::string(64, 'x')); }

    ChildProcess other() { return ChildProcess(FOLIVO_FILETOOL, {}); }

    TempDir dir;
    std::string path;
};

TEST_F(OsFileTest, RangeLockHeldByAnotherProcessIsRefusedUntilReleased)
{
    ChildProcess child(FOLIVO_FILETOOL, {});
    // ask sends one command line to the child and returns its reply, "ok" or "error N".
    ASSERT_EQ(child.ask("open " + path + " rw none"), "ok");
    ASSERT_EQ(child.ask("lock 100 1"), "ok");

    OsFile f;
    ASSERT_TRUE(f.open(path, OsFile::ReadWrite, OsFile::DenyNone, OsFile::OpenExisting));
    // The lock is refused at once rather than waiting, and lastError reports LockViolation.
    EXPECT_FALSE(f.lock(100, 1));
    EXPECT_EQ(f.lastError(), oserr::LockViolation);
    // The range 90..109 contains byte 100, so it conflicts even though it does not start there.
    EXPECT_FALSE(f.lock(90, 20)) << "an overlapping range conflicts too";
    // The one-byte range at 101 touches byte 100 but does not overlap it.
    EXPECT_TRUE(f.lock(101, 1)) << "the neighbouring byte is free";

    ASSERT_EQ(child.ask("unlock 100 1"), "ok");
    EXPECT_TRUE(f.lock(100, 1));
    // Once this process holds the byte, the child's request is refused too, so the lock works both
    // ways.
    EXPECT_EQ(child.ask("lock 100 1"), "error 33") << "and now the other process is refused";
}

TEST_F(OsFileTest, LocksEndWithTheProcessThatHeldThem)
{
    {
        ChildProcess child(FOLIVO_FILETOOL, {});
        ASSERT_EQ(child.ask("open " + path + " rw none"), "ok");
        // Offset 0x7FFFFFFE lies far past the 64-byte file; ranges past the end can still be
        // locked.
        ASSERT_EQ(child.ask("lock 0x7FFFFFFE 1"), "ok");
        OsFile f;
        ASSERT_TRUE(f.open(path, OsFile::ReadWrite, OsFile::DenyNone, OsFile::OpenExisting));
        EXPECT_FALSE(f.lock(0x7FFFFFFE, 1));
        // The child is killed without unlocking, and the lock taken right afterwards succeeds.
        child.kill();
        EXPECT_TRUE(f.lock(0x7FFFFFFE, 1));
    }
}

TEST_F(OsFileTest, OffsetsAboveFourGigabytesAreLockedExactly)
{
    ChildProcess child(FOLIVO_FILETOOL, {});
    ASSERT_EQ(child.ask("open " + path + " rw none"), "ok");
    // One byte at 0x100000005, above 32 bits, and two bytes at 0xEFFFFFFE..0xEFFFFFFF.
    ASSERT_EQ(child.ask("lock 0x100000005 1"), "ok");
    ASSERT_EQ(child.ask("lock 0xEFFFFFFE 2"), "ok");

    OsFile f;
    ASSERT_TRUE(f.open(path, OsFile::ReadWrite, OsFile::DenyNone, OsFile::OpenExisting));
    EXPECT_FALSE(f.lock(0x100000005ULL, 1));
    // 0x100000004 is the byte just below the child's. 0x5 shares the low 32 bits with 0x100000005
    // but is a different byte. 0xEFFFFFFF is the second byte of the child's two-byte range, while
    // 0xEFFFFFFD lies just before it.
    EXPECT_TRUE(f.lock(0x100000004ULL, 1));
    EXPECT_TRUE(f.lock(0x5, 1)) << "the 32-bit alias of the high offset is a different byte";
    EXPECT_FALSE(f.lock(0xEFFFFFFFULL, 1));
    EXPECT_TRUE(f.lock(0xEFFFFFFDULL, 1));
}

TEST_F(OsFileTest, ReadOnlyOpensStillTakeExclusiveLocks)
{
    ChildProcess child(FOLIVO_FILETOOL, {});
    // The child opened the file read-only, yet its lock still keeps this process out.
    ASSERT_EQ(child.ask("open " + path + " r none"), "ok");
    ASSERT_EQ(child.ask("lock 500 1"), "ok");
    OsFile f;
    ASSERT_TRUE(f.open(path, OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting));
    EXPECT_FALSE(f.lock(500, 1));
}

// A row holds the name used as the test-name suffix, the child's access and share words for
// filetool's open command, this process's open, and whether that open should succeed.
struct ShareCase
{
    const char* name;
    const char* first;       // the other process's open: access and share
    OsFile::Access access;   // this process's open
    OsFile::Share share;
    bool allowed;
};

class ShareModeTest : public OsFileTest, public ::testing::WithParamInterface<ShareCase>
{
};

TEST_P(ShareModeTest, SecondOpen)
{
    const ShareCase& c = GetParam();
    ChildProcess child(FOLIVO_FILETOOL, {});
    ASSERT_EQ(child.ask("open " + path + " " + c.first), "ok");
    OsFile f;
    const bool opened = f.open(path, c.access, c.share, OsFile::OpenExisting);
    EXPECT_EQ(opened, c.allowed);
    // A refusal must report SharingViolation, not some other error.
    if (!opened) {
        EXPECT_EQ(f.lastError(), oserr::SharingViolation);
    }
    // Closing both sides frees the file for any open.
    f.close();
    ASSERT_EQ(child.ask("close"), "ok");
    OsFile g;
    // With both sides closed, even an Exclusive read-write open succeeds.
    EXPECT_TRUE(g.open(path, OsFile::ReadWrite, OsFile::Exclusive, OsFile::OpenExisting));
}

// Only DenyNone after DenyNone succeeds. Exclusive on either side is refused, and so is DenyWrite
// when the other side has or wants write access.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShareModeTest,
    ::testing::Values(ShareCase{"SharedThenShared", "rw none", OsFile::ReadWrite, OsFile::DenyNone, true},
                      ShareCase{"SharedThenExclusive", "rw none", OsFile::ReadWrite, OsFile::Exclusive, false},
                      ShareCase{"ExclusiveThenShared", "rw exclusive", OsFile::ReadWrite, OsFile::DenyNone, false},
                      ShareCase{"ExclusiveThenReadOnly", "rw exclusive", OsFile::ReadOnly, OsFile::DenyNone, false},
                      ShareCase{"ReadOnlyExclusiveThenShared", "r exclusive", OsFile::ReadWrite, OsFile::DenyNone, false},
                      ShareCase{"DenyWriteThenDenyWrite", "rw denywrite", OsFile::ReadWrite, OsFile::DenyWrite, false},
                      ShareCase{"SharedThenDenyWrite", "rw none", OsFile::ReadWrite, OsFile::DenyWrite, false}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

TEST_F(OsFileTest, TwoOpensInOneProcessConflictLikeTwoProcesses)
{
    OsFile a, b;
    ASSERT_TRUE(a.open(path, OsFile::ReadWrite, OsFile::DenyNone, OsFile::OpenExisting));
    ASSERT_TRUE(b.open(path, OsFile::ReadWrite, OsFile::DenyNone, OsFile::OpenExisting));
    ASSERT_TRUE(a.lock(10, 5));
    EXPECT_FALSE(b.lock(12, 1));
    // A's own range 10..14 does not block a on byte 12.
    EXPECT_TRUE(a.lock(12, 1)) << "a file's own locks never conflict with each other";
    // Closing a releases its locks, so b can now take byte 12.
    a.close();
    EXPECT_TRUE(b.lock(12, 1));

    OsFile exclusive;
    // b is still open, so Exclusive is refused even within one process.
    EXPECT_FALSE(exclusive.open(path, OsFile::ReadWrite, OsFile::Exclusive, OsFile::OpenExisting));
    EXPECT_EQ(exclusive.lastError(), oserr::SharingViolation);
}

TEST_F(OsFileTest, RefusedCreateLeavesTheOtherProcessesFileAlone)
{
    ChildProcess child(FOLIVO_FILETOOL, {});
    ASSERT_EQ(child.ask("open " + path + " rw exclusive"), "ok");
    OsFile f;
    // The sharing check refuses CreateAlways before anything is truncated, so the child's file
    // keeps its 64 bytes.
    EXPECT_FALSE(f.open(path, OsFile::ReadWrite, OsFile::DenyNone, OsFile::CreateAlways));
    EXPECT_EQ(readFileBytes(path).size(), 64u) << "the file was not truncated";
}

TEST_F(OsFileTest, ErrorsUseWindowsNumbers)
{
    OsFile f;
    EXPECT_FALSE(f.open(dir.file("missing.dat"), OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting));
    EXPECT_EQ(f.lastError(), oserr::FileNotFound);
    // A missing folder in the path still gives FileNotFound. A path below a regular file gives
    // PathNotFound, CreateNew on an existing file gives AlreadyExists, and opening a folder gives
    // AccessDenied.
    EXPECT_FALSE(f.open(dir.file("no/such/dir.dat"), OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting));
    EXPECT_EQ(f.lastError(), oserr::FileNotFound);
    EXPECT_FALSE(f.open(path + "/below", OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting));
    EXPECT_EQ(f.lastError(), oserr::PathNotFound);
    EXPECT_FALSE(f.open(path, OsFile::ReadWrite, OsFile::DenyNone, OsFile::CreateNew));
    EXPECT_EQ(f.lastError(), oserr::AlreadyExists);
    EXPECT_FALSE(f.open(dir.path(), OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting));
    EXPECT_EQ(f.lastError(), oserr::AccessDenied);

    // The optional second argument changes the number EIO maps to. EROFS, EMFILE and EPERM are
    // checked with the default.
    EXPECT_EQ(windowsErrorFromErrno(EIO, false), 100);
    EXPECT_EQ(windowsErrorFromErrno(EIO, true), 101);
    EXPECT_EQ(windowsErrorFromErrno(EROFS), 150);
    EXPECT_EQ(windowsErrorFromErrno(EMFILE), 4);
    EXPECT_EQ(windowsErrorFromErrno(EPERM), 5);
}

TEST_F(OsFileTest, PositionedReadWriteAndTruncate)
{
    OsFile f;
    ASSERT_TRUE(f.open(dir.file("rw.dat"), OsFile::ReadWrite, OsFile::Exclusive, OsFile::CreateNew));
    // Writing 3 bytes at offset 10 into an empty file grows it to 13 bytes.
    ASSERT_TRUE(f.write(10, "abc", 3));
    EXPECT_EQ(f.size(), 13);
    char buf[8] = {};
    // A read of 8 bytes from offset 11 returns only the 2 bytes left before the end.
    EXPECT_EQ(f.read(11, buf, 8), 2) << "a read past the end is short";
    EXPECT_EQ(std::string(buf, 2), "bc");
    // Truncating to 11 drops the "c" at offset 12.
    ASSERT_TRUE(f.truncate(11));
    EXPECT_EQ(f.size(), 11);
    EXPECT_TRUE(f.flush());
}

} // namespace
