/*
 * Turns mouse presses, moves and releases on a vector layer into selection changes, rubber-band
 * selection, grip resizing, moving and keyboard nudges. Press records the down point and, through
 * GripAt, the drag mode; Move turns screen deltas into bitmap deltas and hands them to the virtual
 * MoveObject and ResizeObject; Release treats an unmoved press as a click that edits the
 * selection, or ends a drag by normalising rectangles. TfvVectInteraction overrides the per-object
 * steps for the page canvas: it runs the moving and sizing callbacks, names objects "CHG", snaps
 * to the grid or to other objects and keeps bitmap aspect ratios.
 */
#include "canvas/layer/vectinteraction.h"

#include "platform/rounding.h"

#include <algorithm>

const char* const ChangedMark = "CHG";

TVectInteraction::TVectInteraction(TVectLayer& layer) : m_layer(layer)
{
    // The layer's cancel hook ends any drag in progress; the destructor clears it again.
    m_layer.OnCancelInteraction = [this] { Cancel(); };
}

TVectInteraction::~TVectInteraction()
{
    m_layer.OnCancelInteraction = nullptr;
}

void TVectInteraction::Cancel()
{
    m_buttonDown = false;
    m_band = false;
    DragMode = dmNone;
    Dragged = false;
    m_guides.clear();
}

int TVectInteraction::GripAt(int x, int y, const TViewMapping& view)
{
    DragMode = dmNone;
    const TPixelRect visible = view.VisibleClientRect();
    // Selected objects are tried in selection order, skipping those off screen; the first with a
    // grip or body under the point wins, its position in the selection (not its handle) is
    // returned, and DragMode stays set for Move.
    for (int pos = 0; pos < m_layer.SelectedCount(); ++pos) {
        const TVectObject& o = m_layer.Object(m_layer.SelectedObject(pos));
        const int sx1 = view.BitmapToScreenX(o.X1), sy1 = view.BitmapToScreenY(o.Y1);
        const int sx2 = view.BitmapToScreenX(o.X2), sy2 = view.BitmapToScreenY(o.Y2);
        if (!visible.intersects({sx1, sy1, sx2, sy2}))
            continue;
        const auto grip = rectangleGrips(sx1, sy1, sx2, sy2); // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
        int mode = dmNone;
        // Grips win over the body; for objects that do not keep direction the top-right and
        // bottom-left grips are tested last, so they win where grips overlap, as on a tiny object.
        if (gripHit(grip[0], x, y))
            mode = dmTopLeft;
        else if (gripHit(grip[2], x, y))
            mode = dmBottomRight;
        if (!o.keepsDirection()) {
            if (gripHit(grip[1], x, y))
                mode = dmTopRight;
            else if (gripHit(grip[3], x, y))
                mode = dmBottomLeft;
        }
        if (mode == dmNone && sx1 <= x && x < sx2 && sy1 <= y && y < sy2)
            mode = dmMove;
        if (mode != dmNone) {
            DragMode = mode;
            return pos;
        }
    }
    return NoGrip;
}

void TVectInteraction::Press(TViewPoint p, const TViewMapping& view, bool doubleClick)
{
    m_layer.CancelInteraction();
    // Release takes the press as a plain click only while LastPoint still equals DownPoint.
    DownPoint = view.ClampToPicture(p, 1);
    m_buttonDown = true;
    DragMode = dmNone;
    // The second press of a double click would only start editing a text in
    // place; it starts no drag.
    if (!doubleClick)
        GripAt(p.x, p.y, view);
    LastPoint = p;
}

void TVectInteraction::Move(TViewPoint p, const TViewMapping& view)
{
    if (!m_buttonDown)
        return;
    p = view.ClampToPicture(p, 0);
    if (DragMode != dmNone) {
        Dragged = true;
        // The zoom is a percentage: 7 screen pixels at 200 % give 3.5, rounded to the even 4.
        // LastPoint advances so each Move applies only its own step.
        const int dx = roundEven((p.x - LastPoint.x) * 100.0 / view.Zoom);
        const int dy = roundEven((p.y - LastPoint.y) * 100.0 / view.Zoom);
        LastPoint = p;
        m_guides.clear();
        // Handles are copied first because the moving and sizing handlers may change the layer
        // while the loop runs.
        std::vector<int> selection;
        for (int i = 0; i < m_layer.SelectedCount(); ++i)
            selection.push_back(m_layer.SelectedObject(i));
        for (int h : selection) {
            if (!m_layer.IsObject(h)) // removed by a moving or sizing handler
                continue;
            const TVectObject& o = m_layer.Object(h);
            // A grip drag resizes only sizeable objects and a body drag moves only moveable ones;
            // each grip passes the delta to the edges it owns, top-right to Top and Right.
            if (o.has(osSizeable) && DragMode != dmMove) {
                switch (DragMode) {
                case dmTopLeft: ResizeObject(h, dx, dy, 0, 0); break;
                case dmBottomRight: ResizeObject(h, 0, 0, dx, dy); break;
                case dmTopRight: ResizeObject(h, 0, dy, dx, 0); break;
                case dmBottomLeft: ResizeObject(h, dx, 0, 0, dy); break;
                default: break;
                }
            } else if (o.has(osMoveable) && DragMode == dmMove) {
                MoveObject(h, dx, dy);
            }
        }
        m_layer.Changed();
        return;
    }
    // A rubber band: the selection is always the objects wholly inside it.
    m_band = true;
    LastPoint = p;
    // Each Move rebuilds the selection from the band between the press point and here, in bitmap
    // pixels and normalised, so a drag up or left works too.
    m_layer.DeselectAll();
    m_layer.SelectInRect(TPixelRect{view.ScreenToBitmapX(DownPoint.x), view.ScreenToBitmapY(DownPoint.y),
                                    view.ScreenToBitmapX(p.x), view.ScreenToBitmapY(p.y)}
                             .normalized());
    m_layer.DoSelectObject();
    m_layer.Changed();
}

void TVectInteraction::Release(TViewPoint p, const TViewMapping& view, bool shift)
{
    if (!m_buttonDown)
        return;
    m_buttonDown = false;
    // An unmoved click: empty space clears the selection; shift adds or removes the hit object;
    // without shift the hit object becomes the only one selected.
    if (DragMode == dmNone && LastPoint == DownPoint) {
        const int h = m_layer.FindObjectAt(view.ScreenToBitmapX(p.x), view.ScreenToBitmapY(p.y), view);
        if (h == NoObject) {
            m_layer.DeselectAll();
        } else if (!m_layer.IsSelected(h)) {
            if (!shift)
                m_layer.DeselectAll();
            m_layer.SelectObject(h);
        } else if (shift) {
            m_layer.DeselectObject(h);
        } else {
            m_layer.DeselectAll();
            m_layer.SelectObject(h);
        }
    } else if (DragMode != dmNone) {
        // Dragging a grip past the opposite edge turns a rectangle inside out; objects that do not
        // keep direction are normalised, the others keep their corner order.
        for (int i = 0; i < m_layer.SelectedCount(); ++i) {
            const int h = m_layer.SelectedObject(i);
            if (!m_layer.Object(h).keepsDirection())
                m_layer.SetObjectRect(h, m_layer.GetObjectRect(h).normalized());
        }
        m_layer.DoVectorialChanged();
    }
    m_band = false;
    m_guides.clear();
    m_layer.Changed();
    DragMode = dmNone;
    // OnInvalidate fires only after a Move ran with a drag mode.
    if (Dragged) {
        Dragged = false;
        if (OnInvalidate)
            OnInvalidate();
    }
}

bool TVectInteraction::Nudge(int dx, int dy)
{
    // Refused during a mouse drag and for a zero step; false also when nothing selected is
    // moveable, so the caller knows whether anything changed.
    if (m_buttonDown || (dx == 0 && dy == 0))
        return false;
    std::vector<int> selection;
    for (int i = 0; i < m_layer.SelectedCount(); ++i)
        selection.push_back(m_layer.SelectedObject(i));
    bool moved = false;
    for (int h : selection) {
        if (m_layer.IsObject(h) && m_layer.Object(h).has(osMoveable)) {
            NudgeObject(h, dx, dy);
            moved = true;
        }
    }
    if (!moved)
        return false;
    m_layer.DoVectorialChanged();
    m_layer.Changed();
    return true;
}

namespace {

TPixelRect shifted(TPixelRect r, int dx, int dy)
{
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

} // namespace

// The base steps just shift or stretch the rectangle, with no callbacks, marking or snapping.
void TVectInteraction::MoveObject(int h, int dx, int dy)
{
    m_layer.SetObjectRect(h, shifted(m_layer.GetObjectRect(h), dx, dy));
}

void TVectInteraction::ResizeObject(int h, int dx1, int dy1, int dx2, int dy2)
{
    const TPixelRect r = m_layer.GetObjectRect(h);
    m_layer.SetObjectRect(h, {r.Left + dx1, r.Top + dy1, r.Right + dx2, r.Bottom + dy2});
}

void TVectInteraction::NudgeObject(int h, int dx, int dy)
{
    m_layer.SetObjectRect(h, shifted(m_layer.GetObjectRect(h), dx, dy));
}

// ---------------------------------------------------------------- the page canvas's rules

void TfvVectInteraction::MoveObject(int h, int dx, int dy)
{
    // The callback runs before the rectangle is read, so the move starts from wherever it leaves
    // the object.
    if (OnObjectMoving)
        OnObjectMoving(h, dx, dy);
    m_layer.SetObjectName(h, ChangedMark);
    TPixelRect r = m_layer.GetObjectRect(h);
    // Lands Left and Top on multiples of 10 by truncation: Left 37 with dx 8 gives (45 / 10) x 10
    // - 37 = 3.
    if (SnaptoGrid) {
        dx = gridDelta(r.Left, dx);
        dy = gridDelta(r.Top, dy);
    }
    r = shifted(r, dx, dy);
    m_guides.clear();
    // Object snapping only with one object selected; the candidates are every other object on the
    // layer.
    if (SnapToObjects && m_layer.SelectedCount() == 1) {
        std::vector<TPixelRect> others;
        for (int other = 0; other < m_layer.RecordCount(); ++other)
            if (other != h && m_layer.IsObject(other))
                others.push_back(m_layer.GetObjectRect(other));
        const TSnapResult snap = snapToCorners(r, others, SnapDistance);
        if (snap.snapped()) {
            r = snap.rect;
            // snap.match.other indexes the others list, not layer handles.
            m_guides = snapGuides(r, others[size_t(snap.match.other)], snap.match);
        }
    }
    m_layer.SetObjectRect(h, r);
}

void TfvVectInteraction::ResizeObject(int h, int dx1, int dy1, int dx2, int dy2)
{
    if (OnObjectSizing)
        OnObjectSizing(h, dx1, dy1, dx2, dy2);
    m_layer.SetObjectName(h, ChangedMark);
    TPixelRect r = m_layer.GetObjectRect(h);
    r = {r.Left + dx1, r.Top + dy1, r.Right + dx2, r.Bottom + dy2};
    double ratio = 0;
    // Width 200 with a source 400 wide and 300 high (ratio 0.75) gives height 150; top grips move
    // Top, the others Bottom.
    if (KeepBitMapAspectRatio && m_layer.Object(h).Kind == okBitmap && sourceAspectRatio(m_layer, h, ratio)) {
        // The width follows the mouse and the height follows the width.
        const int w = r.Right - r.Left;
        // Clamped so the product fits an int before rounding; a negative width gives a negative
        // height.
        const int height = roundEven(std::clamp(w * ratio, -1e9, 1e9));
        if (DragMode == dmTopLeft || DragMode == dmTopRight)
            r.Top = r.Bottom - height;
        else
            r.Bottom = r.Top + height;
    }
    m_layer.SetObjectRect(h, r);
}

void TfvVectInteraction::NudgeObject(int h, int dx, int dy)
{
    if (OnObjectMoving)
        OnObjectMoving(h, dx, dy);
    // The base's plain shift does the nudge, so no grid or object snapping applies to it.
    m_layer.SetObjectName(h, ChangedMark);
    TVectInteraction::NudgeObject(h, dx, dy);
}

// With at most one object selected the object under the point replaces the selection; within a
// larger selection it is added, keeping the selection for the menu. With nothing there the
// selection is untouched.
int selectForObjectMenu(TVectLayer& layer, int x, int y)
{
    const int h = layer.TopObjectAt(x, y);
    if (h == NoObject)
        return NoObject;
    if (layer.SelectedCount() <= 1)
        layer.DeselectAll();
    layer.SelectObject(h);
    return h;
}

// The user data's source size comes first, the pool bitmap second; ratio is written only when true
// is returned.
bool sourceAspectRatio(const TVectLayer& layer, int h, double& ratio)
{
    int w = 0, hgt = 0;
    if (const TVectUserData* data = layer.GetObjectData(h); data && data->sourceSize(w, hgt) && w > 0 && hgt > 0) {
        ratio = double(hgt) / w;
        return true;
    }
    // Without a usable source size the pool bitmap stands in (a zero width
    // would give no ratio at all).
    if (const TRasterBitmap* b = layer.GetObjectBitmap(h); b && !b->empty()) {
        ratio = double(b->height()) / b->width();
        return true;
    }
    return false;
}
