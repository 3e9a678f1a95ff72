#pragma once
// A new album opened in a session without a window, and ways to look at what
// the session wrote: the table read by a data set of its own (as another
// program would) and the page copies read from disk.

#include "album/session.h"
#include "platform/dialogs.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// One record of the album table as stored.
struct StoredRecord
{
    long long pk = 0, page = 0;
    double left = 0, top = 0, width = 0, height = 0, owidth = 0, oheight = 0;
    std::string image, thumb, keywords;
};

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // A smooth JPEG photo of w x h in the test folder (made once per size).
    std::string photoFile(int w, int h);
    // The photo copied into the Images store, as the browser's Add does; the store name.
    std::string storePhoto(int w, int h);
    // Every live record in record order, read by a data set of its own.
    std::vector<StoredRecord> records();
    std::vector<StoredRecord> objectRecords(int page);
    StoredRecord recordOf(int pk);
    // A page copy's path in the Thumbs store and its size as read back.
    std::string thumbPath(const std::string& thumb);
    std::pair<int, int> bitmapSize(const std::string& path);
    // The handles from bottom to top.
    std::vector<int> zorder();

    TempDir dir;
    ScopedScriptedDialogs dialogs;
    TAlbumData data;
    TPlainPageSurface surface;
    TAlbumSession session{data, surface};
    std::string albumFile;
};
