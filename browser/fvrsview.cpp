#include "browser/fvrsview.h"

#include "platform/rounding.h"

#include <algorithm>

TfvRSView::TfvRSView(QWidget* parent) : TRasterView(parent) {}

void TfvRSView::SelectRectangle(int x1, int y1, int x2, int y2, bool add)
{
    if (x1 == x2 || y1 == y2)
        return;
    if (SelectionBase() == rssbClientArea) {
        x1 = ScreenToBitmapX(x1);
        y1 = ScreenToBitmapY(y1);
        x2 = ScreenToBitmapX(x2) + 1;
        y2 = ScreenToBitmapY(y2) + 1;
    }
    const int bw = Bitmap().width(), bh = Bitmap().height();
    TRSRect r;
    r.Left = std::clamp(std::min(x1, x2), 0, bw);
    r.Right = std::clamp(std::max(x1, x2), 0, bw);
    r.Top = std::clamp(std::min(y1, y2), 0, bh);
    r.Bottom = std::clamp(std::max(y1, y2), 0, bh);
    if (add && HasSelection()) {
        // The existing outline is kept: the new rectangle joins it.
        const TRSRect s = SelectionRect();
        r.Left = std::min(r.Left, s.Left);
        r.Top = std::min(r.Top, s.Top);
        r.Right = std::max(r.Right, s.Right);
        r.Bottom = std::max(r.Bottom, s.Bottom);
    }
    if (m_useRatio)
        r.Bottom = r.Top + roundEven((r.Right - r.Left) * m_ratio);
    SetSelectionRect(r);
}

int TfvRSView::DragGrip(int grip, int x, int y)
{
    if (!HasSelection() || grip < 0 || grip > 7)
        return grip;
    const int bx = ScreenToBitmapX(x) + ((grip == 1 || grip == 2 || grip == 5) ? 1 : 0);
    const int by = ScreenToBitmapY(y) + ((grip == 2 || grip == 3 || grip == 7) ? 1 : 0);
    TRSRect r = SelectionRect();
    if (grip == 0 || grip == 3 || grip == 4)
        r.Left = bx == r.Right ? r.Right - 1 : bx;
    if (grip == 1 || grip == 2 || grip == 5)
        r.Right = bx == r.Left ? r.Left + 1 : bx;
    if (grip == 0 || grip == 1 || grip == 6)
        r.Top = by == r.Bottom ? r.Bottom - 1 : by;
    if (grip == 2 || grip == 3 || grip == 7)
        r.Bottom = by == r.Top ? r.Top + 1 : by;
    if (r.Right < r.Left) {
        static const int mirror[8] = {1, 0, 3, 2, 5, 4, 6, 7};
        grip = mirror[grip];
    }
    if (r.Bottom < r.Top) {
        static const int mirror[8] = {3, 2, 1, 0, 4, 5, 7, 6};
        grip = mirror[grip];
    }
    const int bw = Bitmap().width(), bh = Bitmap().height();
    const int l = std::clamp(std::min(r.Left, r.Right), 0, bw), rr = std::clamp(std::max(r.Left, r.Right), 0, bw);
    const int t = std::clamp(std::min(r.Top, r.Bottom), 0, bh), b = std::clamp(std::max(r.Top, r.Bottom), 0, bh);
    r = {l, t, rr, b};
    if (m_useRatio) {
        const int h = roundEven((r.Right - r.Left) * m_ratio);
        if (grip == 0 || grip == 1)
            r.Top = r.Bottom - h;
        else
            r.Bottom = r.Top + h;
    }
    SetSelectionRect(r);
    return grip;
}
