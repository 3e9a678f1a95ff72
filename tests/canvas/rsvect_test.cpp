// The page canvas as a widget on the offscreen platform: real mouse and key
// events through the view's mapping, and what it paints (objects in z-order,
// grips with the inverting pen, snap guides, the plain stretch while dragging).
#include "canvas/fvrsvect.h"
#include "tests/canvas/canvastest.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A 24-bit bitmap of w x h in one colour, used for the page and for photo bitmaps.
TRasterBitmap solid(int w, int h, TColor c)
{
    TRasterBitmap b(w, h, TPixelFormat::pf24bit);
    b.fill(c);
    return b;
}


// The channel-wise complement that the grips' inverting pen gives over a colour.
QColor inverted(const QColor& c)
{
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

// Red and Blue are compared with Qt::red and Qt::blue in the shots, so these must stay pure
// colours.
const TColor Red = rgbColor(255, 0, 0), Blue = rgbColor(0, 0, 255), Grey = rgbColor(128, 128, 128);
// Guide pixels are counted by exact match with this colour, so the tests expect guides drawn in it
// without blending.
const QColor GuideColour(230, 0, 126);

// A page canvas as the main window sets it up, of a given client size, showing
// a white page of bw x bh, with the object tool on.
struct Page
{
    // canvas is declared first because vp and layer are initialised from it, and members
    // initialise in declaration order.
    std::unique_ptr<TfvRSVect> canvas = std::make_unique<TfvRSVect>();
    QWidget* vp = canvas->viewport();
    TVectLayer& layer = canvas->Layer();

    // No border and no scroll bars, so the client area is cw x ch, and at 100 % a centred page
    // sits at ((cw - bw) / 2, (ch - bh) / 2): (100, 100) for 600 x 500 with 400 x 300.
    Page(int cw, int ch, int bw, int bh)
    {
        canvas->SetBorderStyle(bsNone);
        canvas->SetScrollBars(ssNone);
        canvas->SetBackground(0xFFFFFF);
        canvas->SetBackgroundStyle(rsbsChessboard);
        canvas->SetCenter(true);
        canvas->resize(cw, ch);
        canvas->SetBitmap(solid(bw, bh, 0xFFFFFF));
        canvas->SnapDistance = 5;
        canvas->show();
        // Waits for exposure so that later grabs and synthetic events reach a shown viewport.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->Update();
        // The object tool is switched on last; TheViewsOwnSelectionUntilTheObjectToolIsOn switches
        // it off again to test the view's own selection.
        layer.SetInteraction(viSelectObjects);
    }

    // Adds a bitmap object at r in the given style, with a one-colour bitmap of r's size, and
    // returns its handle.
    int photo(TPixelRect r, TColor colour, uint8_t style = PhotoStyle)
    {
        const int h = layer.AddObject();
        layer.SetObjectKind(h, okBitmap);
        layer.SetObjectRect(h, r);
        // +1 because r's right and bottom are inclusive: {20, 20, 59, 59} gives a 40 x 40 bitmap.
        const TRasterBitmap b = solid(r.Right - r.Left + 1, r.Bottom - r.Top + 1, colour);
        layer.SetObjectBitmap(h, &b);
        layer.SetObjectStyle(h, style);
        return h;
    }

    // Grabs the viewport, whose pixels use the same client coordinates that at() returns.
    QImage shot() const { return vp->grab().toImage(); }
    // The client point of a bitmap point.
    QPoint at(int x, int y) const { return QPoint(canvas->BitmapToScreenX(x), canvas->BitmapToScreenY(y)); }

    // Presses at the first point, moves through the rest and releases at the last; a single point
    // gives a press and release with no move.
    void drag(const QList<QPoint>& points, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(vp, Qt::LeftButton, mods, points.front());
        for (int i = 1; i < points.size(); ++i)
            QTest::mouseMove(vp, points[i]);
        QTest::mouseRelease(vp, Qt::LeftButton, mods, points.back());
    }
};

TEST(PageCanvas, DragsFollowTheZoomScrollAndCentring)
{
    // 200 %, scrolled to (100, 50): the object's corner (100, 100) is at client (100, 150).
    Page page(600, 500, 400, 300);
    const int h = page.photo({100, 100, 199, 149}, Red);
    page.layer.SelectObject(h);
    page.canvas->SetZoom(200);
    page.canvas->SetViewXY(100, 50);
    // Client = zoom × bitmap - view offset: 2 × 100 - 100 = 100 and 2 × 100 - 50 = 150.
    ASSERT_EQ(page.at(100, 100), QPoint(100, 150));
    // At 200 % each step of one client pixel is half a bitmap pixel.
    page.drag({{150, 170}, {151, 170}, {152, 171}, {153, 172}});
    EXPECT_EQ(page.layer.GetObjectRect(h), (TPixelRect{100, 100, 199, 149})) << "half pixels round to nothing";
    // A drag of (10, 20) client pixels is (5, 10) bitmap pixels at 200 %.
    page.drag({{150, 170}, {160, 190}});
    EXPECT_EQ(page.layer.GetObjectRect(h), (TPixelRect{105, 110, 204, 159}));

    // 50 %, centred: the 200 x 150 picture sits at (200, 175); each client pixel is two bitmap pixels.
    page.canvas->SetZoom(50);
    // At 50 % the picture is 200 x 150, centred in 600 x 500: (600 - 200) / 2 = 200 across and
    // (500 - 150) / 2 = 175 down.
    ASSERT_EQ(page.canvas->OffsetX(), 200);
    // 200 + 105 / 2 = 252.5 lands on 252, and 175 + 110 / 2 = 230.
    ASSERT_EQ(page.at(105, 110), QPoint(252, 230));
    page.drag({{260, 235}, {261, 235}, {262, 238}});
    // (2, 3) client pixels are (4, 6) bitmap pixels: 105 + 4 = 109 and 110 + 6 = 116.
    EXPECT_EQ(page.layer.GetObjectRect(h), (TPixelRect{109, 116, 208, 165}));
    // Beyond the page the drag stops at its last column and row.
    page.drag({{260, 238}, {900, 900}});
    // The page's last column, bitmap 399, is at client 200 + 399 / 2 = 399, so the move counts 399
    // - 260 = 139 client pixels, which is 278 bitmap pixels.
    EXPECT_EQ(page.layer.GetObjectRect(h).Left, 109 + 2 * (399 - 260));
    // A drag that moves the object marks it "CHG".
    EXPECT_EQ(page.layer.GetObjectName(h), "CHG");
}

TEST(PageCanvas, GripsCaptionsAndStillDragsThroughRealEvents)
{
    struct Row
    {
        const char* what;
        TPixelRect rect;
        uint8_t style;
        QList<TViewPoint> drag; // bitmap points
        TPixelRect after;
        const char* name;
    };
    // The 300 x 225 photo has the 4:3 shape of its 400 x 300 source. Dragging its top-left grip to
    // x 199 makes it 200 wide, and the height follows the source: 200 × 3 / 4 = 150, so the top is
    // 324 - 150 = 174 whatever the pointer's y of 130.
    const Row rows[] = {
        {"a 400 x 300 photo's top-left grip to width 200", {100, 100, 399, 324}, PhotoStyle,
         {{100, 100}, {150, 120}, {199, 130}}, {199, 174, 399, 324}, "CHG"},
        {"a caption's grip does not resize it", {100, 100, 199, 129}, CaptionStyle,
         {{199, 129}, {250, 180}}, {100, 100, 199, 129}, ""},
        {"a caption moves", {100, 100, 199, 129}, CaptionStyle, {{150, 110}, {170, 140}}, {120, 130, 219, 159}, "CHG"},
        {"press and release inside: a change, no mark", {100, 100, 199, 149}, PhotoStyle, {{150, 120}},
         {100, 100, 199, 149}, ""},
    };
    for (const Row& r : rows) {
        Page page(600, 500, 500, 400);
        // The source size attached to the photo, which the grip resize in the first row follows.
        SourcePicture source(400, 300);
        const int h = page.photo(r.rect, Red, r.style);
        page.layer.SetObjectData(h, &source);
        page.layer.SelectObject(h);
        int changes = 0;
        // Counts change notifications for this row only.
        page.layer.OnVectorialChanged = [&] { ++changes; };
        QList<QPoint> points;
        for (const TViewPoint& p : r.drag)
            points << page.at(p.x, p.y);
        page.drag(points);
        EXPECT_EQ(page.layer.GetObjectRect(h), r.after) << r.what;
        EXPECT_EQ(page.layer.GetObjectName(h), r.name) << r.what;
        // Every row notifies exactly once, including the caption grip drag that leaves the
        // rectangle as it was and the bare click.
        EXPECT_EQ(changes, 1) << r.what;
    }
}

TEST(PageCanvas, SnapGuidesShowDuringTheDragAndLeaveNoTrace)
{
    Page page(600, 500, 400, 300); // the page at (100, 100)
    // B, the grey photo whose edges the guides follow; its top is 98.
    page.photo({50, 98, 150, 299}, Grey);
    const int a = page.photo({250, 200, 349, 249}, Red);
    page.layer.SelectObject(a);
    const TRasterBitmap before = page.canvas->Bitmap();
    int changes = 0;
    page.layer.OnVectorialChanged = [&] { ++changes; };

    auto guidePixels = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == GuideColour;
        return n;
    };
    // Client (400, 320) is bitmap (300, 220), which is inside A.
    QTest::mousePress(page.vp, Qt::LeftButton, {}, QPoint(400, 320));
    QTest::mouseMove(page.vp, QPoint(305, 220)); // A's top-left to (155, 100)
    // Within SnapDistance 5 the top snaps from 100 to B's top 98 and the left settles at 160; the
    // size stays 100 x 50.
    EXPECT_EQ(page.layer.GetObjectRect(a), (TPixelRect{160, 98, 259, 147}));
    const QImage during = page.shot();
    int onEdge = 0; // along B's right edge (bitmap x 150) and A's left edge (160)
    // Bitmap rows 120 to 290 give 170 client rows at 100 %, so 340 checks over the two columns;
    // more than 100 of them must be guide-coloured.
    for (int y = page.at(0, 120).y(); y < page.at(0, 290).y(); ++y)
        onEdge += (during.pixelColor(page.at(150, 0).x(), y) == GuideColour)
                  + (during.pixelColor(page.at(160, 0).x(), y) == GuideColour);
    EXPECT_GT(onEdge, 100);
    QTest::mouseRelease(page.vp, Qt::LeftButton, {}, QPoint(305, 220));
    // After release, no pixel in the whole viewport has the guide colour.
    EXPECT_EQ(guidePixels(page.shot()), 0);
    // The guides appear only on screen, and the page bitmap keeps its pixels.
    EXPECT_TRUE(page.canvas->Bitmap().samePixels(before)) << "nothing is drawn into the page";
    // The whole drag, from press to release, counts as one change.
    EXPECT_EQ(changes, 1);
}

TEST(PageCanvas, PaintsObjectsInZOrderWithInvertingGrips)
{
    Page page(400, 300, 200, 150); // the page at (100, 75)
    const int lower = page.photo({20, 20, 79, 79}, Red);
    const int upper = page.photo({50, 50, 109, 109}, Blue);
    QImage img = page.shot();
    EXPECT_EQ(img.pixelColor(page.at(30, 30)), Qt::red);
    EXPECT_EQ(img.pixelColor(page.at(60, 60)), Qt::blue) << "the upper object covers the lower";
    EXPECT_EQ(img.pixelColor(page.at(150, 140)), Qt::white);
    // BringAbove puts lower over upper, so the overlap at (60, 60) turns red.
    page.layer.BringAbove(lower, upper);
    EXPECT_EQ(page.shot().pixelColor(page.at(60, 60)), Qt::red);
    // SendBelow(lower, -1) puts it under upper again; the grip checks that expect blue where both
    // overlap depend on this.
    page.layer.SendBelow(lower, -1);

    // Grips: corner squares x - 4 .. x + 3 and a centre diamond, inverted.
    page.layer.SelectObject(upper);
    img = page.shot();
    const QPoint tl = page.at(50, 50);
    // (46, 46) is on the square's outline and over the lower red object, so it shows inverted red.
    EXPECT_EQ(img.pixelColor(tl + QPoint(-4, -4)), inverted(Qt::red)) << "outline over the lower object";
    EXPECT_EQ(img.pixelColor(tl + QPoint(3, 0)), inverted(Qt::blue));
    EXPECT_EQ(img.pixelColor(tl + QPoint(-1, -1)), Qt::red) << "inside the square nothing changes";
    EXPECT_EQ(img.pixelColor(tl + QPoint(4, 0)), Qt::blue) << "the square ends at x + 3";
    const QPoint centre = tl + QPoint(30, 30); // 60 pixels wide: left + 60 div 2
    EXPECT_EQ(img.pixelColor(centre + QPoint(2, -2)), inverted(Qt::blue)) << "on the diamond's edge";
    // The diamond's middle is not drawn over, so the centre keeps the object's colour.
    EXPECT_EQ(img.pixelColor(centre), Qt::blue);
    page.layer.DeselectAll();
    EXPECT_EQ(page.shot().pixelColor(tl + QPoint(-4, -4)), Qt::red) << "deselecting restores the picture";

    // Invisible objects are not drawn; an object without a bitmap shows its outline and diagonals.
    page.layer.SetObjectStyle(upper, osSelectable | osMoveable);
    const int empty = page.layer.AddObject();
    page.layer.SetObjectKind(empty, okBitmap);
    page.layer.SetObjectRect(empty, {130, 20, 179, 69});
    // Partly off the page: not drawn on the surroundings.
    page.photo({-20, 100, 29, 140}, Red);
    img = page.shot();
    // (60, 60) now shows the lower object, and (100, 100), which was upper's, shows the white
    // page.
    EXPECT_EQ(img.pixelColor(page.at(60, 60)), Qt::red);
    EXPECT_EQ(img.pixelColor(page.at(100, 100)), Qt::white);
    EXPECT_EQ(img.pixelColor(page.at(130, 40)), Qt::black);
    EXPECT_EQ(img.pixelColor(page.at(140, 30)), Qt::black);
    EXPECT_EQ(img.pixelColor(page.at(150, 30)), Qt::white);
    EXPECT_EQ(img.pixelColor(page.at(0, 120)), Qt::red);
    // The page starts at x 0, so x -5 is the chessboard surroundings.
    EXPECT_NE(img.pixelColor(page.at(-5, 120)), Qt::red);
}

TEST(PageCanvas, ChangesInPlaceShowOnceHandedBack)
{
    Page page(400, 300, 200, 150);
    const int a = page.photo({20, 20, 59, 59}, Red);
    const int b = page.photo({80, 20, 119, 59}, Red); // shares a's pool entry
    EXPECT_EQ(page.shot().pixelColor(page.at(30, 30)), Qt::red);
    // Fills the pooled bitmap in place and hands it back with SetObjectBitmap; after that, both
    // objects using the entry show blue.
    TRasterBitmap* shared = page.layer.GetObjectBitmap(a);
    shared->fill(Blue);
    page.layer.SetObjectBitmap(a, shared);
    QImage img = page.shot();
    EXPECT_EQ(img.pixelColor(page.at(30, 30)), Qt::blue);
    EXPECT_EQ(img.pixelColor(page.at(90, 30)), Qt::blue) << "the other user of the entry too";
    // This time b's bitmap and the page are changed in place with only canvas->Update after them,
    // and the shot still shows both changes.
    page.layer.GetObjectBitmap(b)->fill(Red);
    page.canvas->Bitmap().fill(Grey);
    page.canvas->Update();
    img = page.shot();
    EXPECT_EQ(img.pixelColor(page.at(30, 30)), Qt::red);
    EXPECT_EQ(img.pixelColor(page.at(150, 100)), QColor(128, 128, 128)) << "the page as changed";
}

TEST(PageCanvas, AbsurdObjectsPaintAndHitWithoutHarm)
{
    Page page(400, 300, 200, 150);
    const int huge = page.photo({0, 0, 99, 99}, Red);
    // -2147483647 - 1 is the smallest int, written without a literal too large for int.
    page.layer.SetObjectRect(huge, {-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647});
    const int text = page.layer.AddObject();
    page.layer.SetObjectKind(text, okText);
    page.layer.ChangeObject(text, [](TVectObject& o) {
        o.Text = "far";
        o.Font->Height = -2147483647 - 1;
        std::memset(o.Font->FaceName, 'x', sizeof o.Font->FaceName); // no terminating zero
    });
    page.layer.SelectObject(huge);
    page.layer.SelectObject(text);
    // A resampling filter is set before the shot, so the absurd sizes also go through the filtered
    // stretch.
    page.canvas->BitmapResampleFilter = TResampleFilter::rfTriangle;
    const QImage img = page.shot();
    // The huge rectangle covers every page point, so (150, 140) is red.
    EXPECT_EQ(img.pixelColor(page.at(150, 140)), Qt::red) << "the whole page covered";
    // At 5000 % the shot must still paint, and the point (10, 10) must still hit an object.
    page.canvas->SetZoom(5000);
    page.shot();
    EXPECT_NE(page.canvas->FindObjectAt(10, 10), NoObject);
}

TEST(PageCanvas, RubberBandFromRightToLeftAndItsInvertedOutline)
{
    Page page(400, 300, 200, 150);
    const int a = page.photo({20, 20, 59, 59}, Red);
    const int b = page.photo({80, 20, 119, 59}, Blue);
    const int c = page.photo({20, 90, 59, 129}, Red);
    int selectEvents = 0;
    page.layer.OnSelectObject = [&] { ++selectEvents; };
    // The press is right of and below all three objects; the band grows up and to the left, to
    // (10, 10).
    QTest::mousePress(page.vp, Qt::LeftButton, {}, page.at(125, 65));
    QTest::mouseMove(page.vp, page.at(10, 10));
    // The band 10..125 x 10..65 holds a and b whole, while c, starting at y 90, is outside;
    // selection happens during the move, before release.
    EXPECT_EQ(page.layer.SelectedCount(), 2);
    EXPECT_TRUE(page.layer.IsSelected(a) && page.layer.IsSelected(b) && !page.layer.IsSelected(c));
    // One select event per object selected.
    EXPECT_EQ(selectEvents, 2);
    // The band's outline inverts the white page along its edge.
    EXPECT_EQ(page.shot().pixelColor(page.at(70, 10)), Qt::black);
    QTest::mouseRelease(page.vp, Qt::LeftButton, {}, page.at(10, 10));
    // Release removes the band's outline and keeps the selection.
    EXPECT_EQ(page.shot().pixelColor(page.at(70, 10)), Qt::white);
    EXPECT_EQ(page.layer.SelectedCount(), 2);
}

TEST(PageCanvas, ThePlainStretchWhileDragging)
{
    Page page(300, 200, 200, 150);
    // A 10 x 10 black and white checkerboard, stretched 5 times onto the 50 x 50 photo so that a
    // filter visibly changes it.
    TRasterBitmap checker(10, 10, TPixelFormat::pf24bit);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            checker.setPixel(x, y, (x + y) % 2 ? 0xFFFFFF : 0);
    // The photo's one-colour bitmap is replaced by the checker straight after.
    const int h = page.photo({20, 20, 69, 69}, 0);
    page.layer.SetObjectBitmap(h, &checker);
    page.layer.SelectObject(h);
    // A patch of the stretched checker, away from the object's edges and corner grips.
    const QRect area(page.at(22, 22), page.at(60, 40));
    const QImage plain = page.shot().copy(area);
    page.canvas->BitmapResampleFilter = TResampleFilter::rfLanczos3;
    const QImage filtered = page.shot().copy(area);
    // Lanczos3 changes the stretched checker, so the two shots tell filtered from plain.
    EXPECT_NE(filtered, plain);
    QTest::mousePress(page.vp, Qt::LeftButton, {}, page.at(45, 45));
    // While the button is down over the selected object, the plain stretch is drawn.
    EXPECT_EQ(page.shot().copy(area), plain) << "a drag in progress draws without the filter";
    QTest::mouseRelease(page.vp, Qt::LeftButton, {}, page.at(45, 45));
    EXPECT_EQ(page.shot().copy(area), filtered);
}

TEST(PageCanvas, TheViewsOwnSelectionUntilTheObjectToolIsOn)
{
    Page page(400, 300, 200, 150);
    // Object tool off; the view's own rectangle selection, on bitmap coordinates, takes the mouse.
    page.layer.SetInteraction(0);
    page.canvas->SetSelectionBase(rssbBitmap);
    page.canvas->SetMouseInteract(miSelect);
    const int h = page.photo({20, 20, 59, 59}, Red);
    page.drag({page.at(10, 10), page.at(70, 70)});
    EXPECT_TRUE(page.canvas->HasSelection()) << "a rectangle selection of the view";
    EXPECT_EQ(page.layer.SelectedCount(), 0);

    page.canvas->SetInteraction(viSelectObjects);
    EXPECT_EQ(page.canvas->MouseInteract(), 0u) << "the object tool takes the mouse";
    page.canvas->ClearSelection();
    page.drag({page.at(10, 10), page.at(70, 70)});
    EXPECT_FALSE(page.canvas->HasSelection());
    EXPECT_TRUE(page.layer.IsSelected(h));
    page.canvas->SetMouseInteract(miSelect);
    EXPECT_EQ(page.layer.Interaction(), 0u) << "and gives it back when the view's own is switched on";
}

TEST(PageCanvas, AltWithArrowsNudgesTheSelection)
{
    Page page(400, 300, 200, 150);
    const int h = page.photo({20, 20, 59, 59}, Red);
    int changes = 0;
    page.layer.OnVectorialChanged = [&] { ++changes; };
    page.canvas->setFocus();
    // With nothing selected, Alt+Right changes nothing and sends no notification.
    QTest::keyClick(page.canvas.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(changes, 0) << "nothing selected";
    page.layer.SelectObject(h);
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        TViewPoint topLeft;
    };
    // Alt moves by 1 and Alt+Shift by 10; plain Up and Ctrl+Alt+Up leave the object where it is.
    const Key keys[] = {{Qt::Key_Right, Qt::AltModifier, {21, 20}},
                        {Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier, {21, 30}},
                        {Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier, {11, 30}},
                        {Qt::Key_Up, Qt::AltModifier, {11, 29}},
                        {Qt::Key_Up, Qt::NoModifier, {11, 29}},
                        {Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, {11, 29}}};
    for (const Key& k : keys) {
        QTest::keyClick(page.canvas.get(), k.key, k.mods);
        EXPECT_EQ(page.layer.GetObjectLeft(h), k.topLeft.x);
        EXPECT_EQ(page.layer.GetObjectTop(h), k.topLeft.y);
    }
    // One notification per key that moved the object: four of the six.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(page.layer.GetObjectName(h), "CHG");
}

} // namespace
