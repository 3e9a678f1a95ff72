#pragma once
// TRasterView: shows a bitmap with zoom, scrolling and a rectangular
// selection with eight grips. The page canvas and the photo browser's preview
// derive from it.
//
// The view mapping (zoom, scroll position, centring) is the one of
// imaging/viewgeometry.h; Mapping() hands the current layout to code that
// works without the widget. Scroll bars appear where the zoomed picture is
// larger than the client area.
//
// Extension points for derived views (all virtual):
//   SelectRectangle, DragGrip  how a mouse drag makes and resizes the
//                              selection; a preview that holds the selection
//                              to a ratio overrides both
//   GripAt                     which grip lies under a client point
//   PaintOverlay               draws over the picture (objects of a page
//                              canvas), before the selection is drawn
//   SetMouseInteract           a canvas that has its own interaction reacts
//   BitmapChanged              called after the bitmap was replaced or
//                              changed through Update()
// and the mouse events of the client area (viewportEvent). The selection and
// the grips are drawn with the inverting pen (setInvertingPen), so drawing
// twice restores the picture.

#include "imaging/rastercomponent.h"
#include "imaging/viewgeometry.h"
#include "imaging/view/rsview.h"

#include <functional>

class QPainter;

enum TRSBackgroundStyle {
    rsbsSolid,
    rsbsHorizontal,
    rsbsVertical,
    rsbsFDiagonal,
    rsbsBDiagonal,
    rsbsCross,
    rsbsDiagCross,
    rsbsChessboard,
    rsbsDiagonals
};

// MouseInteract is a set of these bits.
enum TMouseInteractItem : unsigned {
    miZoom = 1u << 0,
    miScroll = 1u << 1,
    miSelect = 1u << 2,
    miSelectPolygon = 1u << 3,
    miSelectCircle = 1u << 4,
    miSelectZoom = 1u << 5,
    miSelectMagicWand = 1u << 6,
};
using TMouseInteract = unsigned;

enum TRSSelectionBase { rssbClientArea, rssbBitmap };

// Left, top, right, bottom in bitmap pixels, right and bottom exclusive.
struct TRSRect
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
    bool operator==(const TRSRect&) const = default;
};

// The click-zoom steps: 2, 5, 10, 25, 33, 50, 75, 100 percent, then by 100.
double zoomInStep(double zoom);
double zoomOutStep(double zoom);

class TRasterView : public TRSView, public TRasterHost
{
    Q_OBJECT
public:
    explicit TRasterView(QWidget* parent = nullptr);
    ~TRasterView() override;

    // The picture shown, owned by the view. After changing it directly, call Update().
    TRasterBitmap& Bitmap() { return m_bitmap; }
    const TRasterBitmap& Bitmap() const { return m_bitmap; }
    void SetBitmap(const TRasterBitmap& bitmap);

    TRSBackgroundStyle BackgroundStyle() const { return m_backgroundStyle; }
    void SetBackgroundStyle(TRSBackgroundStyle style);
    bool Center() const { return m_center; }
    void SetCenter(bool center);

    double Zoom() const { return m_zoom; }
    // Ignored unless z > 0 and differs from the zoom; the bitmap point at the
    // centre of the control stays there as far as the scroll range allows.
    void SetZoom(double z);
    // Zooms so that the whole bitmap fits the room inside the control's border.
    void Fit();

    TMouseInteract MouseInteract() const { return m_mouseInteract; }
    virtual void SetMouseInteract(TMouseInteract interact);
    TRSSelectionBase SelectionBase() const { return m_selectionBase; }
    void SetSelectionBase(TRSSelectionBase base) { m_selectionBase = base; }

    bool HasSelection() const { return m_hasSelection; }
    TRSRect SelectionRect() const { return m_selection; }
    void ClearSelection();
    // The destination takes the bitmap's format and the selection's size and
    // receives its pixels; parts of the selection outside the picture get
    // Background (white in a 1-bit bitmap). Without a selection the
    // destination becomes empty.
    void CopySelection(TRasterBitmap& destination) const;

    // A new selection from corner (x1, y1) to (x2, y2), in SelectionBase
    // units (client pixels are converted, the second corner plus 1). Ignored
    // when x1 = x2 or y1 = y2. add keeps an existing selection and extends it
    // to the bounding rectangle of both. Clamped to the bitmap and ordered.
    virtual void SelectRectangle(int x1, int y1, int x2, int y2, bool add = false);
    // Drags grip (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left,
    // 4 left, 5 right, 6 top, 7 bottom edge) to the client point (x, y);
    // returns the grip the drag continues with (it mirrors when an edge
    // crosses the opposite one).
    virtual int DragGrip(int grip, int x, int y);
    // The grip under a client point, or -1.
    virtual int GripAt(int x, int y) const;
    // Sets the selection directly (bitmap pixels) and raises OnSelectionChange.
    void SetSelectionRect(const TRSRect& rect);

    std::function<void(TRasterView* sender)> OnSelectionChange;

    int BitmapToScreenX(int x) const;
    int BitmapToScreenY(int y) const;
    int ScreenToBitmapX(int x) const;
    int ScreenToBitmapY(int y) const;
    int OffsetX() const { return m_layout.OffsetX; }
    int OffsetY() const { return m_layout.OffsetY; }
    int VisibleWidth() const { return m_layout.VisibleWidth; }
    int VisibleHeight() const { return m_layout.VisibleHeight; }
    // The current layout with the current scroll position.
    TViewMapping Mapping() const;
    int ZoomedWidth() const;
    int ZoomedHeight() const;

    void Update() override;

    // TRasterHost
    TRasterBitmap& hostBitmap() override { return m_bitmap; }
    TColor hostBackground() const override { return Background(); }
    bool hostSelection(int& left, int& top, int& right, int& bottom) const override;
    void hostBitmapChanged() override;

    // Sets a painter to draw with the inverting pen.
    static void setInvertingPen(QPainter& painter);
    // Draws the square outline of the grip at g (see gripSquare).
    static void drawGrip(QPainter& painter, TViewPoint g);

protected:
    QSize contentSize() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

    virtual void PaintOverlay(QPainter& painter);
    // Keep a copy of the bitmap in the screen's pixel format between paints
    // (dropped by Update()): repaints that move things over a page, dozens
    // of times a second, then draw it several times faster. Costs 4 bytes a
    // pixel, so a view of large photos goes without.
    void SetKeepScreenImage(bool keep);
    virtual void BitmapChanged() {}
    void paintBackground(QPainter& painter, const QRect& area);
    void paintSelection(QPainter& painter);
    // Recomputes the offsets and the visible size from the bitmap, zoom and client size.
    void computeLayout();
    // Zooms to z keeping the bitmap point (bx, by) at client point (cx, cy).
    void zoomAbout(double z, double bx, double by, double cx, double cy);

    void selectionChanged();

private:
    void mousePress(QMouseEvent* e);
    void mouseMove(QMouseEvent* e);
    void mouseRelease(QMouseEvent* e);

    TRasterBitmap m_bitmap;
    TRSBackgroundStyle m_backgroundStyle = rsbsSolid;
    bool m_center = false;
    double m_zoom = 100;
    TMouseInteract m_mouseInteract = 0;
    TRSSelectionBase m_selectionBase = rssbClientArea;
    bool m_hasSelection = false;
    TRSRect m_selection;
    int m_selectionBitmapWidth = 0, m_selectionBitmapHeight = 0; // the picture's size when it was made
    TViewMapping m_layout; // offsets and visible size as of the last computeLayout()
    bool m_keepScreenImage = false;
    QImage m_screenImage; // the bitmap as drawn, while m_keepScreenImage
    QImage screenImage();

    enum class Drag { None, Pending, Select, Grip, Scroll };
    Drag m_drag = Drag::None;
    Qt::MouseButton m_button = Qt::NoButton;
    QPoint m_pressPoint;
    bool m_moved = false;
    int m_grip = -1;
    int m_pressViewX = 0, m_pressViewY = 0;
};
