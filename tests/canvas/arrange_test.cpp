// Aligning and distributing rectangles, worked by hand: the align rules with
// their truncating division, the grouped move, the "Center" distribution with
// its halves-to-even rounding, the edge and spacing rules, and a job on a
// real layer (apply, reset, marks).
#include "canvas/layer/arrange.h"
#include "canvas/layer/vectlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rects = std::vector<TArrangeRect>;

// Lists the Left of each rectangle in input order, so a case's expected lefts pair with its input
// rectangles index by index.
std::vector<int> lefts(const Rects& r)
{
    std::vector<int> v;
    for (const TArrangeRect& x : r)
        v.push_back(x.Left);
    return v;
}

// The same for Top; the cases built with row expect zeros here, because row gives every rectangle
// Top 0.
std::vector<int> tops(const Rects& r)
{
    std::vector<int> v;
    for (const TArrangeRect& x : r)
        v.push_back(x.Top);
    return v;
}

// Rectangles of height 10 on one row, from (left, width) pairs.
Rects row(std::initializer_list<std::pair<int, int>> lw)
{
    Rects r;
    // Each pair becomes {left, 0, width, 10}, so the third and fourth fields are width and height,
    // not right and bottom.
    for (auto [l, w] : lw)
        r.push_back({l, 0, w, 10});
    return r;
}

constexpr int PageW = 891; // 297 mm at 3 pixels per millimetre
// 630 is 210 mm at the same 3 pixels per millimetre, so PageW x PageH is a landscape A4 page.
constexpr int PageH = 630;

// One row of the align table: the input rectangles, the settings, and the lefts and tops expected
// in input order, with name labelling failures.
struct AlignCase
{
    const char* name;
    Rects rects;
    // In brace order: the vertical rule, the horizontal rule, the reference, and a flag set only
    // in the grouped rows; the failure message in ApplyingTwiceGivesWhatOnceGives names the first
    // three as V, H and Reference.
    TAlignSettings settings;
    std::vector<int> lefts, tops;
};

TEST(Align, Rules)
{
    // Right edges are Left + Width, so in the first row the first right edge is 10 + 40 = 50, and
    // widths 60 and 30 give lefts -10 and 20. Against the page edge, right alignment gives 891 -
    // 40 = 851 and 891 - 60 = 831. Against the page centre 315, bottom alignment gives tops 315 -
    // 30 = 285 and 315 - 21 = 294. In the grouped rows every rectangle takes the same shift: the
    // extent's centre (85, 55) moves to (445, 315), a shift of (360, 260).
    const AlignCase cases[] = {
        {"right to the first: every right edge at 50",
         row({{10, 40}, {50, 60}, {200, 30}}), {aeNone, aeEnd, arFirst, false}, {10, -10, 20}, {0, 0, 0}},
        {"61 centred on 100: RL + 39 / 2 = RL + 19",
         row({{100, 100}, {0, 61}}), {aeNone, aeCenter, arFirst, false}, {100, 119}, {0, 0}},
        {"100 centred on 61: -39 / 2 truncates to -19, not -20",
         row({{100, 61}, {0, 100}}), {aeNone, aeCenter, arFirst, false}, {100, 81}, {0, 0}},
        {"left to the page edge moves the first as well",
         row({{10, 40}, {50, 60}, {200, 30}}), {aeNone, aeStart, arPageEdge, false}, {0, 0, 0}, {0, 0, 0}},
        {"top and right to the page edge",
         {{5, 7, 40, 30}, {9, 100, 60, 20}}, {aeStart, aeEnd, arPageEdge, false}, {851, 831}, {0, 0}},
        {"bottom to the page centre: last row one above the centre line",
         {{5, 7, 40, 30}, {9, 100, 60, 21}}, {aeEnd, aeNone, arPageCenter, false}, {5, 9}, {285, 294}},
        {"vertical centre on the page edge: (630 - 21) / 2 = 304",
         {{5, 7, 40, 21}}, {aeCenter, aeNone, arPageEdge, false}, {5}, {304}},
        {"grouped on the page centre: extent (10,20)-(160,90) centred on (445,315)",
         {{10, 20, 40, 30}, {100, 50, 60, 40}}, {aeCenter, aeCenter, arPageCenter, true}, {370, 460}, {280, 310}},
        {"grouped on the first: the extent's centre on its corner, the first stays",
         {{10, 20, 40, 30}, {100, 50, 60, 40}}, {aeEnd, aeEnd, arFirst, true}, {10, 25}, {20, 15}},
        {"grouped on the page edge: the extent's centre on the origin",
         {{10, 20, 40, 30}, {100, 50, 60, 40}}, {aeNone, aeNone, arPageEdge, true}, {-75, 15}, {-35, -5}},
        {"one object aligned to itself stays",
         row({{33, 10}}), {aeCenter, aeEnd, arFirst, false}, {33}, {0}},
    };
    for (const AlignCase& c : cases) {
        // The extent is measured from the same rectangles and page size that the align call gets.
        const Rects out = AlignRects(c.rects, c.settings, MeasureExtent(c.rects, PageW, PageH), PageW, PageH);
        EXPECT_EQ(lefts(out), c.lefts) << c.name;
        EXPECT_EQ(tops(out), c.tops) << c.name;
        // Compared index by index with the inputs: aligning moves the rectangles but keeps their
        // order and sizes.
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].Width, c.rects[i].Width) << c.name << ": sizes never change";
            EXPECT_EQ(out[i].Height, c.rects[i].Height) << c.name;
        }
    }
}

TEST(Align, ExtentOfASelectionBeyondThePage)
{
    // Wholly right of and below a 100 x 100 page: the extent is the objects' own.
    const Rects r = {{150, 120, 10, 10}, {180, 200, 20, 5}};
    // Right and bottom are exclusive: 180 + 20 = 200 and 200 + 5 = 205. Left and top are the
    // objects' own smallest values, not clipped to the page.
    EXPECT_EQ(MeasureExtent(r, 100, 100), (TExtent{150, 120, 200, 205}));
    // With no rectangles, the extent is the page width and height followed by two zeros.
    EXPECT_EQ(MeasureExtent({}, 100, 80), (TExtent{100, 80, 0, 0}));
}

// One distribute row. It carries its own page width because some rows use a page of 100 or 300;
// the height is always PageH.
struct DistributeCase
{
    const char* name;
    Rects rects;
    // In brace order: the vertical rule, the horizontal rule, and a flag that is true in the rows
    // over the page and false in the rows over the extent.
    TDistributeSettings settings;
    int pageW;
    std::vector<int> lefts, tops;
};

TEST(Distribute, Rules)
{
    // For left edges over the extent, the first and last selected lefts are 0 and 100, a step of
    // 33.33, so the middle two land at 33 and 67 whatever their old places. Over a 300 page,
    // spacing goes by position B, C, A: B at 45, C at 45 + 40 + 45 = 130, A at 130 + 60 + 45 =
    // 235. Where the objects do not fit, each gap is (200 - 300) / 4 = -25.
    const DistributeCase cases[] = {
        // Centres 111.375, 334.125, 556.875, 779.625 less half the widths:
        // 86.375, 314.125, 526.375, 764.625.
        {"four centres over an 891-pixel page",
         row({{0, 50}, {0, 40}, {0, 61}, {0, 30}}), {drNone, drCenter, true}, PageW, {86, 314, 526, 765}, {0, 0, 0, 0}},
        // Slices of 157.5 on a 630-pixel page: centres 78.75, 236.25, 393.75, 551.25.
        {"four vertical centres over the page",
         {{1, 0, 5, 10}, {2, 0, 5, 10}, {3, 0, 5, 10}, {4, 0, 5, 10}}, {drCenter, drNone, true}, PageW,
         {1, 2, 3, 4}, {74, 231, 389, 546}},
        {"halves go to the even neighbour: 19.5 -> 20, 68.5 -> 68",
         row({{0, 11}, {0, 13}}), {drNone, drCenter, true}, 100, {20, 68}, {0, 0}},
        // Extent 0..320, slices of 80: B's centre at 120, C's at 200.
        {"centres over the extent in selection order, first and last stay",
         row({{0, 20}, {300, 20}, {50, 20}, {100, 20}}), {drNone, drCenter, false}, PageW, {0, 110, 190, 100},
         {0, 0, 0, 0}},
        {"two objects over the extent stay",
         row({{0, 20}, {300, 20}}), {drCenter, drCenter, false}, PageW, {0, 300}, {0, 0}},
        {"no centre rule, no spacing rule: nothing moves",
         row({{0, 20}, {300, 20}, {40, 5}}), {drNone, drNone, false}, PageW, {0, 300, 40}, {0, 0, 0}},
        {"left edges over the extent, from the first to the last selected",
         row({{0, 10}, {500, 10}, {7, 10}, {100, 10}}), {drNone, drStart, false}, PageW, {0, 33, 67, 100},
         {0, 0, 0, 0}},
        {"right edges over the extent: ends 10 and 110, the middle end at 60",
         row({{0, 10}, {5, 30}, {90, 20}}), {drNone, drEnd, false}, PageW, {0, 30, 90}, {0, 0, 0}},
        {"left edges over the page: the first flush left, the last flush right",
         row({{50, 10}, {60, 20}, {70, 40}}), {drNone, drStart, true}, 300, {0, 130, 260}, {0, 0, 0}},
        {"right edges over the page: ends 10, 155, 300",
         row({{50, 10}, {60, 20}, {70, 40}}), {drNone, drEnd, true}, 300, {0, 135, 260}, {0, 0, 0}},
        // By position B, C, A, D; gap (400 - 20 - 60) / 3 = 106.67: C at 126.67, A at 243.33.
        {"spacing over the extent: ordered by position, outermost stay",
         row({{200, 50}, {0, 20}, {90, 10}, {400, 40}}), {drNone, drSpacing, false}, PageW, {243, 0, 127, 400},
         {0, 0, 0, 0}},
        // Widths 20 + 40 + 60 on 300: four gaps of 45.
        {"spacing over the page counts the gaps at the page edges",
         row({{250, 20}, {0, 40}, {100, 60}}), {drNone, drSpacing, true}, 300, {235, 45, 130}, {0, 0, 0}},
        {"spacing that does not fit overlaps evenly",
         row({{0, 100}, {10, 100}, {20, 100}}), {drNone, drSpacing, true}, 200, {-25, 50, 125}, {0, 0, 0}},
        {"vertical spacing over the extent moves tops",
         {{0, 0, 5, 10}, {0, 90, 5, 10}, {0, 30, 5, 20}}, {drSpacing, drNone, false}, PageW, {0, 0, 0},
         {0, 90, 40}},
    };
    for (const DistributeCase& c : cases) {
        // Every row shares PageH and only the width varies, so the vertical rows still pass PageW.
        const Rects out = DistributeRects(c.rects, c.settings, c.pageW, PageH);
        EXPECT_EQ(lefts(out), c.lefts) << c.name;
        EXPECT_EQ(tops(out), c.tops) << c.name;
    }
}

// A layer with objects at the given rectangles, all selected in that order.
struct Page
{
    // The layer that the job moves; it lives as long as the Page.
    TVectLayer layer;
    // Handles in creation order, so at(i) and handles[i] refer to the i-th rectangle given,
    // whatever the selection order.
    std::vector<int> handles;

    explicit Page(const Rects& rects)
    {
        for (const TArrangeRect& r : rects) {
            const int h = layer.AddObject();
            layer.SetObjectKind(h, okBitmap);
            // The layer's rectangle has inclusive right and bottom, so {10, 20, 40, 30} becomes
            // {10, 20, 49, 49}.
            layer.SetObjectRect(h, {r.Left, r.Top, r.Left + r.Width - 1, r.Top + r.Height - 1});
            handles.push_back(h);
        }
        // Selecting in reverse makes handles[2] the first selected, which is the item the job
        // lists first.
        for (int i = int(handles.size()) - 1; i >= 0; --i) // selection order differs from creation
            layer.SelectObject(handles[i]);
    }
    // Left and top of the i-th created object, as the layer has them now.
    std::pair<int, int> at(int i) const
    {
        return {layer.GetObjectLeft(handles[i]), layer.GetObjectTop(handles[i])};
    }
};

TEST(ArrangeJob, AppliesResetsAndMarks)
{
    Page p({{10, 20, 40, 30}, {100, 50, 60, 40}, {300, 5, 10, 10}});
    TArrangeJob job(p.layer, PageW, PageH);
    // The selection's outer box with exclusive ends: smallest left 10, smallest top 5, right 300 +
    // 10 = 310, bottom 50 + 40 = 90.
    EXPECT_EQ(job.OpeningExtent(), (TExtent{10, 5, 310, 90}));
    ASSERT_EQ(job.Items().size(), 3u);
    EXPECT_EQ(job.Items()[0].Handle, p.handles[2]) << "items follow the selection order";

    job.Align({aeStart, aeNone, arFirst, false}); // tops to the first selected (top 5)
    // Only tops change: the first two keep their lefts 10 and 100 and rise to the reference top 5.
    EXPECT_EQ(p.at(0), std::make_pair(10, 5));
    EXPECT_EQ(p.at(1), std::make_pair(100, 5));
    for (int h : p.handles)
        EXPECT_EQ(p.layer.GetObjectName(h), "") << "nothing is marked before the end";

    // Reset puts every object back where the job found it, both position and size.
    job.Reset();
    EXPECT_EQ(p.at(0), std::make_pair(10, 20));
    EXPECT_EQ(p.at(1), std::make_pair(100, 50));
    EXPECT_EQ(p.at(2), std::make_pair(300, 5));
    EXPECT_EQ(p.layer.GetObjectWidth(p.handles[1]), 60);

    // MarkChanged names all three objects "CHG", including those Reset left in place; the names
    // change only here.
    job.MarkChanged();
    for (int h : p.handles)
        EXPECT_EQ(p.layer.GetObjectName(h), "CHG");
}

TEST(ArrangeJob, ApplyingTwiceGivesWhatOnceGives)
{
    // Preview then Apply runs twice from the current places.
    const Rects rects = {{10, 20, 40, 30}, {100, 50, 60, 40}, {200, 300, 30, 10}};
    const TAlignSettings settings[] = {
        {aeEnd, aeCenter, arFirst, false},
        {aeCenter, aeCenter, arPageCenter, true}, // the group stays centred on the page
        {aeStart, aeEnd, arPageEdge, false},
    };
    for (const TAlignSettings& s : settings) {
        // Fresh pages for each setting, so the once and twice jobs start from the same rectangles.
        Page once(rects), twice(rects);
        TArrangeJob a(once.layer, PageW, PageH), b(twice.layer, PageW, PageH);
        a.Align(s);
        b.Align(s);
        // The second run must find nothing more to move: each rule leaves objects where the same
        // rule would put them.
        b.Align(s);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(once.at(i), twice.at(i)) << "V " << s.V << " H " << s.H << " reference " << s.Reference;
    }
    Page page(rects);
    TArrangeJob job(page.layer, PageW, PageH);
    job.Distribute({drCenter, drSpacing, false});
    // Places after one distribution, to compare with a second distribution run from there.
    const auto first = std::vector{page.at(0), page.at(1), page.at(2)};
    job.Distribute({drCenter, drSpacing, false});
    EXPECT_EQ((std::vector{page.at(0), page.at(1), page.at(2)}), first);
}

} // namespace
