#pragma once
// Distances from a point to the canvas objects, for finding the object a
// click meant, and the outline of ellipses and arcs as a polygon, shared by
// that search and the drawing of arcs.

#include "canvas/layer/vectobject.h"
#include "imaging/viewgeometry.h"

#include <vector>

struct TVectPointF
{
    double x = 0, y = 0;
};

// Distance from (px, py) to the segment (x1, y1)-(x2, y2).
double segmentDistance(double px, double py, double x1, double y1, double x2, double y2);

// Points along the ellipse inscribed in the rectangle, from angle a0 to a1
// (radians, counter-clockwise with y pointing up as on screen), steps
// segments: a full ellipse for 0 .. 2 pi.
std::vector<TVectPointF> ellipseOutline(const TVectObject& o, double a0, double a1, int steps = 64);

// Distance from bitmap point (x, y) to the object: 0 inside a bitmap, text
// or filled box (edges included), else to the nearest edge; to the segment
// for lines and rulers; to the outline for ellipses, arcs and unfilled boxes.
// A negative result: the kind is never hit (okNone, or a kind this
// program does not know).
double objectDistance(const TVectObject& o, int x, int y);
