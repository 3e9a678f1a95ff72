#pragma once
// What the left mouse button does to the objects of a layer while its
// interaction is viSelectObjects: a click selects, a rubber band selects the
// objects wholly inside it, a drag inside a selected object moves the
// selection, a drag on a corner grip resizes it. Points are client pixels,
// given with the view's mapping at the moment of the event, so the rules run
// and are tested without a window.
//
// TVectInteraction moves and resizes by plain deltas. TfvVectInteraction is
// the page canvas's: it marks changed objects "CHG", snaps moves to the
// corners of other objects and to a grid, keeps a photo's proportions when it
// is resized, and explains each snap with guide lines.
//
// Press: DownPoint is the press point held to the picture (one past its last
// column allowed), LastPoint the press point as it is; a press on a grip or
// inside a selected object starts a drag (DragMode 1 to 5), anywhere else a
// rubber band (DragMode 0). A double-click press starts nothing.
// Move: the point is held to the picture; a drag moves or resizes every
// selected object by the mouse's way since the last move at the zoom,
// Round((x - LastPoint.x) x 100 / Zoom); a rubber band selects anew.
// Release: a press and release without a drag is a click (FindObjectAt; Shift
// adds or removes the object); a drag ends by normalising the selected
// rectangles and firing OnVectorialChanged, even when nothing moved.

#include "canvas/layer/snapping.h"
#include "canvas/layer/vectlayer.h"

#include <functional>
#include <vector>

enum TDragMode {
    dmNone = 0,        // a rubber band
    dmTopLeft = 1,     // X1, Y1
    dmBottomRight = 2, // X2, Y2
    dmMove = 3,        // all four
    dmTopRight = 4,    // X2, Y1
    dmBottomLeft = 5,  // X1, Y2
};

constexpr int NoGrip = -4; // GripAt found no grip and no selected object

class TVectInteraction
{
public:
    explicit TVectInteraction(TVectLayer& layer);
    virtual ~TVectInteraction();
    TVectInteraction(const TVectInteraction&) = delete;
    TVectInteraction& operator=(const TVectInteraction&) = delete;

    TVectLayer& Layer() { return m_layer; }

    // The left button, in client pixels.
    void Press(TViewPoint p, const TViewMapping& view, bool doubleClick = false);
    void Move(TViewPoint p, const TViewMapping& view);
    void Release(TViewPoint p, const TViewMapping& view, bool shift = false);
    // Moves the movable selected objects by (dx, dy) bitmap pixels at once,
    // as one drag would (no snapping, no grid), and fires OnVectorialChanged.
    // False when nothing was moved (no selection, or a drag in progress).
    bool Nudge(int dx, int dy);
    // Drops a drag in progress: the rest of it until the release is ignored.
    void Cancel();

    // The selected object with a grip or its inside under client point (x, y):
    // its position in the selection, or NoGrip. Sets DragMode.
    virtual int GripAt(int x, int y, const TViewMapping& view);
    // One object's share of a drag, in bitmap pixels.
    virtual void MoveObject(int h, int dx, int dy);
    virtual void ResizeObject(int h, int dx1, int dy1, int dx2, int dy2);
    // One object's share of a nudge.
    virtual void NudgeObject(int h, int dx, int dy);

    // Mouse state.
    TViewPoint DownPoint;
    TViewPoint LastPoint;
    int DragMode = dmNone;
    bool Dragged = false;
    bool ButtonDown() const { return m_buttonDown; }
    // Objects are being moved or resized (bitmaps are drawn with the plain stretch).
    bool Dragging() const { return m_buttonDown && DragMode != dmNone; }
    // The rubber band in client pixels, while one is drawn.
    bool HasRubberBand() const { return m_band; }
    TPixelRect RubberBand() const { return {DownPoint.x, DownPoint.y, LastPoint.x, LastPoint.y}; }
    // The guide lines of the last snap of the drag in progress, bitmap pixels.
    const std::vector<TSnapGuide>& SnapGuides() const { return m_guides; }

    // The canvas repaints all of itself once more (after a drag).
    std::function<void()> OnInvalidate;

protected:
    TVectLayer& m_layer;
    std::vector<TSnapGuide> m_guides;

private:
    bool m_buttonDown = false;
    bool m_band = false;
};

class TfvVectInteraction : public TVectInteraction
{
public:
    using TVectInteraction::TVectInteraction;

    bool SnapToObjects = true;         // moves snap to the corners of other objects
    bool KeepBitMapAspectRatio = true; // resizing a bitmap keeps its source's proportions
    bool SnaptoGrid = false;           // moves land on a 10-pixel grid
    int SnapDistance = 0;              // the gap left between snapped objects is twice this

    // Called before each move or resize of one object; may change the deltas.
    std::function<void(int h, int& dx, int& dy)> OnObjectMoving;
    std::function<void(int h, int& dx1, int& dy1, int& dx2, int& dy2)> OnObjectSizing;

    void MoveObject(int h, int dx, int dy) override;
    void ResizeObject(int h, int dx1, int dy1, int dx2, int dy2) override;
    void NudgeObject(int h, int dx, int dy) override;
};

// The right button's choice at bitmap point (x, y): the highest handle whose
// stored rectangle holds the point (TopObjectAt). With at most one object
// selected it becomes the selection, otherwise it joins it. Returns the
// handle, or NoObject (and changes nothing) when no object is there.
int selectForObjectMenu(TVectLayer& layer, int x, int y);

// Height / width of a bitmap object's source: the user data's picture size,
// else its pool bitmap's size. False when neither is known and not empty.
bool sourceAspectRatio(const TVectLayer& layer, int h, double& ratio);

// The name mark of an object moved or resized since its page was shown.
extern const char* const ChangedMark; // "CHG"
