#pragma once
// TfvRSView: the photo browser's preview, a TRasterView whose rectangular
// selection can be held to a fixed ratio of height to width, so that a crop
// fits a print or a frame of that shape.
//
// With SelectionUseRatio on, a new selection's bottom edge becomes top +
// round((right - left) x RatioValue), not clamped to the picture again (the
// rows below the picture are stored in the background colour). Dragging a
// grip keeps the ratio the same way: the top-left and top-right grips move
// the top edge (top = bottom - round(width x ratio)), every other grip the
// bottom edge. Rounding halves go to the even neighbour.

#include "imaging/view/rasterview.h"

class TfvRSView : public TRasterView
{
    Q_OBJECT
public:
    explicit TfvRSView(QWidget* parent = nullptr);

    bool SelectionUseRatio() const { return m_useRatio; }
    void SetSelectionUseRatio(bool on) { m_useRatio = on; }
    // The selection's height divided by its width.
    double RatioValue() const { return m_ratio; }
    void SetRatioValue(double ratio) { m_ratio = ratio; }

    void SelectRectangle(int x1, int y1, int x2, int y2, bool add = false) override;
    int DragGrip(int grip, int x, int y) override;

private:
    bool m_useRatio = true;
    double m_ratio = 1.0;
};
