#pragma once
// Aligning and distributing the selected objects of a page, as plain
// arithmetic on rectangles (no Qt). The "Align and Distribute" dialog and
// folivo-cli both run it; TArrangeJob applies it to a layer's selection.
//
// Everything is in page-bitmap pixels; only positions change, never sizes.
// Rectangles are given as left, top, width, height, in selection order: the
// first one is the object "first selected". "/" below is integer division
// truncating toward zero, Round is to the nearest integer with halves going to
// the even neighbour.
//
// Align (V: the vertical rule, H: the horizontal rule, both aeNone, aeStart,
// aeCenter or aeEnd). The reference rectangle RL, RT, RW, RH is
//   arFirst      the first object's rectangle; every object but the first moves
//   arPageEdge   0, 0, page width, page height; every object moves
//   arPageCenter page width / 2, page height / 2, 0, 0; every object moves
// Each object of width w and height h then gets
//   top  := RT (start), RT + (RH - h) / 2 (centre), RT + RH - h (end)
//   left := RL (start), RL + (RW - w) / 2 (centre), RL + RW - w (end)
// and keeps the other coordinate for aeNone. A 61-pixel object centred on a
// 100-pixel one goes to RL + 19.
//
// Align grouped: V and H are not used. The objects that move (as above) keep
// their arrangement and are shifted by dx := RL - (extent left + extent
// right) / 2 and dy := RT - (extent top + extent bottom) / 2, so the centre of
// the extent lands on the reference's top-left corner (with arPageCenter:
// on the page's centre). The extent is the one passed in (see TExtent).
//
// Distribute over a range, either the extent of the objects (the first and
// last keep their places) or the page (0, 0)-(page width, page height)
// (every object is placed). Along one axis, with n objects and the range
// start S and end E (one past the last pixel):
//   drCenter  the objects in selection order; step := (E - S) / n as a real
//             number; object i's start := Round((i + 0.5) * step + S - size / 2):
//             its centre goes to the middle of the i-th of n equal slices.
//             Over the extent objects 1 .. n-2 move, over the page all of them.
//             Four objects over an 891-pixel page get the centres 111.375,
//             334.125, 556.875 and 779.625.
//   drStart   (top or left edges) the objects in selection order; their start
//   drEnd     (bottom or right edges) edges are spread evenly from the first
//             object's edge to the last one's: edge i := Round(e0 + i * (en-1 - e0)
//             / (n - 1)). Over the extent e0 and en-1 are where the first and
//             last objects are now; over the page the first object is put
//             flush with the range start and the last one flush with the range
//             end, and the others spread between.
//   drSpacing the objects in the order of their start edge (selection order
//             among equal starts). The gaps between neighbours become equal:
//             over the extent the first and last of that order stay put and
//             gap := (start of the last - end of the first - sizes of those
//             between) / (n - 1); over the page the gaps before the first and
//             after the last count too: gap := (E - S - all sizes) / (n + 1).
//             Each object's start is Round of its exact place, so the rounding
//             never adds up. Gaps may come out negative (the objects overlap
//             evenly) when they do not fit.
// Over the extent fewer than three objects stay as they are; over the page
// even one object is placed.

#include <vector>

class TVectLayer;

enum TAlignRule { aeNone = 0, aeStart = 1, aeCenter = 2, aeEnd = 4 };
enum TAlignReference { arFirst = 0, arPageEdge = 1, arPageCenter = 2 };
enum TDistributeRule { drNone = 0, drStart = 1, drCenter = 2, drSpacing = 4, drEnd = 8 };

struct TArrangeRect
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TArrangeRect&) const = default;
};

// The smallest left and top, and the largest left + width and top + height
// (one past the right and bottom edges).
struct TExtent
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TExtent&) const = default;
};

// The extent of rectangles. It is measured from the rectangles alone, so a
// selection lying wholly beyond the page's right or bottom edge (or before
// its left or top edge) still gets its own extent; with no rectangles the
// answer is (page width, page height, 0, 0).
TExtent MeasureExtent(const std::vector<TArrangeRect>& rects, int pageWidth, int pageHeight);

struct TAlignSettings
{
    int V = aeNone;
    int H = aeNone;
    int Reference = arFirst;
    bool Grouped = false;
};

struct TDistributeSettings
{
    int V = drNone;
    int H = drNone;
    bool ToPage = false; // false: over the extent of the objects
};

// The rectangles with their new positions.
std::vector<TArrangeRect> AlignRects(std::vector<TArrangeRect> rects, const TAlignSettings& s, const TExtent& extent,
                                     int pageWidth, int pageHeight);
std::vector<TArrangeRect> DistributeRects(std::vector<TArrangeRect> rects, const TDistributeSettings& s,
                                          int pageWidth, int pageHeight);

// One use of the dialog on a layer's selection: records each selected object's
// handle and place at the start, applies alignments and distributions to the
// objects' current places, puts them back, and marks them changed.
class TArrangeJob
{
public:
    struct Item
    {
        int Handle;
        int OrigLeft;
        int OrigTop;
    };

    TArrangeJob(TVectLayer& layer, int pageWidth, int pageHeight);

    const std::vector<Item>& Items() const { return m_items; }
    // The extent of the selection when the job began.
    const TExtent& OpeningExtent() const { return m_extent; }

    // Align from the objects' current places. Grouped, the extent is measured
    // anew from the current places: a group already centred on the page stays
    // there when applied again (Preview, then Apply).
    void Align(const TAlignSettings& s);
    void Distribute(const TDistributeSettings& s);
    // Every recorded object back to its place at the start.
    void Reset();
    // Every recorded object is named "CHG", moved or not, for the layout save.
    void MarkChanged();

private:
    std::vector<TArrangeRect> currentRects() const;
    void place(const std::vector<TArrangeRect>& rects);

    TVectLayer& m_layer;
    int m_pageWidth;
    int m_pageHeight;
    std::vector<Item> m_items;
    TExtent m_extent;
};
