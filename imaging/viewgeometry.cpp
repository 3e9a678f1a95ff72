/*
 * Does the integer arithmetic of a view layout. viewLayout builds one TViewMapping from bitmap
 * size, zoom, client size and scroll position, and the mapping methods read only that value.
 * Coordinates are rounded half to even or cut toward zero, after being held to plus or minus 1e9
 * so they fit an int. The grip helpers work on client points alone; gripHit and gripSquare cover
 * the same 8 by 8 pixels.
 */
#include "imaging/viewgeometry.h"

#include "platform/rounding.h"

#include <algorithm>
#include <cmath>

namespace {

int truncToward0(double v)
{
    // std::trunc cuts toward zero, so -2.7 gives -2, not -3.
    return static_cast<int>(std::trunc(v));
}

// Rounds a client or bitmap coordinate held to +-1e9, so that absurd object
// coordinates give far-away pixels instead of an integer overflow.
int roundCoordinate(double v)
{
    return roundEven(std::clamp(v, -1e9, 1e9));
}

int truncCoordinate(double v)
{
    // Same limit as roundCoordinate, but cut toward zero.
    return truncToward0(std::clamp(v, -1e9, 1e9));
}

// Example: VisibleWidth 0 at OffsetX 10 gives hi 9 below lo 10, so every x maps to 10.
int clampInto(int v, int lo, int hi)
{
    // An empty picture area (hi < lo) holds everything at its start.
    return hi < lo ? lo : std::clamp(v, lo, hi);
}

} // namespace

TPixelRect TPixelRect::normalized() const
{
    return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
}

bool TPixelRect::intersects(const TPixelRect& other) const
{
    const TPixelRect a = normalized(), b = other.normalized();
    // Edges are inclusive: a rectangle ending at column 5 and one starting at column 5 share that
    // column and intersect.
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

int TViewMapping::ZoomedWidth() const
{
    // Example: 1000 pixels at 33 percent give 330. 5 pixels at 50 percent give 2.5, which rounds
    // to even, giving 2.
    return roundEven(BitmapWidth * Zoom / 100.0);
}

int TViewMapping::ZoomedHeight() const
{
    return roundEven(BitmapHeight * Zoom / 100.0);
}

int TViewMapping::BitmapToScreenX(int x) const
{
    // The scroll position is first turned into whole bitmap pixels, then scaled. Example: Zoom
    // 200, ViewX 30, OffsetX 0: roundEven(-15) = -15, so bitmap column 20 maps to (20 - 15) * 2 =
    // 10.
    return roundCoordinate((double(x) + roundEven(-ViewX * 100.0 / Zoom)) * Zoom / 100.0) + OffsetX;
}

int TViewMapping::BitmapToScreenY(int y) const
{
    return roundCoordinate((double(y) + roundEven(-ViewY * 100.0 / Zoom)) * Zoom / 100.0) + OffsetY;
}

int TViewMapping::ScreenToBitmapX(int x) const
{
    const int zw = ZoomedWidth();
    // first is the first visible bitmap column; a zoomed width of 0 gives 0 instead of dividing by
    // zero. Example: ViewX 30, bitmap 400 wide, zoomed 800 at Zoom 200: first = 15, so client x 10
    // gives Trunc(10 * 100 / 200 + 15) = 20, back to the column of the example above.
    const int first = zw > 0 ? roundEven(double(ViewX) * BitmapWidth / zw) : 0;
    return truncCoordinate((double(x) - OffsetX) * 100.0 / Zoom + first);
}

int TViewMapping::ScreenToBitmapY(int y) const
{
    const int zh = ZoomedHeight();
    const int first = zh > 0 ? roundEven(double(ViewY) * BitmapHeight / zh) : 0;
    return truncCoordinate((double(y) - OffsetY) * 100.0 / Zoom + first);
}

TPixelRect TViewMapping::VisibleClientRect() const
{
    // With inclusive edges, VisibleWidth 0 gives Right = OffsetX - 1, which contains no point.
    return {OffsetX, OffsetY, OffsetX + VisibleWidth - 1, OffsetY + VisibleHeight - 1};
}

TPixelRect TViewMapping::VisibleBitmapRect() const
{
    return {truncToward0(ViewX * 100.0 / Zoom), truncToward0(ViewY * 100.0 / Zoom),
            truncToward0((ViewX + VisibleWidth) * 100.0 / Zoom), truncToward0((ViewY + VisibleHeight) * 100.0 / Zoom)};
}

TViewPoint TViewMapping::ClampToPicture(TViewPoint p, int extra) const
{
    return {clampInto(p.x, OffsetX, OffsetX + VisibleWidth - 1 + extra),
            clampInto(p.y, OffsetY, OffsetY + VisibleHeight - 1 + extra)};
}

TViewMapping viewLayout(int bw, int bh, double zoom, int cw, int ch, bool center, int viewX, int viewY)
{
    TViewMapping m;
    m.BitmapWidth = bw;
    m.BitmapHeight = bh;
    m.Zoom = zoom;
    m.ViewX = viewX;
    m.ViewY = viewY;
    // The picture never takes more than the client. With 1000 zoomed pixels in a client of 600,
    // VisibleWidth is 600 and OffsetX 0, even when centring.
    m.VisibleWidth = std::min(m.ZoomedWidth(), cw);
    m.VisibleHeight = std::min(m.ZoomedHeight(), ch);
    // Example: centring 200 visible pixels in a client of 501 gives (501 - 200) / 2 = 150; the odd
    // pixel goes to the right.
    m.OffsetX = center && m.VisibleWidth < cw ? (cw - m.VisibleWidth) / 2 : 0;
    m.OffsetY = center && m.VisibleHeight < ch ? (ch - m.VisibleHeight) / 2 : 0;
    return m;
}

std::array<TViewPoint, 8> rectangleGrips(int l, int t, int r, int b)
{
    // Midpoints truncate: edges 10 and 15 put the side grips at 12.
    const int mx = (l + r) / 2, my = (t + b) / 2;
    return {{{l, t}, {r, t}, {r, b}, {l, b}, {l, my}, {r, my}, {mx, t}, {mx, b}}};
}

bool gripHit(TViewPoint g, int x, int y)
{
    // Half-open on both axes. Example: with g at (10, 10), x from 6 to 13 hits and 14 does not;
    // gripSquare gives the same 6..13 as inclusive edges.
    return g.x - GripRadius <= x && x < g.x + GripRadius && g.y - GripRadius <= y && y < g.y + GripRadius;
}

TPixelRect gripSquare(TViewPoint g)
{
    return {g.x - GripRadius, g.y - GripRadius, g.x + GripRadius - 1, g.y + GripRadius - 1};
}

TViewPoint rectCentre(const TPixelRect& r)
{
    const TPixelRect n = r.normalized();
    // The width Right - Left + 1 is halved toward zero. Example: 0..9 (10 wide) marks 5, and 0..8
    // (9 wide) marks 4.
    return {n.Left + (n.Right - n.Left + 1) / 2, n.Top + (n.Bottom - n.Top + 1) / 2};
}
