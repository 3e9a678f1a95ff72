// The grid's layout, picture places, keys and deletion rules, the photo
// listing and the print rectangle, with the numbers the browser relies on.
#include "browser/model/gridlayout.h"
#include "browser/model/photofiles.h"
#include "browser/model/printlayout.h"
#include "platform/paths.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Geometry of the browser's own grid: one column, a 16-pixel gap under each picture and a 12-pixel
// horizontal border, so its first cell spans x 12 to 111. The other fields keep their defaults of
// 100 x 100 cells and 4-pixel borders.
TGridGeometry browserGrid()
{
    TGridGeometry g;
    g.GridWidth = 1;
    g.BottomGap = 16;
    g.HorizBorder = 12;
    return g;
}

} // namespace

TEST(GridLayout, ColumnsAndContentForTheThreeGridWidths)
{
    // Each case gives the column count, the top-left of the last cell and the content size. With
    // the default cells a column or row takes 104 pixels, plus one closing border, so three rows
    // make 4 + 3 x 104 = 316.
    struct Case { int gridWidth; int count; int clientWidth; int columns; int lastX, lastY, contentW, contentH; };
    const Case cases[] = {
        {1, 3, 500, 1, 4, 212, 108, 316},    // one column
        {2, 3, 500, 2, 4, 108, 212, 212},    // two: the third starts row 2
        {-1, 10, 420, 4, 108, 212, 420, 316}, // (420 - 4) div 104 = 4 columns
        {0, 3, 50, 0, 212, 4, 316, 108},     // one row, however narrow
        {-1, 1, 10, 1, 4, 4, 108, 108},      // never fewer than one column
    };
    for (const Case& c : cases) {
        TGridGeometry g;
        g.GridWidth = c.gridWidth;
        const TGridLayout l = layoutGrid(g, c.count, c.clientWidth);
        SCOPED_TRACE("GridWidth " + std::to_string(c.gridWidth) + " client " + std::to_string(c.clientWidth));
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.cells.back().x, c.lastX);
        EXPECT_EQ(l.cells.back().y, c.lastY);
        EXPECT_EQ(l.contentWidth, c.contentW);
        EXPECT_EQ(l.contentHeight, c.contentH);
    }
    // With no entries the content has no height at all, not even one border.
    EXPECT_EQ(layoutGrid(TGridGeometry{}, 0, 100).contentHeight, 0);
}

TEST(GridLayout, PhotosAreStoredAndDrawnAtTheirFittedSizes)
{
    // stored is the size fitInto gives inside 100 x 100. drawn and the offsets dx and dy are where
    // pictureInCell puts that size inside the cell at (200, 300).
    struct Case { int w, h; int storedW, storedH; int drawnW, drawnH, dx, dy; };
    const Case cases[] = {
        {4000, 3000, 100, 75, 100, 75, 0, 4},  // y0 = top + 4 in the 84-pixel picture area
        {3000, 4000, 75, 100, 63, 84, 18, 0},  // x0 = left + 18
        {40, 30, 100, 75, 100, 75, 0, 4},      // small pictures are enlarged
        {1, 5000, 1, 100, 1, 84, 49, 0},       // never below one pixel
        {250, 100, 100, 40, 100, 40, 0, 22},
    };
    const TGridGeometry g = browserGrid();
    for (const Case& c : cases) {
        int w, h;
        fitInto(c.w, c.h, 100, 100, w, h);
        EXPECT_EQ(w, c.storedW) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.storedH) << c.w << " x " << c.h;
        // The stored size is shrunk again to fit the 100 x 84 picture area and centred there, with
        // the offset truncated. For example 75 x 100 becomes 63 x 84 (75 x 0.84 = 63), with dx =
        // (100 - 63) / 2 = 18.5, which gives 18.
        const TPictureRect r = pictureInCell(g, 200, 300, w, h);
        EXPECT_EQ(r.width, c.drawnW) << c.w << " x " << c.h;
        EXPECT_EQ(r.height, c.drawnH) << c.w << " x " << c.h;
        EXPECT_EQ(r.x, 200 + c.dx) << c.w << " x " << c.h;
        EXPECT_EQ(r.y, 300 + c.dy) << c.w << " x " << c.h;
    }
    int w, h;
    fitInto(300, 1, 100, 100, w, h); // 0.333 rounds to 0, kept at 1
    EXPECT_EQ(h, 1);
    fitInto(40, 5, 100, 100, w, h); // 12.5 rounds to the even 12
    EXPECT_EQ(h, 12);
}

TEST(GridLayout, ClicksFindTheFirstCellHoldingThePoint)
{
    const TGridGeometry g = browserGrid();
    // One column in a 145-wide client with HorizBorder 12. Cell 0 covers x 12..111 and y 4..103,
    // and cell 1 starts at y 108. Points on a border or past the content give -1.
    const TGridLayout l = layoutGrid(g, 3, 145);
    EXPECT_EQ(cellAt(g, l, 12, 4), 0);
    EXPECT_EQ(cellAt(g, l, 111, 103), 0);
    EXPECT_EQ(cellAt(g, l, 112, 50), -1) << "right of the column";
    EXPECT_EQ(cellAt(g, l, 50, 105), -1) << "the border between rows";
    EXPECT_EQ(cellAt(g, l, 50, 108), 1);
    EXPECT_EQ(cellAt(g, l, 50, 400), -1);
}

TEST(GridLayout, KeysSelectAndScrollByTheirRules)
{
    // One column of 100 x 100 cells in a client 145 x 330: three whole cells
    // fit, (330 - 4) div 104 = 3 make a page.
    const TGridGeometry g = browserGrid();
    const TGridLayout l = layoutGrid(g, 10, 145); // content height 1044
    // Each case starts from a selection and a scroll position and gives whether the key counts as
    // handled and where the selection and ViewY end. ViewY runs from 0 to 1044 - 330 = 714. A cell
    // scrolled into view from below gets its bottom border at the client bottom (cell 3: 4 + 3 x
    // 104 + 104 - 330 = 90). From above, its top border goes at the top (cell 4: 4 x 104 = 416).
    struct Case { const char* name; int selected, viewY; TGridKey key; bool handled; int newSelected, newViewY; };
    const Case cases[] = {
        {"Down moves by one in one column", 0, 0, TGridKey::Down, true, 1, 0},
        {"Down to a hidden cell scrolls it to the bottom", 2, 0, TGridKey::Down, true, 3, 4 + 3 * 104 + 104 - 330},
        {"Down on the last keeps it", 9, 714, TGridKey::Down, true, 9, 714},
        {"End on the last keeps it", 9, 714, TGridKey::End, true, 9, 714},
        {"End from the top scrolls to the end", 0, 0, TGridKey::End, true, 9, 714},
        {"Left on the first keeps it", 0, 0, TGridKey::Left, true, 0, 0},
        {"Up on the first keeps it", 0, 0, TGridKey::Up, true, 0, 0},
        {"Up to a hidden cell puts it at the top", 5, 520, TGridKey::Up, true, 4, 4 * 104},
        {"Right to a hidden cell scrolls it to the bottom", 2, 0, TGridKey::Right, true, 3, 90},
        {"Left to a hidden cell puts it at the top", 5, 600, TGridKey::Left, true, 4, 416},
        {"Page Down moves by a page", 1, 0, TGridKey::PageDown, true, 4, 4 + 4 * 104 + 104 - 330},
        {"Page Down with less than a page below keeps it", 8, 714, TGridKey::PageDown, true, 8, 714},
        {"Page Up with less than a page above keeps it", 2, 0, TGridKey::PageUp, true, 2, 0},
        {"Page Up moves by a page", 7, 714, TGridKey::PageUp, true, 4, 416},
        {"Home goes to the start", 7, 714, TGridKey::Home, true, 0, 0},
        {"Home with nothing selected selects the first", -1, 0, TGridKey::Home, true, 0, 0},
        {"arrows do nothing without a selection", -1, 0, TGridKey::Down, false, -1, 0},
        {"Page Down does nothing without a selection", -1, 0, TGridKey::PageDown, false, -1, 0},
    };
    for (const Case& c : cases) {
        TGridView v;
        v.count = 10;
        v.selected = c.selected;
        v.viewY = c.viewY;
        v.clientWidth = 145;
        v.clientHeight = 330;
        // A key that leaves the selection where it is still counts as handled. Only a missing
        // selection gives false, except for Home, which selects the first entry.
        EXPECT_EQ(gridKeyPress(g, l, v, c.key), c.handled) << c.name;
        EXPECT_EQ(v.selected, c.newSelected) << c.name;
        EXPECT_EQ(v.viewY, c.newViewY) << c.name;
        EXPECT_EQ(v.viewX, 0) << c.name;
    }
    EXPECT_EQ(gridPageSize(g, l, 330), 3);
    TGridView empty;
    empty.clientHeight = 330;
    EXPECT_FALSE(gridKeyPress(g, layoutGrid(g, 0, 145), empty, TGridKey::Home)) << "an empty grid raises nothing";
}

TEST(GridLayout, KeysInSeveralColumnsAndInOneRow)
{
    TGridGeometry g; // 100 x 100 cells, borders 4
    g.GridWidth = -1;
    // (420 - 4) div 104 = 4 columns, so Up and Down move by four entries, clamped at the ends as
    // the messages state.
    const TGridLayout l = layoutGrid(g, 10, 420); // 4 columns, 3 rows
    TGridView v{10, 5, 0, 0, 420, 1000};
    gridKeyPress(g, l, v, TGridKey::Up);
    EXPECT_EQ(v.selected, 1);
    gridKeyPress(g, l, v, TGridKey::Up);
    EXPECT_EQ(v.selected, 0) << "the larger of selected - columns and 0";
    v.selected = 7;
    gridKeyPress(g, l, v, TGridKey::Down);
    EXPECT_EQ(v.selected, 9) << "the smaller of selected + columns and count - 1";

    g.GridWidth = 0;
    // GridWidth 0 puts all ten cells in one row, 4 + 10 x 104 = 1044 wide, so the vertical keys
    // step by one entry.
    const TGridLayout row = layoutGrid(g, 10, 420); // content 1044 wide
    TGridView r{10, 2, 0, 0, 420, 200};
    gridKeyPress(g, row, r, TGridKey::Down);
    EXPECT_EQ(r.selected, 3) << "one row: Down is the next entry";
    gridKeyPress(g, row, r, TGridKey::Down);
    EXPECT_EQ(r.selected, 4);
    // Entry 4's cell starts at x 4 + 4 x 104 = 420, wholly right of the 420-wide client. ViewX
    // scrolls so that its right border meets the client edge: 524 - 420 = 104.
    EXPECT_EQ(r.viewX, 4 + 4 * 104 + 100 + 4 - 420) << "still hidden after ViewY: ViewX follows";
}

TEST(GridLayout, DeletingMovesTheSelectionByItsRule)
{
    // deleted and selected are indexes from before the deletion, and newCount is the number of
    // entries left. The result is the new selected index, or -1 when nothing remains or nothing
    // was selected.
    struct Case { int deleted, selected, newCount, expected; };
    const Case cases[] = {
        {1, 3, 4, 2}, // before the selection
        {4, 3, 4, 3}, // after it
        {3, 3, 4, 3}, // the selected one: the following entry
        {4, 4, 4, 3}, // the selected last one: the new last
        {0, 0, 0, -1},
        {2, -1, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectionAfterDelete(c.deleted, c.selected, c.newCount), c.expected)
            << c.deleted << " of " << c.selected;
}

TEST(PhotoFiles, TheMaskIsMatchedAsASubstring)
{
    struct Case { const char* name; bool photo; };
    // The name's extension is looked for inside one mask string. So partial extensions such as
    // "jp", or a bare ".", match. "s.png.txt" is judged by "txt", and a name without a dot never
    // matches.
    const Case cases[] = {
        {"A.JPG", true}, {"b.jpeg", true}, {"x.Jpe", true}, {"d.tar", true}, {"t.tga", true}, {"t.targa", true},
        {"c.txt", false}, {"e", false}, {"f.", true}, // "." lies in the mask too
        {"g.jp", true}, {"h.j", true}, {"i.xyz", false},
        {"p.webp", true}, {"q.HEIC", true}, {"r.heif", true}, {"s.png.txt", false}, {"u.pdf", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPhotoFile(c.name), c.photo) << c.name;
}

TEST(PhotoFiles, AFolderListsItsPlainPhotoFilesSortedWithoutRegardToCase)
{
    TempDir dir;
    // Photo names are mixed with a non-photo, a name without an extension and a hidden file. The
    // lines below add a directory named like a photo, a hidden directory, a dangling symlink and a
    // FIFO, and none of these may be listed.
    for (const char* name : {"A.JPG", "b.jpeg", "c.txt", "d.tar", "e", ".hidden.jpg", "C.png"})
        dir.write(name, "x");
    ::mkdir(dir.file("sub.jpg").c_str(), 0755);
    ::mkdir(dir.file(".hiddenfolder").c_str(), 0755);
    dir.write(".hiddenfolder/z.jpg", "x");
    ::symlink("nowhere.jpg", dir.file("broken.jpg").c_str());
    ::mkfifo(dir.file("pipe.jpg").c_str(), 0644);

    // Only the four visible regular files with photo extensions remain, ordered with case ignored
    // (A, b, C, d). Each caption is the bare file name in upper case.
    const std::vector<std::string> paths = ListPhotoFolder(dir.path());
    EXPECT_EQ(paths, (std::vector<std::string>{dir.file("A.JPG"), dir.file("b.jpeg"), dir.file("C.png"),
                                               dir.file("d.tar")}));
    std::vector<std::string> captions;
    for (const std::string& p : paths)
        captions.push_back(PhotoCaption(p));
    EXPECT_EQ(captions, (std::vector<std::string>{"A.JPG", "B.JPEG", "C.PNG", "D.TAR"}));
    // A folder that does not exist lists as empty rather than failing.
    EXPECT_TRUE(ListPhotoFolder(dir.file("missing")).empty());

    // Names that differ only in case both stay reachable.
    TempDir twins;
    twins.write("a.jpg", "1");
    twins.write("A.JPG", "2");
    const std::vector<std::string> both = ListPhotoFolder(twins.path());
    ASSERT_EQ(both.size(), 2u);
    // Different contents show the two entries are distinct files, not one name listed twice.
    EXPECT_NE(readFileBytes(both[0]), readFileBytes(both[1]));
}

TEST(PrintLayout, APhotoIsCentredOnTheSheet)
{
    // Landscape A4 at 100 pixels per inch without offsets: W 100, H 75 lands
    // 98.5 mm from the left and 67.5 mm from the top.
    const int pw = 1169, ph = 827; // 297 x 210 mm at 100 dpi
    // The photo is W x H mm, centred on the sheet: (297 - 100) / 2 = 98.5 mm and (210 - 75) / 2 =
    // 67.5 mm. Millimetres become pixels at pw / 297 and ph / 210 per mm, then rounded.
    const TPrintRect r = photoPrintRect(true, 100, 75, pw, ph, 0, 0);
    EXPECT_DOUBLE_EQ(r.leftMM, 98.5);
    EXPECT_DOUBLE_EQ(r.topMM, 67.5);
    EXPECT_EQ(r.left, 388);   // 1169 / 297 x 98.5 = 387.7
    EXPECT_EQ(r.top, 266);    // 827 / 210 x 67.5 = 265.8
    EXPECT_EQ(r.right, 781);  // x 198.5 = 781.3
    EXPECT_EQ(r.bottom, 561); // x 142.5 = 561.2
    // The last two arguments are pixel offsets subtracted from the edges: 388 - 20 = 368 and 561 -
    // 30 = 531.
    const TPrintRect shifted = photoPrintRect(true, 100, 75, pw, ph, 20, 30);
    EXPECT_EQ(shifted.left, 368);
    EXPECT_EQ(shifted.bottom, 531);
    // Portrait swaps the sheet's sides: (210 - 100) / 2 = 55 and (297 - 75) / 2 = 111.
    const TPrintRect portrait = photoPrintRect(false, 100, 75, 827, 1169, 0, 0);
    EXPECT_DOUBLE_EQ(portrait.leftMM, 55);
    EXPECT_DOUBLE_EQ(portrait.topMM, 111);
    // Halves go to the even neighbour: 2 pixels per mm, left 0.25 mm -> 0.5 -> 0.
    EXPECT_EQ(photoPrintRect(true, 296.5, 210, 594, 420, 0, 0).left, 0);

    // proportionalSide scales the given side by the picture's other dimension over this one, here
    // 100 x 3000 / 4000. It returns text: a whole result has no decimals, and 100 / 3 shows
    // fifteen significant digits.
    EXPECT_EQ(proportionalSide(100, 4000, 3000), "75");
    EXPECT_EQ(proportionalSide(100, 3, 1), "33.3333333333333");
}
