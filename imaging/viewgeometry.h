#pragma once
// Where a zoomed and scrolled picture lies in a view's client area, and the
// grips drawn on rectangles over it. Small value types and plain functions
// over integers, shared by the picture view, the page canvas and the photo
// browser's preview, so that all of them map points and hit grips alike and
// tests can drive the arithmetic without a window.
//
// The mapping (roundEven rounds halves to even, Trunc cuts toward zero,
// div is integer division truncating toward zero). With bw the bitmap width
// and cw the client width:
//   zoomed width       = roundEven(bw * Zoom / 100)
//   VisibleWidth       = min(zoomed width, cw)
//   OffsetX            = (cw - VisibleWidth) div 2 when centring and the
//                        picture is narrower than the client, else 0
//   BitmapToScreenX(x) = roundEven((x + roundEven(-ViewX * 100 / Zoom)) * Zoom / 100) + OffsetX
//   ScreenToBitmapX(x) = Trunc((x - OffsetX) * 100 / Zoom + first visible column),
//                        first visible column = roundEven(ViewX * bw / zoomed width)
// and the same vertically. ViewX and ViewY are the scroll position in client
// pixels (content hidden left of and above the client area).

#include <array>

// A point in client or bitmap pixels.
struct TViewPoint
{
    int x = 0, y = 0;
    bool operator==(const TViewPoint&) const = default;
};

// A rectangle of whole pixels with all four edges included: its width is
// Right - Left + 1. Canvas objects and client areas are measured this way.
struct TPixelRect
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    bool operator==(const TPixelRect&) const = default;
    // Left <= Right and Top <= Bottom, swapping where needed.
    TPixelRect normalized() const;
    bool contains(int x, int y) const { return Left <= x && x <= Right && Top <= y && y <= Bottom; }
    // Both rectangles normalised; touching edges count.
    bool intersects(const TPixelRect& other) const;
};

// One view's layout at one moment: what the mapping functions need.
struct TViewMapping
{
    int BitmapWidth = 0, BitmapHeight = 0;
    double Zoom = 100; // percent; 100 shows one bitmap pixel per client pixel
    int ViewX = 0, ViewY = 0;
    int OffsetX = 0, OffsetY = 0;
    int VisibleWidth = 0, VisibleHeight = 0;

    int ZoomedWidth() const;
    int ZoomedHeight() const;
    int BitmapToScreenX(int x) const;
    int BitmapToScreenY(int y) const;
    int ScreenToBitmapX(int x) const;
    int ScreenToBitmapY(int y) const;

    // The picture's area in the client: OffsetX .. OffsetX + VisibleWidth - 1.
    TPixelRect VisibleClientRect() const;
    // The area of the bitmap shown, in bitmap pixels:
    // Trunc(ViewX * 100 / Zoom) .. Trunc((ViewX + VisibleWidth) * 100 / Zoom),
    // likewise vertically.
    TPixelRect VisibleBitmapRect() const;
    // A client point held to the picture's area, x into
    // [OffsetX, OffsetX + VisibleWidth - 1 + extra], likewise y. A press is
    // held with extra 1 (it may lie just past the last column), a drag with 0.
    TViewPoint ClampToPicture(TViewPoint p, int extra) const;
};

// The layout of a bitmap of bw x bh at zoom in a client of cw x ch, scrolled
// to (viewX, viewY); center puts a picture smaller than the client in its middle.
TViewMapping viewLayout(int bw, int bh, double zoom, int cw, int ch, bool center, int viewX = 0, int viewY = 0);

// ---------------------------------------------------------------- grips

// Grips are squares reaching GripRadius pixels either side of their point.
constexpr int GripRadius = 4;

// The eight grips of a rectangle given by its client edges: 0 top-left,
// 1 top-right, 2 bottom-right, 3 bottom-left, 4 left, 5 right, 6 top,
// 7 bottom (the edge grips sit at (l + r) div 2 and (t + b) div 2).
std::array<TViewPoint, 8> rectangleGrips(int l, int t, int r, int b);

// Whether client point (x, y) lies on the grip at g:
// g.x - 4 <= x < g.x + 4 and g.y - 4 <= y < g.y + 4.
bool gripHit(TViewPoint g, int x, int y);

// The pixels a grip's square outline covers: exactly the ones gripHit accepts.
TPixelRect gripSquare(TViewPoint g);

// The centre of a rectangle as the canvas marks it: Left + (Right - Left + 1)
// div 2, likewise vertically, after normalising.
TViewPoint rectCentre(const TPixelRect& r);
