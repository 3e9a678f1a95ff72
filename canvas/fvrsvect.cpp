#include "canvas/fvrsvect.h"

#include <QPainter>

TfvRSVect::TfvRSVect(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("RasterVect1");
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 64);
}

void TfvRSVect::paintEvent(QPaintEvent*)
{
    // Without a page the canvas shows its chessboard surroundings.
    QPainter p(this);
    const int cell = 8;
    for (int y = 0; y < height(); y += cell)
        for (int x = 0; x < width(); x += cell)
            p.fillRect(x, y, cell, cell, ((x / cell + y / cell) % 2) ? QColor(0xcc, 0xcc, 0xcc) : Qt::white);
}
