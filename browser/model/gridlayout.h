#pragma once
// The thumbnail grid's geometry and its rules for layout, painting places,
// keys, clicks and deletion, as plain functions over integers, so that the
// widget (TRasterMView) only forwards events and paints.
//
// Cells are ThumbWidth x ThumbHeight. Columns: GridWidth when positive; -1
// fits as many as the client width takes, (client width - HorizBorder) div
// (HorizBorder + ThumbWidth); 0 puts every cell in one row. Cell x =
// HorizBorder + column x (ThumbWidth + HorizBorder), cell y = VertBorder +
// row x (ThumbHeight + VertBorder); the content reaches the largest cell x +
// ThumbWidth + HorizBorder and the largest cell y + ThumbHeight + VertBorder.

#include <vector>

struct TGridGeometry
{
    int ThumbWidth = 100;
    int ThumbHeight = 100;
    int HorizBorder = 4;
    int VertBorder = 4;
    int UpperGap = 0;
    int BottomGap = 0;
    int GridWidth = 0; // columns; -1 as many as fit; 0 one row
};

struct TGridCell
{
    int x = 0, y = 0, row = 0, column = 0;
};

struct TGridLayout
{
    int columns = 0; // 0: unlimited (one row)
    std::vector<TGridCell> cells;
    int contentWidth = 0;
    int contentHeight = 0;
};

// The number of columns for a client width (0 = unlimited; at least 1 otherwise).
int gridColumns(const TGridGeometry& g, int clientWidth);
TGridLayout layoutGrid(const TGridGeometry& g, int count, int clientWidth);

// A scroll offset clamped to 0..content - client (not below 0).
int clampView(int view, int content, int client);

// The size w x h takes when fitted into boxW x boxH: s = min(boxH / h,
// boxW / w), each side round(side x s) with halves to even, at least 1.
// Small pictures are enlarged.
void fitInto(int w, int h, int boxW, int boxH, int& outW, int& outH);

// Where a stored picture of w x h is drawn in a cell whose corner is at
// (left, top): fitted into ThumbWidth x (ThumbHeight - BottomGap - UpperGap)
// and centred there.
struct TPictureRect
{
    int x = 0, y = 0, width = 0, height = 0;
};
TPictureRect pictureInCell(const TGridGeometry& g, int left, int top, int w, int h);

// The first entry whose cell holds the content point (x, y), or -1.
int cellAt(const TGridGeometry& g, const TGridLayout& layout, int x, int y);

// Entries a page key moves by: columns x ((client height - VertBorder) div
// (VertBorder + ThumbHeight)); with one row (GridWidth 0) columns count as 1.
int gridPageSize(const TGridGeometry& g, const TGridLayout& layout, int clientHeight);

// The selection after DeleteEntry(deleted) when selected was selected and
// newCount entries remain: the one before moves down, the same position (or
// the new last one) stays selected, -1 when none remains or none was selected.
int selectionAfterDelete(int deleted, int selected, int newCount);

enum class TGridKey { Left, Right, Up, Down, PageUp, PageDown, Home, End };

// The grid's state a key works on.
struct TGridView
{
    int count = 0;
    int selected = -1;
    int viewX = 0, viewY = 0;
    int clientWidth = 0, clientHeight = 0;
};

// Applies a key: selects (when the new index lies within 0..count - 1; else
// the selection stays) and scrolls to show the selected cell by the key's
// rule when it is not entirely visible. Returns false when the key does
// nothing (the arrows and page keys while nothing is selected, any key of an
// empty grid); true means the grid repaints and raises OnImageSelect with
// view.selected, changed or not.
bool gridKeyPress(const TGridGeometry& g, const TGridLayout& layout, TGridView& view, TGridKey key);
