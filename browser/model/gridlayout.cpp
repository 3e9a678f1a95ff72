/*
 * Places a number of equal cells on a grid from a TGridGeometry, then answers the thumbnail
 * widget's questions from that layout: which cell a point hits, where a picture sits inside a
 * cell, how far a page key moves, which entry stays selected after a deletion, and how a key
 * changes the selection and scroll offsets. layoutGrid has to run first, because cellAt,
 * gridPageSize and gridKeyPress read its cells, columns and content size. gridKeyPress changes
 * only the TGridView it is given.
 */
#include "browser/model/gridlayout.h"

#include "platform/rounding.h"

#include <algorithm>

int gridColumns(const TGridGeometry& g, int clientWidth)
{
    if (g.GridWidth > 0)
        return g.GridWidth;
    if (g.GridWidth == 0)
        return 0;
    // Any negative GridWidth fits columns to the width: with ThumbWidth 100, HorizBorder 4 and a
    // client 420 wide, (420 - 4) / 104 gives 4 columns, and a client narrower than one step still
    // gets 1.
    const int step = g.HorizBorder + g.ThumbWidth;
    return step > 0 ? std::max(1, (clientWidth - g.HorizBorder) / step) : 1;
}

TGridLayout layoutGrid(const TGridGeometry& g, int count, int clientWidth)
{
    TGridLayout l;
    l.columns = gridColumns(g, clientWidth);
    l.cells.resize(size_t(std::max(0, count)));
    int maxX = 0, maxY = 0;
    for (int i = 0; i < count; ++i) {
        TGridCell& c = l.cells[size_t(i)];
        // With 0 columns every cell gets column i and row 0, so x grows without wrapping.
        c.column = l.columns > 0 ? i % l.columns : i;
        c.row = l.columns > 0 ? i / l.columns : 0;
        c.x = g.HorizBorder + c.column * (g.ThumbWidth + g.HorizBorder);
        c.y = g.VertBorder + c.row * (g.ThumbHeight + g.VertBorder);
        maxX = std::max(maxX, c.x);
        maxY = std::max(maxY, c.y);
    }
    // An empty grid keeps its content size at 0 x 0.
    if (count > 0) {
        l.contentWidth = maxX + g.ThumbWidth + g.HorizBorder;
        l.contentHeight = maxY + g.ThumbHeight + g.VertBorder;
    }
    return l;
}

int clampView(int view, int content, int client)
{
    // The upper bound is applied before 0, so content smaller than the client gives 0: view 50,
    // content 300, client 400 gives min(50, -100), then 0.
    return std::max(0, std::min(view, content - client));
}

void fitInto(int w, int h, int boxW, int boxH, int& outW, int& outH)
{
    if (w <= 0 || h <= 0) {
        outW = outH = 0;
        return;
    }
    // Both ratios are taken and the smaller one wins: 4000 x 3000 in a 100 x 100 box gives s =
    // 0.025 and 100 x 75.
    const double s = std::min(double(boxH) / h, double(boxW) / w);
    outW = std::max(1, roundEven(w * s));
    outH = std::max(1, roundEven(h * s));
}

TPictureRect pictureInCell(const TGridGeometry& g, int left, int top, int w, int h)
{
    // The picture is centred across the full ThumbWidth and, vertically, in the height left
    // between the two gaps; odd remainders are cut by integer division.
    const int area = g.ThumbHeight - g.BottomGap - g.UpperGap;
    TPictureRect r;
    fitInto(w, h, g.ThumbWidth, area, r.width, r.height);
    r.x = left + (g.ThumbWidth - r.width) / 2;
    r.y = top + g.UpperGap + (area - r.height) / 2;
    return r;
}

int cellAt(const TGridGeometry& g, const TGridLayout& layout, int x, int y)
{
    // Linear scan; the first cell that contains the point wins.
    for (size_t i = 0; i < layout.cells.size(); ++i) {
        const TGridCell& c = layout.cells[i];
        if (x >= c.x && x < c.x + g.ThumbWidth && y >= c.y && y < c.y + g.ThumbHeight)
            return int(i);
    }
    return -1;
}

int gridPageSize(const TGridGeometry& g, const TGridLayout& layout, int clientHeight)
{
    const int step = g.VertBorder + g.ThumbHeight;
    // ThumbHeight 100, VertBorder 4 and a client 320 high give 316 / 104 = 3 rows, so 12 entries
    // with 4 columns. A client shorter than one row gives 0, and the page keys then leave the
    // selection where it is.
    const int rows = step > 0 ? (clientHeight - g.VertBorder) / step : 0;
    return std::max(1, layout.columns) * rows;
}

int selectionAfterDelete(int deleted, int selected, int newCount)
{
    // Example: deleting 3 while 5 is selected gives 4; deleting the selected last entry 9, with 9
    // left, gives 8.
    if (selected < 0 || newCount <= 0)
        return -1;
    if (deleted < selected)
        return selected - 1;
    if (deleted > selected)
        return selected;
    return std::min(selected, newCount - 1);
}

namespace {

bool entirelyVisible(const TGridGeometry& g, const TGridCell& c, const TGridView& v)
{
    // The cell's corner in client coordinates must lie at or after 0, and its far edges at or
    // before the client size.
    const int left = c.x - v.viewX, top = c.y - v.viewY;
    return left >= 0 && top >= 0 && left + g.ThumbWidth <= v.clientWidth && top + g.ThumbHeight <= v.clientHeight;
}

} // namespace

bool gridKeyPress(const TGridGeometry& g, const TGridLayout& layout, TGridView& v, TGridKey key)
{
    if (v.count <= 0)
        return false;
    // Home and End work without a selection; every other key needs one.
    const bool moves = key != TGridKey::Home && key != TGridKey::End;
    if (moves && v.selected < 0)
        return false;
    const int s = v.selected;
    const bool oneRow = g.GridWidth == 0;
    const int columns = std::max(1, layout.columns);
    int target = s;
    switch (key) {
    case TGridKey::Left: target = s - 1; break;
    case TGridKey::Right: target = s + 1; break;
    // In one row, Up and Down step by one like the horizontal arrows. In a grid they are clamped
    // to the first or last entry, whereas an out-of-range Left, Right or page-key target leaves
    // the selection unchanged.
    case TGridKey::Up: target = oneRow ? s - 1 : std::max(s - columns, 0); break;
    case TGridKey::Down: target = oneRow ? s + 1 : std::min(s + columns, v.count - 1); break;
    case TGridKey::PageUp: target = s - gridPageSize(g, layout, v.clientHeight); break;
    case TGridKey::PageDown: target = s + gridPageSize(g, layout, v.clientHeight); break;
    case TGridKey::Home: target = 0; break;
    case TGridKey::End: target = v.count - 1; break;
    }
    if (target >= 0 && target < v.count)
        v.selected = target;
    // A selection that has no cell in the layout is still reported, without scrolling.
    if (v.selected < 0 || size_t(v.selected) >= layout.cells.size())
        return v.selected >= 0;

    const TGridCell& c = layout.cells[size_t(v.selected)];
    if (entirelyVisible(g, c, v))
        return true;
    auto setX = [&](int x) { v.viewX = clampView(x, layout.contentWidth, v.clientWidth); };
    auto setY = [&](int y) { v.viewY = clampView(y, layout.contentHeight, v.clientHeight); };
    // Offsets that put the cell's border against the left or top edge, or against the right or
    // bottom edge of the client.
    const int toLeft = c.x - g.HorizBorder, toTop = c.y - g.VertBorder;
    const int toRight = c.x + g.ThumbWidth + g.HorizBorder - v.clientWidth;
    const int toBottom = c.y + g.ThumbHeight + g.VertBorder - v.clientHeight;
    switch (key) {
    case TGridKey::Left:
        setX(toLeft);
        setY(toTop);
        break;
    case TGridKey::Right:
        setX(toRight);
        setY(toBottom);
        break;
    // Up and page keys scroll vertically first, and horizontally only when the cell is still not
    // fully shown.
    case TGridKey::Up:
    case TGridKey::PageUp:
        setY(toTop);
        if (!entirelyVisible(g, c, v))
            setX(toLeft);
        break;
    case TGridKey::Down:
    case TGridKey::PageDown:
    case TGridKey::End:
        setY(toBottom);
        if (!entirelyVisible(g, c, v))
            setX(toRight);
        break;
    case TGridKey::Home:
        setX(0);
        setY(0);
        break;
    }
    return true;
}
