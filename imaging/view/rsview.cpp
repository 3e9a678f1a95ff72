/*
 * Wraps a bitmap's pixels in a QImage, converts colours, and keeps a scroll area's ranges in step
 * with the content size a derived view reports. Update() and resizeEvent recompute the ranges from
 * contentSize(). Scrolling only asks for a repaint; the viewport's pixels are not moved.
 */
#include "imaging/view/rsview.h"

#include <QScrollBar>

QImage bitmapImage(const TRasterBitmap& bitmap)
{
    if (bitmap.empty())
        return QImage();
    if (bitmap.is1()) {
        QImage image(bitmap.bits(), bitmap.width(), bitmap.height(), qsizetype(bitmap.stride()), QImage::Format_Mono);
        // Bit value 0 shows black and 1 shows white.
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        return image;
    }
    return QImage(bitmap.bits(), bitmap.width(), bitmap.height(), qsizetype(bitmap.stride()), QImage::Format_BGR888);
}

QColor toQColor(TColor color)
{
    return QColor(colorRed(color), colorGreen(color), colorBlue(color));
}

TRSView::TRSView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // No virtual calls here: the derived view does not exist yet.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // With the ssBoth default, each bar shows only while the content overflows the client in its
    // direction.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TRSView::SetBackground(TColor color)
{
    m_background = color;
    viewport()->update();
}

void TRSView::SetBorderStyle(TRSBorderStyle style)
{
    m_borderStyle = style;
    setFrameStyle(style == bsNone ? QFrame::NoFrame : (QFrame::StyledPanel | QFrame::Sunken));
}

void TRSView::SetScrollBars(TRSScrollBars bars)
{
    m_scrollBars = bars;
    // ssNone turns both bars off. A hidden bar still gets its range from updateScrollRanges, so
    // SetViewXY can still scroll that way.
    const bool h = bars == ssHorizontal || bars == ssBoth;
    const bool v = bars == ssVertical || bars == ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    Update();
}

int TRSView::ViewX() const
{
    return horizontalScrollBar()->value();
}

int TRSView::ViewY() const
{
    return verticalScrollBar()->value();
}

void TRSView::SetViewXY(int x, int y)
{
    // QScrollBar::setValue clamps to the range set by updateScrollRanges. Each change of value
    // reaches scrollContentsBy, which repaints.
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

void TRSView::updateScrollRanges()
{
    const QSize content = contentSize();
    // Content that fits the room the scroll bars would leave needs neither:
    // measured against the viewport while they show, they would stay.
    const QSize room = maximumViewportSize();
    // Example: content 300x200 with room 310x210, but a viewport of 294x194 while both bars show.
    // fits is true, so both ranges become 0 and the bars go away; measured against the viewport,
    // ranges of 6 would keep them.
    const bool fits = content.width() <= room.width() && content.height() <= room.height();
    const QSize client = fits ? room : viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The range is how far the content overflows the client, never below 0. A page step is one
    // client width, at least 1 for a zero-sized viewport.
    h->setRange(0, std::max(0, content.width() - client.width()));
    h->setPageStep(std::max(1, client.width()));
    h->setSingleStep(16);
    v->setRange(0, std::max(0, content.height() - client.height()));
    v->setPageStep(std::max(1, client.height()));
    v->setSingleStep(16);
}

void TRSView::Update()
{
    updateScrollRanges();
    // Showing or hiding a scroll bar changes the client size: once more.
    updateScrollRanges();
    viewport()->update();
}

void TRSView::scrollContentsBy(int, int)
{
    // The offsets are ignored: the whole viewport is repainted at the new position instead of
    // shifting its pixels.
    viewport()->update();
}

void TRSView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges follow the new client size.
    updateScrollRanges();
}
