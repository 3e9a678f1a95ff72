#pragma once
// Snapping a moved object to the corners of the others, and the 10-pixel
// grid: plain functions over bitmap-pixel rectangles as stored (X1, Y1, X2,
// Y2 in Left, Top, Right, Bottom), used by the canvas's move and by tests.
//
// Corners are numbered 0 top-left (X1, Y1), 1 bottom-left (X1, Y2),
// 2 top-right (X2, Y1), 3 bottom-right (X2, Y2).
//
// Each corner j of the moved rectangle has a capture zone: the points with
// px - c <= x < px + c and py - c <= y < py + c around it, c being
// snapCapture(snap distance). The other rectangles are visited in the order
// given, and for each the zones 0 to 3; within a zone the first corner k of
// the other rectangle that lies in it is taken, and the moved rectangle is
// placed with its corner j on that corner, then pushed off by a gap of
// 2 x snap distance where j and k lie on opposite sides (beside, above or
// below the other one; like corners align exactly). Each match replaces the
// earlier ones: the last decides. The zones stay where the move put the
// rectangle; width and height never change.

#include "imaging/viewgeometry.h"

#include <vector>

// The corner of a rectangle by number.
TViewPoint rectCorner(const TPixelRect& r, int corner);

// Half the side of a capture zone: 2 x (snapDistance div 2) + 10.
int snapCapture(int snapDistance);

// The delta that puts pos + delta on a multiple of 10, dividing with
// truncation toward zero: ((pos + delta) div 10) x 10 - pos.
int gridDelta(int pos, int delta);

struct TSnapMatch
{
    int other = -1;       // index into the list of other rectangles; -1: no match
    int movedCorner = -1; // j
    int otherCorner = -1; // k
};

struct TSnapResult
{
    TPixelRect rect;
    TSnapMatch match;
    bool snapped() const { return match.other >= 0; }
};

TSnapResult snapToCorners(const TPixelRect& moved, const std::vector<TPixelRect>& others, int snapDistance);

// A line in bitmap pixels that shows why a moved object jumped.
struct TSnapGuide
{
    TViewPoint from, to;
    bool operator==(const TSnapGuide&) const = default;
};

// The lines along the edges that met after a snap: where the two objects'
// edges align, one line along both; where a gap lies between them, one line
// along each facing edge, so the gap shows between the two. Each line spans
// both objects.
std::vector<TSnapGuide> snapGuides(const TPixelRect& moved, const TPixelRect& other, const TSnapMatch& match);
