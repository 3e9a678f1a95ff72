/*
 * Draws a layer of vector objects over the raster view: bitmaps, boxes, ellipses, arcs, lines,
 * rulers and text. It routes the mouse and keys either to a vector interaction object or to the
 * raster view's own interaction. The layer and the interaction object are set up in the
 * constructor and call back into the widget to repaint. PaintOverlay draws the visible objects
 * clipped to the page, then the rubber band and the selection's grips with an inverting pen.
 * Screen positions come from the view mapping at each call, and pool bitmaps are kept as converted
 * images keyed by pool version until Update clears them.
 */
#include "canvas/rsvect.h"

#include "canvas/layer/vectgeometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

// Flattens any image onto white, so transparent parts come out white, then copies it row by row
// into a 24-bit bitmap in blue-green-red byte order. A null image gives an empty bitmap.
TRasterBitmap bitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return TRasterBitmap();
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    const QImage bgr = flat.convertToFormat(QImage::Format_BGR888);
    TRasterBitmap out(bgr.width(), bgr.height(), TPixelFormat::pf24bit);
    for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(out.scanLine(y), bgr.constScanLine(y), size_t(bgr.width()) * 3);
    return out;
}

namespace {

Qt::PenStyle penStyle(uint8_t style)
{
    switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    // Unknown styles draw solid.
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle brushStyle(uint8_t style)
{
    switch (style) {
    case bsSolid: return Qt::SolidPattern;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    // Unknown styles fill nothing.
    default: return Qt::NoBrush;
    }
}

// The font of a text object at the zoom: a negative height is the em height,
// a positive one the cell height (taken as the pixel size here too).
QFont objectFont(const TVectFont& f, double zoom)
{
    // strnlen stops at the end of the array when the name fills it without a terminator.
    QFont font(QString::fromUtf8(f.FaceName, int(strnlen(f.FaceName, sizeof f.FaceName))));
    // A zero height means 11. Zoom is a percentage, so a height of -16 at zoom 150 gives 24
    // pixels, capped at 10000 and never below 1.
    const double height = std::min(std::abs(double(f.Height ? f.Height : 11)) * zoom / 100.0, 10000.0);
    font.setPixelSize(std::max(1, roundEven(height)));
    // A weight of 0 means 400, and any other weight is clamped into QFont's range of 1 to 1000.
    font.setWeight(QFont::Weight(std::clamp(f.Weight ? f.Weight : 400, 1, 1000)));
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    return font;
}

// One end of a line: an open arrow (1) or a filled one (2), pointing away
// from the other end.
void paintLineEnd(QPainter& p, QPointF tip, QPointF from, uint8_t shape, double width, double length)
{
    if (shape == 0)
        return;
    // Example: with tip (10,0), from (0,0), length 4 and width 2, the unit vector is (1,0), the
    // base is (6,0), and the wings are (6,1) and (6,-1).
    const double dx = tip.x() - from.x(), dy = tip.y() - from.y();
    const double len = std::hypot(dx, dy);
    // Ends that coincide have no direction and draw no arrow.
    if (len <= 0)
        return;
    const double ux = dx / len, uy = dy / len;
    const QPointF base(tip.x() - ux * length, tip.y() - uy * length);
    const QPointF left(base.x() - uy * width / 2, base.y() + ux * width / 2);
    const QPointF right(base.x() + uy * width / 2, base.y() - ux * width / 2);
    if (shape == 1) {
        p.drawLine(tip, left);
        p.drawLine(tip, right);
    } else {
        p.save();
        p.setBrush(p.pen().color());
        p.drawPolygon(QPolygonF({tip, left, right}));
        p.restore();
    }
}

// Whether a filtered copy of that size may be made for drawing: one that
// fits a bitmap and is not far larger than the client (a deep zoom draws
// with the plain stretch rather than resampling a huge bitmap every paint).
bool filteredSizeAllowed(const QSize& target, const QSize& client)
{
    // Example: an 800 by 600 client allows targets of up to 1,920,000 pixels, such as 1600 by
    // 1200.
    return TRasterBitmap::sizeAllowed(target.width(), target.height())
           && qint64(target.width()) * target.height() <= 4 * qint64(std::max(1, client.width())) * std::max(1, client.height());
}

// Pixels per unit for the ruler labels, taking 96 pixels to the inch.
double pixelsPerUnit(uint8_t unit)
{
    // 96 / 25.4 is about 3.78 pixels per millimetre. An unknown unit returns 1, so its label shows
    // the length in bitmap pixels.
    const double perMm = 96.0 / 25.4;
    switch (unit) {
    case rsuINCHES: return 96.0;
    case rsuKM: return perMm * 1e6;
    case rsuMETERS: return perMm * 1e3;
    case rsuCENTIMETERS: return perMm * 10;
    case rsuMILLIMETERS: return perMm;
    case rsuMICRONS: return perMm / 1e3;
    case rsuNANOMETERS: return perMm / 1e6;
    default: return 1.0;
    }
}

} // namespace

// The default interaction object works on this widget's own layer.
TRasterVect::TRasterVect(QWidget* parent)
    : TRasterVect(parent, [](TVectLayer& layer) { return std::make_unique<TVectInteraction>(layer); })
{
}

TRasterVect::TRasterVect(QWidget* parent, const MouseFactory& makeMouse) : TRasterView(parent)
{
    // The interaction object is made from m_layer before the callbacks below are set. Each
    // callback either repaints or hands control back to the view.
    m_mouse = makeMouse(m_layer);
    setFocusPolicy(Qt::StrongFocus);
    SetKeepScreenImage(true);
    m_layer.OnChange = [this] { viewport()->update(); };
    // When the layer turns view interaction off, the base class setter is called directly, which
    // bypasses this class's override and its DropMouseTools.
    m_layer.OnViewInteractionOff = [this] { TRasterView::SetMouseInteract(0); };
    m_mouse->OnInvalidate = [this] { viewport()->update(); };
}

TRasterVect::~TRasterVect()
{
    // The layer outlives nothing that could still call back into the widget.
    m_layer.OnChange = nullptr;
    m_layer.OnViewInteractionOff = nullptr;
    // The interaction object is destroyed here, while the layer it was made with still exists; the
    // layer is destroyed only after this body.
    m_mouse.reset();
}

void TRasterVect::SetMouseInteract(TMouseInteract interact)
{
    TRasterView::SetMouseInteract(interact);
    // Turning a view interaction on drops the layer's mouse tools; turning it off with 0 leaves
    // them in place.
    if (interact)
        m_layer.DropMouseTools();
}

void TRasterVect::Update()
{
    // The cached images are dropped so that changed pool bitmaps are converted again.
    m_poolImages.clear();
    TRasterView::Update();
}

const QImage& TRasterVect::poolImage(int index, const TRasterBitmap& bitmap)
{
    const uint64_t version = m_layer.PoolVersion(index);
    auto it = m_poolImages.find(version);
    if (it != m_poolImages.end())
        return *it;
    // Pruning starts once the cache holds as many images as the pool has entries. With a pool of
    // 4, the fifth miss keeps only the images whose versions are still in the pool, then inserts
    // the new one.
    if (m_poolImages.size() >= m_layer.PoolSize()) {
        // Forget the images of entries that were freed or filled anew.
        QHash<uint64_t, QImage> live;
        for (int i = 0; i < m_layer.PoolSize(); ++i)
            if (m_poolImages.contains(m_layer.PoolVersion(i)))
                live.insert(m_layer.PoolVersion(i), m_poolImages.value(m_layer.PoolVersion(i)));
        m_poolImages.swap(live);
    }
    // Each image is converted to RGB32 once and reused on later paints while its version stays
    // current. The returned reference points into the cache.
    return *m_poolImages.insert(version, bitmapImage(bitmap).convertToFormat(QImage::Format_RGB32));
}

TPixelRect TRasterVect::ScreenRect(const TVectObject& o) const
{
    const TViewMapping view = Mapping();
    // Normalized, so an object whose second corner lies left of or above the first still gives a
    // proper rectangle.
    return TPixelRect{view.BitmapToScreenX(o.X1), view.BitmapToScreenY(o.Y1), view.BitmapToScreenX(o.X2),
                      view.BitmapToScreenY(o.Y2)}
        .normalized();
}

// ---------------------------------------------------------------- mouse and keys

bool TRasterVect::viewportEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
                       || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (!mouse)
        return TRasterView::viewportEvent(event);
    auto* e = static_cast<QMouseEvent*>(event);
    const QPoint pos = e->position().toPoint();
    const TViewPoint p{pos.x(), pos.y()};

    // The double-click callback runs before either kind of interaction sees the event.
    if (type == QEvent::MouseButtonDblClick && OnDblClick)
        OnDblClick();
    if (!vectorMouse()) {
        // The view's own interaction; a double click is its second press.
        if (type == QEvent::MouseButtonDblClick) {
            // The view's own interaction receives a double click as a plain press, built with the
            // same positions, buttons and modifiers.
            QMouseEvent press(QEvent::MouseButtonPress, e->position(), e->scenePosition(), e->globalPosition(),
                              e->button(), e->buttons(), e->modifiers());
            TRasterView::viewportEvent(&press);
        } else {
            TRasterView::viewportEvent(event);
        }
    } else {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Only the left button drives the vector interaction. A press also takes keyboard
            // focus, so that Alt with an arrow reaches keyPressEvent.
            if (e->button() == Qt::LeftButton) {
                setFocus(Qt::MouseFocusReason);
                m_mouse->Press(p, Mapping(), type == QEvent::MouseButtonDblClick);
            }
            break;
        case QEvent::MouseMove:
            if (e->buttons() & Qt::LeftButton)
                m_mouse->Move(p, Mapping());
            else if (m_mouse->ButtonDown())
                m_mouse->Cancel(); // the release went elsewhere (a window opened in between)
            break;
        default:
            if (e->button() == Qt::LeftButton)
                m_mouse->Release(p, Mapping(), e->modifiers() & Qt::ShiftModifier);
            break;
        }
    }
    // OnMouseUp fires for the release of any button, in either mode.
    if (type == QEvent::MouseButtonRelease && OnMouseUp)
        OnMouseUp(e->button(), e->modifiers(), pos);
    // Mouse events are reported as handled in either mode, so they go no further.
    return true;
}

void TRasterVect::keyPressEvent(QKeyEvent* event)
{
    // Alt with an arrow nudges the selection by one bitmap pixel, with Shift by ten.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (vectorMouse() && (mods == Qt::AltModifier || mods == (Qt::AltModifier | Qt::ShiftModifier))) {
        const int step = (mods & Qt::ShiftModifier) ? 10 : 1;
        int dx = 0, dy = 0;
        switch (event->key()) {
        case Qt::Key_Left: dx = -step; break;
        case Qt::Key_Right: dx = step; break;
        case Qt::Key_Up: dy = -step; break;
        case Qt::Key_Down: dy = step; break;
        default: break;
        }
        if (dx || dy) {
            m_mouse->Nudge(dx, dy);
            event->accept();
            return;
        }
    }
    // Any other key, and every key without the vector interaction, goes to the raster view.
    TRasterView::keyPressEvent(event);
}

// ---------------------------------------------------------------- painting

void TRasterVect::PaintOverlay(QPainter& painter)
{
    const TViewMapping view = Mapping();
    const TPixelRect visible = view.VisibleClientRect();
    // With no page area in view there is nothing to draw.
    if (visible.Right < visible.Left || visible.Bottom < visible.Top)
        return;
    const bool dragging = m_mouse->Dragging();

    // Objects are seen only over the page, as they will be printed.
    painter.save();
    painter.setClipRect(QRect(QPoint(visible.Left, visible.Top), QPoint(visible.Right, visible.Bottom)));
    // Objects are drawn in ObjectAt order, so later ones cover earlier ones. Only visible objects
    // that touch the page area are drawn.
    for (int i = 0; i < m_layer.ObjectCount(); ++i) {
        const TVectObject& o = m_layer.Object(m_layer.ObjectAt(i));
        if (o.has(osVisible) && ScreenRect(o).intersects(visible))
            paintObject(painter, o, view, dragging);
    }
    paintSnapGuides(painter, view);
    painter.restore();

    painter.save();
    // The rubber band and grips are drawn after the page clip is restored, so they can reach past
    // the page edge. They use the pen that setInvertingPen sets.
    setInvertingPen(painter);
    if (m_mouse->HasRubberBand()) {
        const TPixelRect band = m_mouse->RubberBand().normalized();
        painter.drawRect(QRect(band.Left, band.Top, band.Right - band.Left, band.Bottom - band.Top));
    }
    // Grips appear for every selected object that touches the page area, whether or not the object
    // is visible.
    for (int i = 0; i < m_layer.SelectedCount(); ++i) {
        const TVectObject& o = m_layer.Object(m_layer.SelectedObject(i));
        if (ScreenRect(o).intersects(visible))
            paintGrips(painter, o, view);
    }
    painter.restore();
}

void TRasterVect::paintObject(QPainter& painter, const TVectObject& o, const TViewMapping& view, bool dragging)
{
    const TPixelRect r = ScreenRect(o);
    // The target spans Left to Right inclusive, hence the +1.
    const QRect target(r.Left, r.Top, r.Right - r.Left + 1, r.Bottom - r.Top + 1);
    // With ZoomObjectsWidth the pen scales with the zoom, truncated and at least 1, so a PenWidth
    // of 3 at zoom 50 gives 1. Otherwise PenWidth is used as it is.
    const int width = ZoomObjectsWidth ? std::max(1, int(std::trunc(o.PenWidth * view.Zoom / 100.0))) : o.PenWidth;
    QPen pen(toQColor(o.PenColor), width, penStyle(o.PenStyle));
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(QBrush(toQColor(o.BrushColor), brushStyle(o.BrushStyle)));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Outlines are drawn over the same pixels the rectangle covers.
    const QRect outline(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);

    switch (o.Kind) {
    case okBitmap: {
        const TRasterBitmap* bitmap = o.BitmapIndex >= 0 ? m_layer.PoolBitmap(o.BitmapIndex) : nullptr;
        // A missing or empty bitmap draws as its outline, crossed from corner to corner.
        if (!bitmap || bitmap->empty()) {
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(outline);
            painter.drawLine(outline.topLeft(), outline.bottomRight());
            painter.drawLine(outline.topRight(), outline.bottomLeft());
        } else if (BitmapResampleFilter != TResampleFilter::rfNone && !dragging && !bitmap->is1()
                   && (target.width() != bitmap->width() || target.height() != bitmap->height())
                   && filteredSizeAllowed(target.size(), viewport()->size())) {
            const TRasterBitmap scaled =
                resampleBitmap(*bitmap, target.width(), target.height(), BitmapResampleFilter);
            painter.drawImage(target.topLeft(), bitmapImage(scaled));
        } else {
            painter.drawImage(target, poolImage(o.BitmapIndex, *bitmap));
        }
        break;
    }
    case okBox:
        painter.drawRect(outline);
        break;
    case okEllipse:
        painter.drawEllipse(outline);
        break;
    case okArc: {
        // The same outline the hit test measures against.
        QPolygonF arc;
        // The outline points are in bitmap pixels. They are placed from the screen position of the
        // bitmap origin and scaled by the zoom.
        for (const TVectPointF& p : ellipseOutline(o, o.StartAngle, o.EndAngle))
            arc << QPointF(view.BitmapToScreenX(0) + p.x * view.Zoom / 100.0,
                           view.BitmapToScreenY(0) + p.y * view.Zoom / 100.0);
        painter.drawPolyline(arc);
        break;
    }
    case okLine:
    case okRuler: {
        const QPointF a(view.BitmapToScreenX(o.X1), view.BitmapToScreenY(o.Y1));
        const QPointF b(view.BitmapToScreenX(o.X2), view.BitmapToScreenY(o.Y2));
        painter.drawLine(a, b);
        if (o.Kind == okLine) {
            // The arrow's width and length are ShapeWidth and ShapeHeight scaled by the zoom, and
            // each end's arrow points away from the other end.
            const double w = o.ShapeWidth * view.Zoom / 100.0, len = o.ShapeHeight * view.Zoom / 100.0;
            paintLineEnd(painter, a, b, o.StartShape, w, len);
            paintLineEnd(painter, b, a, o.EndShape, w, len);
            break;
        }
        // Ticks every 10 bitmap pixels, a longer one every 50, and the length at the end.
        const double length = std::hypot(double(o.X2 - o.X1), double(o.Y2 - o.Y1));
        if (length <= 0)
            break;
        // The screen offset divided by the screen length gives the unit direction, and each tick
        // runs perpendicular to it.
        const double ux = (b.x() - a.x()) / (length * view.Zoom / 100.0);
        const double uy = (b.y() - a.y()) / (length * view.Zoom / 100.0);
        // Example: a ruler 120 bitmap pixels long gets ticks at 0, 10, ... 120, with the 8-pixel
        // ticks at 0, 50 and 100.
        for (int t = 0; t <= int(length); t += 10) {
            const double s = t * view.Zoom / 100.0, tick = t % 50 == 0 ? 8 : 4;
            const QPointF at(a.x() + ux * s, a.y() + uy * s);
            painter.drawLine(at, QPointF(at.x() - uy * tick, at.y() + ux * tick));
        }
        // Example: 378 bitmap pixels in millimetres with one digit is 378 / (96 / 25.4), about
        // 100.01, shown as "100.0". Unit values beyond rsuNANOMETERS take that unit's label.
        const QString label = QString::number(length / pixelsPerUnit(o.RulerUnit), 'f', o.RulerDigits) + " "
                              + QString::fromUtf8(unitLabel(TRSUnits(std::min<int>(o.RulerUnit, rsuNANOMETERS))));
        painter.drawText(b + QPointF(4, -4), label);
        break;
    }
    case okText: {
        // The background is filled unless the brush style is clear, and the text is then clipped
        // to the object's rectangle.
        if (o.BrushStyle != bsClear)
            painter.fillRect(target, painter.brush());
        painter.save();
        painter.setClipRect(target, Qt::IntersectClip);
        painter.setFont(objectFont(o.Font.value_or(TVectFont()), view.Zoom));
        // A TextAlign of 1 centres and 2 aligns right; anything else aligns left. Text always
        // starts at the top and wraps at words.
        const int align = o.TextAlign == 1 ? Qt::AlignHCenter : o.TextAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(target, align | Qt::AlignTop | Qt::TextWordWrap, QString::fromUtf8(o.Text.value_or("")));
        painter.restore();
        break;
    }
    default:
        break; // okNone and kinds this program does not know draw nothing
    }
}

void TRasterVect::paintGrips(QPainter& painter, const TVectObject& o, const TViewMapping& view)
{
    const int sx1 = view.BitmapToScreenX(o.X1), sy1 = view.BitmapToScreenY(o.Y1);
    const int sx2 = view.BitmapToScreenX(o.X2), sy2 = view.BitmapToScreenY(o.Y2);
    const auto grips = rectangleGrips(sx1, sy1, sx2, sy2);
    drawGrip(painter, grips[0]);
    drawGrip(painter, grips[2]);
    // Grips 0 and 2 are always drawn; grips 1 and 3 only for objects whose keepsDirection is
    // false.
    if (!o.keepsDirection()) {
        drawGrip(painter, grips[1]);
        drawGrip(painter, grips[3]);
    }
    const TViewPoint c = rectCentre({sx1, sy1, sx2, sy2});
    const int d = GripRadius;
    // A diamond of GripRadius marks the centre.
    painter.drawPolygon(QPolygon({QPoint(c.x, c.y - d), QPoint(c.x + d, c.y), QPoint(c.x, c.y + d), QPoint(c.x - d, c.y)}));
}

void TRasterVect::paintSnapGuides(QPainter& painter, const TViewMapping& view)
{
    if (m_mouse->SnapGuides().empty())
        return;
    // Guides are drawn inside the page clip, over the objects, as dashed lines one pixel wide.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(QColor(230, 0, 126), 1, Qt::DashLine));
    for (const TSnapGuide& g : m_mouse->SnapGuides())
        painter.drawLine(view.BitmapToScreenX(g.from.x), view.BitmapToScreenY(g.from.y), view.BitmapToScreenX(g.to.x),
                         view.BitmapToScreenY(g.to.y));
}
