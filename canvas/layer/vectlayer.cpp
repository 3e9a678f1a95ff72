/*
 * Keeps a page's objects as records indexed by handle, a stacking list of handles, a selection
 * list and a reference-counted bitmap pool, and changes them only through the layer's methods so
 * the four stay in step. Public calls name objects by handle; record and objectHandle resolve -2
 * to the last added object, accept -1 only where the template is meant, and throw
 * std::out_of_range for holes. Field setters call Changed so a view repaints, while adding,
 * discarding and selecting also fire OnSelectObject or OnVectorialChanged as the header lists.
 * Objects hold only a pool index; AddObject, SetObjectBitmap and DiscardObject adjust the entry
 * counts as objects take or drop them.
 */
#include "canvas/layer/vectlayer.h"

#include "canvas/layer/vectgeometry.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Records and the z-order grow by this many entries at a time.
constexpr size_t GrowthBlock = 512;

// Growing by a fixed block instead of the vector's own doubling makes RecordCapacity step by 512:
// with 512 records and capacity 512, the next append reserves 1024.
template <typename T>
void reserveForOneMore(std::vector<T>& v)
{
    if (v.size() == v.capacity())
        v.reserve(v.capacity() + GrowthBlock);
}

// Lines and rulers keep the corner they were drawn from as X1, Y1, so swapping would reverse them;
// other kinds get X1 <= X2 and Y1 <= Y2, e.g. X1 70, X2 10 becomes 10, 70.
void normalize(TVectObject& o)
{
    if (o.keepsDirection())
        return;
    if (o.X1 > o.X2)
        std::swap(o.X1, o.X2);
    if (o.Y1 > o.Y2)
        std::swap(o.Y1, o.Y2);
}

[[noreturn]] void noSuchObject(int h)
{
    // The message carries the handle as the caller gave it, so -2 shows as -2 rather than the
    // index it resolved to.
    throw std::out_of_range("There is no canvas object with handle " + std::to_string(h) + ".");
}

// The handle at a position of the z-order or the selection.
int handleAt(const std::vector<int>& list, int position, const char* where)
{
    // The message names the list through where, e.g. "selection position 3".
    if (position < 0 || position >= int(list.size()))
        throw std::out_of_range(std::string("There is no canvas object at ") + where + " " + std::to_string(position) + ".");
    return list[size_t(position)];
}

} // namespace

const char* unitLabel(TRSUnits unit)
{
    static const char* const labels[] = {"pixels", "inches", "km", "mt", "cm", "mm", "microns", "nanometers"};
    // Any value past rsuNANOMETERS gets an empty label instead of an index beyond the table.
    return unit <= rsuNANOMETERS ? labels[unit] : "";
}

TVectLayer::TVectLayer()
{
    // The template is what a new object starts as: a text template carries
    // the canvas font.
    m_template.Font = TVectFont();
    // Reserving the first block here makes the capacity a multiple of 512 from the start;
    // reserveForOneMore then adds 512 at a time.
    m_slots.reserve(GrowthBlock);
    m_zorder.reserve(GrowthBlock);
}

TVectLayer::~TVectLayer() = default;

// ---------------------------------------------------------------- handles

bool TVectLayer::IsObject(int h) const
{
    // -2 is resolved first, so right after AddObject IsObject(-2) is true; -1, -3 and -2 with
    // nothing added fall below 0 and are false.
    h = resolved(h);
    return h >= 0 && h < int(m_slots.size()) && m_slots[size_t(h)].used;
}

int TVectLayer::objectHandle(int h) const
{
    // The template handle -1 fails IsObject, so it is refused here; record checks for -1 itself
    // before calling this.
    if (!IsObject(resolved(h)))
        noSuchObject(h);
    return resolved(h);
}

TVectObject& TVectLayer::record(int h)
{
    if (h == TemplateHandle)
        return m_template;
    return m_slots[size_t(objectHandle(h))].object;
}

const TVectObject& TVectLayer::record(int h) const
{
    if (h == TemplateHandle)
        return m_template;
    return m_slots[size_t(objectHandle(h))].object;
}

const TVectObject& TVectLayer::Object(int h) const
{
    return record(h);
}

void TVectLayer::changedUnlessTemplate(int h)
{
    if (h != TemplateHandle)
        Changed();
}

// ---------------------------------------------------------------- events

void TVectLayer::DoSelectObject()
{
    if (OnSelectObject)
        OnSelectObject();
}

void TVectLayer::DoVectorialChanged()
{
    if (OnVectorialChanged)
        OnVectorialChanged();
}

void TVectLayer::Changed()
{
    if (OnChange)
        OnChange();
}

// ---------------------------------------------------------------- objects

int TVectLayer::AddObject()
{
    // The template is copied whole, then its references are cut, so the copy never holds the
    // template's pool index without a counted reference of its own.
    TVectObject o = m_template;
    // The copy refers to nothing of the template's own yet.
    o.BitmapIndex = -1;
    o.Text.reset();
    o.Font.reset();
    if (m_template.Kind == okBitmap && m_template.BitmapIndex >= 0) {
        // With sharing the entry gains one reference; without it the pixels get a new entry, since
        // poolEntryFor never looks for a match when ShareBitmaps is false.
        if (ShareBitmaps) {
            ++m_pool[size_t(m_template.BitmapIndex)].refs;
            o.BitmapIndex = m_template.BitmapIndex;
        } else {
            // Copied first: the pool may move while the new entry is made.
            const TRasterBitmap copy = *m_pool[size_t(m_template.BitmapIndex)].bitmap;
            o.BitmapIndex = poolEntryFor(copy);
        }
    } else if (m_template.Kind == okText) {
        // A text template with no text still gives the copy an empty string.
        o.Text = m_template.Text.value_or(std::string());
        o.Font = m_template.Font;
    }
    normalize(o);

    reserveForOneMore(m_slots);
    reserveForOneMore(m_zorder);
    m_slots.push_back(Slot{std::move(o), true, false});
    // The handle is one past every earlier record, so a hole left by DiscardObject is never filled
    // again.
    const int h = int(m_slots.size()) - 1;
    m_zorder.push_back(h);
    m_lastAdded = h;
    return h;
}

void TVectLayer::DiscardObject(int h)
{
    h = objectHandle(h);
    // The drag is dropped before the record is emptied, so no mouse handling keeps working on it.
    CancelInteraction();
    DeselectObject(h);
    releaseBitmap(m_slots[size_t(h)].object);
    // The slot becomes an unused empty record. Records 0 to 4: discarding 4 leaves four records;
    // discarding 2 leaves five with a hole at 2.
    m_slots[size_t(h)] = Slot();
    removeFromZOrder(h);
    if (h == int(m_slots.size()) - 1)
        m_slots.pop_back();
    DoVectorialChanged();
    Changed();
}

void TVectLayer::DiscardAllObjects()
{
    CancelInteraction();
    m_slots.clear();
    m_zorder.clear();
    m_selection.clear();
    m_pool.clear();
    // The template keeps its other fields but loses its index, since the pool it pointed into is
    // gone; user data is not freed.
    m_template.BitmapIndex = -1;
    m_lastAdded = -1;
    DoVectorialChanged();
    Changed();
}

int TVectLayer::ObjectAt(int position) const
{
    return handleAt(m_zorder, position, "stacking position");
}

int TVectLayer::ZOrderIndex(int h) const
{
    h = resolved(h);
    // A linear search; holes, and -2 before anything was added, give -1.
    const auto it = std::find(m_zorder.begin(), m_zorder.end(), h);
    return it == m_zorder.end() ? -1 : int(it - m_zorder.begin());
}

void TVectLayer::SetObjectKind(int h, uint8_t kind)
{
    TVectObject& o = record(h);
    o.Kind = kind;
    if (kind == okText && h != TemplateHandle) {
        // An object without a font takes the template's, or a default TVectFont when the template
        // has none; changing the template's own kind adds nothing.
        if (!o.Font)
            o.Font = m_template.Font ? m_template.Font : TVectFont();
        if (!o.Text)
            o.Text = std::string();
    }
    changedUnlessTemplate(h);
}

void TVectLayer::SetObjectStyle(int h, uint8_t style)
{
    // An object losing osSelectable leaves the selection first (DeselectObject also throws for a
    // hole before the style is written); for the template only the style is stored.
    if (!(style & osSelectable) && h != TemplateHandle)
        DeselectObject(h);
    record(h).Style = style;
    changedUnlessTemplate(h);
}

TPixelRect TVectLayer::GetObjectRect(int h) const
{
    const TVectObject& o = record(h);
    return {o.X1, o.Y1, o.X2, o.Y2};
}

void TVectLayer::SetObjectRect(int h, const TPixelRect& r)
{
    TVectObject& o = record(h);
    o.X1 = r.Left;
    o.Y1 = r.Top;
    o.X2 = r.Right;
    o.Y2 = r.Bottom;
    changedUnlessTemplate(h);
}

void TVectLayer::SetObjectLeft(int h, int x)
{
    TVectObject& o = record(h);
    // The width is kept: X1 10, X2 49 moved to 30 gives X2 69.
    o.X2 += x - o.X1;
    o.X1 = x;
    changedUnlessTemplate(h);
}

void TVectLayer::SetObjectTop(int h, int y)
{
    TVectObject& o = record(h);
    o.Y2 += y - o.Y1;
    o.Y1 = y;
    changedUnlessTemplate(h);
}

void TVectLayer::SetObjectWidth(int h, int w)
{
    TVectObject& o = record(h);
    // Coordinates are inclusive: w 40 from X1 10 gives X2 49; w 0 gives X2 9.
    o.X2 = o.X1 + w - 1;
    changedUnlessTemplate(h);
}

void TVectLayer::SetObjectHeight(int h, int hgt)
{
    TVectObject& o = record(h);
    o.Y2 = o.Y1 + hgt - 1;
    changedUnlessTemplate(h);
}

void TVectLayer::SetObjectData(int h, TVectUserData* data)
{
    record(h).UserData = data;
    changedUnlessTemplate(h);
}

void TVectLayer::SetObjectName(int h, const std::string& name)
{
    record(h).Name = name;
    changedUnlessTemplate(h);
}

void TVectLayer::ChangeObject(int h, const std::function<void(TVectObject&)>& change)
{
    TVectObject& o = record(h);
    // The pool index is saved and restored so the callback cannot point the object at an entry
    // whose count does not include it.
    const int32_t entry = o.BitmapIndex;
    change(o);
    o.BitmapIndex = entry;
    changedUnlessTemplate(h);
}

// ---------------------------------------------------------------- bitmap pool

TRasterBitmap* TVectLayer::GetObjectBitmap(int h) const
{
    const TVectObject& o = record(h);
    if (o.BitmapIndex < 0)
        return nullptr;
    return m_pool[size_t(o.BitmapIndex)].bitmap.get();
}

void TVectLayer::releaseBitmap(TVectObject& o)
{
    if (o.BitmapIndex < 0)
        return;
    PoolEntry& e = m_pool[size_t(o.BitmapIndex)];
    // A freed entry stays as an empty slot so other objects' indices do not shift; poolEntryFor
    // reuses such slots before growing the pool.
    if (--e.refs <= 0) {
        e.bitmap.reset();
        e.refs = 0;
    }
    o.BitmapIndex = -1;
}

int TVectLayer::poolEntryFor(const TRasterBitmap& bitmap)
{
    if (ShareBitmaps) {
        // The search runs from the newest entry down, comparing pixels; a match only gains a
        // reference, keeping its version.
        for (int i = int(m_pool.size()) - 1; i >= 0; --i) {
            PoolEntry& e = m_pool[size_t(i)];
            if (e.bitmap && e.bitmap->samePixels(bitmap)) {
                ++e.refs;
                return i;
            }
        }
    }
    auto copy = std::make_unique<TRasterBitmap>(bitmap);
    // Each stored bitmap gets the next version number, so a view sees a reused slot as new.
    const auto empty = std::find_if(m_pool.begin(), m_pool.end(), [](const PoolEntry& e) { return !e.bitmap; });
    if (empty != m_pool.end()) {
        *empty = PoolEntry{std::move(copy), 1, ++m_poolVersions};
        return int(empty - m_pool.begin());
    }
    m_pool.push_back(PoolEntry{std::move(copy), 1, ++m_poolVersions});
    return int(m_pool.size()) - 1;
}

void TVectLayer::SetObjectBitmap(int h, const TRasterBitmap* bitmap)
{
    TVectObject& o = record(h);
    // The object's own pool bitmap handed back keeps its entry with a new version; releasing it
    // first would free the very bitmap about to be copied when the object held its only reference.
    if (bitmap && o.BitmapIndex >= 0 && bitmap == m_pool[size_t(o.BitmapIndex)].bitmap.get()) {
        // The object's own pool bitmap given back (changed in place): it
        // stays, and views draw it anew.
        m_pool[size_t(o.BitmapIndex)].version = ++m_poolVersions;
        changedUnlessTemplate(h);
        return;
    }
    releaseBitmap(o);
    if (bitmap)
        o.BitmapIndex = poolEntryFor(*bitmap);
    changedUnlessTemplate(h);
}

const TRasterBitmap* TVectLayer::PoolBitmap(int index) const
{
    // Indices outside the pool give null, version 0 and count 0 rather than throwing.
    if (index < 0 || index >= PoolSize())
        return nullptr;
    return m_pool[size_t(index)].bitmap.get();
}

uint64_t TVectLayer::PoolVersion(int index) const
{
    if (index < 0 || index >= PoolSize())
        return 0;
    return m_pool[size_t(index)].version;
}

int TVectLayer::PoolRefCount(int index) const
{
    if (index < 0 || index >= PoolSize())
        return 0;
    return m_pool[size_t(index)].refs;
}

// ---------------------------------------------------------------- selection

int TVectLayer::SelectedObject(int position) const
{
    return handleAt(m_selection, position, "selection position");
}

bool TVectLayer::IsSelected(int h) const
{
    h = resolved(h);
    return IsObject(h) && m_slots[size_t(h)].selected;
}

void TVectLayer::SelectObject(int h)
{
    h = objectHandle(h);
    Slot& s = m_slots[size_t(h)];
    if (!s.selected) {
        s.selected = true;
        m_selection.push_back(h);
    }
    DoSelectObject();
    Changed();
}

void TVectLayer::DeselectObject(int h)
{
    h = objectHandle(h);
    Slot& s = m_slots[size_t(h)];
    if (!s.selected)
        return;
    s.selected = false;
    m_selection.erase(std::find(m_selection.begin(), m_selection.end(), h));
    DoSelectObject();
    Changed();
}

void TVectLayer::DeselectAll()
{
    // DeselectAll fires both events even when the selection was already empty.
    for (int h : m_selection)
        m_slots[size_t(h)].selected = false;
    m_selection.clear();
    DoSelectObject();
    Changed();
}

void TVectLayer::SelectInRect(const TPixelRect& r)
{
    // The band may come in any corner order, as a rubber band dragged up or left does; objects are
    // normalised too, so a line drawn backwards is compared by its extent.
    const TPixelRect band = r.normalized();
    for (int h : m_zorder) {
        Slot& s = m_slots[size_t(h)];
        const TPixelRect o = TPixelRect{s.object.X1, s.object.Y1, s.object.X2, s.object.Y2}.normalized();
        if (!s.selected && band.Left <= o.Left && o.Right <= band.Right && band.Top <= o.Top
            && o.Bottom <= band.Bottom) {
            s.selected = true;
            m_selection.push_back(h);
        }
    }
    Changed();
}

void TVectLayer::SelectAll()
{
    DeselectAll();
    // Objects reaching below 0 or past 1000000 are not wholly inside and stay unselected.
    SelectInRect({0, 0, 1000000, 1000000});
    DoSelectObject();
    Changed();
}

// ---------------------------------------------------------------- stacking

void TVectLayer::removeFromZOrder(int h)
{
    m_zorder.erase(std::find(m_zorder.begin(), m_zorder.end(), h));
}

void TVectLayer::insertIntoZOrder(int position, int h)
{
    // Positions beyond either end are held to it.
    m_zorder.insert(m_zorder.begin() + std::clamp(position, 0, int(m_zorder.size())), h);
}

void TVectLayer::restack(int h, int ref, bool above)
{
    h = objectHandle(h);
    if (ref != -1)
        ref = objectHandle(ref);
    // An object placed relative to itself stays where it is.
    if (ref == h)
        return;
    removeFromZOrder(h);
    if (ref == -1)
        insertIntoZOrder(above ? ObjectCount() : 0, h);
    else
        insertIntoZOrder(ZOrderIndex(ref) + (above ? 1 : 0), h);
    Changed();
}

void TVectLayer::BringAbove(int h, int ref)
{
    restack(h, ref, true);
}

void TVectLayer::SendBelow(int h, int ref)
{
    restack(h, ref, false);
}

void TVectLayer::ShiftInZOrder(int h, int delta)
{
    h = objectHandle(h);
    if (delta == 0)
        return;
    int p = ZOrderIndex(h);
    removeFromZOrder(h);
    // In 64 bits: a delta near the integer limits must not wrap around.
    const long long target = (long long)p + delta;
    // p 1 among four objects with delta 10: after the removal ObjectCount is 3, so h lands at 3,
    // the top.
    p = delta > 0 ? int(std::min<long long>(target, ObjectCount())) : int(std::max<long long>(target, 0));
    insertIntoZOrder(p, h);
    Changed();
}

// ---------------------------------------------------------------- interaction

void TVectLayer::SetInteraction(unsigned flags)
{
    CancelInteraction();
    // The drag is cancelled even when the flags are unchanged.
    if (flags == m_interaction)
        return;
    const unsigned fresh = flags & ~m_interaction;
    if (fresh) {
        // fresh & -fresh isolates the lowest set bit: asking 128 | 8 from 0 gives fresh 136,
        // lowest 8, so only viPutBox is kept. With no new bit, e.g. 128 to 0, the flags are taken
        // as given.
        const unsigned lowest = fresh & (~fresh + 1);
        if ((lowest & viMouseTools) && OnViewInteractionOff)
            OnViewInteractionOff();
        m_interaction = lowest;
    } else {
        m_interaction = flags;
    }
}

void TVectLayer::CancelInteraction()
{
    if (OnCancelInteraction)
        OnCancelInteraction();
}

// ---------------------------------------------------------------- hit tests

int TVectLayer::FindObjectAt(int x, int y, const TViewMapping& view, double* distance) const
{
    const TPixelRect visible = view.VisibleBitmapRect();
    // Strict < while walking from the top keeps the upper object on equal distances; negative
    // distances are skipped. With no hit, best stays at this value and is what distance reports.
    double best = 2147483647.0;
    int result = NoObject;
    for (auto it = m_zorder.rbegin(); it != m_zorder.rend(); ++it) {
        const TVectObject& o = m_slots[size_t(*it)].object;
        if (!o.has(osSelectable) || !visible.intersects({o.X1, o.Y1, o.X2, o.Y2}))
            continue;
        const double d = objectDistance(o, x, y);
        if (d >= 0 && d < best) {
            best = d;
            result = *it;
        }
    }
    // The limit is scaled by the zoom: MaxHitDistance 5 at Zoom 200 allows 2.5 bitmap pixels.
    if (MaxHitDistance >= 0 && best > MaxHitDistance * 100.0 / view.Zoom)
        result = NoObject;
    if (distance)
        *distance = best;
    return result;
}

int TVectLayer::TopObjectAt(int x, int y) const
{
    // Records are scanned by handle, not z-order, from the highest down; holes are skipped and
    // style is not checked.
    for (int h = RecordCount() - 1; h >= 0; --h) {
        const Slot& s = m_slots[size_t(h)];
        if (s.used && TPixelRect{s.object.X1, s.object.Y1, s.object.X2, s.object.Y2}.normalized().contains(x, y))
            return h;
    }
    return NoObject;
}
