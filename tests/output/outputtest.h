#pragma once
// The album the output tests render and export, made the way a user makes
// one from the command line (folivo-cli album create, add and page):
//   page 1  bookmark "Beach": a.jpg (400 x 300, red) at 10,10 mm, 80 x 60 mm;
//           the caption holiday.txt at 20,20 mm
//   page 2  no bookmark: b.JPG (300 x 400, blue) at 10,10 mm, 80 x 106.67 mm
//   page 3  no bookmark: c.jpe (200 x 150, green) at 10,10 mm, 80 x 60 mm, and
//           a second record of a.jpg's stored file at 100,50 mm, 80 x 60 mm
// Stored names: 00000001.jpg, 00000002.txt, 00000003.JPG, 00000004.jpe.
#include "album/albumdef.h"
#include "album/albumtable.h"
#include "platform/dialogs.h"
#include "tests/support/runtool.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

ToolResult folivoCli(const std::string& args);

class HolidayAlbum : public ::testing::Test
{
protected:
    void SetUp() override;
    // Opens the album in this process, as the program does.
    void open();

    TempDir dir;
    ScopedScriptedDialogs dialogs;
    std::string albumFile;
    TAlbum album;
    TAlbumData data;
};

// Red, green and blue of a colour value (red in the low byte) within a
// tolerance, for pixels that went through JPEG.
::testing::AssertionResult nearColour(uint32_t actual, uint32_t expected, int tolerance = 12);
