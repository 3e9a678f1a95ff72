// The object layer as a model, without any window: handles and holes, the
// template, the bitmap pool, selection events, stacking, the interaction bit
// rules and the hit tests.
#include "canvas/layer/vectlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A mapping that shows a 1000 x 1000 bitmap one to one.
TViewMapping wholePage()
{
    // At zoom 100 with a client as large as the bitmap, client pixels and bitmap pixels coincide,
    // so the distances the hit tests report can be compared with bitmap-pixel numbers directly.
    return viewLayout(1000, 1000, 100, 1000, 1000, false);
}

// Two calls with the same size and colour give pixel-identical bitmaps, which the pool tests use
// to see sharing.
TRasterBitmap solid(int w, int h, TColor c)
{
    TRasterBitmap b(w, h, TPixelFormat::pf24bit);
    b.fill(c);
    return b;
}

// An object of the kind at (x1, y1)-(x2, y2), the way the album places one.
int place(TVectLayer& layer, int x1, int y1, int x2, int y2, uint8_t kind = okBitmap)
{
    // AddObject starts from a copy of the template; kind and rectangle then override it, and the
    // returned handle is what later calls address.
    const int h = layer.AddObject();
    layer.SetObjectKind(h, kind);
    layer.SetObjectRect(h, {x1, y1, x2, y2});
    return h;
}

// Lists handles from the bottom of the stack to the top, as ObjectAt walks it; the Stacking steps
// compare against these vectors.
std::vector<int> zorder(const TVectLayer& layer)
{
    std::vector<int> v;
    for (int i = 0; i < layer.ObjectCount(); ++i)
        v.push_back(layer.ObjectAt(i));
    return v;
}

// Lists handles in the order they were selected, which can differ from the stacking order:
// selecting c then a gives {c, a}.
std::vector<int> selection(const TVectLayer& layer)
{
    std::vector<int> v;
    for (int i = 0; i < layer.SelectedCount(); ++i)
        v.push_back(layer.SelectedObject(i));
    return v;
}

// Counts the events a layer fires.
struct Events
{
    // The counters are public so a test can reset one part way through, as the selection test does
    // before SelectAll.
    int select = 0, changed = 0, repaint = 0;
    // The lambdas capture this, so an Events must live as long as the layer can fire; assigning
    // the handlers overwrites whatever the layer held.
    explicit Events(TVectLayer& layer)
    {
        layer.OnSelectObject = [this] { ++select; };
        layer.OnVectorialChanged = [this] { ++changed; };
        layer.OnChange = [this] { ++repaint; };
    }
};

TEST(VectLayer, TemplateDefaultsAndTheCopyAddObjectMakes)
{
    TVectLayer layer;
    const TVectObject& t = layer.Object(TemplateHandle);
    // The template is a 64 x 64 box at the origin, since X2 and Y2 are inclusive: width is X2 - X1
    // + 1.
    EXPECT_EQ((TPixelRect{t.X1, t.Y1, t.X2, t.Y2}), (TPixelRect{0, 0, 63, 63}));
    EXPECT_EQ(t.Kind, okNone);
    EXPECT_EQ(t.ShapeWidth, 10);
    EXPECT_EQ(t.ShapeHeight, 20);
    EXPECT_EQ(t.PenWidth, 1);
    EXPECT_EQ(t.BrushColor, 0xFFFFFFu);
    EXPECT_EQ(t.BrushStyle, 1);
    EXPECT_DOUBLE_EQ(t.EndAngle, 2 * M_PI);
    EXPECT_EQ(t.Style, 15);
    EXPECT_EQ(t.RulerDigits, 2);
    ASSERT_TRUE(t.Font.has_value());
    EXPECT_STREQ(t.Font->FaceName, "Arial");
    EXPECT_FALSE(t.Text.has_value());
    EXPECT_EQ(t.BitmapIndex, -1) << "a layer without a view has no icon to start with";

    // The copy is normalised (except lines and rulers), unselected, and no event fires.
    Events events(layer);
    // An inverted rectangle on the template shows that AddObject normalises the copy: {50, 40, 10,
    // 5} becomes {10, 5, 50, 40}.
    layer.SetObjectRect(TemplateHandle, {50, 40, 10, 5});
    layer.SetObjectName(TemplateHandle, "from the template");
    EXPECT_EQ(events.repaint, 0) << "changing the template repaints nothing";
    const int box = layer.AddObject();
    EXPECT_EQ(layer.GetObjectRect(box), (TPixelRect{10, 5, 50, 40}));
    EXPECT_EQ(layer.GetObjectName(box), "from the template");
    // The same inverted rectangle is kept for a line, whose corners are its two ends in order.
    layer.SetObjectKind(TemplateHandle, okLine);
    const int line = layer.AddObject();
    EXPECT_EQ(layer.GetObjectRect(line), (TPixelRect{50, 40, 10, 5})) << "a line keeps its direction";
    layer.SetObjectKind(TemplateHandle, okText);
    // ChangeObject hands the record to the callback to edit in place.
    layer.ChangeObject(TemplateHandle, [](TVectObject& o) { o.Text = "hello"; });
    const int text = layer.AddObject();
    EXPECT_EQ(layer.Object(text).Text, "hello");
    EXPECT_TRUE(layer.Object(text).Font.has_value());
    EXPECT_EQ(layer.SelectedCount(), 0);
    // Neither editing the template nor adding copies of it fires select, changed or repaint
    // events.
    EXPECT_EQ(events.select + events.changed + events.repaint, 0);

    // A box turned into a text gets the template's font and an empty text.
    layer.SetObjectKind(box, okText);
    EXPECT_EQ(layer.Object(box).Text, "");
    EXPECT_TRUE(layer.Object(box).Font.has_value());
}

TEST(VectLayer, HandlesLeaveHolesAndOnlyTheLastRecordShrinks)
{
    TVectLayer layer;
    // Handles start at 0 and count up with each new record.
    EXPECT_EQ(layer.AddObject(), 0);
    EXPECT_EQ(layer.AddObject(), 1);
    EXPECT_EQ(layer.AddObject(), 2);

    layer.DiscardObject(1);
    EXPECT_EQ(layer.RecordCount(), 3) << "a middle object leaves a hole";
    EXPECT_EQ(layer.ObjectCount(), 2);
    EXPECT_EQ(zorder(layer), (std::vector<int>{0, 2}));
    EXPECT_EQ(layer.AddObject(), 3) << "the hole is not given out again";

    layer.DiscardObject(3);
    EXPECT_EQ(layer.RecordCount(), 3) << "the last record goes";
    layer.DiscardObject(2);
    // Discarding handle 2 takes the record count from 3 to 2 and stops, because record 1 is a hole
    // rather than a live last object.
    EXPECT_EQ(layer.RecordCount(), 2) << "by one record only: the hole before it stays";
    // With two records the next handle is 2 again: a handle past the end is given out anew, a hole
    // is not.
    EXPECT_EQ(layer.AddObject(), 2);
    EXPECT_EQ(layer.GetObjectRect(LastAddedHandle), layer.GetObjectRect(2));
    layer.SetObjectLeft(LastAddedHandle, 7);
    EXPECT_EQ(layer.GetObjectLeft(2), 7) << "-2 names the object added last";

    // Handles that name nothing are refused, not followed into other memory.
    for (int bad : {1, 5, -7, 1000000})
        EXPECT_THROW(layer.GetObjectRect(bad), std::out_of_range) << bad;
    // A second discard of the same handle throws as well, so it cannot pass silently.
    EXPECT_THROW(layer.DiscardObject(1), std::out_of_range);
    EXPECT_THROW(layer.SelectObject(TemplateHandle), std::out_of_range);
    // ObjectAt indexes the stacking order, which holds only handles 0 and 2, so index 2 is out of
    // range.
    EXPECT_THROW(layer.ObjectAt(2), std::out_of_range);
    // ZOrderIndex answers -1 for a hole instead of throwing.
    EXPECT_EQ(layer.ZOrderIndex(1), -1);
    layer.DiscardObject(2);
    EXPECT_THROW(layer.GetObjectRect(LastAddedHandle), std::out_of_range) << "the object added last is gone";

    // Records grow in blocks of 512.
    TVectLayer many;
    EXPECT_EQ(many.RecordCapacity(), 512);
    for (int i = 0; i < 513; ++i)
        many.AddObject();
    // The 513th record needs a second block of 512, so capacity goes from 512 to 1024.
    EXPECT_EQ(many.RecordCapacity(), 1024);
}

TEST(VectLayer, SettersKeepSizesAndNeverFireTheChangeEvent)
{
    TVectLayer layer;
    Events events(layer);
    const int h = place(layer, 10, 20, 109, 69);
    // SetObjectLeft and SetObjectTop move the object and keep its size: left -30 with width 100
    // gives right 69, top 5 with height 50 gives bottom 54.
    layer.SetObjectLeft(h, -30);
    layer.SetObjectTop(h, 5);
    EXPECT_EQ(layer.GetObjectRect(h), (TPixelRect{-30, 5, 69, 54}));
    EXPECT_EQ(layer.GetObjectWidth(h), 100);
    // Width 1 makes right equal left; height 0 puts the bottom one above the top, 5 giving 4.
    layer.SetObjectWidth(h, 1);
    layer.SetObjectHeight(h, 0);
    EXPECT_EQ(layer.GetObjectRect(h), (TPixelRect{-30, 5, -30, 4}));
    layer.SetObjectName(h, "CHG");
    layer.SetObjectStyle(h, CaptionStyle);
    layer.SetObjectBitmap(h, nullptr);
    // All the setters above repaint, but none of them fires the changed event.
    EXPECT_EQ(events.changed, 0);
    EXPECT_GT(events.repaint, 0);

    // Only discarding fires the changed event here: once for DiscardObject and once for
    // DiscardAllObjects.
    layer.DiscardObject(h);
    EXPECT_EQ(events.changed, 1);
    place(layer, 0, 0, 5, 5);
    layer.DiscardAllObjects();
    EXPECT_EQ(events.changed, 2);
}

TEST(VectLayer, PoolSharesIdenticalBitmapsAndCountsReferences)
{
    const TRasterBitmap red = solid(40, 30, rgbColor(255, 0, 0));
    TRasterBitmap alsoRed = solid(40, 30, rgbColor(255, 0, 0));
    const TRasterBitmap blue = solid(40, 30, rgbColor(0, 0, 255));

    TVectLayer layer;
    const int a = place(layer, 0, 0, 39, 29), b = place(layer, 50, 0, 89, 29), c = place(layer, 0, 50, 39, 79);
    layer.SetObjectBitmap(a, &red);
    layer.SetObjectBitmap(b, &alsoRed);
    ASSERT_EQ(layer.PoolSize(), 1) << "pixel-identical bitmaps are kept once";
    EXPECT_EQ(layer.PoolRefCount(0), 2);
    EXPECT_EQ(layer.GetObjectBitmap(a), layer.GetObjectBitmap(b));
    // Changing the caller's bitmap afterwards leaves the pooled one red, so the pool holds its own
    // pixels.
    alsoRed.fill(0);
    EXPECT_EQ(layer.GetObjectBitmap(b)->pixel(0, 0), rgbColor(255, 0, 0)) << "the caller keeps its own bitmap";

    layer.SetObjectBitmap(c, &blue);
    EXPECT_EQ(layer.PoolSize(), 2);
    // Discarding a drops slot 0's count from 2 to 1.
    layer.DiscardObject(a);
    ASSERT_NE(layer.GetObjectBitmap(b), nullptr) << "discarding one keeps the bitmap for the other";
    EXPECT_EQ(layer.PoolRefCount(0), 1);
    // The version of slot 0 is kept to check that reusing the slot later gives it a new one.
    const uint64_t firstRed = layer.PoolVersion(0);
    layer.SetObjectBitmap(b, nullptr);
    EXPECT_EQ(layer.PoolBitmap(0), nullptr) << "the last reference frees the entry";
    // Blue already sits in slot 1 for c, so b joins it and the count becomes 2.
    layer.SetObjectBitmap(b, &blue);
    EXPECT_EQ(layer.PoolRefCount(1), 2);
    // Red matches no live entry now, so it goes into freed slot 0 rather than a new slot 2.
    layer.SetObjectBitmap(b, &red);
    EXPECT_EQ(layer.Object(b).BitmapIndex, 0) << "the first empty slot is reused before the pool grows";
    EXPECT_EQ(layer.PoolSize(), 2);
    EXPECT_NE(layer.PoolVersion(0), firstRed) << "a view must not show the slot's old bitmap";

    // Handing an object its own pool bitmap back (changed in place) keeps it.
    TRasterBitmap* own = layer.GetObjectBitmap(c);
    // own points into the pool, so setPixel changes the stored bitmap itself; handing it back must
    // still give the slot a new version.
    own->setPixel(0, 0, 0);
    const uint64_t beforeChange = layer.PoolVersion(1);
    layer.SetObjectBitmap(c, own);
    EXPECT_NE(layer.PoolVersion(1), beforeChange);
    EXPECT_EQ(layer.GetObjectBitmap(c)->pixel(0, 0), 0u);
    // Only the changed pixel differs; the rest of the bitmap is still blue.
    EXPECT_EQ(layer.GetObjectBitmap(c)->pixel(1, 0), rgbColor(0, 0, 255));

    layer.DiscardAllObjects();
    // Discarding every object drops every reference, leaving the pool empty.
    EXPECT_EQ(layer.PoolSize(), 0);
}

TEST(VectLayer, WithoutSharingEveryObjectHasItsOwnCopy)
{
    const TRasterBitmap red = solid(16, 16, rgbColor(255, 0, 0));
    TVectLayer layer;
    // With ShareBitmaps off, identical bitmaps get separate slots, 0 and 1 here.
    layer.ShareBitmaps = false;
    const int a = place(layer, 0, 0, 15, 15), b = place(layer, 20, 0, 35, 15);
    layer.SetObjectBitmap(a, &red);
    layer.SetObjectBitmap(b, &red);
    EXPECT_EQ(layer.PoolSize(), 2);
    EXPECT_NE(layer.GetObjectBitmap(a), layer.GetObjectBitmap(b));

    // A bitmap template is copied into each new object, and shared once sharing is on.
    layer.SetObjectKind(TemplateHandle, okBitmap);
    // The template's bitmap takes slot 2, counting as a reference like any object's.
    layer.SetObjectBitmap(TemplateHandle, &red);
    EXPECT_EQ(layer.PoolSize(), 3);
    // While sharing is off, AddObject copies the template's bitmap into a new slot 3.
    const int copied = layer.AddObject();
    EXPECT_EQ(layer.PoolSize(), 4);
    EXPECT_EQ(layer.Object(copied).BitmapIndex, 3);
    layer.ShareBitmaps = true;
    // With sharing on, the new object refers to the template's slot 2, raising its count from 1 to
    // 2.
    const int shared = layer.AddObject();
    EXPECT_EQ(layer.Object(shared).BitmapIndex, layer.Object(TemplateHandle).BitmapIndex);
    EXPECT_EQ(layer.PoolRefCount(2), 2);
    // The search runs from the last entry: of four identical ones, the last is taken.
    const int c = place(layer, 0, 40, 15, 55);
    layer.SetObjectBitmap(c, &red);
    // Slots 0 to 3 all hold the same red pixels, so c joins slot 3, not slot 0.
    EXPECT_EQ(layer.Object(c).BitmapIndex, 3);

    layer.DiscardAllObjects();
    EXPECT_EQ(layer.Object(TemplateHandle).BitmapIndex, -1) << "the template loses its bitmap too";
    // A new object copies the template, which now has no bitmap either.
    EXPECT_EQ(layer.GetObjectBitmap(layer.AddObject()), nullptr);
}

TEST(VectLayer, SelectionEventsAndOrder)
{
    TVectLayer layer;
    Events events(layer);
    const int a = place(layer, 0, 0, 9, 9), b = place(layer, 20, 0, 29, 9), c = place(layer, 40, 0, 49, 9);

    layer.SelectObject(c);
    layer.SelectObject(a);
    layer.SelectObject(c);
    EXPECT_EQ(selection(layer), (std::vector<int>{c, a})) << "in the order of selection, each once";
    // Selecting c again keeps its place in the list but counts as a third event.
    EXPECT_EQ(events.select, 3) << "selecting a selected object still fires";
    layer.DeselectObject(b);
    EXPECT_EQ(events.select, 3) << "deselecting an unselected object does not";
    layer.DeselectObject(c);
    EXPECT_EQ(events.select, 4);

    // A new style deselects only when it lacks osSelectable; only that second restyle fires,
    // taking the count from 4 to 5.
    layer.SetObjectStyle(a, CaptionStyle);
    EXPECT_TRUE(layer.IsSelected(a)) << "style 11 keeps the object selected";
    layer.SetObjectStyle(a, osVisible | osMoveable);
    EXPECT_FALSE(layer.IsSelected(a)) << "a style without osSelectable deselects";
    EXPECT_EQ(events.select, 5);

    layer.DeselectAll();
    layer.DeselectAll();
    // Nothing was selected for the second call, yet both count: 5 becomes 7.
    EXPECT_EQ(events.select, 7) << "DeselectAll always fires";

    // The rectangle takes objects wholly inside (edges may coincide), in z-order, silently.
    layer.BringAbove(a, -1);
    // The rectangle is given inverted and still covers all three objects, so it is normalised
    // before the test.
    layer.SelectInRect({49, 9, 0, 0});
    EXPECT_EQ(selection(layer), (std::vector<int>{b, c, a}));
    EXPECT_EQ(events.select, 7);
    layer.DeselectAll();
    // The right edge 48 stops one short of c's right edge 49, so c is left out.
    layer.SelectInRect({0, 0, 48, 9});
    EXPECT_EQ(selection(layer), (std::vector<int>{b, a}));

    // SelectAll leaves out objects reaching left of or above the page origin.
    layer.SetObjectLeft(b, -1);
    layer.SetObjectTop(c, -5);
    events.select = 0;
    layer.SelectAll();
    EXPECT_EQ(selection(layer), (std::vector<int>{a}));
    EXPECT_EQ(events.select, 2);

    // Discarding a selected object deselects it with an event.
    events.select = 0;
    // a was the only selected object, so one event fires as it leaves the selection.
    layer.DiscardObject(a);
    EXPECT_EQ(layer.SelectedCount(), 0);
    EXPECT_EQ(events.select, 1);
    // Emptying the page empties the selection without one.
    layer.SelectObject(b);
    events.select = 0;
    // b was selected, yet emptying the page fires no select event.
    layer.DiscardAllObjects();
    EXPECT_EQ(layer.SelectedCount(), 0);
    EXPECT_EQ(events.select, 0);
}

TEST(VectLayer, Stacking)
{
    TVectLayer layer;
    // Handles 0 to 3, stacked in that order from bottom to top.
    for (int i = 0; i < 4; ++i)
        place(layer, 0, 0, 9, 9);
    struct Step
    {
        const char* what;
        int op; // 0 BringAbove, 1 SendBelow, 2 ShiftInZOrder
        int h, arg;
        std::vector<int> after;
    };
    // Each step acts on the order the step before left: BringAbove with -1 goes to the top,
    // SendBelow with -1 to the bottom, and shifts past either end stop there, even at the int
    // extremes.
    const Step steps[] = {
        {"0 above 2", 0, 0, 2, {1, 2, 0, 3}},
        {"3 to the bottom", 1, 3, -1, {3, 1, 2, 0}},
        {"1 to the top", 0, 1, -1, {3, 2, 0, 1}},
        {"2 below 1", 1, 2, 1, {3, 0, 2, 1}},
        {"+1 on the top object", 2, 1, 1, {3, 0, 2, 1}},
        {"-1 on the bottom object", 2, 3, -1, {3, 0, 2, 1}},
        {"0 changes nothing", 2, 0, 0, {3, 0, 2, 1}},
        {"-1 from the middle", 2, 2, -1, {3, 2, 0, 1}},
        {"+2 from the bottom", 2, 3, 2, {2, 0, 3, 1}},
        {"far beyond the top", 2, 2, 2147483647, {0, 3, 1, 2}},
        {"far below the bottom", 2, 1, -2147483647 - 1, {1, 0, 3, 2}},
        {"above itself", 0, 3, 3, {1, 0, 3, 2}},
    };
    for (const Step& s : steps) {
        if (s.op == 0)
            layer.BringAbove(s.h, s.arg);
        else if (s.op == 1)
            layer.SendBelow(s.h, s.arg);
        else
            layer.ShiftInZOrder(s.h, s.arg);
        EXPECT_EQ(zorder(layer), s.after) << s.what;
    }
    // Handle 3 sits at index 2 of the final order {1, 0, 3, 2}.
    EXPECT_EQ(layer.ZOrderIndex(3), 2);
}

TEST(VectLayer, InteractionBitsAndTheViewsOwnSelection)
{
    TVectLayer layer;
    int viewOff = 0, cancels = 0;
    layer.OnViewInteractionOff = [&] { ++viewOff; };
    layer.OnCancelInteraction = [&] { ++cancels; };

    layer.SetInteraction(viSelectObjects);
    EXPECT_EQ(layer.Interaction(), unsigned(viSelectObjects));
    EXPECT_EQ(viewOff, 1) << "a mouse tool takes the mouse from the view's own selection";
    layer.SetInteraction(viSelectObjects);
    EXPECT_EQ(viewOff, 1) << "the same flags again change nothing";
    // Each of the two calls cancelled once, the repeat included.
    EXPECT_EQ(cancels, 2) << "but still cancel what the mouse was doing";

    // Of several new bits the lowest is taken.
    layer.SetInteraction(viSelectObjects | viPutBox | viMeasureLength);
    EXPECT_EQ(layer.Interaction(), unsigned(viMeasureLength));
    EXPECT_EQ(viewOff, 1) << "measuring leaves the view alone";
    // Against the current viMeasureLength, viPutBox is the only new bit, so it alone is kept.
    layer.SetInteraction(viPutBox | viMeasureLength);
    EXPECT_EQ(layer.Interaction(), unsigned(viPutBox));
    // No new bit: the flags are taken as given.
    layer.SetInteraction(0);
    EXPECT_EQ(layer.Interaction(), 0u);

    layer.SetInteraction(viSelectObjects);
    layer.SetInteraction(viMeasureArea); // a new bit: measuring alone
    // viSelectObjects is the only bit not already set, so measuring is dropped.
    layer.SetInteraction(viMeasureArea | viSelectObjects);
    EXPECT_EQ(layer.Interaction(), unsigned(viSelectObjects));
    layer.DropMouseTools();
    // DropMouseTools clears every interaction bit.
    EXPECT_EQ(layer.Interaction(), 0u);
}

TEST(VectLayer, FindObjectAtTakesTheNearestSelectableVisibleObject)
{
    TVectLayer layer;
    const int lower = place(layer, 100, 100, 199, 199);
    // upper overlaps lower's bottom-right quarter and was added later, so it starts above lower.
    const int upper = place(layer, 150, 150, 249, 249);
    const int far = place(layer, 600, 100, 699, 199);
    const TViewMapping view = wholePage();
    double d = -1;

    // A point inside an object reports distance 0.
    EXPECT_EQ(layer.FindObjectAt(120, 120, view, &d), lower);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(layer.FindObjectAt(170, 170, view), upper) << "inside both: the upper one wins the tie";
    layer.BringAbove(lower, -1);
    EXPECT_EQ(layer.FindObjectAt(170, 170, view), lower);
    EXPECT_EQ(layer.FindObjectAt(199, 199, view), lower) << "edges count as inside";

    // Far from everything: the nearest object, however far.
    EXPECT_EQ(layer.FindObjectAt(500, 150, view, &d), far);
    // far's left edge is at x 600, so the point at x 500 is 100 away.
    EXPECT_DOUBLE_EQ(d, 100);
    EXPECT_EQ(layer.FindObjectAt(0, 0, view, &d), lower);
    // The nearest object's corner (100, 100) is hypot(100, 100), about 141.4, from the origin.
    EXPECT_DOUBLE_EQ(d, std::hypot(100, 100));

    // MaxHitDistance is in client pixels: at 50 % a distance of 100 is 50 on screen.
    layer.MaxHitDistance = 40;
    const TViewMapping half = viewLayout(1000, 1000, 50, 1000, 1000, false);
    EXPECT_EQ(layer.FindObjectAt(500, 150, half), NoObject);
    // 50 client pixels is exactly the limit and is accepted, so the limit is inclusive.
    layer.MaxHitDistance = 50;
    EXPECT_EQ(layer.FindObjectAt(500, 150, half), far);
    // -1 lifts the limit again; the scrolled search below finds an object about 450 away.
    layer.MaxHitDistance = -1;

    // Not selectable, or outside the area of the page shown: passed over.
    layer.SetObjectStyle(far, osVisible);
    EXPECT_NE(layer.FindObjectAt(650, 150, view), far);
    layer.SetObjectStyle(far, osSelectable); // invisible objects are still found
    EXPECT_EQ(layer.FindObjectAt(650, 150, view), far);
    const TViewMapping scrolled = viewLayout(1000, 1000, 100, 300, 300, false, 500, 0);
    EXPECT_EQ(layer.FindObjectAt(150, 150, scrolled), far) << "the nearer ones lie outside the view";
    TVectLayer empty;
    // An empty layer finds nothing wherever the point is.
    EXPECT_EQ(empty.FindObjectAt(1, 1, view), NoObject);
}

TEST(VectLayer, DistancesOfTheOtherKinds)
{
    TVectLayer layer;
    const TViewMapping view = wholePage();
    struct Row
    {
        const char* what;
        uint8_t kind;
        TPixelRect rect;
        uint8_t brush;
        int x, y;
        double distance; // < 0: never found
    };
    // Traced: the line ends at (100, 0), so (130, 40) is hypot(30, 40) = 50 away; the unfilled
    // box's nearest edge to (30, 50) is its left one, 30 away; the ellipse's centre is its radius
    // of 50 from the outline.
    const Row rows[] = {
        {"line: to the segment", okLine, {0, 0, 100, 0}, bsClear, 50, 30, 30},
        {"line: beyond its end", okLine, {100, 0, 0, 0}, bsClear, 130, 40, 50},
        {"ruler as a line", okRuler, {0, 0, 0, 100}, bsClear, 20, 50, 20},
        {"unfilled box: inside is near the edges only", okBox, {0, 0, 100, 100}, bsClear, 30, 50, 30},
        {"filled box: inside", okBox, {0, 0, 100, 100}, bsSolid, 30, 50, 0},
        {"ellipse: centre to the outline", okEllipse, {0, 0, 100, 100}, bsClear, 50, 50, 50},
        {"text: inside", okText, {0, 0, 100, 20}, bsClear, 50, 10, 0},
        {"nothing", okNone, {0, 0, 100, 100}, bsClear, 50, 50, -1},
    };
    for (const Row& r : rows) {
        // Each row is alone on the layer, so the search can return only that object or nothing.
        layer.DiscardAllObjects();
        const int h = place(layer, r.rect.Left, r.rect.Top, r.rect.Right, r.rect.Bottom, r.kind);
        // BrushStyle decides whether the inside of a box counts as part of it.
        layer.ChangeObject(h, [&](TVectObject& o) { o.BrushStyle = r.brush; });
        double d = 0;
        const int found = layer.FindObjectAt(r.x, r.y, view, &d);
        if (r.distance < 0) {
            EXPECT_EQ(found, NoObject) << r.what;
        } else {
            EXPECT_EQ(found, h) << r.what;
            EXPECT_NEAR(d, r.distance, 0.1) << r.what;
        }
    }
    // An arc is near only where it runs: a quarter from 0 to pi/2 (right to top).
    layer.DiscardAllObjects();
    const int arc = place(layer, 0, 0, 100, 100, okArc);
    layer.ChangeObject(arc, [](TVectObject& o) { o.EndAngle = M_PI / 2; });
    double d = 0;
    // (100, 50) is the circle's rightmost point, angle 0, which lies on the arc.
    layer.FindObjectAt(100, 50, view, &d);
    EXPECT_NEAR(d, 0, 0.1);
    // (0, 50) is at angle pi, off the quarter; the nearest point of the arc is its top end (50,
    // 0), hypot(50, 50) away.
    layer.FindObjectAt(0, 50, view, &d);
    EXPECT_NEAR(d, std::hypot(50, 50), 0.1);
}

TEST(VectLayer, TopObjectAtGoesByHandleOnStoredRectangles)
{
    TVectLayer layer;
    const int a = place(layer, 0, 0, 99, 99);
    const int b = place(layer, 50, 50, 149, 149);
    layer.SendBelow(b, -1);
    // Sending b to the bottom and clearing its style show that neither stacking nor style decides
    // this search.
    layer.SetObjectStyle(b, 0);
    EXPECT_EQ(layer.TopObjectAt(60, 60), b) << "highest handle, whatever its stacking and style";
    EXPECT_EQ(layer.TopObjectAt(10, 10), a);
    EXPECT_EQ(layer.TopObjectAt(149, 149), b) << "edges included";
    // (150, 150) lies one pixel past b's inclusive bottom-right corner.
    EXPECT_EQ(layer.TopObjectAt(150, 150), NoObject);
    layer.DiscardObject(b);
    // With b gone, the next highest handle whose rectangle holds the point answers.
    EXPECT_EQ(layer.TopObjectAt(60, 60), a);
}

} // namespace
