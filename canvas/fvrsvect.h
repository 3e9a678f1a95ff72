#pragma once
// The page canvas: shows the page bitmap with its photo and caption objects,
// and the mouse rules for selecting, moving, resizing and snapping them.

#include <QWidget>

class TfvRSVect : public QWidget
{
    Q_OBJECT
public:
    explicit TfvRSVect(QWidget* parent = nullptr);

    bool SnapToObjects = true;          // moved objects snap to the corners of others
    bool KeepBitMapAspectRatio = true;  // resizing keeps a photo's proportions
    bool SnaptoGrid = false;            // moved objects snap to a 10-pixel grid
    int SnapDistance = 0;               // set by the main window's "Snap distance" box

    // Objects on the page and the selected ones.
    int ObjectCount() const { return 0; }
    int SelectedCount() const { return 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
