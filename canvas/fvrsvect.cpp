/*
 * Sets up the page canvas with TfvVectInteraction as its mouse rules and hands external file drops
 * to OnDropData. The reference members bind to the fields of the rules object that the base
 * constructor creates.
 */
#include "canvas/fvrsvect.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

TfvRSVect::TfvRSVect(QWidget* parent)
    : TRasterVect(parent, [](TVectLayer& layer) { return std::make_unique<TfvVectInteraction>(layer); }),
      SnapToObjects(Rules().SnapToObjects), KeepBitMapAspectRatio(Rules().KeepBitMapAspectRatio),
      SnaptoGrid(Rules().SnaptoGrid), SnapDistance(Rules().SnapDistance), OnObjectMoving(Rules().OnObjectMoving),
      OnObjectSizing(Rules().OnObjectSizing)
{
    setObjectName("RasterVect1");
    setMinimumSize(64, 64);
    viewport()->setAcceptDrops(true);
}

void TfvRSVect::dragEnterEvent(QDragEnterEvent* event)
{
    if (OnDropData && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Moves must be accepted as well, or Qt refuses the drop at the pointer; without OnDropData the
// canvas takes no drops.
void TfvRSVect::dragMoveEvent(QDragMoveEvent* event)
{
    if (OnDropData && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfvRSVect::dropEvent(QDropEvent* event)
{
    if (!OnDropData || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint p = event->position().toPoint();
    OnDropData(event->mimeData(), ScreenToBitmapX(p.x()), ScreenToBitmapY(p.y()));
}
