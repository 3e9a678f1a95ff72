// The page and editing commands of a session: pages inserted and deleted,
// objects deleted, duplicated and restacked, and the album commands.
#include "tests/album/sessiontest.h"

#include "platform/paths.h"

namespace {

using PageEditTest = SessionTest;

// Four photos go to cascade places 0 to 3, objects 0, 2 and 3 are selected and deleted: their
// records and page copy files go, object 1 keeps its record and copy, and every photo file stays
// in the store.
TEST_F(PageEditTest, DeletingSelectedObjectsTakesRecordsAndCopiesButKeepsPhotos)
{
    std::vector<std::string> images;
    for (int k = 0; k < 4; ++k) {
        images.push_back(storePhoto(1600, 1200));
        session.AddToPage(images.back(), k);
    }
    // The handles are taken before the delete, so that after it the indices still name the objects
    // that were removed.
    const std::vector<int> handles = zorder();
    // The page copy names are collected while every object is still on the page, so that the files
    // of the deleted ones can be checked afterwards.
    std::vector<std::string> thumbs;
    for (int h : handles)
        thumbs.push_back(session.MoreInfo(h)->Thumb);
    TVectLayer& layer = session.Layer();
    int selectionEvents = 0;
    // The handler counts every selection event the layer raises.
    layer.OnSelectObject = [&] { ++selectionEvents; };
    for (int i : {0, 2, 3})
        layer.SelectObject(handles[i]);
    // The count restarts after the selecting, so that only events raised by the delete are
    // counted.
    selectionEvents = 0;

    session.EditDelete1Execute();
    EXPECT_EQ(zorder(), std::vector<int>{handles[1]});
    EXPECT_EQ(layer.SelectedCount(), 0);
    // At least one event is expected, not an exact number.
    EXPECT_GE(selectionEvents, 1) << "the window hears of the empty selection";
    // Only object 1's record is left on page 1, and it still names object 1's page copy.
    const std::vector<StoredRecord> left = objectRecords(1);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].thumb, thumbs[1]);
    for (int i : {0, 2, 3}) {
        EXPECT_FALSE(fileExists(thumbPath(thumbs[i]))) << "page copy " << i;
        EXPECT_TRUE(fileExists(data.Archiver.FullPath(1, images[i]))) << "the photo file stays";
    }
    EXPECT_TRUE(fileExists(thumbPath(thumbs[1])));
}

// The first object's record is deleted from the table behind the session's back; deleting both
// objects then takes only the second one off the page, while the first stays with the name "DEL",
// its info and its page copy.
TEST_F(PageEditTest, AnObjectWhoseRecordIsGoneStaysMarked)
{
    session.AddToPage(storePhoto(1600, 1200), 0);
    session.AddToPage(storePhoto(1600, 1200), 1);
    const std::vector<int> handles = zorder();
    const std::string thumb = session.MoreInfo(handles[0])->Thumb;
    // Another program removes the first record.
    TLedgerDataSet& t = data.tb_Images;
    // The table is filtered to the current page before the record is looked up by its key.
    session.FilterCurrentPage();
    ASSERT_TRUE(t.Locate("PK", std::to_string(session.MoreInfo(handles[0])->PK)));
    t.Delete();

    session.EditSelectAll1Execute();
    EXPECT_EQ(session.Layer().SelectedCount(), 2);
    session.EditDelete1Execute();
    // Only handles[0] is left on the page after the delete.
    EXPECT_EQ(zorder(), std::vector<int>{handles[0]});
    EXPECT_EQ(session.Layer().GetObjectName(handles[0]), "DEL");
    EXPECT_NE(session.MoreInfo(handles[0]), nullptr);
    EXPECT_TRUE(fileExists(thumbPath(thumb))) << "its files are untouched";
    // No object records are left for page 1: the second one was deleted by the command and the
    // first one before it.
    EXPECT_TRUE(objectRecords(1).empty());
}

// After deleting an object from the middle of the page, a save still writes
// every other moved object, and clearing the page frees them all.
TEST_F(PageEditTest, SavingAfterDeletingTheMiddleObject)
{
    // Objects 0 and 2 are moved and marked "CHG", and object 1 between them is deleted before the
    // save.
    for (int k = 0; k < 3; ++k)
        session.AddToPage(storePhoto(1600, 1200), k);
    const std::vector<int> h = zorder();
    TVectLayer& layer = session.Layer();
    for (int i : {0, 2}) {
        // At 3 pixels a millimetre, 600 pixels are 200 mm and 602 pixels are 200.67 mm after
        // rounding to two decimals.
        layer.SetObjectLeft(h[i], 600 + i);
        layer.SetObjectName(h[i], "CHG");
    }
    // The keys are read before the delete, while every object is still on the page.
    const int first = session.MoreInfo(h[0])->PK, last = session.MoreInfo(h[2])->PK;
    layer.SelectObject(h[1]);
    session.EditDelete1Execute();
    session.WriteLayoutExecute();
    EXPECT_EQ(recordOf(first).left, 200.0);
    EXPECT_DOUBLE_EQ(recordOf(last).left, 200.67);
    // Clearing the page after a delete that left a gap must still free every object that is left.
    session.ClearObjects();
    EXPECT_EQ(layer.ObjectCount(), 0);
}

// The photo is placed at cascade place 3 and shrunk to 120 x 90 pixels before it is duplicated
// twice.
TEST_F(PageEditTest, DuplicatesComeFromTheStoredPhotoAtTheFirstPlace)
{
    const int h = session.AddToPage(storePhoto(1600, 1200), 3);
    TVectLayer& layer = session.Layer();
    layer.SetObjectWidth(h, 120); // 40 mm
    layer.SetObjectHeight(h, 90);
    layer.SelectObject(h);
    session.DuplicateObjectsExecute();
    session.DuplicateObjectsExecute();
    const std::vector<int> all = zorder();
    ASSERT_EQ(all.size(), 3u);
    for (int copy : {all[1], all[2]}) {
        // Each copy is 240 x 180 pixels at (30, 30), the size and place of the stored photo as
        // first added, not those of the shrunk original.
        EXPECT_EQ(layer.GetObjectRect(copy), (TPixelRect{30, 30, 269, 209})) << "80 mm wide at (10 mm, 10 mm)";
        EXPECT_NE(session.MoreInfo(copy)->Thumb, session.MoreInfo(h)->Thumb) << "a page copy of its own";
        EXPECT_EQ(session.MoreInfo(copy)->Image, session.MoreInfo(h)->Image);
    }
    EXPECT_EQ(layer.SelectedCount(), 1);
    EXPECT_EQ(layer.SelectedObject(0), h) << "the copies are not selected";
    // Each duplicate gets its own record: one for the original and two for the copies.
    EXPECT_EQ(objectRecords(1).size(), 3u);
}

// The order from zorder() lists the bottom object first. With h[0] and h[1] selected, Forward One
// turns h0 h1 h2 into h1 h0 h2.
TEST_F(PageEditTest, StackingCommands)
{
    for (int k = 0; k < 3; ++k)
        session.AddToPage(storePhoto(1600, 1200), k);
    const std::vector<int> h = zorder();
    TVectLayer& layer = session.Layer();
    layer.SelectObject(h[0]);
    layer.SelectObject(h[1]);
    session.ToFront1Click();
    session.ToBack1Click();
    EXPECT_EQ(zorder(), h) << "To Front and To Back want exactly one selected object";
    session.ForwardOne1Click();
    EXPECT_EQ(zorder(), (std::vector<int>{h[1], h[0], h[2]})) << "Forward One moves the first selected";
    layer.DeselectAll();
    layer.SelectObject(h[2]);
    session.ForwardOne1Click();
    EXPECT_EQ(zorder(), (std::vector<int>{h[1], h[0], h[2]})) << "the topmost stays on top";
    // To Back takes h[2] from the top to the bottom: h2 h1 h0.
    session.ToBack1Click();
    EXPECT_EQ(zorder(), (std::vector<int>{h[2], h[1], h[0]}));
    // Back One leaves the bottom object where it is.
    session.BackOne1Click();
    EXPECT_EQ(zorder(), (std::vector<int>{h[2], h[1], h[0]}));
    layer.DeselectAll();
    session.ForwardOne1Click(); // nothing selected: nothing happens
    layer.SelectObject(h[1]);
    // To Front with only h[1] selected takes it from the middle to the top: h2 h0 h1.
    session.ToFront1Click();
    EXPECT_EQ(zorder(), (std::vector<int>{h[2], h[0], h[1]}));
}

// Page 3 gets a photo, the bookmark "Beach" and the colour 0x00FF00, and page 4 gets a photo.
// Inserting a page on page 3 moves the old pages 3 and 4 to 4 and 5.
TEST_F(PageEditTest, InsertPageOnPageThree)
{
    session.GotoPage(3);
    session.AddToPage(storePhoto(1600, 1200), 0);
    TPageData pd = session.PageData;
    pd.Bookmark = "Beach";
    pd.Color = 0x00FF00;
    session.ApplyPageData(pd); // as the inspector's page tab does
    // The bookmark is written to the album so that it is on the list with page 3 before the
    // insert.
    data.UpdateBookmark(pd);
    session.GotoPage(4); // saves page 3
    session.AddToPage(storePhoto(1600, 1200), 0);
    session.GotoPage(3);

    session.InsertPageExecute();
    EXPECT_EQ(session.CurrentPage, 3);
    EXPECT_EQ(session.Layer().ObjectCount(), 0) << "the new page 3 is empty";
    EXPECT_EQ(objectRecords(3).size(), 0u);
    EXPECT_EQ(objectRecords(4).size(), 1u) << "what was page 3 is page 4";
    EXPECT_EQ(objectRecords(5).size(), 1u);
    EXPECT_EQ(data.Bookmarks, (std::vector<TBookmark>{{"Beach", 4}})) << "the bookmark goes with its page";
    // The layout is written so that the new page 3 has a page record that ReadPageData can find.
    session.WriteLayoutExecute();
    TPageData page3;
    ASSERT_TRUE(data.ReadPageData(3, page3));
    EXPECT_EQ(page3.Color, 0x00FF00u) << "the new page takes the size and colour of the page shown";
    EXPECT_EQ(page3.Bookmark, "") << "but not its bookmark";
}

// Page 2 holds a landscape photo and page 3 a portrait one, which is 240 x 320 on the page.
TEST_F(PageEditTest, DeletePageAsksOnlyWhenObjectsAreOnIt)
{
    session.GotoPage(2);
    session.AddToPage(storePhoto(1600, 1200), 0);
    session.GotoPage(3);
    session.AddToPage(storePhoto(1200, 1600), 0);
    session.GotoPage(2);

    // The dialog stub answers Cancel to the next question.
    dialogs.answer(DialogResult::Cancel);
    session.DeletePageExecute();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], "This page still contains photos. Do you want to delete it anyway ?");
    EXPECT_EQ(dialogs.asked()[0].type, MessageType::Confirmation);
    EXPECT_EQ(dialogs.asked()[0].buttons, ButtonYes | ButtonCancel);
    EXPECT_EQ(objectRecords(2).size(), 1u) << "Cancel changes nothing";
    EXPECT_EQ(session.Layer().ObjectCount(), 1);

    dialogs.answer(DialogResult::Yes);
    session.DeletePageExecute();
    EXPECT_EQ(session.CurrentPage, 2);
    ASSERT_EQ(session.Layer().ObjectCount(), 1) << "the page that followed is shown";
    // A height of 320 shows that the portrait photo of the old page 3 is now shown as page 2.
    EXPECT_EQ(session.Layer().GetObjectHeight(zorder()[0]), 320);
    EXPECT_TRUE(objectRecords(3).empty());

    session.GotoPage(5);
    // Earlier questions are cleared, so that the check below sees only what deleting page 5 asks.
    dialogs.clear();
    session.DeletePageExecute();
    EXPECT_TRUE(dialogs.asked().empty()) << "an empty page goes without a question";
}

} // namespace
