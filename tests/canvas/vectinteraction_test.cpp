// The mouse rules of the page canvas without a window: press, move and
// release in client pixels through a view mapping, the grips, moving with
// snapping and the grid, resizing with the photo's proportions, and nudging.
#include "canvas/layer/vectinteraction.h"
#include "tests/canvas/canvastest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A layer with the page canvas's interaction, shown through a mapping.
struct Canvas
{
    TVectLayer layer;
    TfvVectInteraction mouse{layer};
    TViewMapping view = viewLayout(1000, 1000, 100, 1000, 1000, false);
    int selectEvents = 0, changedEvents = 0;

    Canvas()
    {
        layer.SetInteraction(viSelectObjects);
        layer.OnSelectObject = [this] { ++selectEvents; };
        layer.OnVectorialChanged = [this] { ++changedEvents; };
        mouse.SnapDistance = 5;
    }

    int place(int x1, int y1, int x2, int y2, uint8_t style = PhotoStyle)
    {
        const int h = layer.AddObject();
        layer.SetObjectKind(h, okBitmap);
        layer.SetObjectRect(h, {x1, y1, x2, y2});
        layer.SetObjectStyle(h, style);
        return h;
    }

    void zoom(double z) { view = viewLayout(1000, 1000, z, 2000, 2000, false); }

    // A left-button drag through the points, with a move event at each.
    void drag(const std::vector<TViewPoint>& points, bool shift = false)
    {
        mouse.Press(points.front(), view);
        for (size_t i = 1; i < points.size(); ++i)
            mouse.Move(points[i], view);
        mouse.Release(points.back(), view, shift);
    }
    void click(TViewPoint p, bool shift = false) { drag({p}, shift); }

    TPixelRect rect(int h) const { return layer.GetObjectRect(h); }
};

TEST(VectInteraction, DeltasFollowTheZoomAndTheSelectionMovesTogether)
{
    Canvas c;
    const int a = c.place(100, 100, 199, 149);
    c.layer.SelectObject(a);

    // At 200 % one client pixel per move is half a bitmap pixel, rounded to 0.
    c.zoom(200);
    c.drag({{300, 250}, {301, 250}, {302, 251}, {303, 252}});
    EXPECT_EQ(c.rect(a), (TPixelRect{100, 100, 199, 149}));
    // Two client pixels in one move are one bitmap pixel.
    c.drag({{300, 250}, {302, 252}});
    EXPECT_EQ(c.rect(a), (TPixelRect{101, 101, 200, 150}));

    // At 50 % each client pixel moves the object by 2 bitmap pixels.
    c.zoom(50);
    c.drag({{60, 60}, {61, 60}, {62, 63}});
    EXPECT_EQ(c.rect(a), (TPixelRect{105, 107, 204, 156}));

    // Two selected objects move by the same deltas and never snap; one alone snaps.
    c.zoom(100);
    c.layer.SetObjectRect(a, {100, 100, 199, 149});
    const int b = c.place(500, 100, 599, 149);
    c.place(220, 100, 319, 199); // an anchor in reach of a's top-right corner
    c.layer.SelectObject(b);
    c.drag({{150, 120}, {160, 120}});
    EXPECT_EQ(c.rect(a), (TPixelRect{110, 100, 209, 149})) << "two selected: no snap";
    EXPECT_EQ(c.rect(b), (TPixelRect{510, 100, 609, 149}));
    c.layer.DeselectObject(b);
    c.drag({{160, 120}, {162, 120}});
    EXPECT_EQ(c.rect(a), (TPixelRect{111, 100, 210, 149})) << "alone it snaps beside the anchor, 10 pixels off";
}

TEST(VectInteraction, SnappingToTheCornersOfOtherObjects)
{
    struct Row
    {
        const char* what;
        int snapDistance;
        TViewPoint to; // where the move puts A's top-left corner
        TPixelRect after;
    };
    // B occupies (50, 98)-(150, 300); A is 100 x 50.
    const Row rows[] = {
        {"beside B, tops aligned, 10 pixels apart", 5, {155, 100}, {160, 98, 259, 147}},
        {"distance 0: capture still 10, corners meet", 0, {141, 100}, {150, 98, 249, 147}},
        {"distance 0: 10 to the right is in reach", 0, {160, 100}, {150, 98, 249, 147}},
        {"distance 0: 10 to the left is out of reach", 0, {140, 100}, {140, 100, 239, 149}},
        {"distance 5: capture 14", 5, {137, 100}, {160, 98, 259, 147}},
        {"distance 5: 14 to the right is in reach", 5, {164, 100}, {160, 98, 259, 147}},
        {"distance 5: 14 to the left is out of reach", 5, {136, 100}, {136, 100, 235, 149}},
        {"distance 20: capture 30, gap 40", 20, {121, 90}, {190, 98, 289, 147}},
        // Zone 0 aligns the left edges, then zone 2 the right ones: the last match decides.
        {"like corners: the right edges align last", 5, {45, 102}, {51, 98, 150, 147}},
        {"below B, 10 apart, right edges aligned last", 5, {58, 305}, {51, 310, 150, 359}},
        {"far away: no snap", 5, {500, 500}, {500, 500, 599, 549}},
    };
    for (const Row& r : rows) {
        Canvas c;
        c.mouse.SnapDistance = r.snapDistance;
        c.place(50, 98, 150, 300);
        const int a = c.place(600, 600, 699, 649);
        c.layer.SelectObject(a);
        c.mouse.MoveObject(a, r.to.x - 600, r.to.y - 600);
        EXPECT_EQ(c.rect(a), r.after) << r.what;
    }
}

TEST(VectInteraction, TheLastMatchDecidesAndTheZonesStayPut)
{
    Canvas c;
    // Two objects in reach of A's top-left zone: the higher handle wins.
    const int first = c.place(0, 0, 99, 99);   // bottom-right corner (99, 99)
    const int second = c.place(110, 0, 209, 95); // bottom-left corner (110, 95)
    const int a = c.place(500, 500, 549, 549);
    c.layer.SelectObject(a);
    c.mouse.MoveObject(a, 103 - 500, 101 - 500); // A's top-left at (103, 101)
    // second's bottom-left (110, 95) against A's top-left: below it, left edges aligned.
    EXPECT_EQ(c.rect(a), (TPixelRect{110, 105, 159, 154}));

    // Snapping also ignores the order of the stack and the style of the others.
    c.layer.BringAbove(first, -1);
    c.layer.SetObjectStyle(second, 0);
    c.mouse.MoveObject(a, 103 - 110, 101 - 105);
    EXPECT_EQ(c.rect(a), (TPixelRect{110, 105, 159, 154}));

    // The grid puts X1 and Y1 on multiples of 10, dividing toward zero; snapping follows.
    Canvas g;
    g.mouse.SnaptoGrid = true;
    const int o = g.place(0, 0, 49, 49);
    g.layer.SelectObject(o);
    g.mouse.MoveObject(o, 37, 52);
    EXPECT_EQ(g.rect(o), (TPixelRect{30, 50, 79, 99}));
    g.mouse.MoveObject(o, -37, -59); // to (-7, -9)
    EXPECT_EQ(g.rect(o), (TPixelRect{0, 0, 49, 49}));
    g.mouse.MoveObject(o, -15, 0); // to -15: -10, not -20
    EXPECT_EQ(g.rect(o).Left, -10);
}

TEST(VectInteraction, ResizingKeepsThePhotosProportions)
{
    Canvas c;
    SourcePicture photo(400, 300);
    const int h = c.place(100, 100, 399, 324);
    c.layer.SetObjectData(h, &photo);
    c.layer.SelectObject(h);

    // Top-left grip dragged until X2 - X1 = 200: the top follows, Y1 = Y2 - 150.
    c.drag({{100, 100}, {199, 130}});
    EXPECT_EQ(c.rect(h), (TPixelRect{199, 174, 399, 324}));
    EXPECT_EQ(c.layer.GetObjectName(h), "CHG");
    // Bottom-right grip: the bottom follows the width. Only down: nothing changes.
    c.drag({{399, 324}, {399, 400}});
    EXPECT_EQ(c.rect(h), (TPixelRect{199, 174, 399, 324}));
    c.drag({{399, 324}, {439, 324}});
    EXPECT_EQ(c.rect(h), (TPixelRect{199, 174, 439, 354}));
    // Top-right grip moves Y1, bottom-left moves Y2.
    c.drag({{439, 174}, {399, 174}});
    EXPECT_EQ(c.rect(h), (TPixelRect{199, 204, 399, 354}));
    c.drag({{199, 354}, {239, 354}});
    EXPECT_EQ(c.rect(h), (TPixelRect{239, 204, 399, 324}));

    struct Row
    {
        const char* what;
        bool userData;
        int sourceW, sourceH; // of the user data
        int bitmapW, bitmapH; // of the pool bitmap, 0 for none
        bool keep;
        int bottomAfter; // the bottom-right grip dragged from (199, 149) to (299, 149) on (100, 100)-(199, 149)
    };
    const Row rows[] = {
        {"user data 2:1", true, 200, 100, 10, 10, true, 100 + 100},
        {"no user data: the pool bitmap's 4:3", false, 0, 0, 40, 30, true, 100 + 149},
        {"user data without a size: the pool bitmap", true, 0, 300, 40, 30, true, 100 + 149},
        {"neither: free", false, 0, 0, 0, 0, true, 149},
        {"proportions off", true, 200, 100, 10, 10, false, 149},
    };
    for (const Row& r : rows) {
        Canvas k;
        k.mouse.KeepBitMapAspectRatio = r.keep;
        SourcePicture source(r.sourceW, r.sourceH);
        const int o = k.place(100, 100, 199, 149);
        if (r.userData)
            k.layer.SetObjectData(o, &source);
        if (r.bitmapW) {
            const TRasterBitmap b(r.bitmapW, r.bitmapH, TPixelFormat::pf24bit);
            k.layer.SetObjectBitmap(o, &b);
        }
        k.layer.SelectObject(o);
        k.drag({{199, 149}, {299, 149}});
        EXPECT_EQ(k.rect(o), (TPixelRect{100, 100, 299, r.bottomAfter})) << r.what;
    }
}

TEST(VectInteraction, GripsAndWhatAPressStarts)
{
    Canvas c;
    const int h = c.place(100, 100, 199, 149);
    EXPECT_EQ(c.mouse.GripAt(100, 100, c.view), NoGrip) << "only selected objects have grips";
    c.layer.SelectObject(h);
    struct Row
    {
        TViewPoint p;
        int mode;
    };
    const Row rows[] = {{{100, 100}, dmTopLeft},   {{96, 96}, dmTopLeft},       {{95, 100}, dmNone},
                        {{202, 152}, dmBottomRight}, {{199, 100}, dmTopRight}, {{100, 149}, dmBottomLeft},
                        {{150, 120}, dmMove},        {{199, 120}, dmNone},     {{150, 160}, dmNone}};
    for (const Row& r : rows) {
        const int pos = c.mouse.GripAt(r.p.x, r.p.y, c.view);
        EXPECT_EQ(c.mouse.DragMode, r.mode) << r.p.x << "," << r.p.y;
        EXPECT_EQ(pos, r.mode == dmNone ? NoGrip : 0);
    }

    // A narrow object: the top-right grip wins over the top-left one it overlaps.
    const int thin = c.place(300, 300, 303, 340);
    c.layer.SelectObject(thin);
    EXPECT_EQ(c.mouse.GripAt(301, 300, c.view), 1);
    EXPECT_EQ(c.mouse.DragMode, dmTopRight);
    // A line has grips at its two ends only.
    c.layer.SetObjectKind(thin, okLine);
    c.layer.SetObjectRect(thin, {300, 300, 340, 340});
    EXPECT_EQ(c.mouse.GripAt(340, 300, c.view), NoGrip);
    EXPECT_EQ(c.mouse.GripAt(340, 340, c.view), 1);
    EXPECT_EQ(c.mouse.DragMode, dmBottomRight);

    // The selection is searched in its order: the first object that answers wins.
    c.layer.SetObjectKind(thin, okBitmap);
    c.layer.SetObjectRect(thin, {120, 110, 180, 140});
    EXPECT_EQ(c.mouse.GripAt(150, 120, c.view), 0);
    c.layer.DeselectObject(h);
    c.layer.SelectObject(h);
    EXPECT_EQ(c.mouse.GripAt(150, 120, c.view), 0) << "now the thin one comes first";
    EXPECT_EQ(c.layer.SelectedObject(0), thin);

    // Objects outside the area of the page shown have no grips.
    const TViewMapping scrolled = viewLayout(1000, 1000, 100, 300, 300, false, 500, 500);
    EXPECT_EQ(c.mouse.GripAt(0, 0, scrolled), NoGrip);
}

TEST(VectInteraction, ACaptionShowsGripsButOnlyMoves)
{
    Canvas c;
    const int caption = c.place(100, 100, 199, 129, CaptionStyle);
    c.layer.SelectObject(caption);
    c.drag({{199, 129}, {250, 180}});
    EXPECT_EQ(c.rect(caption), (TPixelRect{100, 100, 199, 129}));
    EXPECT_EQ(c.changedEvents, 1) << "the grip drag still ends as a change";
    EXPECT_EQ(c.layer.GetObjectName(caption), "") << "but marks nothing";
    c.drag({{150, 110}, {170, 140}});
    EXPECT_EQ(c.rect(caption), (TPixelRect{120, 130, 219, 159}));
    EXPECT_EQ(c.layer.GetObjectName(caption), "CHG");
}

TEST(VectInteraction, ClicksSelectByTheRules)
{
    Canvas c;
    const int a = c.place(100, 100, 199, 199), b = c.place(300, 100, 399, 199);

    c.click({150, 150});
    EXPECT_TRUE(c.layer.IsSelected(a));
    EXPECT_EQ(c.changedEvents, 0);
    c.click({350, 150}, true);
    EXPECT_EQ(c.layer.SelectedCount(), 2) << "Shift adds";
    // A press inside a selected object starts a move; beside it, it is a click
    // that finds the object as the nearest one.
    c.click({420, 150}, true);
    EXPECT_FALSE(c.layer.IsSelected(b)) << "Shift on a selected object removes it";
    EXPECT_TRUE(c.layer.IsSelected(a));
    c.click({420, 150});
    EXPECT_EQ(c.layer.SelectedCount(), 1) << "a plain click selects the object alone";
    c.click({420, 150});
    EXPECT_EQ(c.layer.SelectedCount(), 1);
    EXPECT_TRUE(c.layer.IsSelected(b));
    // Empty page far from both: the nearest object.
    c.click({180, 600});
    EXPECT_TRUE(c.layer.IsSelected(a));
    c.click({260, 600});
    EXPECT_TRUE(c.layer.IsSelected(b));
    // Pressing inside a selected object and releasing is a drag that moved nothing.
    c.drag({{350, 150}});
    EXPECT_EQ(c.changedEvents, 1);
    EXPECT_EQ(c.layer.GetObjectName(b), "");
    EXPECT_EQ(c.layer.SelectedCount(), 1);

    // With nothing on the page a click empties the selection.
    c.layer.DiscardObject(a);
    c.layer.DiscardObject(b);
    const int before = c.selectEvents;
    c.click({10, 10});
    EXPECT_EQ(c.selectEvents, before + 1);

    // A press outside the picture that is released there is no click: the selection stays.
    Canvas d;
    d.view = viewLayout(400, 300, 100, 600, 500, true); // the picture at (100, 100)
    const int o = d.place(10, 10, 50, 50);
    d.layer.SelectObject(o);
    d.click({20, 20});
    EXPECT_TRUE(d.layer.IsSelected(o));
    EXPECT_EQ(d.mouse.DownPoint, (TViewPoint{100, 100}));
}

TEST(VectInteraction, RubberBandSelectsWhatLiesWhollyInside)
{
    Canvas c;
    const int a = c.place(100, 100, 149, 149), b = c.place(200, 100, 249, 149), d = c.place(120, 300, 169, 349);
    c.drag({{90, 90}, {200, 200}, {260, 160}});
    EXPECT_EQ(c.layer.SelectedCount(), 2);
    EXPECT_TRUE(c.layer.IsSelected(a) && c.layer.IsSelected(b));
    // Every move selects anew: going back leaves b out again.
    c.mouse.Press({90, 90}, c.view);
    c.mouse.Move({260, 160}, c.view);
    EXPECT_EQ(c.layer.SelectedCount(), 2);
    EXPECT_TRUE(c.mouse.HasRubberBand());
    const int events = c.selectEvents;
    c.mouse.Move({160, 160}, c.view);
    EXPECT_EQ(c.layer.SelectedCount(), 1);
    EXPECT_EQ(c.selectEvents, events + 2) << "deselect, then select";
    c.mouse.Release({160, 160}, c.view);
    EXPECT_FALSE(c.mouse.HasRubberBand());

    // Right to left and bottom to top: the same as the normalised band.
    c.drag({{260, 360}, {90, 90}});
    EXPECT_EQ(c.layer.SelectedCount(), 3);
    c.drag({{175, 355}, {119, 299}});
    EXPECT_EQ(c.layer.SelectedCount(), 1);
    EXPECT_TRUE(c.layer.IsSelected(d));
    EXPECT_EQ(c.changedEvents, 0);

    // A band that comes back to where it started is a click.
    c.drag({{400, 400}, {420, 420}, {400, 400}});
    EXPECT_EQ(c.layer.SelectedCount(), 1);
    EXPECT_TRUE(c.layer.IsSelected(d)) << "the nearest object";
}

TEST(VectInteraction, DragsStopAtThePictureEdgeAndReleasesNormalise)
{
    Canvas c;
    c.view = viewLayout(400, 300, 100, 600, 500, true); // the picture at (100, 100)-(499, 399)
    const int h = c.place(10, 10, 59, 59);
    c.layer.SelectObject(h);
    c.drag({{130, 130}, {900, 900}});
    EXPECT_EQ(c.rect(h), (TPixelRect{10 + 369, 10 + 269, 59 + 369, 59 + 269}));

    // A resize past the opposite corner is normalised at the release.
    c.mouse.KeepBitMapAspectRatio = false;
    const int r = c.place(50, 50, 99, 99);
    c.layer.DeselectAll();
    c.layer.SelectObject(r);
    c.mouse.Press({150, 150}, c.view);
    c.mouse.Move({250, 260}, c.view);
    EXPECT_EQ(c.rect(r), (TPixelRect{150, 160, 99, 99}));
    c.mouse.Release({250, 260}, c.view);
    EXPECT_EQ(c.rect(r), (TPixelRect{99, 99, 150, 160}));
}

TEST(VectInteraction, SnapGuidesExplainTheSnapUntilTheRelease)
{
    Canvas c;
    c.place(50, 98, 150, 300);
    const int a = c.place(600, 600, 699, 649);
    c.layer.SelectObject(a);
    c.mouse.Press({650, 620}, c.view);
    c.mouse.Move({205, 120}, c.view); // A's top-left to (155, 100)
    EXPECT_EQ(c.rect(a), (TPixelRect{160, 98, 259, 147}));
    // B's right edge and A's left edge with the gap between, and the tops that met.
    const std::vector<TSnapGuide> expected = {
        {{150, 98}, {150, 300}}, {{160, 98}, {160, 300}}, {{50, 98}, {259, 98}}};
    EXPECT_EQ(c.mouse.SnapGuides(), expected);
    c.mouse.Move({400, 120}, c.view);
    EXPECT_TRUE(c.mouse.SnapGuides().empty()) << "out of reach, no guide";
    c.mouse.Move({205, 120}, c.view);
    EXPECT_FALSE(c.mouse.SnapGuides().empty());
    c.mouse.Release({205, 120}, c.view);
    EXPECT_TRUE(c.mouse.SnapGuides().empty());
}

TEST(VectInteraction, NudgesMoveTheSelectionLikeADragWithoutSnapping)
{
    Canvas c;
    c.place(50, 98, 150, 300);
    const int a = c.place(155, 100, 254, 149);
    const int pinned = c.place(400, 400, 449, 449, osSelectable | osVisible);
    EXPECT_FALSE(c.mouse.Nudge(1, 0)) << "nothing selected";
    c.layer.SelectObject(a);
    EXPECT_TRUE(c.mouse.Nudge(1, 0));
    EXPECT_EQ(c.rect(a), (TPixelRect{156, 100, 255, 149})) << "no snapping, though B is in reach";
    EXPECT_EQ(c.layer.GetObjectName(a), "CHG");
    EXPECT_EQ(c.changedEvents, 1);
    c.layer.SelectObject(pinned);
    EXPECT_TRUE(c.mouse.Nudge(0, -10));
    EXPECT_EQ(c.rect(a).Top, 90);
    EXPECT_EQ(c.rect(pinned).Top, 400) << "an object that cannot move stays";
    EXPECT_EQ(c.changedEvents, 2);

    // A handler may change the deltas of moves and nudges alike.
    c.mouse.OnObjectMoving = [](int, int&, int& dy) { dy = 0; };
    c.mouse.Nudge(3, 3);
    EXPECT_EQ(c.rect(a), (TPixelRect{159, 90, 258, 139}));
    // No nudging while the mouse drags.
    c.mouse.Press({200, 120}, c.view);
    EXPECT_FALSE(c.mouse.Nudge(1, 1));
    c.mouse.Release({200, 120}, c.view);
}

TEST(VectInteraction, DiscardingDuringADragEndsIt)
{
    Canvas c;
    const int a = c.place(100, 100, 199, 199), b = c.place(300, 100, 399, 199);
    c.layer.SelectObject(a);
    c.layer.SelectObject(b);
    c.mouse.Press({150, 150}, c.view);
    c.mouse.Move({160, 150}, c.view);
    c.layer.DiscardObject(a);
    const int changes = c.changedEvents;
    c.mouse.Move({200, 150}, c.view);
    c.mouse.Release({200, 150}, c.view);
    EXPECT_EQ(c.rect(b), (TPixelRect{310, 100, 409, 199})) << "the rest of the drag is dropped";
    EXPECT_EQ(c.changedEvents, changes);
    EXPECT_FALSE(c.mouse.ButtonDown());
}

} // namespace
