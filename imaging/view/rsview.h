#pragma once
// TRSView: what the picture view (TRasterView) and the thumbnail grid have in
// common: a scrollable client area with a colour around the content, a frame
// and a choice of scroll bars. The content's origin in the client area is
// (-ViewX, -ViewY); derived classes say how large the content is
// (contentSize) and paint it.

#include "imaging/rasterbitmap.h"

#include <QAbstractScrollArea>
#include <QImage>

enum TRSBorderStyle { bsNone, bsSingle };
enum TRSScrollBars { ssNone, ssHorizontal, ssVertical, ssBoth };

// A QImage over a bitmap's pixel memory, without copying it: Format_BGR888 for
// 24 bits, Format_Mono with black and white for 1 bit. Valid while the
// bitmap's pixels are.
QImage bitmapImage(const TRasterBitmap& bitmap);

QColor toQColor(TColor color);

class TRSView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TRSView(QWidget* parent = nullptr);

    TColor Background() const { return m_background; }
    virtual void SetBackground(TColor color);
    TRSBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TRSBorderStyle style);
    TRSScrollBars ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TRSScrollBars bars);

    // The scroll position: content pixels hidden left of and above the client area.
    int ViewX() const;
    int ViewY() const;
    // Scrolls, clamped to 0..content size - client size.
    void SetViewXY(int x, int y);

    // Recomputes the layout (scroll ranges) and repaints.
    virtual void Update();

protected:
    // Size of the content in client pixels.
    virtual QSize contentSize() const = 0;
    // The scroll ranges follow contentSize() and the client size.
    void updateScrollRanges();
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TColor m_background = 0xFFFFFF;
    TRSBorderStyle m_borderStyle = bsSingle;
    TRSScrollBars m_scrollBars = ssBoth;
};
