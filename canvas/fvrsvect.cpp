#include "canvas/fvrsvect.h"

TfvRSVect::TfvRSVect(QWidget* parent)
    : TRasterVect(parent, [](TVectLayer& layer) { return std::make_unique<TfvVectInteraction>(layer); }),
      SnapToObjects(Rules().SnapToObjects), KeepBitMapAspectRatio(Rules().KeepBitMapAspectRatio),
      SnaptoGrid(Rules().SnaptoGrid), SnapDistance(Rules().SnapDistance), OnObjectMoving(Rules().OnObjectMoving),
      OnObjectSizing(Rules().OnObjectSizing)
{
    setObjectName("RasterVect1");
    setMinimumSize(64, 64);
}
