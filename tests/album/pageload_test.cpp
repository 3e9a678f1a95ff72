// Placing photos, showing pages from the table and writing the layout back,
// in a session without a window.
#include "tests/album/sessiontest.h"

#include "caption/captionfile.h"
#include "caption/rendercaption.h"
#include "platform/paths.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/runtool.h"

#include <sys/stat.h>

namespace {

using PageLoadTest = SessionTest;

// Cascade place k lies at (10 + 10k) mm, which is 30 + 30k pixels at 3 pixels a millimetre. A 1600
// x 1200 photo becomes 240 x 180 pixels, so the right edge is 30 + 240 - 1 = 269.
TEST_F(PageLoadTest, AddedPhotosCascadeAndGetTheirCopyAndRecord)
{
    const std::string first = storePhoto(1600, 1200);
    const std::string second = storePhoto(1200, 1600);
    const std::string third = storePhoto(1600, 1200);
    const int h1 = session.AddToPage(first, 0);
    const int h2 = session.AddToPage(second, 1);
    const int h3 = session.AddToPage(third, 2);
    ASSERT_NE(h1, -1);
    ASSERT_NE(h3, -1);
    TVectLayer& layer = session.Layer();
    EXPECT_EQ(layer.GetObjectRect(h1), (TPixelRect{30, 30, 269, 209})) << "canvas (30, 30), 240 x 180";
    // A width of 240 with proportions of 1200 x 1600 gives 240 x 1600 / 1200 = 320.
    EXPECT_EQ(layer.GetObjectHeight(h2), 320) << "a portrait photo keeps its proportions";
    EXPECT_EQ(layer.GetObjectLeft(h3), 90) << "the third at 30 mm";
    EXPECT_EQ(layer.GetObjectTop(h3), 90);
    EXPECT_EQ(layer.Object(h1).Style, PhotoObjectStyle);
    EXPECT_EQ(layer.GetObjectName(h1), "");
    EXPECT_EQ(session.MoreInfo(h1)->ThumbWidth, 240);

    const std::vector<StoredRecord> objects = objectRecords(1);
    ASSERT_EQ(objects.size(), 3u);
    const StoredRecord& r = objects[0];
    EXPECT_EQ(r.page, 1);
    // The records hold millimetres: 30 pixels are 10 mm and 240 x 180 pixels are 80 x 60 mm.
    EXPECT_EQ(r.left, 10.0);
    EXPECT_EQ(r.top, 10.0);
    EXPECT_EQ(r.width, 80.0);
    EXPECT_EQ(r.height, 60.0);
    EXPECT_EQ(r.owidth, 1600.0);
    EXPECT_EQ(r.oheight, 1200.0);
    EXPECT_EQ(r.image, first);
    // The first page copy drawn in a new album gets the name 00000001.bmp.
    EXPECT_EQ(r.thumb, "00000001.bmp");
    EXPECT_EQ(r.pk, session.MoreInfo(h1)->PK);
    EXPECT_EQ(objects[2].left, 30.0);
    EXPECT_DOUBLE_EQ(objects[1].height, 106.67) << "320 pixels are 106.67 mm";
    EXPECT_NE(objects[0].pk, objects[1].pk);

    // The page copy as another program reads it.
    const ToolResult size = runTool("identify -format '%m %wx%h' " + shellQuote(thumbPath(r.thumb)));
    EXPECT_EQ(size.out, "BMP3 240x180");
    // And the table as another program reads it.
    const ToolResult dump = runTool("dbf_dump --fs '|' " + shellQuote(dir.file("Holiday/Database/album.dbf")));
    EXPECT_NE(dump.out.find("|1|||10|10|80|60|1600|1200|0|" + first + "|00000001.bmp\n"), std::string::npos)
        << dump.out;
}

// One object is moved, one is resized and one is left alone, and the layout is written with a
// progress handler attached.
TEST_F(PageLoadTest, MovedObjectsKeepTheirCopyResizedOnesGetANewOne)
{
    const int moved = session.AddToPage(storePhoto(1600, 1200), 0);
    const int resized = session.AddToPage(storePhoto(1600, 1200), 1);
    const int untouched = session.AddToPage(storePhoto(1600, 1200), 2);
    TVectLayer& layer = session.Layer();
    const std::string movedCopy = thumbPath(session.MoreInfo(moved)->Thumb);
    const std::string movedBytes = readFileBytes(movedCopy);
    const StoredRecord untouchedBefore = recordOf(session.MoreInfo(untouched)->PK);

    layer.SetObjectLeft(moved, 150);
    layer.SetObjectTop(moved, 60);
    layer.SetObjectName(moved, "CHG");
    layer.SetObjectWidth(resized, 300);
    layer.SetObjectHeight(resized, 225);
    layer.SetObjectName(resized, "CHG");
    std::vector<std::pair<int, int>> progress;
    session.OnLayoutProgress = [&](int position, int maximum) { progress.emplace_back(position, maximum); };
    session.WriteLayoutExecute();

    const StoredRecord m = recordOf(session.MoreInfo(moved)->PK);
    // The 150 x 60 pixels it was moved to are 50 x 20 mm, and its width of 80 mm is unchanged.
    EXPECT_EQ(m.left, 50.0);
    EXPECT_EQ(m.top, 20.0);
    EXPECT_EQ(m.width, 80.0);
    EXPECT_EQ(readFileBytes(movedCopy), movedBytes) << "a moved object keeps its page copy";
    const StoredRecord r = recordOf(session.MoreInfo(resized)->PK);
    // 300 x 225 pixels are 100 x 75 mm.
    EXPECT_EQ(r.width, 100.0);
    EXPECT_EQ(r.height, 75.0);
    EXPECT_EQ(bitmapSize(thumbPath(r.thumb)), (std::pair<int, int>{300, 225})) << "a new copy 300 pixels wide";
    EXPECT_EQ(session.MoreInfo(resized)->ThumbWidth, 300);
    EXPECT_EQ(recordOf(session.MoreInfo(untouched)->PK).left, untouchedBefore.left);
    // Progress counts only the two marked objects, from 0 to 2, and ends with (0, 0).
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {0, 0}}));

    // The marks stay; a second save writes the records again but makes no new copy.
    EXPECT_EQ(layer.GetObjectName(resized), "CHG");
    // The page copy's modification time, down to the nanosecond, shows whether the second save
    // rewrote it.
    struct stat before{}, after{};
    stat(thumbPath(r.thumb).c_str(), &before);
    session.WriteLayoutExecute();
    stat(thumbPath(r.thumb).c_str(), &after);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_TRUE(dialogs.asked().empty());
}

// A save of a page with one unchanged object rewrites only the page record.
TEST_F(PageLoadTest, SavingAPageWithoutChangesWritesOnlyItsPageRecord)
{
    session.AddToPage(storePhoto(1600, 1200), 0);
    const std::vector<StoredRecord> before = records();
    session.WriteLayoutExecute();
    const std::vector<StoredRecord> after = records();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // Records whose page is above PageRecordOffset are page records; all others are objects,
        // which must keep their key and position.
        if (after[i].page > PageRecordOffset) {
            EXPECT_NE(after[i].pk, before[i].pk) << "a page record gets a fresh key on every write";
        } else {
            EXPECT_EQ(after[i].pk, before[i].pk);
            EXPECT_EQ(after[i].left, before[i].left);
        }
    }
}

// Three objects are added, the top one is sent to the back, and Undo shows the page again from the
// table.
TEST_F(PageLoadTest, ReloadingStacksInRecordOrderFromTheCopies)
{
    for (int k = 0; k < 3; ++k)
        session.AddToPage(storePhoto(1600, 1200), k);
    const std::vector<int> before = zorder();
    std::vector<int> pks;
    for (int h : before)
        pks.push_back(session.MoreInfo(h)->PK);

    session.Layer().SelectObject(before[2]);
    session.ToBack1Click();
    // Undo loads the page again, so the objects stack in record order and lose the To Back move.
    session.EditUndo1Execute();
    std::vector<int> reloaded;
    for (int h : zorder())
        reloaded.push_back(session.MoreInfo(h)->PK);
    EXPECT_EQ(reloaded, pks) << "after To Back and Undo the page stacks in record order again";
    for (int h : zorder())
        EXPECT_EQ(session.Layer().GetObjectName(h), "") << "a page shown anew has no marks";
}

// The portrait photo b gets a wrong height of 99 that is saved. Then every page copy is deleted,
// and so is photo c itself.
TEST_F(PageLoadTest, MissingCopiesAreMadeAnewAndABrokenPhotoIsLeftOff)
{
    const std::string a = storePhoto(1600, 1200);
    const std::string b = storePhoto(1200, 1600);
    const std::string c = storePhoto(1600, 1200);
    for (const std::string& image : {a, b, c})
        session.AddToPage(image, 0);
    session.Layer().SetObjectHeight(zorder()[1], 99); // a wrong height, saved
    session.Layer().SetObjectName(zorder()[1], "CHG");
    session.WriteLayoutExecute();
    const std::vector<StoredRecord> objects = objectRecords(1);
    for (const StoredRecord& r : objects)
        ASSERT_EQ(std::remove(thumbPath(r.thumb).c_str()), 0);
    // Only the third photo loses its file; its page copy was removed in the loop above.
    std::remove(data.Archiver.FullPath(1, c).c_str()); // the third photo is gone for good

    session.LoadPage(1);
    ASSERT_EQ(session.Layer().ObjectCount(), 2) << "the rest of the page loads";
    // The copy made anew follows the photo's 1200 x 1600 proportions, so the saved height of 99
    // becomes 320.
    EXPECT_EQ(session.Layer().GetObjectHeight(zorder()[1]), 320) << "the height follows the photo's proportions";
    EXPECT_EQ(bitmapSize(thumbPath(objects[0].thumb)), (std::pair<int, int>{240, 180}));
    EXPECT_EQ(bitmapSize(thumbPath(objects[1].thumb)), (std::pair<int, int>{240, 320}));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    // One plain message names the missing photo c, and the other two objects still load.
    EXPECT_NE(dialogs.messages()[0].find(c), std::string::npos) << dialogs.messages()[0];
    EXPECT_EQ(dialogs.asked()[0].type, MessageType::Plain);
    EXPECT_EQ(objectRecords(1).size(), 3u) << "its record stays";
}

// Photos stored from files with long extensions load under their stored
// names: their page copies are made anew from them when missing.
TEST_F(PageLoadTest, PhotosStoredUnderShortExtensionsLoad)
{
    // Each pair is a source file name and the ImageMagick format it is written in; the names use
    // long or upper-case extensions.
    const std::pair<const char*, const char*> photos[] = {
        {"a.jpeg", "jpeg"}, {"b.TIFF", "tiff"}, {"c.webp", "webp"}, {"d.HEIC", "heic"}, {"e.heif", "heic"}};
    for (const auto& [name, format] : photos) {
        const std::string source = dir.file(name);
        // ImageMagick's convert writes a 320 x 240 gradient in the given format.
        ASSERT_EQ(runTool("convert -size 320x240 gradient:red-blue " + std::string(format) + ":" + shellQuote(source))
                      .status,
                  0)
            << name;
        // The file is stored in place 1, and the name the store returns is placed on the page.
        ASSERT_NE(session.AddToPage(data.Archiver.StoreFile(1, source), 0), -1) << name;
    }
    session.WriteLayoutExecute();
    // Every page copy is deleted, so that loading the page must make each one anew from the stored
    // photo.
    for (const StoredRecord& r : objectRecords(1))
        ASSERT_EQ(std::remove(thumbPath(r.thumb).c_str()), 0);
    session.LoadPage(1);
    EXPECT_EQ(session.Layer().ObjectCount(), 5);
    for (const StoredRecord& r : objectRecords(1))
        EXPECT_EQ(bitmapSize(thumbPath(r.thumb)), (std::pair<int, int>{240, 180})) << r.image;
    EXPECT_TRUE(dialogs.messages().empty());
}

// A caption is rendered at its natural size, cannot be resized with the
// mouse, and when resized otherwise its rendering is stretched at the save.
TEST_F(PageLoadTest, CaptionsArePlacedFromTheirRendering)
{
    // The caption has two lines in a 12-point font and is written as a caption file before it is
    // stored.
    TCaption caption;
    caption.Lines = {"Harbour", "at dawn"};
    caption.Font.Size = 12;
    const std::string file = dir.file("caption.txt");
    WriteCaptionFile(caption, file);
    const std::string image = data.Archiver.StoreFile(1, file);
    const int h = session.AddToPage(image, 1);
    ASSERT_NE(h, -1) << (dialogs.messages().empty() ? "" : dialogs.messages()[0]);
    TRasterBitmap rendered;
    // The caption is rendered at scale 3.0 here as well, to compare the object and its page copy
    // with the result.
    RenderCaption(file, rendered, 3.0);
    TVectLayer& layer = session.Layer();
    // Cascade place 1 is (60, 60), and the object is exactly as large as the rendering, with the
    // right and bottom edges inclusive.
    EXPECT_EQ(layer.GetObjectRect(h), (TPixelRect{60, 60, 60 + rendered.width() - 1, 60 + rendered.height() - 1}))
        << "at the cascade place, as large as its rendering";
    EXPECT_EQ(layer.GetObjectHeight(h), 2 * 36) << "two lines of Round(12 x 3) pixels";
    EXPECT_EQ(layer.Object(h).Style, CaptionObjectStyle);
    EXPECT_TRUE(session.MoreInfo(h)->IsText);
    const StoredRecord r = recordOf(session.MoreInfo(h)->PK);
    EXPECT_EQ(r.owidth, rendered.width());
    EXPECT_EQ(r.image, image);
    // The page copy holds the rendering pixel for pixel.
    EXPECT_TRUE(loadPicture(thumbPath(r.thumb)).samePixels(rendered));

    // Resized through the inspector: the rendering is stretched and saved.
    layer.SetObjectWidth(h, rendered.width() * 2);
    layer.SetObjectHeight(h, rendered.height() * 2);
    layer.SetObjectName(h, "CHG");
    session.WriteLayoutExecute();
    EXPECT_EQ(bitmapSize(thumbPath(r.thumb)), (std::pair<int, int>{rendered.width() * 2, rendered.height() * 2}));
    EXPECT_TRUE(dialogs.asked().empty());

    // A caption whose file is gone is reported like a photo.
    std::remove(thumbPath(r.thumb).c_str());
    std::remove(data.Archiver.FullPath(1, image).c_str());
    session.LoadPage(1);
    EXPECT_EQ(session.Layer().ObjectCount(), 0);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_NE(dialogs.messages()[0].find(image), std::string::npos);
}

// A page copy whose name cannot be drawn, and a record whose key cannot be
// drawn, are reported, and nothing of the photo stays on the page or in the
// table.
TEST_F(PageLoadTest, WhatCannotBeRecordedIsReportedAndLeftOff)
{
    // A damaged counter for page copy names makes AddToPage fail with -1 and a message, and a
    // damaged key counter makes it throw. Either way no object or page copy stays.
    const std::string image = storePhoto(1600, 1200);
    const std::string thumbCounter = dir.file("Holiday/Thumbs/Archiver.cnt");
    const std::string keyCounter = dir.file("Holiday/Images/ImagePK.cnt");
    // The key counter's bytes are kept so that the counter can be put back after it has been
    // damaged.
    const std::string keys = readFileBytes(keyCounter);
    dir.write("Holiday/Thumbs/Archiver.cnt", "\x01\x00"); // damaged: two bytes
    EXPECT_EQ(session.AddToPage(image, 0), -1);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_NE(dialogs.messages()[0].find("Cannot create file"), std::string::npos) << dialogs.messages()[0];
    EXPECT_EQ(session.Layer().ObjectCount(), 0);

    // The page copy counter is removed, so that drawing a page copy name works again and the key
    // counter is what fails.
    std::remove(thumbCounter.c_str());
    dir.write("Holiday/Images/ImagePK.cnt", "\x07"); // damaged as well
    try {
        session.AddToPage(image, 0);
        ADD_FAILURE() << "no error";
    } catch (const EArchiverError& e) {
        EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
    }
    // The object added before the key failure is taken off the page again.
    EXPECT_EQ(session.Layer().ObjectCount(), 0) << "the object is taken off the page again";
    EXPECT_FALSE(fileExists(dir.file("Holiday/Thumbs/000000xx/00000001.bmp"))) << "with its page copy";
    // The key counter is put back before the table is checked.
    dir.write("Holiday/Images/ImagePK.cnt", keys);
    EXPECT_TRUE(objectRecords(1).empty());
}

// Store names are read from the table: one leading out of the store is never
// followed, neither for reading nor for writing a page copy.
TEST_F(PageLoadTest, StoreNamesFromTheTableStayInTheStore)
{
    // The stored THUMB is replaced by a name leading two folders up, to a file that must not be
    // read or overwritten.
    const int h = session.AddToPage(storePhoto(1600, 1200), 0);
    const std::string outside = dir.write("outside.bmp", "keep");
    TLedgerDataSet& t = data.tb_Images;
    session.FilterCurrentPage();
    ASSERT_TRUE(t.Locate("PK", std::to_string(session.MoreInfo(h)->PK)));
    t.Edit();
    t.FieldByName("THUMB").SetAsString("../../outside.bmp");
    t.Post();
    // Loading the page leaves the object off, because its page copy name is refused.
    session.LoadPage(1);
    EXPECT_EQ(session.Layer().ObjectCount(), 0);
    EXPECT_EQ(readFileBytes(outside), "keep");
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_NE(dialogs.messages()[0].find("not a valid name of a stored file"), std::string::npos);
}

TEST_F(PageLoadTest, PagesGetTheirRecordAndBitmapWhenFirstShown)
{
    // Page 4 gets 100 x 50.5 mm and the colour 0xFF0000 before either page is shown.
    TPageData blue;
    data.ReadPageData(4, blue);
    blue.Width = 100;
    blue.Height = 50.5;
    blue.Color = 0xFF0000; // blue: red in the low byte
    data.WritePageData(4, blue);
    std::vector<TPageData> applied;
    session.OnPageDataApplied = [&](const TPageData& pd) { applied.push_back(pd); };

    session.GotoPage(5);
    // Page 5 has no record yet, so the defaults give 891 x 630 pixels, that is 297 x 210 mm at 3
    // pixels a millimetre.
    EXPECT_EQ(surface.PageBitmap().width(), 891);
    EXPECT_EQ(surface.PageBitmap().height(), 630);
    TPageData pd;
    EXPECT_TRUE(data.ReadPageData(5, pd)) << "showing a page writes its record";
    session.GotoPage(4);
    // 100 mm gives 300 pixels and 50.5 mm gives 151.5.
    EXPECT_EQ(surface.PageBitmap().width(), 300);
    EXPECT_EQ(surface.PageBitmap().height(), 152) << "151.5 rounds to the even 152";
    EXPECT_EQ(surface.PageBitmap().pixel(10, 10), 0xFF0000u);
    // The handler has run once for each page shown, so the second entry is page 4.
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1].Color, 0xFF0000u);
    EXPECT_EQ(session.PageData.Width, 100.0);
}

// Pages 0 and 21 are outside 1 to 20 and are ignored without a save. Going to page 1, which is
// shown already, saves it and loads it again.
TEST_F(PageLoadTest, GotoPageSavesFirstAndStaysWithinTwentyPages)
{
    std::vector<int> changes;
    session.OnPageChanged = [&](int page) { changes.push_back(page); };
    const int h = session.AddToPage(storePhoto(1600, 1200), 0);
    session.Layer().SetObjectLeft(h, 300);
    session.Layer().SetObjectName(h, "CHG");
    const int pk = session.MoreInfo(h)->PK;
    session.GotoPage(0);
    session.GotoPage(21);
    EXPECT_EQ(recordOf(pk).left, 10.0) << "requests outside 1 to 20 save nothing";
    session.GotoPage(1);
    // 300 pixels are saved as 100 mm.
    EXPECT_EQ(recordOf(pk).left, 100.0) << "the page already shown is saved and reloaded";
    EXPECT_EQ(session.Layer().GetObjectLeft(zorder()[0]), 300);
    session.GotoPage(20);
    EXPECT_EQ(session.CurrentPage, 20);
    EXPECT_EQ(session.Layer().ObjectCount(), 0);
    // The page changed events come only from the two accepted moves: to page 1 and to page 20.
    EXPECT_EQ(changes, (std::vector<int>{1, 20}));

    // After the album is closed, GotoPage changes nothing, and CurrentPage stays 20.
    session.CloseAlbumExecute();
    session.GotoPage(3);
    EXPECT_EQ(session.CurrentPage, 20) << "no album: ignored";
}

} // namespace
