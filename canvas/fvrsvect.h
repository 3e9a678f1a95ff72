#pragma once
// TfvRSVect: the page canvas of the main window. A TRasterVect whose mouse
// follows the page canvas's rules (TfvVectInteraction): moved and resized
// objects are marked "CHG", moves snap to the corners of other objects and
// optionally to a 10-pixel grid, and resizing a photo keeps its proportions.
// The settings below are those rules' own fields, so the window, the layer's
// users and tests all see the same values.

#include "canvas/rsvect.h"

class QMimeData;

class TfvRSVect : public TRasterVect
{
    Q_OBJECT
public:
    explicit TfvRSVect(QWidget* parent = nullptr);

    TfvVectInteraction& Rules() { return static_cast<TfvVectInteraction&>(Mouse()); }

    bool& SnapToObjects;         // moved objects snap to the corners of others
    bool& KeepBitMapAspectRatio; // resizing keeps a photo's proportions
    bool& SnaptoGrid;            // moved objects snap to a 10-pixel grid
    int& SnapDistance;           // set by the main window's "Snap distance" box
    // Called before each move or resize of one object; may change the deltas.
    std::function<void(int h, int& dx, int& dy)>& OnObjectMoving;
    std::function<void(int h, int& dx1, int& dy1, int& dx2, int& dy2)>& OnObjectSizing;

    // Moves h delta places up (positive) or down in the stacking, held to the ends.
    void ShiftInZOrder(int h, int delta) { Layer().ShiftInZOrder(h, delta); }

    // Files dragged onto the page from outside (a file manager): while this
    // is set, a drag that carries addresses is taken, and its drop is handed
    // over with the drop point in canvas pixels. The window decides what the
    // files become.
    std::function<void(const QMimeData* data, int X, int Y)> OnDropData;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
