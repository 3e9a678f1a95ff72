#pragma once
// TVectLayer: the objects of a page as a model, with no window and no Qt.
// The page canvas shows one and forwards the mouse to it; the album's page
// session and folivo-cli drive one directly.
//
// An object is named by a handle, the index of its record. Discarding an
// object leaves a hole; only discarding the last record shrinks the records,
// by that one record, and new objects are always appended, so a handle is
// not given out again while a later record exists. Handle -1 names the
// template that AddObject copies, -2 the object added last. A handle that
// names no object is refused with std::out_of_range.
//
// Lists: the records (grown in blocks of 512), ZOrder (handles, bottom
// first), Selection (handles in the order they were selected; the first one
// is the object single-object commands act on) and the bitmap pool (entries of
// bitmap and reference count; with ShareBitmaps, pixel-identical bitmaps are
// kept once; an entry whose count drops to 0 is freed and its slot is reused
// first).
//
// Events: OnSelectObject when the selection changes (SelectObject fires even
// when the object was already selected; DeselectAll always fires;
// DeselectObject only when the object was selected; SelectInRect never), and
// OnVectorialChanged after DiscardObject, DiscardAllObjects and at the end
// of a mouse drag (see TVectInteraction). The setters (SetObjectLeft and the
// others) never fire it. OnChange asks a view to repaint.

#include "canvas/layer/vectobject.h"
#include "imaging/viewgeometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr int TemplateHandle = -1;
constexpr int LastAddedHandle = -2;
constexpr int NoObject = -3; // FindObjectAt found nothing

// The vector interaction: which tool the mouse works with. Only
// viSelectObjects (clicking, rubber band, moving and resizing) is built; the
// others are kept as values so that the bit rules of SetInteraction hold.
enum TVectInteractionFlag : unsigned {
    viMeasureArea = 1,
    viMeasureLength = 2,
    viPutLine = 4,
    viPutBox = 8,
    viPutEllipse = 16,
    viPutBitmap = 32,
    viPutText = 64,
    viSelectObjects = 128,
    viDragLength = 256,
    viPutRuler = 512,
};
// The bits that take the mouse away from the view's own interaction.
constexpr unsigned viMouseTools = 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512;

class TVectLayer
{
public:
    TVectLayer();
    ~TVectLayer();
    TVectLayer(const TVectLayer&) = delete;
    TVectLayer& operator=(const TVectLayer&) = delete;

    // ------------------------------------------------------------ objects
    // Appends a copy of the template on top of the z-order and returns its
    // handle. A bitmap template's pool entry is shared (or copied without
    // sharing), a text template's text and font are copied; every kind but
    // lines and rulers is normalised. Nothing is selected and nothing fires.
    int AddObject();
    // Deselects the object (firing OnSelectObject when it was selected),
    // releases its bitmap, removes it and fires OnVectorialChanged. Its user
    // data is the caller's to free.
    void DiscardObject(int h);
    // Removes every object and empties the pool (the template loses its
    // bitmap too); the selection is emptied without an event; fires
    // OnVectorialChanged.
    void DiscardAllObjects();

    int ObjectCount() const { return int(m_zorder.size()); }
    // The handle at a z-order position, 0 at the bottom.
    int ObjectAt(int position) const;
    // The position of h in the z-order, -1 when absent.
    int ZOrderIndex(int h) const;
    // The number of records, holes included (handles run below it).
    int RecordCount() const { return int(m_slots.size()); }
    // The records' reserved length: grows in blocks of 512.
    int RecordCapacity() const { return int(m_slots.capacity()); }
    // Whether h names an object (not a hole, not beyond the records).
    bool IsObject(int h) const;
    // An object's record, or the template (-1), read only.
    const TVectObject& Object(int h) const;

    // For okText gives the object a copy of the template's font and an
    // empty text when it has none.
    void SetObjectKind(int h, uint8_t kind);
    // A style without osSelectable deselects the object first.
    void SetObjectStyle(int h, uint8_t style);

    TPixelRect GetObjectRect(int h) const;
    // Sets all four coordinates as given (no normalising, no event).
    void SetObjectRect(int h, const TPixelRect& r);
    int GetObjectLeft(int h) const { return Object(h).X1; }
    int GetObjectTop(int h) const { return Object(h).Y1; }
    // Moves keeping the width: X2 += x - X1, then X1 = x.
    void SetObjectLeft(int h, int x);
    void SetObjectTop(int h, int y);
    int GetObjectWidth(int h) const { return Object(h).Width(); }
    int GetObjectHeight(int h) const { return Object(h).Height(); }
    // X2 = X1 + w - 1.
    void SetObjectWidth(int h, int w);
    void SetObjectHeight(int h, int hgt);

    TVectUserData* GetObjectData(int h) const { return Object(h).UserData; }
    void SetObjectData(int h, TVectUserData* data);

    // The pool bitmap the object refers to, or null. It is shared with every
    // object that refers to the same entry: changing it changes all of them.
    // After changing it in place, hand it back with SetObjectBitmap(h, it).
    TRasterBitmap* GetObjectBitmap(int h) const;
    // Releases the object's entry and puts a copy of bitmap into the pool
    // (or refers to an identical one already there); null leaves the object
    // without a bitmap. The caller keeps its bitmap.
    void SetObjectBitmap(int h, const TRasterBitmap* bitmap);

    const std::string& GetObjectName(int h) const { return Object(h).Name; }
    void SetObjectName(int h, const std::string& name);

    // Changes the other fields of a record (pen, brush, angles, text, font,
    // shapes, ruler settings). The pool reference is not the caller's to
    // change: use SetObjectBitmap.
    void ChangeObject(int h, const std::function<void(TVectObject&)>& change);

    // ------------------------------------------------------------ selection
    int SelectedCount() const { return int(m_selection.size()); }
    int SelectedObject(int position) const;
    bool IsSelected(int h) const;
    void SelectObject(int h);
    void DeselectObject(int h);
    void DeselectAll();
    // Appends, in z-order and without an event, every object whose rectangle
    // lies wholly inside r (edges may coincide); Style is not consulted.
    void SelectInRect(const TPixelRect& r);
    // DeselectAll, then every object within (0, 0)-(1000000, 1000000), then OnSelectObject.
    void SelectAll();

    // ------------------------------------------------------------ stacking
    // Puts h directly above ref, or on top when ref is -1.
    void BringAbove(int h, int ref);
    // Puts h directly below ref, or at the bottom when ref is -1.
    void SendBelow(int h, int ref);
    // Moves h delta places up (positive) or down, held to the ends.
    void ShiftInZOrder(int h, int delta);

    // ------------------------------------------------------------ interaction
    unsigned Interaction() const { return m_interaction; }
    // Cancels what the mouse was doing; the same flags again change nothing.
    // Otherwise the lowest newly asked bit becomes the interaction (a mouse
    // tool among them switches the view's own interaction off through
    // OnViewInteractionOff); without a new bit the flags are taken as given.
    void SetInteraction(unsigned flags);
    // The view's own interaction was switched on: the mouse tools are dropped.
    void DropMouseTools() { m_interaction &= ~viMouseTools; }
    // Ends what the mouse was doing (a drag in progress is dropped).
    void CancelInteraction();

    // ------------------------------------------------------------ hit tests
    // Bitmap point (x, y): the nearest selectable object that intersects the
    // area of the bitmap the view shows; on equal distances the upper one.
    // NoObject when there is none, or when MaxHitDistance >= 0 and the
    // nearest is farther than MaxHitDistance * 100 / Zoom. distance gets the
    // nearest distance found.
    int FindObjectAt(int x, int y, const TViewMapping& view, double* distance = nullptr) const;
    int MaxHitDistance = -1;
    // The highest handle whose stored rectangle holds (x, y), edges included,
    // whatever its style and stacking; NoObject when none does.
    int TopObjectAt(int x, int y) const;

    // ------------------------------------------------------------ bitmap pool
    bool ShareBitmaps = true;
    int PoolSize() const { return int(m_pool.size()); }
    // The bitmap of a pool entry, null for an empty slot.
    const TRasterBitmap* PoolBitmap(int index) const;
    int PoolRefCount(int index) const;
    // A number that changes whenever the entry gets another bitmap, or its
    // bitmap is handed back to SetObjectBitmap after a change in place: a
    // view keeps what it made of the pixels until this number changes.
    uint64_t PoolVersion(int index) const;

    // ------------------------------------------------------------ events
    std::function<void()> OnSelectObject;
    std::function<void()> OnVectorialChanged;
    // A view repaints.
    std::function<void()> OnChange;
    // The mouse handling drops a drag in progress.
    std::function<void()> OnCancelInteraction;
    // The view's own mouse interaction is to be switched off.
    std::function<void()> OnViewInteractionOff;

    void DoSelectObject();
    void DoVectorialChanged();
    void Changed();

private:
    struct Slot
    {
        TVectObject object;
        bool used = false;
        bool selected = false;
    };
    struct PoolEntry
    {
        std::unique_ptr<TRasterBitmap> bitmap;
        int refs = 0;
        uint64_t version = 0;
    };

    // -2 as the handle of the object added last; other handles as they are.
    int resolved(int h) const { return h == LastAddedHandle ? m_lastAdded : h; }
    // The record of a handle (-1 and -2 resolved); throws for a hole.
    TVectObject& record(int h);
    const TVectObject& record(int h) const;
    // An object's handle resolved and checked (the template is refused).
    int objectHandle(int h) const;
    // Repaints unless h names the template.
    void changedUnlessTemplate(int h);
    void releaseBitmap(TVectObject& o);
    // An entry holding bitmap: an identical one when sharing, else a new copy.
    int poolEntryFor(const TRasterBitmap& bitmap);
    void removeFromZOrder(int h);
    // h directly above or below ref; to the top or the bottom for ref -1.
    void restack(int h, int ref, bool above);
    void insertIntoZOrder(int position, int h);

    std::vector<Slot> m_slots;
    std::vector<int> m_zorder;
    std::vector<int> m_selection;
    std::vector<PoolEntry> m_pool;
    TVectObject m_template;
    int m_lastAdded = -1;
    unsigned m_interaction = 0;
    uint64_t m_poolVersions = 0; // the last version given out
};
