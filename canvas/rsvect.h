#pragma once
// TRasterVect: the picture view with a layer of objects over its bitmap.
// The objects, their stacking, the selection and the bitmap pool live in a
// TVectLayer (Layer()); what the left button does lives in a
// TVectInteraction (Mouse()). This widget only forwards the mouse and the
// keys to them, in client pixels with the current view mapping, and paints:
// the objects bottom first, then the snap guides, then, with the inverting
// pen, the rubber band and the grips of the selected objects (corner squares
// and a centre diamond).
//
// While the layer's interaction lacks viSelectObjects the view keeps its own
// mouse handling (the rectangle selection of MouseInteract); a mouse tool
// switches it off, and switching it on drops the mouse tools again.
//
// During a drag bitmaps are drawn with the plain stretch; with a resample
// filter set, the filtered drawing follows once the mouse is released. The
// page and the pool bitmaps are kept converted to the screen's pixel format
// between paints, so a frame of a drag costs little more than copying them.

#include "canvas/layer/vectinteraction.h"
#include "imaging/resample.h"
#include "imaging/view/rasterview.h"

#include <QHash>
#include <QImage>

#include <functional>
#include <memory>

// A 24-bit copy of a Qt image (alpha is blended onto white).
TRasterBitmap bitmapFromImage(const QImage& image);

class TRasterVect : public TRasterView
{
    Q_OBJECT
public:
    explicit TRasterVect(QWidget* parent = nullptr);
    ~TRasterVect() override;

    TVectLayer& Layer() { return m_layer; }
    const TVectLayer& Layer() const { return m_layer; }
    TVectInteraction& Mouse() { return *m_mouse; }
    const TVectInteraction& Mouse() const { return *m_mouse; }

    // A few of the layer's operations, for callers that only need these.
    int ObjectCount() const { return m_layer.ObjectCount(); }
    int SelectedCount() const { return m_layer.SelectedCount(); }
    int SelectedObject(int position) const { return m_layer.SelectedObject(position); }
    void SetInteraction(unsigned flags) { m_layer.SetInteraction(flags); }
    void CancelInteraction() { m_layer.CancelInteraction(); }
    // Bitmap point (x, y) with the view as it is shown now.
    int FindObjectAt(int x, int y, double* distance = nullptr) const
    {
        return m_layer.FindObjectAt(x, y, Mapping(), distance);
    }

    // Published settings. The measuring tools that read MUnit, FloatDigits
    // and FloatPrecision are not built; the values are kept for them.
    TRSUnits MUnit = rsuPIXELS;
    int FloatDigits = 2;
    int FloatPrecision = 15;
    bool ZoomObjectsWidth = true; // outline widths scale with the zoom
    TResampleFilter BitmapResampleFilter = TResampleFilter::rfNone;

    // The mouse as the window around the canvas sees it: a button released
    // (any button, client point) and a double click.
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point)> OnMouseUp;
    std::function<void()> OnDblClick;

    void SetMouseInteract(TMouseInteract interact) override;
    // Also draws every pool bitmap anew (after a change in place).
    void Update() override;

    // The screen rectangle of an object (client pixels, normalised).
    TPixelRect ScreenRect(const TVectObject& o) const;

protected:
    using MouseFactory = std::function<std::unique_ptr<TVectInteraction>(TVectLayer&)>;
    TRasterVect(QWidget* parent, const MouseFactory& makeMouse);

    void PaintOverlay(QPainter& painter) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    void paintObject(QPainter& painter, const TVectObject& o, const TViewMapping& view, bool dragging);
    void paintGrips(QPainter& painter, const TVectObject& o, const TViewMapping& view);
    void paintSnapGuides(QPainter& painter, const TViewMapping& view);

private:
    bool vectorMouse() const { return (m_layer.Interaction() & viSelectObjects) != 0; }
    // A pool bitmap in the screen's pixel format, made once per pool version.
    const QImage& poolImage(int index, const TRasterBitmap& bitmap);

    TVectLayer m_layer;
    std::unique_ptr<TVectInteraction> m_mouse;
    QHash<uint64_t, QImage> m_poolImages; // by pool version
};
