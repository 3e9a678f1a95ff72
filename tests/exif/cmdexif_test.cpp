// folivo-cli exif, run as a user runs it.
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <utime.h>

namespace {

struct CliRun
{
    int status;
    std::string out;
    std::string err;
};

CliRun cli(const TempDir& dir, const std::string& arguments)
{
    const std::string errFile = dir.file("stderr.txt");
    const std::string command =
        "cd '" + dir.path() + "' && TZ=UTC '" + std::string(FOLIVO_CLI) + "' exif " + arguments + " 2>'" + errFile + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, {}, {}};
    CliRun run;
    char buffer[4096];
    // The loop reads until fread returns 0, and only then does pclose wait for the child to end.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    // The exit code is taken only when the child exited normally. A child killed by a signal gives
    // -1, which fails every check against 0, 1 or 2.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFileBytes(errFile);
    return run;
}

class CmdExif : public ::testing::Test
{
protected:
    // The photo is copied under a name with a space, to test the quoting. Its modification time is
    // fixed so that "File Date" is stable. The caption is plain text, which gives the "Not an EXIF
    // file" case.
    void SetUp() override
    {
        photo = dir.write("IMG 1.jpg", readFileBytes(testDataDir() + "/exif/exiftool_Canon1DmkIII.jpg"));
        struct utimbuf times = {1084000000, 1084000000}; // 2004-05-08 UTC
        ASSERT_EQ(utime(photo.c_str(), &times), 0);
        caption = dir.write("00000003.txt", "[BODY]\n1=Hello\n");
    }

    TempDir dir;
    std::string photo;
    std::string caption;
};

TEST_F(CmdExif, PrintsTheSummaryWithUnixLineEnds)
{
    const CliRun run = cli(dir, "'" + photo + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "File Name: IMG 1.jpg\n"
                       "File Size: 9k\n"
                       "File Date: 2004-05-08\n"
                       "Photo Date: 2007:02:22 17:02:42\n"
                       "Make (Model): Canon (Canon EOS-1D Mark III)\n"
                       "Dimensions: 3888 x 2592\n"
                       "Flash: No\n"
                       "Focal Length: 35.00mm\n"
                       "Exposure:     0.0080 sec (1/125)\n"
                       "Distance:     -1.00\n"
                       "CCD Width:    28.12\n");
}

TEST_F(CmdExif, PrintsTheRawFields)
{
    const CliRun run = cli(dir, "--fields '" + photo + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Make=Canon\n"
                       "Model=Canon EOS-1D Mark III\n"
                       "PhotoDate=2007:02:22 17:02:42\n"
                       "ImageWidth=3888\n"
                       "ImageHeight=2592\n"
                       "Flash=9\n"
                       "FocalLength=35\n"
                       "ExposureTime=0.008\n"
                       "SubjectDistance=-1\n"
                       "CCDWidth=28.1178\n"
                       "ExifError=<none>\n");
}

TEST_F(CmdExif, SeveralFilesAndErrors)
{
    // The run exits with 1 when any file fails, yet it still reports every file in the order
    // given. Entries are separated by a blank line, and each failure also goes to standard error,
    // prefixed with the program name.
    const CliRun run = cli(dir, "'" + caption + "' '" + photo + "' '" + dir.file("gone.jpg") + "'");
    EXPECT_EQ(run.status, 1);
    // Cutting the output at the photo's entry leaves only the caption's block, because the caption
    // was named first.
    EXPECT_EQ(run.out.substr(0, run.out.find("\n\nFile Name: IMG 1.jpg\n")),
              "File Name: 00000003.txt\nExif Error: Not an EXIF file");
    EXPECT_NE(run.out.find("\n\nFile Name: gone.jpg\nExif Error: File not found\n"), std::string::npos);
    EXPECT_EQ(run.err, "folivo-cli exif: " + caption + ": Not an EXIF file\n"
                       "folivo-cli exif: " + dir.file("gone.jpg") + ": File not found\n");

    const CliRun fields = cli(dir, "--fields '" + caption + "'");
    EXPECT_EQ(fields.status, 1);
    EXPECT_NE(fields.out.find("\nExifError=Not an EXIF file\n"), std::string::npos);
}

TEST_F(CmdExif, CommandLineErrorsAndHelp)
{
    // A run with no files, or with an unknown option, exits with 2 and prints nothing on standard
    // output.
    EXPECT_EQ(cli(dir, "").status, 2);
    const CliRun unknown = cli(dir, "--frobnicate '" + photo + "'");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("--frobnicate"), std::string::npos);

    const CliRun help = cli(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: folivo-cli exif [--fields] FILE..."), std::string::npos);

    // After "--" a name that starts with a dash is a file.
    dir.write("-x.jpg", readFileBytes(photo));
    // The relative name "-x.jpg" resolves because cli changes into dir first.
    const CliRun dashed = cli(dir, "-- -x.jpg");
    EXPECT_EQ(dashed.status, 0);
    EXPECT_EQ(dashed.out.substr(0, 18), "File Name: -x.jpg\n");
}

} // namespace
