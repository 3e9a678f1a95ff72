// The photo browser driven offscreen as a user drives it: folders listed in
// the grid, thumbnails painted and selected, the preview's tools, "Add"
// through a real image store, printing to a PDF file read back by poppler,
// and photos turned upright by their EXIF orientation.
#include "album/archiver.h"
#include "browser/fvrsview.h"
#include "browser/photodrop.h"
#include "browser/rsmview.h"
#include "browser/showimge.h"
#include "exif/exifread.h"
#include "imaging/exiforientation.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qt/modal.h"
#include "tests/imaging/imagingtest.h"
#include "tests/support/tempdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A solid colour photo (what the grid's margins are told apart from).
TRasterBitmap solid(int w, int h, TColor c)
{
    // 24-bit pixels, all set to the one colour.
    TRasterBitmap b(w, h, TPixelFormat::pf24bit);
    b.fill(c);
    return b;
}

// Writes a JPEG, optionally with the markers of another photo (its EXIF data).
void writeJpeg(const TRasterBitmap& picture, const std::string& path, const std::string& markersFrom = {})
{
    TRasterIO io;
    // SetAttachedBitmap takes a non-const pointer, so a copy is saved rather than the const
    // argument.
    TRasterBitmap copy = picture;
    // The markers' source is loaded through the same TRasterIO into a bitmap that is then dropped;
    // its pixels are never used. This load is what lets the save below carry that file's markers
    // with the new picture.
    if (!markersFrom.empty()) {
        TRasterBitmap scratch;
        io.SetAttachedBitmap(&scratch);
        io.LoadFromFile(markersFrom);
    }
    io.SetAttachedBitmap(&copy);
    // Sources are written at quality 90, while the rotation test expects the browser's own stored
    // JPEGs at 100.
    io.Params.JPEGQuality = 90;
    io.SaveToFile(path);
}

std::string exifFile(const std::string& name)
{
    return testDataDir() + "/exif/" + name;
}

bool isRed(QRgb c)
{
    // Red counts only when the red channel is high and green and blue are low, so black margins
    // and green photos fail.
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

int mappedBlocks(const std::string& file)
{
    // Each line of /proc/self/maps is one mapped region, ending with the path of the file behind
    // it. The count is how many regions of that file the process has mapped at this moment.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int n = 0;
    while (std::getline(maps, line))
        n += line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0;
    return n;
}

class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store's place 1 is an Images folder inside the album directory, and stored() reads
        // photos back from there.
        images = album.path() + "/Images/";
        makeDirectories(images);
        store.AddPlace(1, images);
        // The window is created unshown. Tests that need painting, focus or mouse events call
        // show() first.
        w = std::make_unique<TfrmShowImage>();
        w->SetArchiver(&store);
        // Each Add is recorded as its stored name and cascade number, so tests can check both.
        w->AddToPage = [this](const std::string& image, int cascade) { added.emplace_back(image, cascade); };
    }

    void show(int width = 900, int height = 700)
    {
        w->resize(width, height);
        w->show();
        // Painting and focus only work once the platform has exposed the window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }

    // Paints the grid now (loading what its visible cells need) and returns what it shows.
    QImage paintGrid()
    {
        return w->RasterMView1->viewport()->grab().toImage();
    }

    QPoint cellCentre(int index)
    {
        const TGridCell c = w->RasterMView1->EntryCell(index);
        // Cell coordinates are in content space. Subtracting the scroll offsets gives viewport
        // coordinates, and + 50 reaches the middle of a 100-pixel cell.
        return QPoint(c.x - w->RasterMView1->ViewX() + 50, c.y - w->RasterMView1->ViewY() + 50);
    }

    void clickCell(int index)
    {
        QTest::mouseClick(w->RasterMView1->viewport(), Qt::LeftButton, {}, cellCentre(index));
    }

    void key(int k)
    {
        QTest::keyClick(w->RasterMView1, Qt::Key(k));
    }

    // Drags a selection on the preview from one picture point to another.
    void dragSelection(int x1, int y1, int x2, int y2)
    {
        TfvRSView* v = w->RasterView1;
        QWidget* vp = v->viewport();
        const QPoint a(v->BitmapToScreenX(x1), v->BitmapToScreenY(y1));
        // The end point is one screen pixel short of the screen position of x2, y2, which makes
        // the selection end at x2, y2, as the expected rectangles show. The move in between gives
        // the view a drag to follow.
        const QPoint b(v->BitmapToScreenX(x2) - 1, v->BitmapToScreenY(y2) - 1);
        QTest::mousePress(vp, Qt::LeftButton, {}, a);
        QTest::mouseMove(vp, (a + b) / 2);
        QTest::mouseMove(vp, b);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
    }

    void chooseRatio(const QString& item)
    {
        const int i = w->ComboBox1->findText(item);
        ASSERT_GE(i, 0);
        w->ComboBox1->setCurrentIndex(i);
        // QComboBox emits activated only for user choices, not for setCurrentIndex, so it is
        // emitted here by hand to reach the window's handler.
        emit w->ComboBox1->activated(i);
    }

    TRasterBitmap stored(const std::string& name)
    {
        bool ok = false;
        // Reads a stored photo from place 1 by its stored name, and fails the test if it does not
        // decode.
        TRasterBitmap b = loadPicture(store.FullPath(1, name), &ok);
        EXPECT_TRUE(ok) << name;
        return b;
    }

    TempDir photos, album;
    std::string images;
    TArchiver store;
    // The scripted dialogs record messages instead of showing them, and messages() returns them
    // for checks.
    ScopedScriptedDialogs dialogs;
    std::unique_ptr<TfrmShowImage> w;
    std::vector<std::pair<std::string, int>> added;
};

} // namespace

TEST_F(BrowserTest, AFolderListsItsPhotosAndWhatCannotBeReadVanishes)
{
    // Of these, the listing keeps only A.JPG, b.jpeg, d.tar and f.JPG. c.txt and e have no photo
    // extension, and the hidden file and both folders are skipped, even the folder named sub.jpg.
    writeJpeg(makeSmoothPicture(400, 300), photos.file("A.JPG"));
    writeJpeg(makeSmoothPicture(300, 200), photos.file("b.jpeg"));
    photos.write("c.txt", "text");
    photos.write("d.tar", "an archive, not a picture");
    photos.write("e", "no extension");
    photos.write("f.JPG", "a text file named like a photo");
    writeJpeg(makeSmoothPicture(30, 20), photos.file(".hidden.jpg"));
    photos.write("sub.jpg/x.jpg", "a folder named like a photo");
    photos.write(".folder/y.jpg", "in a hidden folder");
    show();

    w->SelectFolder(photos.path());
    EXPECT_EQ(w->CurrentFolder, photos.path());
    TRasterMView* grid = w->RasterMView1;
    ASSERT_EQ(grid->EntryCount(), 4);
    EXPECT_EQ(grid->EntryFileName(0), photos.file("A.JPG"));
    EXPECT_EQ(grid->EntryFileName(1), photos.file("b.jpeg"));
    EXPECT_EQ(grid->EntryFileName(2), photos.file("d.tar"));
    EXPECT_EQ(grid->EntryFileName(3), photos.file("f.JPG"));
    EXPECT_EQ(grid->SelectedIndex(), 3) << "every AddEntry selects the new entry";
    EXPECT_EQ(grid->CellBackground(0), 0u) << "black cells";

    // The first painting finds that D.TAR and F.JPG are no pictures: they
    // vanish, and the selection moves to the new last entry.
    const QImage shown = paintGrid();
    EXPECT_EQ(grid->EntryCount(), 2);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    // The caption is written in white into the black strip under the picture.
    const TGridCell c0 = grid->EntryCell(0);
    int white = 0;
    // The strip from y + 86 to the cell's bottom, over its left 60 pixels, lies below the picture
    // area, so light pixels there belong to the caption.
    for (int y = c0.y + 86; y < c0.y + 100; ++y)
        for (int x = c0.x; x < c0.x + 60; ++x)
            white += qGray(shown.pixel(x, y)) > 160;
    EXPECT_GT(white, 10) << "the name A.JPG under the first picture";

    // The tree shows folders only, hidden ones left out.
    QFileSystemModel* model = w->FolderModel;
    const QModelIndex folder = model->index(QString::fromStdString(photos.path()));
    w->ShellTreeView1->expand(folder);
    // QFileSystemModel fills in rows asynchronously. The test waits up to five seconds for the
    // first row, then a little longer for any others before counting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) > 0; }, 5000));
    QTest::qWait(50);
    // Only sub.jpg remains, because files and the hidden .folder are filtered out.
    EXPECT_EQ(model->rowCount(folder), 1);
    EXPECT_EQ(model->index(0, 0, folder).data().toString(), "sub.jpg");
}

TEST_F(BrowserTest, ClickingTheSelectedCellRaisesNothingAndAnotherShowsItsPhoto)
{
    writeJpeg(makeSmoothPicture(400, 300), photos.file("one.jpg"));
    writeJpeg(makeSmoothPicture(320, 200), photos.file("two.jpg"));
    show();
    w->SelectFolder(photos.path());
    paintGrid();
    // Listing selected the last entry, so it is already selected before any click.
    ASSERT_EQ(w->RasterMView1->SelectedIndex(), 1);
    clickCell(1);
    EXPECT_EQ(w->CurrentFile, "") << "the selected cell: no OnImageSelect";
    clickCell(0);
    EXPECT_EQ(w->CurrentFile, photos.file("one.jpg"));
    EXPECT_EQ(w->RasterView1->Bitmap().width(), 400);
    EXPECT_TRUE(w->RasterMView1->hasFocus()) << "pressing a mouse button gives the grid the focus";
    clickCell(0);
    // Button2Click is called with the turn button pressed. One clockwise turn gives a rotation of
    // -90.
    w->Button2Click(w->RotRight);
    clickCell(0);
    EXPECT_EQ(w->Rotation, -90) << "clicking the selected cell again does not reload it";

    // Autofit fits each photo chosen, whole, inside the preview's border.
    w->CheckBox1->setChecked(true);
    clickCell(1);
    EXPECT_EQ(w->CurrentFile, photos.file("two.jpg"));
    EXPECT_EQ(w->Rotation, 0);
    const TfvRSView* v = w->RasterView1;
    const QRect room = v->contentsRect();
    // Zoom is in percent. The 320 x 200 photo fits at min(height / 200, width / 320) x 100,
    // written here as height / 2 and width / 3.2.
    EXPECT_DOUBLE_EQ(v->Zoom(), std::min(room.height() / 2.0, room.width() / 3.2));
    EXPECT_FALSE(v->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(v->verticalScrollBar()->isVisible());
}

TEST_F(BrowserTest, CellsShowThePhotosFittedWithMarginsAndTheSelectionFrame)
{
    writeJpeg(solid(4000, 3000, rgbColor(200, 40, 40)), photos.file("wide.jpg"));
    writeJpeg(solid(3000, 4000, rgbColor(40, 200, 40)), photos.file("x_tall.jpg"));
    show();
    w->SelectFolder(photos.path());
    TRasterMView* grid = w->RasterMView1;
    QImage shown = paintGrid();
    int width, height;
    // Stored thumbnails keep their fitted sizes, 100 x 75 and 75 x 100, not the sizes they are
    // drawn at.
    ASSERT_TRUE(grid->EntryPictureSize(0, width, height));
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 75);
    ASSERT_TRUE(grid->EntryPictureSize(1, width, height));
    EXPECT_EQ(width, 75);
    EXPECT_EQ(height, 100);

    // The wide one is drawn at 100 x 75 from top + 4 in the 84-pixel area.
    const TGridCell a = grid->EntryCell(0);
    // Rows 4 to 78 hold the 75-row picture, so rows 3 and 80 are black margin.
    EXPECT_EQ(shown.pixel(a.x + 50, a.y + 3), qRgb(0, 0, 0));
    EXPECT_GT(qRed(shown.pixel(a.x + 50, a.y + 5)), 150);
    EXPECT_GT(qRed(shown.pixel(a.x + 50, a.y + 77)), 150);
    EXPECT_EQ(shown.pixel(a.x + 50, a.y + 80), qRgb(0, 0, 0));
    // The tall one at 63 x 84 from left + 18.
    const TGridCell b = grid->EntryCell(1);
    // Columns 18 to 80 hold the 63-pixel picture. The picture area ends at row 83, and row 85 lies
    // in the 16-pixel gap.
    EXPECT_EQ(shown.pixel(b.x + 16, b.y + 40), qRgb(0, 0, 0));
    EXPECT_GT(qGreen(shown.pixel(b.x + 20, b.y + 40)), 150);
    EXPECT_GT(qGreen(shown.pixel(b.x + 79, b.y + 40)), 150);
    EXPECT_EQ(shown.pixel(b.x + 83, b.y + 40), qRgb(0, 0, 0));
    EXPECT_GT(qGreen(shown.pixel(b.x + 50, b.y + 83)), 150);
    EXPECT_EQ(shown.pixel(b.x + 50, b.y + 85), qRgb(0, 0, 0)) << "the bottom gap";

    // The red frame: one pixel wide without the focus, three with it.
    ASSERT_EQ(grid->SelectedIndex(), 1);
    // Moving the focus to an edit box leaves the grid unfocused, which is the case where the frame
    // is thin.
    w->Edit1->setFocus();
    shown = paintGrid();
    EXPECT_TRUE(isRed(shown.pixel(b.x - 1, b.y + 50)));
    EXPECT_FALSE(isRed(shown.pixel(b.x - 2, b.y + 50)));
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    shown = paintGrid();
    // With the focus, the frame is three pixels wide on all four sides, just outside the cell's
    // 100 x 100 square. The fourth pixel out, and the unselected cell, stay unframed.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(isRed(shown.pixel(b.x - k, b.y + 50))) << k;
        EXPECT_TRUE(isRed(shown.pixel(b.x + 99 + k, b.y + 50))) << k;
        EXPECT_TRUE(isRed(shown.pixel(b.x + 50, b.y - k))) << k;
        EXPECT_TRUE(isRed(shown.pixel(b.x + 50, b.y + 99 + k))) << k;
    }
    EXPECT_FALSE(isRed(shown.pixel(b.x - 4, b.y + 50)));
    EXPECT_FALSE(isRed(shown.pixel(a.x - 1, a.y + 50)));

    // The single column stays centred, with room for the scroll bar, when
    // the folder panel is widened.
    EXPECT_EQ(grid->HorizBorder(), (grid->width() - 100 - 16) / 2);
    w->Splitter1->setSizes({320, 500});
    // processEvents lets the splitter's resize reach the grid, which then recomputes its border.
    QApplication::processEvents();
    EXPECT_GT(grid->width(), 300);
    EXPECT_EQ(grid->HorizBorder(), (grid->width() - 100 - 16) / 2);
    EXPECT_EQ(grid->EntryCell(0).x, grid->HorizBorder());
}

TEST_F(BrowserTest, OnlyVisibleCellsAreLoadedEachOnceAndTheStoreLivesWithTheWindow)
{
    TempDir tmp;
    // With TMPDIR set, a second window is built so that its store goes into tmp. SetArchiver and
    // AddToPage are not set on it, and this test needs neither.
    ScopedEnv env("TMPDIR", tmp.path());
    w = std::make_unique<TfrmShowImage>(); // its store goes into tmp
    for (int i = 0; i < 40; ++i)
        writeJpeg(makeSmoothPicture(160, 120), photos.file("p" + std::to_string(100 + i) + ".jpg"));
    show(900, 600);
    w->SelectFolder(photos.path());
    TRasterMView* grid = w->RasterMView1;
    ASSERT_EQ(grid->EntryCount(), 40);
    grid->setFocus();
    // Home selects entry 0 and scrolls to the top, so the visible cells are the first ones.
    key(Qt::Key_Home);
    paintGrid();
    const int clientHeight = grid->viewport()->height();
    // Ceiling of (clientHeight - 4) / 104. Every cell with any row inside the client area counts,
    // including a partly shown one.
    const int visible = (clientHeight - 4 + 103) / 104; // cells meeting the client area from the top
    EXPECT_EQ(grid->LoadCount(), visible);
    paintGrid();
    EXPECT_EQ(grid->LoadCount(), visible) << "painting again loads nothing";

    const std::string file = grid->Store().fileName();
    EXPECT_EQ(directoryOf(file), tmp.path());
    EXPECT_TRUE(fileExists(file)) << "the store's file exists while a folder is shown";

    key(Qt::Key_End);
    paintGrid();
    EXPECT_FALSE(grid->EntryLoaded(20)) << "cells never shown are never loaded";
    EXPECT_TRUE(grid->EntryLoaded(39));
    // Page by page from the top to the end, every page painted.
    key(Qt::Key_Home);
    // Page Down moves the selection by a page. Near the end, where Page Down would keep the
    // selection, End finishes the walk.
    while (grid->SelectedIndex() < 39) {
        key(Qt::Key_PageDown);
        paintGrid();
        // At any time at most ten regions of the store file are mapped, however many pages have
        // been painted.
        EXPECT_LE(mappedBlocks(file), 10);
        if (grid->SelectedIndex() + 3 > 39)
            key(Qt::Key_End);
    }
    paintGrid();
    EXPECT_EQ(grid->LoadCount(), 40) << "each picture loaded exactly once";
    EXPECT_LE(mappedBlocks(file), 10);
    // Each thumbnail takes one block unit of the store file, so 40 loaded pictures make 40 units.
    EXPECT_EQ(grid->Store().fileSize(), 40 * ThumbnailStore::BlockUnit);

    // The wheel scrolls one row per step.
    key(Qt::Key_Home);
    const int y0 = grid->ViewY();
    // An angle delta of -120 is one wheel notch towards the user, that is, scrolling down.
    QWheelEvent down(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &down);
    // One notch scrolls by one row: the 100-pixel cell plus its 4-pixel border.
    EXPECT_EQ(grid->ViewY(), y0 + 104);

    w.reset();
    EXPECT_FALSE(fileExists(file)) << "the store's file goes with the window";
}

TEST_F(BrowserTest, KeysAtTheEndsChooseTheSamePhotoAgainAndKeepTheFocus)
{
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
        writeJpeg(makeSmoothPicture(200, 150), photos.file(n));
    show();
    w->SelectFolder(photos.path());
    paintGrid();
    w->RasterMView1->setFocus();
    key(Qt::Key_End);
    EXPECT_EQ(w->CurrentFile, photos.file("c.jpg")) << "End on the last still raises OnImageSelect";
    w->Button2Click(w->RotRight);
    EXPECT_EQ(w->Rotation, -90);
    key(Qt::Key_Down);
    EXPECT_EQ(w->Rotation, 0) << "Down on the last loads it again, losing the turn";
    // Page Down with less than a page below keeps entry 2 selected.
    key(Qt::Key_PageDown);
    EXPECT_EQ(w->RasterMView1->SelectedIndex(), 2);
    key(Qt::Key_Home);
    EXPECT_EQ(w->CurrentFile, photos.file("a.jpg"));
    // Turning a.jpg left gives a rotation, which Left on the first entry then discards by loading
    // the photo again.
    w->Button2Click(w->RotLeft);
    key(Qt::Key_Left);
    EXPECT_EQ(w->Rotation, 0) << "Left on the first loads it again";
    key(Qt::Key_Right);
    EXPECT_EQ(w->CurrentFile, photos.file("b.jpg"));
    EXPECT_TRUE(w->RasterMView1->hasFocus()) << "the keys stay with the grid";
}

TEST_F(BrowserTest, RotationsSumAndAddCopiesOrStoresAJpegKeepingTheExifData)
{
    const std::string source = photos.file("A.JPG");
    writeJpeg(makeSmoothPicture(400, 300), source, exifFile("exiftool_Canon.jpg"));
    // LoadPhoto works without showing the window. The EXIF markers come from the Canon sample.
    w->LoadPhoto(source);

    for (QToolButton* b : {w->RotRight, w->RotRight, w->RotLeft, w->RotLeft})
        b->click();
    // Two clockwise and two counter-clockwise turns cancel out.
    EXPECT_EQ(w->Rotation, 0);
    w->BitBtn2->click();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], std::make_pair(std::string("00000001.JPG"), 0)) << "the file itself, its extension as written";
    // With no rotation, the stored file is a byte copy of the source.
    EXPECT_EQ(readFileBytes(store.FullPath(1, added[0].first)), readFileBytes(source));

    w->RotRight->click();
    EXPECT_EQ(w->Rotation, -90);
    w->BitBtn2->click();
    ASSERT_EQ(added.size(), 2u);
    // The cascade counts the adds of one showing: 0, 1, 2. The turned photo is re-encoded under a
    // new lower-case .jpg name.
    EXPECT_EQ(added[1], std::make_pair(std::string("00000002.jpg"), 1));
    const std::string jpeg = store.FullPath(1, added[1].first);
    const TRasterBitmap turned = stored(added[1].first);
    EXPECT_EQ(turned.width(), 300);
    EXPECT_EQ(turned.height(), 400);
    // identify's %Q prints the JPEG quality, which is 100 here against the source's 90.
    EXPECT_EQ(runCommand("identify -format %Q " + shellQuote(jpeg)), "100");
    // The camera's EXIF fields are read from the source and from the re-encoded file and compared.
    TImageInfo before, after;
    before.ReadExifFile(source);
    after.ReadExifFile(jpeg);
    EXPECT_EQ(after.ExifError, "<none>");
    EXPECT_EQ(after.Make, "Canon");
    EXPECT_EQ(after.Model, before.Model);
    EXPECT_EQ(after.PhotoDate, before.PhotoDate);
    EXPECT_EQ(after.ExposureTime, before.ExposureTime);
    EXPECT_EQ(w->RasterView1->Bitmap().width(), 300) << "Add leaves the preview as it is";

    w->BitBtn2->click();
    EXPECT_EQ(added.back().second, 2);
    {
        // The handler accepts the modal dialog as soon as it opens, so BrowsePhotos returns at
        // once. That new showing resets the cascade.
        ScopedModalHandler closeAtOnce([](QDialog*) { return int(QDialog::Accepted); });
        w->BrowsePhotos();
    }
    w->BitBtn2->click();
    EXPECT_EQ(added.back().second, 0) << "a new showing starts the cascade again";
    EXPECT_EQ(w->Rotation, -90) << "the preview keeps its state between showings";
}

TEST_F(BrowserTest, AddWithNothingShownStoresNothing)
{
    w->BitBtn2->click();
    EXPECT_TRUE(added.empty());
    EXPECT_FALSE(fileExists(images + "Archiver.cnt")) << "no store number handed out";
    EXPECT_EQ(w->StatusBar1->currentMessage(), "There is no photo to add: choose one first");

    // A file that cannot be opened: its message, the preview keeps its picture.
    writeJpeg(makeSmoothPicture(64, 48), photos.file("ok.jpg"));
    w->LoadPhoto(photos.file("ok.jpg"));
    // A missing file is loaded after a readable one.
    w->LoadPhoto(photos.file("gone.jpg"));
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"Cannot open file " + photos.file("gone.jpg")});
    // CurrentFile names the failed file, although the preview still shows the earlier picture.
    EXPECT_EQ(w->CurrentFile, photos.file("gone.jpg"));
    EXPECT_EQ(w->RasterView1->Bitmap().width(), 64);
}

TEST_F(BrowserTest, SelectionsKeepTheChosenRatioAndAddStoresExactlyTheRectangle)
{
    writeJpeg(makeSmoothPicture(400, 300), photos.file("p.jpg"));
    show();
    w->LoadPhoto(photos.file("p.jpg"));
    TfvRSView* v = w->RasterView1;
    ASSERT_TRUE(v->SelectionUseRatio()) << "AR is down at start";
    // No ratio is chosen at start, even though AR is down.
    EXPECT_EQ(w->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(w->ComboBox1->count(), 21);

    chooseRatio("4:3");
    // RatioValue is height over width: 3 / 4 = 0.75.
    EXPECT_DOUBLE_EQ(v->RatioValue(), 0.75);
    dragSelection(10, 10, 210, 40);
    // The dragged height is replaced by width x ratio: 200 x 0.75 = 150, so the bottom is 10 + 150
    // = 160.
    EXPECT_EQ(v->SelectionRect(), (TRSRect{10, 10, 210, 160}));
    EXPECT_EQ(w->Label3->text(), "200x150");

    chooseRatio("3:4");
    EXPECT_EQ(v->SelectionRect().height(), 150) << "an existing selection is not changed";
    dragSelection(100, 200, 300, 210);
    EXPECT_EQ(v->SelectionRect(), (TRSRect{100, 200, 300, 467})) << "266.67 rounds to 267, below the picture";

    w->BitBtn2->click();
    ASSERT_EQ(added.size(), 1u);
    // The crop is stored exactly as selected, 200 x 267. The picture is only 300 high, so the
    // crop's rows from 100 down lie beyond it.
    const TRasterBitmap crop = stored(added[0].first);
    EXPECT_EQ(crop.width(), 200);
    EXPECT_EQ(crop.height(), 267);
    EXPECT_GT(colorRed(crop.pixel(100, 250)) + colorGreen(crop.pixel(100, 250)), 500)
        << "rows below the picture are white";
    EXPECT_EQ(v->Bitmap().width(), 400) << "the preview still shows the whole picture";
    EXPECT_TRUE(v->HasSelection());

    // "AR" up: free rectangles; "CS" clears.
    w->SpeedButton6->click();
    EXPECT_FALSE(v->SelectionUseRatio());
    dragSelection(10, 10, 60, 20);
    EXPECT_EQ(v->SelectionRect(), (TRSRect{10, 10, 60, 20}));
    w->SpeedButton3->click();
    EXPECT_FALSE(v->HasSelection());
}

TEST_F(BrowserTest, ACropTurnsWithThePhotoAndAddStoresTheTurnedCrop)
{
    const TRasterBitmap picture = makeSmoothPicture(400, 300);
    writeJpeg(picture, photos.file("p.jpg"));
    show();
    w->LoadPhoto(photos.file("p.jpg"));
    TfvRSView* v = w->RasterView1;
    chooseRatio("3:2");
    // 3:2 gives a height of 150 x 2 / 3 = 100 for the 150-wide drag.
    dragSelection(40, 30, 190, 40);
    ASSERT_EQ(v->SelectionRect(), (TRSRect{40, 30, 190, 130}));
    TRasterBitmap before;
    v->CopySelection(before);

    // Clockwise, then counter-clockwise twice: each time the crop covers the
    // same pixels of the turned picture (orientation 6 turns clockwise, 8 the other way).
    struct Turn { QToolButton* button; int orientation; TRSRect rect; int rotation; };
    // A clockwise turn of the 400 x 300 picture maps a column x to row x and a row y to column 300
    // - y. So columns 40..190 become rows 40..190, and rows 30..130 become columns 170..270. The
    // second turn restores the rectangle, and the third maps a column x to row 400 - x.
    const Turn turns[] = {{w->RotRight, 6, {170, 40, 270, 190}, -90},
                          {w->RotLeft, 8, {40, 30, 190, 130}, 0},
                          {w->RotLeft, 8, {30, 210, 130, 360}, 90}};
    for (const Turn& t : turns) {
        w->Button2Click(t.button);
        ASSERT_TRUE(v->HasSelection());
        EXPECT_EQ(v->SelectionRect(), t.rect) << t.rotation;
        EXPECT_EQ(w->Rotation, t.rotation);
        TRasterBitmap after;
        v->CopySelection(after);
        // The expected crop is the previous one turned by the same orientation, so exact equality
        // shows the selection follows the pixels.
        before = orientUpright(before, t.orientation);
        EXPECT_EQ(maxDifference(after, before), 0) << t.rotation;
    }
    // After the last turn the crop is 100 wide and 150 high.
    EXPECT_EQ(w->Label3->text(), "100x150");
    EXPECT_EQ(w->ProgressBar1->value(), 0) << "the bar is empty once the turn is done";
    w->BitBtn2->click();
    ASSERT_EQ(added.size(), 1u);
    const TRasterBitmap stored100 = stored(added[0].first);
    EXPECT_EQ(stored100.width(), 100);
    EXPECT_EQ(stored100.height(), 150);
    EXPECT_LE(maxDifference(stored100, before), 3) << "a JPEG at quality 100 of the turned crop";

    // A ratio-held crop reaching below the picture keeps what lies on it.
    w->SpeedButton4->click();
    chooseRatio("1:2");
    dragSelection(300, 200, 380, 210);
    // 1:2 makes the height twice the width: 80 x 2 = 160, reaching row 360 of a 300-high picture.
    ASSERT_EQ(v->SelectionRect(), (TRSRect{300, 200, 380, 360}));
    w->CheckBox1->setChecked(true);
    w->Button2Click(w->RotRight);
    // After the clockwise turn, the rows beyond the picture would map to negative columns (300 -
    // 360 = -60). The rectangle is cut at column 0, keeping only the part on the picture.
    EXPECT_EQ(v->SelectionRect(), (TRSRect{0, 300, 100, 380}));
    const QRect room = v->contentsRect();
    // Zoom is in percent. The turned 300 x 400 photo fits at min(width / 300, height / 400) x 100.
    EXPECT_DOUBLE_EQ(v->Zoom(), std::min(room.width() / 3.0, room.height() / 4.0)) << "Autofit fits the turned photo";
}

TEST(PreviewView, GripsKeepTheRatio)
{
    TfvRSView v;
    v.resize(500, 400);
    v.SetBitmap(TRasterBitmap(400, 300, TPixelFormat::pf24bit));
    // Selections are in bitmap coordinates, and ratio 0.5 makes the height half the width.
    v.SetSelectionBase(rssbBitmap);
    v.SetRatioValue(0.5);
    // The drag from (100, 100) to (200, 130) is held to the ratio, so 100 wide gives 50 high.
    v.SelectRectangle(100, 100, 200, 130);
    ASSERT_EQ(v.SelectionRect(), (TRSRect{100, 100, 200, 150}));
    // The right edge (grip 5) to 299: width 200, the bottom follows.
    EXPECT_EQ(v.DragGrip(5, 298, 999), 5);
    EXPECT_EQ(v.SelectionRect(), (TRSRect{100, 100, 299, 200})) << "199 x 0.5 = 99.5 rounds to the even 100";
    // The top-left grip moves the top edge instead.
    EXPECT_EQ(v.DragGrip(0, 150, 0), 0);
    EXPECT_EQ(v.SelectionRect(), (TRSRect{150, 126, 299, 200}));
    // Dragged across the opposite edge, the grip turns into its mirror.
    EXPECT_EQ(v.DragGrip(4, 350, 130), 5);
    EXPECT_EQ(v.SelectionRect().Left, 299);
    EXPECT_EQ(v.SelectionRect().Right, 350);
    EXPECT_EQ(v.SelectionRect().height(), 26) << "51 x 0.5 = 25.5 rounds to the even 26";
    // Without a ratio the grips move only their edges.
    v.SetSelectionUseRatio(false);
    v.SetSelectionRect({10, 10, 50, 50});
    v.DragGrip(7, 30, 80);
    // Grip 7 moves only the bottom edge: dragging to y 80 puts Bottom at 81, while Left and Right
    // stay.
    EXPECT_EQ(v.SelectionRect(), (TRSRect{10, 10, 50, 81}));
    v.SelectRectangle(5, 5, 5, 90);
    EXPECT_EQ(v.SelectionRect(), (TRSRect{10, 10, 50, 81})) << "x1 = x2 is ignored";
}

TEST_F(BrowserTest, ToolsTurnGreyUndoAndSwitchThePreviewsMouse)
{
    writeJpeg(makeSmoothPicture(120, 80), photos.file("p.jpg"));
    w->LoadPhoto(photos.file("p.jpg"));
    // BitBtn6 turns the preview grey and sets Changed. Grey is checked below as equal channels.
    w->BitBtn6->click();
    EXPECT_TRUE(w->Changed);
    const TColor c = w->RasterView1->Bitmap().pixel(100, 10);
    EXPECT_TRUE(colorRed(c) == colorGreen(c) && colorGreen(c) == colorBlue(c));
    w->RotLeft->click();
    w->SpeedButton4->click(); // "Undo changes"
    EXPECT_FALSE(w->Changed);
    EXPECT_EQ(w->Rotation, 0);
    EXPECT_EQ(w->RasterView1->Bitmap().width(), 120);
    // The undone picture has colour again, with red differing from blue.
    EXPECT_NE(colorRed(w->RasterView1->Bitmap().pixel(100, 10)), colorBlue(w->RasterView1->Bitmap().pixel(100, 10)));

    TfvRSView* v = w->RasterView1;
    // Extra interaction flags survive the switches. Pan replaces miSelect with miScroll and Select
    // does the reverse, both keeping miZoom and miSelectZoom.
    v->SetMouseInteract(v->MouseInteract() | miSelectZoom);
    w->SpeedButton2->click(); // "Pan"
    EXPECT_EQ(v->MouseInteract(), TMouseInteract(miZoom | miScroll | miSelectZoom));
    w->SpeedButton1->click(); // "Select"
    EXPECT_EQ(v->MouseInteract(), TMouseInteract(miZoom | miSelect | miSelectZoom));
}

TEST_F(BrowserTest, PrintingPlacesTheLandscapePhotoCentredOnAnA4Sheet)
{
    ASSERT_TRUE(toolExists("pdftoppm") && toolExists("pdfinfo")) << "install scripts/deps/test-browser.txt";
    writeJpeg(solid(400, 300, rgbColor(20, 20, 20)), photos.file("p.jpg"));
    w->LoadPhoto(photos.file("p.jpg"));
    const std::string pdf = photos.file("out.pdf");
    // PrintDialog receives the printer, already set to landscape for a picture wider than high,
    // and sends the output to an A4 PDF file. Returning true lets printing go on.
    w->PrintDialog = [&](QPrinter& printer) {
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape) << "wider than high";
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    };

    // W and H in proportion on leaving either box.
    w->Edit1->setText("100");
    // Leaving W sets H from the picture's 400 x 300 proportions: 100 x 300 / 400 = 75. Leaving H
    // sets W the other way: 150 x 400 / 300 = 200.
    w->Edit1Exit();
    EXPECT_EQ(w->Edit2->text(), "75");
    w->Edit2->setText("150");
    w->Edit2Exit();
    EXPECT_EQ(w->Edit1->text(), "200");
    w->Edit1->setText("100");
    // Text that is not a number leaves the other box unchanged. Printing then reports it and
    // writes nothing.
    w->Edit2->setText("abc");
    w->Edit2Exit();
    EXPECT_EQ(w->Edit1->text(), "100");
    w->BitBtn3->click();
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"'abc' is not a valid number"});
    EXPECT_FALSE(fileExists(pdf));
    w->Edit2->setText("75");

    w->BitBtn3->click();
    ASSERT_TRUE(fileExists(pdf));
    const std::string info = runCommand("pdfinfo " + shellQuote(pdf));
    // A4 landscape is 842 x 595 points.
    EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << info;
    // At 254 pixels per inch a pixel is 0.1 mm.
    const TRasterBitmap page = readPnmFrom("pdftoppm -r 254 -gray " + shellQuote(pdf));
    ASSERT_NEAR(page.width(), 2970, 1);
    // The bounding box of the dark pixels is the printed photo.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (colorRed(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_NEAR(left, 985, 2) << "98.5 mm from the left";
    EXPECT_NEAR(top, 675, 2) << "67.5 mm from the top";
    // 1000 x 750 pixels at 0.1 mm each is the 100 x 75 mm entered in W and H.
    EXPECT_NEAR(right - left, 1000, 3);
    EXPECT_NEAR(bottom - top, 750, 3);
}

TEST_F(BrowserTest, TheQuickStartPanelAppearsOnceQuickstartHasRun)
{
    show();
    // ShowQuickStart takes effect when the window is shown, so it is set between hide() and
    // show().
    EXPECT_FALSE(w->Panel3->isVisible());
    EXPECT_FALSE(w->CheckBox1->isChecked());
    w->hide();
    w->ShowQuickStart = true;
    show();
    EXPECT_TRUE(w->Panel3->isVisible());
    EXPECT_TRUE(w->CheckBox1->isChecked()) << "Autofit is ticked";
    EXPECT_EQ(w->Label4->text(), "QUICKSTART");
    EXPECT_TRUE(w->Label4->font().bold());
    const QStringList lines = w->Memo1->toPlainText().split('\n');
    // The memo holds fifteen lines of quick-start text.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines.first(), "Select a folder ");
    EXPECT_EQ(lines[6], "Click [Add] button to ");
    EXPECT_EQ(lines.last(), "positioning photos.");
    EXPECT_EQ(w->windowTitle(), "ImageView");
    EXPECT_EQ(w->BitBtn2->toolTip(), "Add to current page");
    EXPECT_EQ(w->RasterMView1->toolTip(), "Click to select");
}

TEST_F(BrowserTest, TurnedPhonePhotosShowAndAreStoredUpright)
{
    // A landscape picture stored as a camera turned 90 degrees counter-clockwise writes it (orientation 8).
    TRasterBitmap picture = makeSmoothPicture(400, 300);
    const std::string source = photos.file("IMG_0001.JPG");
    writeJpeg(picture, source, exifFile("exiftool_Pentax.jpg"));
    show();
    w->SelectFolder(photos.path());
    // Painting loads the thumbnail turned upright by its EXIF orientation, so 400 x 300 fits as 75
    // x 100.
    paintGrid();
    int tw, th;
    ASSERT_TRUE(w->RasterMView1->EntryPictureSize(0, tw, th));
    EXPECT_EQ(tw, 75) << "the thumbnail is upright";
    EXPECT_EQ(th, 100);
    // Selecting entry 0 loads the preview upright too. The EXIF turn does not count in Rotation.
    w->RasterMView1ImageSelect(0);
    EXPECT_EQ(w->CurrentOrientation(), 8);
    EXPECT_EQ(w->RasterView1->Bitmap().width(), 300);
    EXPECT_EQ(w->Rotation, 0);

    w->BitBtn2->click();
    ASSERT_EQ(added.size(), 1u);
    const std::string jpeg = store.FullPath(1, added[0].first);
    EXPECT_EQ(extensionOf(jpeg), ".jpg");
    // The stored photo matches the source turned upright, within JPEG loss.
    EXPECT_EQ(maxDifference(stored(added[0].first), orientUpright(loadPicture(source), 8)) <= 3, true);
    // Other programs read it upright, with the camera's data kept.
    EXPECT_EQ(runCommand("exiftool -s3 -n -Orientation -Make -Model " + shellQuote(jpeg)),
              "1\nPENTAX Corporation\nPENTAX K10D\n");
    TImageInfo info;
    info.ReadExifFile(jpeg);
    TImageInfo original;
    original.ReadExifFile(exifFile("exiftool_Pentax.jpg"));
    EXPECT_EQ(info.Model, original.Model);
    EXPECT_EQ(info.PhotoDate, original.PhotoDate);
    EXPECT_EQ(info.FocalLength, original.FocalLength);

    // Photos dropped on the page are stored the same way; an upright one is copied.
    TRasterIO io;
    // StorePhotoFile stores a photo through the archiver. The turned source is written with
    // orientation 1, while the upright plain.jpg comes back as an exact copy.
    const std::string name = StorePhotoFile(store, io, source);
    EXPECT_EQ(runCommand("exiftool -s3 -n -Orientation " + shellQuote(store.FullPath(1, name))), "1\n");
    writeJpeg(picture, photos.file("plain.jpg"), exifFile("exiftool_Canon.jpg"));
    const std::string copy = StorePhotoFile(store, io, photos.file("plain.jpg"));
    EXPECT_EQ(readFileBytes(store.FullPath(1, copy)), readFileBytes(photos.file("plain.jpg")));
}

TEST_F(BrowserTest, PhotoFilesDroppedOnTheGridOpenTheirFolder)
{
    writeJpeg(makeSmoothPicture(60, 40), photos.file("one.jpg"));
    writeJpeg(makeSmoothPicture(80, 40), photos.file("two.jpg"));
    photos.write("notes.txt", "x");
    show();

    QMimeData data;
    // Only two.jpg qualifies. notes.txt is not a photo, the https URL is not a local file, and
    // missing.jpg does not exist.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(photos.file("notes.txt"))),
                  QUrl("https://example.org/a.jpg"), QUrl::fromLocalFile(QString::fromStdString(photos.file("two.jpg"))),
                  QUrl::fromLocalFile(QString::fromStdString(photos.file("missing.jpg")))});
    EXPECT_EQ(photoFilesFromMimeData(&data), std::vector<std::string>{photos.file("two.jpg")});

    QWidget* vp = w->RasterMView1->viewport();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    // The grid's viewport accepts a drag that carries a photo file.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    // Dropping opens the file's folder, lists both photos, and selects and shows two.jpg.
    EXPECT_EQ(w->CurrentFolder, photos.path());
    EXPECT_EQ(w->RasterMView1->EntryCount(), 2);
    EXPECT_EQ(w->RasterMView1->SelectedIndex(), 1);
    EXPECT_EQ(w->CurrentFile, photos.file("two.jpg"));
    EXPECT_EQ(w->RasterView1->Bitmap().width(), 80);
}

TEST_F(BrowserTest, WebPAndHeicPhotosAreListedShownAndAdded)
{
    ASSERT_TRUE(toolExists("convert")) << "install scripts/deps/test-imaging.txt";
    // ImageMagick's convert writes both formats from a PPM. The PPM is then removed so that only
    // the two photos are listed.
    const std::string ppm = photos.file("source.ppm");
    savePicture(makeSmoothPicture(320, 240), ppm);
    for (const char* name : {"phone.HEIC", "web.webp"})
        runCommand("convert " + shellQuote(ppm) + " " + shellQuote(photos.file(name)));
    ::unlink(ppm.c_str());
    show();
    w->SelectFolder(photos.path());
    paintGrid();
    ASSERT_EQ(w->RasterMView1->EntryCount(), 2) << "both decode, neither vanishes";
    int tw, th;
    ASSERT_TRUE(w->RasterMView1->EntryPictureSize(0, tw, th));
    // 320 x 240 fits as 100 x 75.
    EXPECT_EQ(tw, 100);
    EXPECT_EQ(th, 75);
    clickCell(0);
    // Sorted by name, phone.HEIC comes first.
    EXPECT_EQ(w->CurrentFile, photos.file("phone.HEIC"));
    EXPECT_EQ(w->RasterView1->Bitmap().width(), 320);
    w->BitBtn2->click();
    ASSERT_EQ(added.size(), 1u);
    clickCell(1);
    w->BitBtn2->click();
    // Stored under names that fit the table's twelve characters, in the
    // source's case, and read back under them.
    ASSERT_EQ(added.size(), 2u);
    // Extensions are cut to three characters, HEIC becoming HIF and webp becoming wbp, in each
    // source's case.
    EXPECT_EQ(added[0].first, "00000001.HIF");
    EXPECT_EQ(added[1].first, "00000002.wbp");
    EXPECT_EQ(stored(added[0].first).width(), 320) << "the stored copy reads back";
    EXPECT_EQ(stored(added[1].first).width(), 320);

    // The edit mode opens a photo stored under the short form.
    ScopedModalHandler accept([](QDialog*) { return int(QDialog::Accepted); });
    // EditPhoto runs a modal dialog, which the handler accepts at once, and leaves the photo in
    // the preview.
    w->EditPhoto(store.FullPath(1, added[0].first));
    EXPECT_EQ(w->RasterView1->Bitmap().width(), 320);
}

TEST_F(BrowserTest, EditModeShowsOneStoredPhotoWithoutTheFolderPanel)
{
    // The photo is written straight into the store's folder under a stored name.
    writeJpeg(makeSmoothPicture(240, 160), images + "00000007.jpg");
    show();
    // AddedCount is set to 5 before editing, yet the add afterwards still gets cascade 0.
    w->AddedCount = 5;
    bool panelHidden = false;
    {
        // The handler runs while the modal dialog is open, so it sees whether Panel2 is visible
        // during edit mode.
        ScopedModalHandler inspect([&](QDialog* d) {
            panelHidden = !static_cast<TfrmShowImage*>(d)->Panel2->isVisible();
            return int(QDialog::Accepted);
        });
        w->EditPhoto(store.FullPath(1, "00000007.jpg"));
    }
    EXPECT_TRUE(panelHidden);
    EXPECT_EQ(w->CurrentFile, images + "00000007.jpg");
    EXPECT_EQ(w->RasterView1->Bitmap().width(), 240);
    // Greying the photo makes a change, and Add then stores the result.
    w->BitBtn6->click();
    w->BitBtn2->click();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].second, 0) << "the edited result is placed as the first photo of this showing";
    EXPECT_NE(added[0].first, "00000007.jpg") << "a new stored photo; the edited one stays";
    {
        ScopedModalHandler inspect([&](QDialog* d) {
            panelHidden = !static_cast<TfrmShowImage*>(d)->Panel2->isVisible();
            return int(QDialog::Accepted);
        });
        w->BrowsePhotos();
    }
    EXPECT_FALSE(panelHidden) << "browsing shows the folder panel again";
}
