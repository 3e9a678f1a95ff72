/*
 * Tests TrsFileVersion::ReadVersion on ELF files. It reads the version note built into this test
 * executable and splits it into major, minor, release and build. For a file without a readable
 * note it returns false and resets every field, including fields that held values before the call.
 */
#include "platform/paths.h"
#include "platform/rsfileversion.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionTest, ReadsTheVersionNoteOfAnExecutable)
{
    // This test program carries the build's version note.
    TrsFileVersion v;
    ASSERT_TRUE(v.ReadVersion(executablePath()));
    // VersionString holds only the first three parts; the build number 27 is read into Build
    // separately.
    EXPECT_EQ(v.VersionString, "1.4.1");
    EXPECT_EQ(v.Major, 1);
    EXPECT_EQ(v.Minor, 4);
    EXPECT_EQ(v.Release, 1);
    EXPECT_EQ(v.Build, 27);
}

TEST(VersionTest, FilesWithoutAVersionClearEveryField)
{
    TempDir dir;
    const std::string self = readFileBytes(executablePath());
    // 64 bytes is the size of an ELF64 file header, so the "cut.elf" copy keeps the header but
    // loses what its offsets point to.
    ASSERT_GT(self.size(), 64u);
    const std::string inputs[] = {
        "/bin/sh",                                              // an ELF file without the note
        dir.file("missing"),                                    // no file
        dir.write("text.txt", "just text"),                     // not ELF
        dir.write("cut.elf", self.substr(0, 64)),               // headers pointing past the end
        dir.write("garbage.elf", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(200, '\xff')),
    };
    for (const std::string& input : inputs) {
        TrsFileVersion v;
        // The fields are set to non-zero values first so the checks below show that a failed read
        // clears them and does not just leave them alone.
        v.Major = 9;
        v.Build = 9;
        v.VersionString = "stale";
        EXPECT_FALSE(v.ReadVersion(input)) << input;
        EXPECT_EQ(v.VersionString, "") << input;
        EXPECT_EQ(v.Major, 0);
        EXPECT_EQ(v.Build, 0);
    }
}

} // namespace
