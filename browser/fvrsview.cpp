#include "browser/fvrsview.h"

#include "platform/rounding.h"

TfvRSView::TfvRSView(QWidget* parent) : TRasterView(parent) {}

void TfvRSView::SelectRectangle(int x1, int y1, int x2, int y2, bool add)
{
    if (x1 == x2 || y1 == y2)
        return;
    // The view makes the clamped, ordered rectangle; the ratio then sets its height.
    TRasterView::SelectRectangle(x1, y1, x2, y2, add);
    if (!m_useRatio || !HasSelection())
        return;
    TRSRect r = SelectionRect();
    r.Bottom = r.Top + roundEven((r.Right - r.Left) * m_ratio);
    SetSelectionRect(r);
}

int TfvRSView::DragGrip(int grip, int x, int y)
{
    if (!HasSelection() || grip < 0 || grip > 7)
        return grip;
    // The view moves the grip's edges, mirrors the grip where an edge
    // crossed the opposite one, and clamps; the ratio then sets the height,
    // from the bottom edge for the top grips and from the top for the others.
    grip = TRasterView::DragGrip(grip, x, y);
    if (!m_useRatio)
        return grip;
    TRSRect r = SelectionRect();
    const int h = roundEven((r.Right - r.Left) * m_ratio);
    if (grip == 0 || grip == 1)
        r.Top = r.Bottom - h;
    else
        r.Bottom = r.Top + h;
    SetSelectionRect(r);
    return grip;
}
