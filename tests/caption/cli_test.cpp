// folivo-cli caption, run as a user would.
#include "caption/rendercaption.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

std::string cli(const std::string& args, int* rc)
{
    // Runs the built tool's caption subcommand through the shell with stderr merged into the
    // returned text, so messages can be searched. rc receives the exit status.
    return runCommand(std::string(FOLIVO_CLI) + " caption " + args + " 2>&1", rc);
}

std::string captionData(const std::string& name)
{
    // Gives the shell-quoted path of a file in the test data's caption folder, ready to drop into
    // a command line.
    return shellQuote(testDataDir() + "/caption/" + name);
}

TEST(CliCaption, ShowsWhatTheReaderReads)
{
    int rc = -1;
    const std::string out = cli("show " + captionData("harbour.txt"), &rc);
    EXPECT_EQ(rc, 0) << out;
    // Both the stored face and the family it is drawn with are shown. A colour prints as its
    // stored decimal value, then as hex with its lowest byte first: 8388608 is 0x800000, shown as
    // #000080.
    EXPECT_EQ(out, "face: Times New Roman\n"
                   "drawn with: Liberation Serif\n"
                   "size: 10\n"
                   "color: 8388608 (#000080)\n"
                   "background: 16777215 (#FFFFFF)\n"
                   "style: fsItalicfsStrikeOut\n"
                   "lines: 2\n"
                   "0: Fig. 3: the harbour\n"
                   "1: at dawn, \"\xc3\xa9t\xc3\xa9\" 1998\n");
}

TEST(CliCaption, RendersAsThePagePlacesIt)
{
    TempDir dir;
    int rc = -1;
    const std::string png = dir.file("holiday.png");
    // The tool prints the picture's size. Without --scale its file matches, pixel for pixel, what
    // RenderCaption gives here at 3.0.
    EXPECT_EQ(cli("render " + captionData("holiday.txt") + " " + shellQuote(png), &rc), "359 x 60\n");
    EXPECT_EQ(rc, 0);
    bool ok = false;
    const TRasterBitmap written = loadPicture(png, &ok);
    ASSERT_TRUE(ok);
    TRasterBitmap here;
    RenderCaption(testDataDir() + "/caption/holiday.txt", here, 3.0);
    EXPECT_TRUE(written.samePixels(here));

    EXPECT_EQ(cli("render " + captionData("holiday.txt") + " " + shellQuote(dir.file("h.bmp")) + " --scale 23.6", &rc),
              "2822 x 472\n");
    EXPECT_EQ(rc, 0);
}

TEST(CliCaption, Errors)
{
    TempDir dir;
    int rc = -1;
    // The show command reports a missing file as an error with status 1.
    const std::string missing = cli("show " + shellQuote(dir.file("none.txt")), &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(missing.find("none.txt: the file cannot be read"), std::string::npos) << missing;
    const std::string empty = dir.write("empty.txt", "[FONT]\nName=Arial\n");
    EXPECT_NE(cli("render " + shellQuote(empty) + " " + shellQuote(dir.file("e.png")), &rc).find("no lines"),
              std::string::npos);
    EXPECT_EQ(rc, 1);
    cli("render " + captionData("holiday.txt") + " " + shellQuote(dir.file("x.unknown")), &rc);
    EXPECT_EQ(rc, 1);
    // Each bad or incomplete --scale is a usage error with status 2. The empty string adds no
    // option and renders at the default with status 0.
    for (const char* bad : {"--scale 0", "--scale -3", "--scale abc", "--scale", ""}) {
        cli("render " + captionData("holiday.txt") + " " + shellQuote(dir.file("s.png")) + " " + bad, &rc);
        EXPECT_EQ(rc, bad[0] ? 2 : 0) << bad;
    }
    cli("frobnicate", &rc);
    EXPECT_EQ(rc, 2);
}

} // namespace
