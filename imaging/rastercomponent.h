#pragma once
// What TRasterIO and TRasterProc have in common: a target to work on (a view,
// or a bare bitmap owned by the caller), a background colour and a progress
// callback.
//
// A view is any TRasterHost (the widget layer's TRSView family implements
// it); this library knows it only through that interface, so the codecs and
// the processing need no widgets. A host tells the components attached to it
// when it goes away, and they drop the attachment.

#include "imaging/rasterbitmap.h"

#include <functional>
#include <vector>

class TRasterComponent;

// Progress of a running operation, percent 0 to 100, raised synchronously
// from inside it.
using TRSProgressEvent = std::function<void(TRasterComponent* sender, int percent)>;

// A view the imaging components can load into and process.
class TRasterHost
{
public:
    TRasterHost() = default;
    TRasterHost(const TRasterHost&) = delete;
    TRasterHost& operator=(const TRasterHost&) = delete;
    virtual ~TRasterHost(); // detaches every component still attached

    // The bitmap the view shows, owned by the view.
    virtual TRasterBitmap& hostBitmap() = 0;
    // The view's colour around the picture (loaders fill transparent areas with it).
    virtual TColor hostBackground() const = 0;
    // The selected rectangle in bitmap pixels (right and bottom exclusive), or
    // false when nothing is selected. Processing of a selection acts on it.
    virtual bool hostSelection(int& left, int& top, int& right, int& bottom) const;
    // The bitmap was replaced or changed: lay out again and repaint.
    virtual void hostBitmapChanged() = 0;

private:
    friend class TRasterComponent;
    std::vector<TRasterComponent*> m_components;
};

class TRasterComponent
{
public:
    TRasterComponent() = default;
    TRasterComponent(const TRasterComponent&) = delete;
    TRasterComponent& operator=(const TRasterComponent&) = delete;
    virtual ~TRasterComponent();

    // The target: setting one clears the other; nullptr clears it.
    void SetAttachedRaster(TRasterHost* view);
    TRasterHost* AttachedRaster() const { return m_view; }
    void SetAttachedBitmap(TRasterBitmap* bitmap);
    TRasterBitmap* AttachedBitmap() const { return m_bitmap; }

    // With a view attached, the view's background; else the component's own.
    TColor Background() const;
    void SetBackground(TColor color) { m_background = color; }

    TRSProgressEvent OnProgress;

protected:
    // The bitmap to work on, or nullptr without a target.
    TRasterBitmap* target() const;
    // Tells an attached view that its bitmap changed.
    void targetChanged();
    // Raises OnProgress when the percentage differs from the last one raised
    // (restart() starts a new operation).
    void progress(int percent);
    void progressRestart() { m_lastPercent = -1; }

private:
    friend class TRasterHost;
    void detachView();

    TRasterHost* m_view = nullptr;
    TRasterBitmap* m_bitmap = nullptr;
    TColor m_background = 0xFFFFFF;
    int m_lastPercent = -1;
};
