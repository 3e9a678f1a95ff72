/*
 * Shows a bitmap at a percentage zoom in a scrolling viewport, with a patterned background around
 * it and a rectangular selection with eight grips. computeLayout stores the placement from
 * viewLayout in m_layout, and Mapping adds the scroll position to convert between screen and
 * bitmap coordinates. Update must follow any change of bitmap, zoom or centring: it drops the
 * cached screen image, recomputes the layout and repaints. Mouse events go through viewportEvent
 * to a press, move and release state machine in m_drag, which selects, drags grips, scrolls or
 * zooms by click, according to m_mouseInteract.
 */
#include "imaging/view/rasterview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The zoom percentages stepped through below 100%.
const double ZoomSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};

TColor complement(TColor c)
{
    // Flips all 24 colour bits, so 0x000000 becomes 0xFFFFFF.
    return ~c & 0xFFFFFF;
}

} // namespace

// Below 100%, returns the next larger step; at 100% and above, adds 100. Examples: 30 gives 33, 90
// gives 100, 150 gives 250.
double zoomInStep(double zoom)
{
    if (zoom >= 100)
        return zoom + 100;
    for (double s : ZoomSteps)
        if (s > zoom)
            return s;
    return 100;
}

// From 200% up, subtracts 100; below that, returns the largest step under zoom. Examples: 250
// gives 150, 150 gives 100, 75 gives 50.
double zoomOutStep(double zoom)
{
    if (zoom >= 200)
        return zoom - 100;
    double best = 2;
    for (double s : ZoomSteps)
        if (s < zoom)
            best = s;
    return best;
}

TRasterView::TRasterView(QWidget* parent) : TRSView(parent)
{
    // Without mouse tracking, Qt sends move events only while a button is held, which is all
    // mouseMove needs.
    viewport()->setMouseTracking(false);
    // paintEvent covers every viewport pixel with background or picture, so Qt need not clear it
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

TRasterView::~TRasterView() = default;

void TRasterView::SetBitmap(const TRasterBitmap& bitmap)
{
    m_bitmap = bitmap;
    hostBitmapChanged();
}

void TRasterView::SetBackgroundStyle(TRSBackgroundStyle style)
{
    m_backgroundStyle = style;
    viewport()->update();
}

void TRasterView::SetCenter(bool center)
{
    m_center = center;
    Update();
}

int TRasterView::ZoomedWidth() const
{
    return roundEven(m_bitmap.width() * m_zoom / 100.0);
}

int TRasterView::ZoomedHeight() const
{
    return roundEven(m_bitmap.height() * m_zoom / 100.0);
}

QSize TRasterView::contentSize() const
{
    return QSize(ZoomedWidth(), ZoomedHeight());
}

void TRasterView::computeLayout()
{
    m_layout = viewLayout(m_bitmap.width(), m_bitmap.height(), m_zoom, viewport()->width(), viewport()->height(),
                          m_center);
}

void TRasterView::SetKeepScreenImage(bool keep)
{
    // Either way the cache is dropped, so that screenImage rebuilds it when needed.
    m_keepScreenImage = keep;
    m_screenImage = QImage();
}

// When kept, the converted image is cached until Update or SetKeepScreenImage clears it; otherwise
// it is converted on every paint.
QImage TRasterView::screenImage()
{
    if (!m_keepScreenImage)
        return bitmapImage(m_bitmap);
    if (m_screenImage.isNull() && !m_bitmap.empty())
        m_screenImage = bitmapImage(m_bitmap).convertToFormat(QImage::Format_RGB32);
    return m_screenImage;
}

void TRasterView::Update()
{
    m_screenImage = QImage();
    TRSView::Update();
    computeLayout();
    viewport()->update();
}

void TRasterView::resizeEvent(QResizeEvent* event)
{
    // The layout depends on the viewport size, so it is recomputed after the base class has
    // adjusted the viewport.
    TRSView::resizeEvent(event);
    computeLayout();
}

void TRasterView::hostBitmapChanged()
{
    // A picture of another size (a rotation, another file) takes the
    // selection with it; a change of pixels keeps it, even where a
    // ratio-held selection reaches below the picture.
    if (m_hasSelection && (m_bitmap.width() != m_selectionBitmapWidth || m_bitmap.height() != m_selectionBitmapHeight))
        ClearSelection();
    Update();
    BitmapChanged();
}

bool TRasterView::hostSelection(int& left, int& top, int& right, int& bottom) const
{
    if (!m_hasSelection)
        return false;
    left = m_selection.Left;
    top = m_selection.Top;
    right = m_selection.Right;
    bottom = m_selection.Bottom;
    return true;
}

// ---------------------------------------------------------------- mapping

TViewMapping TRasterView::Mapping() const
{
    // The stored layout plus the current scroll position: every coordinate conversion below builds
    // a fresh mapping from these.
    TViewMapping m = m_layout;
    m.ViewX = ViewX();
    m.ViewY = ViewY();
    return m;
}

int TRasterView::BitmapToScreenX(int x) const
{
    return Mapping().BitmapToScreenX(x);
}

int TRasterView::BitmapToScreenY(int y) const
{
    return Mapping().BitmapToScreenY(y);
}

int TRasterView::ScreenToBitmapX(int x) const
{
    return Mapping().ScreenToBitmapX(x);
}

int TRasterView::ScreenToBitmapY(int y) const
{
    return Mapping().ScreenToBitmapY(y);
}

// ---------------------------------------------------------------- zoom

void TRasterView::zoomAbout(double z, double bx, double by, double cx, double cy)
{
    m_zoom = z;
    Update();
    // Scroll position = bitmap point at the new scale minus its distance from the picture's left
    // edge. The layout is then recomputed for the new scroll position.
    const int vx = roundEven(bx * z / 100.0 - (cx - m_layout.OffsetX));
    const int vy = roundEven(by * z / 100.0 - (cy - m_layout.OffsetY));
    SetViewXY(vx, vy);
    computeLayout();
    viewport()->update();
}

void TRasterView::SetZoom(double z)
{
    // Rejects zero, negative and NaN zooms, and does nothing for the current one.
    if (!(z > 0) || z == m_zoom)
        return;
    const double cx = viewport()->width() / 2.0, cy = viewport()->height() / 2.0;
    // The bitmap point now at the viewport centre. Example: cx = 300, OffsetX = 0, ViewX = 500 at
    // 200% gives bx = 800 * 100 / 200 = 400.
    const double bx = (cx - m_layout.OffsetX + ViewX()) * 100.0 / m_zoom;
    const double by = (cy - m_layout.OffsetY + ViewY()) * 100.0 / m_zoom;
    zoomAbout(z, bx, by, cx, cy);
}

void TRasterView::Fit()
{
    if (m_bitmap.width() <= 0 || m_bitmap.height() <= 0)
        return;
    // The room inside the border: fitting to the outer size would make the
    // picture a border's width too large, so that scroll bars appear and
    // the edges are cut off. Without a border both are the same.
    const QRect room = contentsRect();
    // The smaller of the two fitting percentages. Example: 800 x 600 in a 400 x 400 room gives
    // min(66.7, 50) = 50%.
    SetZoom(std::min(room.height() / (m_bitmap.height() / 100.0), room.width() / (m_bitmap.width() / 100.0)));
}

void TRasterView::SetMouseInteract(TMouseInteract interact)
{
    m_mouseInteract = interact;
}

// ---------------------------------------------------------------- selection

void TRasterView::selectionChanged()
{
    viewport()->update();
    if (OnSelectionChange)
        OnSelectionChange(this);
}

void TRasterView::ClearSelection()
{
    if (!m_hasSelection)
        return;
    m_hasSelection = false;
    m_selection = TRSRect();
    selectionChanged();
}

void TRasterView::SetSelectionRect(const TRSRect& rect)
{
    // Records the bitmap size that hostBitmapChanged compares against later.
    m_selectionBitmapWidth = m_bitmap.width();
    m_selectionBitmapHeight = m_bitmap.height();
    m_selection = rect;
    m_hasSelection = true;
    selectionChanged();
}

// Zero-width or zero-height input is ignored. The rectangle is normalised and clamped to the
// bitmap, and with add it grows to the bounding box of itself and the current selection.
void TRasterView::SelectRectangle(int x1, int y1, int x2, int y2, bool add)
{
    if (x1 == x2 || y1 == y2)
        return;
    if (m_selectionBase == rssbClientArea) {
        x1 = ScreenToBitmapX(x1);
        y1 = ScreenToBitmapY(y1);
        // The +1 makes the pixel under the end point part of the selection, whose Right and Bottom
        // are exclusive.
        x2 = ScreenToBitmapX(x2) + 1;
        y2 = ScreenToBitmapY(y2) + 1;
    }
    const int bw = m_bitmap.width(), bh = m_bitmap.height();
    TRSRect r;
    r.Left = std::clamp(std::min(x1, x2), 0, bw);
    r.Right = std::clamp(std::max(x1, x2), 0, bw);
    r.Top = std::clamp(std::min(y1, y2), 0, bh);
    r.Bottom = std::clamp(std::max(y1, y2), 0, bh);
    if (add && m_hasSelection) {
        r.Left = std::min(r.Left, m_selection.Left);
        r.Top = std::min(r.Top, m_selection.Top);
        r.Right = std::max(r.Right, m_selection.Right);
        r.Bottom = std::max(r.Bottom, m_selection.Bottom);
    }
    SetSelectionRect(r);
}

// Grip numbers, as the code uses them: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4
// left, 5 right, 6 top, 7 bottom. The grip's edges move to the mouse's bitmap position. An edge
// landing on its opposite stays one pixel away from it. Returns the grip now held, which changes
// when the drag crosses over.
int TRasterView::DragGrip(int grip, int x, int y)
{
    if (!m_hasSelection || grip < 0 || grip > 7)
        return grip;
    // Right and bottom edges are exclusive, so the pixel under the mouse is included by adding 1.
    const int bx = ScreenToBitmapX(x) + ((grip == 1 || grip == 2 || grip == 5) ? 1 : 0);
    const int by = ScreenToBitmapY(y) + ((grip == 2 || grip == 3 || grip == 7) ? 1 : 0);
    TRSRect r = m_selection;
    if (grip == 0 || grip == 3 || grip == 4)
        r.Left = bx == r.Right ? r.Right - 1 : bx;
    if (grip == 1 || grip == 2 || grip == 5)
        r.Right = bx == r.Left ? r.Left + 1 : bx;
    if (grip == 0 || grip == 1 || grip == 6)
        r.Top = by == r.Bottom ? r.Bottom - 1 : by;
    if (grip == 2 || grip == 3 || grip == 7)
        r.Bottom = by == r.Top ? r.Top + 1 : by;
    if (r.Right < r.Left) {
        std::swap(r.Left, r.Right);
        // Crossing sideways swaps left and right grips (0 with 1, 2 with 3, 4 with 5), so the drag
        // carries on with the matching grip.
        static const int mirror[8] = {1, 0, 3, 2, 5, 4, 6, 7};
        grip = mirror[grip];
    }
    if (r.Bottom < r.Top) {
        std::swap(r.Top, r.Bottom);
        // Crossing vertically swaps top and bottom grips (0 with 3, 1 with 2, 6 with 7).
        static const int mirror[8] = {3, 2, 1, 0, 4, 5, 7, 6};
        grip = mirror[grip];
    }
    const int bw = m_bitmap.width(), bh = m_bitmap.height();
    r.Left = std::clamp(r.Left, 0, bw);
    r.Right = std::clamp(r.Right, 0, bw);
    r.Top = std::clamp(r.Top, 0, bh);
    r.Bottom = std::clamp(r.Bottom, 0, bh);
    SetSelectionRect(r);
    return grip;
}

int TRasterView::GripAt(int x, int y) const
{
    if (!m_hasSelection)
        return -1;
    const int l = BitmapToScreenX(m_selection.Left), r = BitmapToScreenX(m_selection.Right);
    const int t = BitmapToScreenY(m_selection.Top), b = BitmapToScreenY(m_selection.Bottom);
    const auto grips = rectangleGrips(l, t, r, b);
    // Returns the first of the eight grip squares hit, or -1.
    for (int i = 0; i < 8; ++i)
        if (gripHit(grips[i], x, y))
            return i;
    return -1;
}

// The copy has the full selection size. Parts beyond the bitmap stay white for 1-bit bitmaps and
// the background colour otherwise. A missing selection or a bitmap with no format clears the
// destination.
void TRasterView::CopySelection(TRasterBitmap& destination) const
{
    if (!m_hasSelection || m_bitmap.format() == TPixelFormat::pfNone) {
        destination.clear();
        return;
    }
    const TRSRect& s = m_selection;
    TRasterBitmap out(std::max(0, s.width()), std::max(0, s.height()), m_bitmap.format());
    out.fill(m_bitmap.is1() ? 0xFFFFFF : Background());
    const int x0 = std::max(0, s.Left), x1 = std::min(m_bitmap.width(), s.Right);
    for (int y = std::max(0, s.Top); y < std::min(m_bitmap.height(), s.Bottom); ++y) {
        const uint8_t* src = m_bitmap.scanLine(y);
        uint8_t* d = out.scanLine(y - s.Top);
        if (m_bitmap.is24()) {
            if (x1 > x0)
                std::memcpy(d + (x0 - s.Left) * 3, src + x0 * 3, size_t(x1 - x0) * 3);
        } else {
            // 1-bit rows are packed most significant bit first, so each bit is moved singly to its
            // shifted position in the copy.
            for (int x = x0; x < x1; ++x) {
                const int dx = x - s.Left;
                if ((src[x >> 3] >> (7 - (x & 7))) & 1)
                    d[dx >> 3] |= uint8_t(0x80 >> (dx & 7));
                else
                    d[dx >> 3] &= uint8_t(~(0x80 >> (dx & 7)));
            }
        }
    }
    destination = std::move(out);
}

// ---------------------------------------------------------------- painting

void TRasterView::setInvertingPen(QPainter& painter)
{
    // XOR with white inverts whatever lies below, so the outline shows on any picture.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
}

void TRasterView::drawGrip(QPainter& painter, TViewPoint g)
{
    const TPixelRect sq = gripSquare(g);
    // A one-pixel outline of a QRect covers its right and bottom edges as well.
    painter.drawRect(QRect(sq.Left, sq.Top, sq.Right - sq.Left, sq.Bottom - sq.Top));
}

void TRasterView::paintBackground(QPainter& painter, const QRect& area)
{
    const QColor bg = toQColor(Background());
    const QColor inverse = toQColor(complement(Background()));
    switch (m_backgroundStyle) {
    case rsbsSolid:
        painter.fillRect(area, bg);
        break;
    case rsbsHorizontal:
    case rsbsVertical:
    case rsbsFDiagonal:
    case rsbsBDiagonal:
    case rsbsCross:
    case rsbsDiagCross: {
        // Indexed from rsbsHorizontal, so the six pattern styles must stay consecutive in that
        // order in the enum.
        static const Qt::BrushStyle styles[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // White first, so the pattern's gaps show white rather than what was there before.
        painter.fillRect(area, Qt::white);
        // An origin at the client's corner keeps the pattern still when only part of the area is
        // repainted.
        painter.setBrushOrigin(0, 0);
        painter.fillRect(area, QBrush(bg, styles[m_backgroundStyle - rsbsHorizontal]));
        break;
    }
    case rsbsChessboard: {
        // 16-pixel squares from the client's top-left corner, that corner in
        // the complement: one tile of four squares repeated by the brush.
        QPixmap tile(32, 32);
        tile.fill(bg);
        {
            QPainter t(&tile);
            t.fillRect(0, 0, 16, 16, inverse);
            t.fillRect(16, 16, 16, 16, inverse);
        }
        painter.setBrushOrigin(0, 0);
        painter.fillRect(area, QBrush(tile));
        break;
    }
    case rsbsDiagonals: {
        painter.fillRect(area, bg);
        painter.setPen(inverse);
        // The crosses run corner to corner over the whole client, and the clip set by paintEvent
        // keeps them off the picture.
        const int w = viewport()->width(), h = viewport()->height();
        painter.drawLine(0, 0, w - 1, h - 1);
        painter.drawLine(w - 1, 0, 0, h - 1);
        break;
    }
    }
}

void TRasterView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    // The layout is recomputed on every paint, so scrolling by the base class is always followed.
    computeLayout();
    const QRect picture(m_layout.OffsetX, m_layout.OffsetY, m_layout.VisibleWidth, m_layout.VisibleHeight);
    // The area around the picture.
    if (picture.isEmpty()) {
        paintBackground(painter, client);
    } else {
        painter.save();
        // The background goes only around the picture, so the picture area is painted once.
        painter.setClipRegion(QRegion(client).subtracted(QRegion(picture)));
        paintBackground(painter, client);
        painter.restore();
    }
    if (!picture.isEmpty() && !m_bitmap.empty()) {
        // The bitmap columns and rows that reach the visible part. The end
        // is the column under the first screen pixel past the picture, and
        // one more: the rounded mapping may let the last screen pixel show
        // part of that column, and reduced, one screen pixel spans several
        // columns. The clip keeps anything beyond the picture off.
        const int c0 = std::clamp(ScreenToBitmapX(m_layout.OffsetX), 0, m_bitmap.width());
        const int r0 = std::clamp(ScreenToBitmapY(m_layout.OffsetY), 0, m_bitmap.height());
        const int c1 = std::clamp(ScreenToBitmapX(m_layout.OffsetX + m_layout.VisibleWidth) + 2, 0, m_bitmap.width());
        const int r1 = std::clamp(ScreenToBitmapY(m_layout.OffsetY + m_layout.VisibleHeight) + 2, 0, m_bitmap.height());
        if (c1 > c0 && r1 > r0) {
            // The target runs from the screen position of the first column and row to one pixel
            // before that of the end column and row. This way drawImage scales exactly the chosen
            // bitmap part into it.
            const QRect target(QPoint(BitmapToScreenX(c0), BitmapToScreenY(r0)),
                               QPoint(BitmapToScreenX(c1) - 1, BitmapToScreenY(r1) - 1));
            painter.save();
            painter.setClipRect(picture);
            painter.drawImage(target, screenImage(), QRect(c0, r0, c1 - c0, r1 - r0));
            painter.restore();
        }
    }
    // The overlay, then the selection, are drawn over the picture.
    PaintOverlay(painter);
    paintSelection(painter);
}

// Paints nothing by default.
void TRasterView::PaintOverlay(QPainter&) {}

void TRasterView::paintSelection(QPainter& painter)
{
    if (!m_hasSelection)
        return;
    painter.save();
    setInvertingPen(painter);
    const int l = BitmapToScreenX(m_selection.Left), r = BitmapToScreenX(m_selection.Right);
    const int t = BitmapToScreenY(m_selection.Top), b = BitmapToScreenY(m_selection.Bottom);
    // Corners r - 1 and b - 1 keep the outline within the selection's own screen pixels.
    painter.drawRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
    for (const TViewPoint& g : rectangleGrips(l, t, r, b))
        drawGrip(painter, g);
    painter.restore();
}

// ---------------------------------------------------------------- mouse

bool TRasterView::viewportEvent(QEvent* event)
{
    // Mouse events are consumed here and never reach TRSView.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePress(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseRelease(static_cast<QMouseEvent*>(event));
        return true;
    default:
        return TRSView::viewportEvent(event);
    }
}

void TRasterView::mousePress(QMouseEvent* e)
{
    // A second press during a drag is ignored.
    if (m_drag != Drag::None)
        return;
    m_button = e->button();
    m_pressPoint = e->position().toPoint();
    m_moved = false;
    m_pressViewX = ViewX();
    m_pressViewY = ViewY();
    // Pending follows the press of any other button, or a left press when neither selecting nor
    // scrolling is allowed. It records the press for a possible zoom click on release.
    m_drag = Drag::Pending;
    if (m_button == Qt::LeftButton) {
        if (m_mouseInteract & miSelect) {
            m_grip = GripAt(m_pressPoint.x(), m_pressPoint.y());
            // A press on a grip resizes the selection; anywhere else starts a new one.
            m_drag = m_grip >= 0 ? Drag::Grip : Drag::Select;
        } else if (m_mouseInteract & miScroll) {
            m_drag = Drag::Scroll;
        }
    }
}

void TRasterView::mouseMove(QMouseEvent* e)
{
    if (m_drag == Drag::None)
        return;
    const QPoint p = e->position().toPoint();
    if (p != m_pressPoint)
        m_moved = true;
    // Nothing happens until the mouse has left the press point; once it has, the drag counts as
    // moved for good.
    if (!m_moved)
        return;
    switch (m_drag) {
    case Drag::Grip:
        m_grip = DragGrip(m_grip, p.x(), p.y());
        break;
    case Drag::Select:
        // With the client area as base, SelectRectangle converts the screen points itself;
        // otherwise they are converted here, with the same +1 at the end point.
        if (m_selectionBase == rssbClientArea)
            SelectRectangle(m_pressPoint.x(), m_pressPoint.y(), p.x(), p.y());
        else
            SelectRectangle(ScreenToBitmapX(m_pressPoint.x()), ScreenToBitmapY(m_pressPoint.y()),
                            ScreenToBitmapX(p.x()) + 1, ScreenToBitmapY(p.y()) + 1);
        break;
    case Drag::Scroll:
        // The picture follows the mouse: the view moves opposite to the mouse's travel since the
        // press.
        SetViewXY(m_pressViewX - (p.x() - m_pressPoint.x()), m_pressViewY - (p.y() - m_pressPoint.y()));
        computeLayout();
        break;
    default:
        break;
    }
}

void TRasterView::mouseRelease(QMouseEvent* e)
{
    // Only the button that started the drag ends it.
    if (m_drag == Drag::None || e->button() != m_button)
        return;
    const QPoint p = e->position().toPoint();
    if (p != m_pressPoint)
        m_moved = true;
    const bool click = !m_moved;
    m_drag = Drag::None;
    m_grip = -1;
    // A press and release at one point zooms: in with the left button, out with the right.
    if (click && (m_mouseInteract & miZoom) && !m_bitmap.empty()
        && (m_button == Qt::LeftButton || m_button == Qt::RightButton)) {
        // The clicked picture point becomes the centre of the view.
        const double bx = (p.x() - m_layout.OffsetX + ViewX()) * 100.0 / m_zoom;
        const double by = (p.y() - m_layout.OffsetY + ViewY()) * 100.0 / m_zoom;
        const double z = m_button == Qt::LeftButton ? zoomInStep(m_zoom) : zoomOutStep(m_zoom);
        if (z != m_zoom)
            zoomAbout(z, bx, by, viewport()->width() / 2.0, viewport()->height() / 2.0);
    }
}
