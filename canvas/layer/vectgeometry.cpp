/*
 * Measures how far a bitmap point lies from each kind of canvas object, and samples ellipse
 * outlines as polylines. objectDistance picks the measure by kind: segmentDistance for lines, the
 * polyline from ellipseOutline for ellipses and arcs, and edgeDistance for boxes, bitmaps and
 * text.
 */
#include "canvas/layer/vectgeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

double segmentDistance(double px, double py, double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    // t is the point's projection onto the segment as a fraction of its length; a zero-length
    // segment gives t = 0, so the distance is to its one point.
    double t = len2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

std::vector<TVectPointF> ellipseOutline(const TVectObject& o, double a0, double a1, int steps)
{
    const double cx = (o.X1 + o.X2) / 2.0, cy = (o.Y1 + o.Y2) / 2.0;
    const double rx = std::abs(o.X2 - o.X1) / 2.0, ry = std::abs(o.Y2 - o.Y1) / 2.0;
    std::vector<TVectPointF> points;
    points.reserve(size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        // steps + 1 points, the last exactly at a1; y is subtracted because bitmap y grows
        // downward.
        const double a = a0 + (a1 - a0) * i / steps;
        points.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    return points;
}

namespace {

double polylineDistance(const std::vector<TVectPointF>& p, int x, int y)
{
    // With fewer than two points no segment is measured and the largest double is returned.
    double best = std::numeric_limits<double>::max();
    for (size_t i = 1; i < p.size(); ++i)
        best = std::min(best, segmentDistance(x, y, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y));
    return best;
}

// The nearest of the four edges of a normalised rectangle. Outside it that is
// the distance to the rectangle itself; inside, the distance to the nearest side.
double edgeDistance(const TPixelRect& r, int x, int y)
{
    if (r.contains(x, y))
        return double(std::min({x - r.Left, r.Right - x, y - r.Top, r.Bottom - y}));
    // How far the point lies beyond the left or right side and beyond the top or bottom, 0 within
    // that span; 3 right of and 4 below a corner gives 5.
    const double dx = std::max({r.Left - x, 0, x - r.Right});
    const double dy = std::max({r.Top - y, 0, y - r.Bottom});
    return dx == 0 ? dy : dy == 0 ? dx : std::sqrt(dx * dx + dy * dy);
}

} // namespace

double objectDistance(const TVectObject& o, int x, int y)
{
    const TPixelRect r = TPixelRect{o.X1, o.Y1, o.X2, o.Y2}.normalized();
    switch (o.Kind) {
    case okNone:
        return -1;
    case okLine:
    case okRuler:
        return segmentDistance(x, y, o.X1, o.Y1, o.X2, o.Y2);
    case okEllipse:
        return polylineDistance(ellipseOutline(o, 0, 2 * M_PI), x, y);
    case okArc:
        return polylineDistance(ellipseOutline(o, o.StartAngle, o.EndAngle), x, y);
    case okBox:
        if (o.BrushStyle == bsClear)
            return edgeDistance(r, x, y);
        [[fallthrough]];
    case okBitmap:
    case okText:
        return r.contains(x, y) ? 0 : edgeDistance(r, x, y);
    default:
        return -1; // a kind this program does not know is neither drawn nor hit
    }
}
