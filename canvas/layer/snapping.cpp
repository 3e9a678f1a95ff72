#include "canvas/layer/snapping.h"

#include <algorithm>

namespace {

// Which way the moved rectangle is pushed off the other's corner, per moved
// corner j (rows) and the other's corner k (columns): 0 where both corners
// lie on the same side, so the edges align; +1 or -1 where they lie on
// opposite sides, so a gap opens between the objects.
const int GX[4][4] = {{0, 0, +1, +1}, {0, 0, +1, +1}, {-1, -1, 0, 0}, {-1, -1, 0, 0}};
const int GY[4][4] = {{0, +1, 0, +1}, {-1, 0, -1, 0}, {0, +1, 0, +1}, {-1, 0, -1, 0}};

bool inZone(TViewPoint centre, int c, TViewPoint p)
{
    return centre.x - c <= p.x && p.x < centre.x + c && centre.y - c <= p.y && p.y < centre.y + c;
}

} // namespace

TViewPoint rectCorner(const TPixelRect& r, int corner)
{
    switch (corner) {
    case 0: return {r.Left, r.Top};
    case 1: return {r.Left, r.Bottom};
    case 2: return {r.Right, r.Top};
    default: return {r.Right, r.Bottom};
    }
}

int snapCapture(int snapDistance)
{
    return 2 * (snapDistance / 2) + 10;
}

int gridDelta(int pos, int delta)
{
    return ((pos + delta) / 10) * 10 - pos;
}

TSnapResult snapToCorners(const TPixelRect& moved, const std::vector<TPixelRect>& others, int snapDistance)
{
    const int c = snapCapture(snapDistance);
    const int w = moved.Right - moved.Left, hgt = moved.Bottom - moved.Top;
    const int gap = 2 * snapDistance;
    TSnapResult result{moved, {}};
    for (size_t i = 0; i < others.size(); ++i) {
        for (int j = 0; j < 4; ++j) {
            const TViewPoint zone = rectCorner(moved, j);
            for (int k = 0; k < 4; ++k) {
                const TViewPoint p = rectCorner(others[i], k);
                if (!inZone(zone, c, p))
                    continue;
                // Corner j onto p: the left edge is p.x for a left corner, p.x - w for a right one.
                int left = j < 2 ? p.x : p.x - w;
                int top = (j == 0 || j == 2) ? p.y : p.y - hgt;
                left += gap * GX[j][k];
                top += gap * GY[j][k];
                result.rect = {left, top, left + w, top + hgt};
                result.match = {int(i), j, k};
                break;
            }
        }
    }
    return result;
}

std::vector<TSnapGuide> snapGuides(const TPixelRect& moved, const TPixelRect& other, const TSnapMatch& match)
{
    std::vector<TSnapGuide> guides;
    if (match.other < 0)
        return guides;
    const TPixelRect a = moved.normalized(), b = other.normalized();
    const int top = std::min(a.Top, b.Top), bottom = std::max(a.Bottom, b.Bottom);
    const int left = std::min(a.Left, b.Left), right = std::max(a.Right, b.Right);
    const TViewPoint mine = rectCorner(moved, match.movedCorner);
    const TViewPoint theirs = rectCorner(other, match.otherCorner);
    // Up and down along the vertical edges, then across along the horizontal ones.
    guides.push_back({{theirs.x, top}, {theirs.x, bottom}});
    if (mine.x != theirs.x)
        guides.push_back({{mine.x, top}, {mine.x, bottom}});
    guides.push_back({{left, theirs.y}, {right, theirs.y}});
    if (mine.y != theirs.y)
        guides.push_back({{left, mine.y}, {right, mine.y}});
    return guides;
}
