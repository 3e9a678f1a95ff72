/*
 * Computes aligned or distributed positions for rectangles and applies them to a vector layer's
 * selected objects. AlignRects and DistributeRects take copies and return them with only Left and
 * Top changed. TArrangeJob rereads the selection's rectangles from the layer before each operation
 * and writes back only the coordinates that differ. It also remembers each object's opening place
 * for Reset.
 */
#include "canvas/layer/arrange.h"

#include "canvas/layer/vectlayer.h"
#include "platform/rounding.h"

#include <algorithm>
#include <numeric>

TExtent MeasureExtent(const std::vector<TArrangeRect>& rects, int pageWidth, int pageHeight)
{
    // An empty list yields Left = pageWidth, Top = pageHeight and Right = Bottom = 0. Otherwise
    // Right and Bottom are one past the last pixel (Left + Width).
    if (rects.empty())
        return {pageWidth, pageHeight, 0, 0};
    const TArrangeRect& f = rects.front();
    TExtent e{f.Left, f.Top, f.Left + f.Width, f.Top + f.Height};
    for (const TArrangeRect& r : rects) {
        e.Left = std::min(e.Left, r.Left);
        e.Right = std::max(e.Right, r.Left + r.Width);
        e.Top = std::min(e.Top, r.Top);
        e.Bottom = std::max(e.Bottom, r.Top + r.Height);
    }
    return e;
}

namespace {

// One axis of a rectangle, so that the rules are written once for both.
struct Axis
{
    int TArrangeRect::*start;
    int TArrangeRect::*size;
};
constexpr Axis Vertical{&TArrangeRect::Top, &TArrangeRect::Height};
constexpr Axis Horizontal{&TArrangeRect::Left, &TArrangeRect::Width};

int alignedStart(int rule, int refStart, int refSize, int size, int start)
{
    switch (rule) {
    case aeStart: return refStart;
    // Halving truncates toward zero: reference 100 and size 50 with an object 21 wide give 100 +
    // 29 / 2 = 114. With the page-centre reference of size 0 on an 800-wide page, Center gives 400
    // + (-21) / 2 = 390. Start puts the left edge at 400, and End puts the right edge there.
    case aeCenter: return refStart + (refSize - size) / 2;
    case aeEnd: return refStart + refSize - size;
    default: return start;
    }
}

void distributeAxis(std::vector<TArrangeRect>& rects, int rule, Axis a, int rangeStart, int rangeEnd, bool toPage)
{
    const int n = int(rects.size());
    // Within the selection's extent the first and last objects (by index, or for Spacing by start)
    // mark the range and stay put, so fewer than three leave nothing to move.
    if (rule == drNone || n == 0 || (!toPage && n < 3))
        return;
    auto start = [&](int i) -> int& { return rects[i].*a.start; };
    auto size = [&](int i) { return rects[i].*a.size; };

    switch (rule) {
    case drCenter: {
        // The range is cut into n equal cells, and object i is centred in cell i in index order.
        // For example, range 0..300 with three objects gives step 100, and a middle object 20 wide
        // starts at 150 - 10 = 140.
        const double step = double(rangeEnd - rangeStart) / n;
        const int first = toPage ? 0 : 1;
        const int last = toPage ? n - 1 : n - 2;
        for (int i = first; i <= last; ++i)
            start(i) = roundEven((i + 0.5) * step + rangeStart - size(i) / 2.0);
        break;
    }
    case drStart:
    case drEnd: {
        // Edges: the start edge, or the end edge (one past the last pixel).
        const bool ends = rule == drEnd;
        auto edge = [&](int i) { return start(i) + (ends ? size(i) : 0); };
        // In the extent case the end edges come from objects 0 and n - 1. On the page they are set
        // so that the first object starts at rangeStart and the last ends at rangeEnd.
        double e0 = edge(0), e1 = edge(n - 1);
        if (toPage) {
            e0 = ends ? rangeStart + size(0) : rangeStart;
            e1 = ends ? rangeEnd : rangeEnd - size(n - 1);
        }
        // Only the page case reaches n == 1, and then the single object starts at rangeStart under
        // either rule.
        if (n == 1) {
            start(0) = int(e0) - (ends ? size(0) : 0);
            break;
        }
        const int first = toPage ? 0 : 1;
        const int last = toPage ? n - 1 : n - 2;
        for (int i = first; i <= last; ++i) {
            // Edges are spread linearly: edges 0 and 200 with three objects put the middle edge at
            // 100.
            const int e = roundEven(e0 + i * (e1 - e0) / (n - 1));
            start(i) = e - (ends ? size(i) : 0);
        }
        break;
    }
    case drSpacing: {
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return start(x) < start(y); });
        if (toPage) {
            long long sizes = 0;
            for (int i = 0; i < n; ++i)
                sizes += size(i);
            // The page case puts n + 1 equal gaps around the objects. Page 1000 with sizes 100 and
            // 200 gives gap 700 / 3 and starts 233 and 567; when the sizes exceed the range the
            // gap is negative and the objects overlap.
            const double gap = double(rangeEnd - rangeStart - sizes) / (n + 1);
            long long before = 0; // sizes of the objects already placed
            for (int k = 0; k < n; ++k) {
                const int i = order[k];
                start(i) = roundEven(rangeStart + (k + 1) * gap + double(before));
                before += size(i);
            }
        } else {
            // The object first by start stays put, and the gaps fill the space from its end to the
            // start of the last by start, leaving n - 1 gaps around the inner objects.
            const int firstObj = order.front(), lastObj = order.back();
            const double from = start(firstObj) + size(firstObj);
            long long inner = 0;
            for (int k = 1; k < n - 1; ++k)
                inner += size(order[k]);
            const double gap = (start(lastObj) - from - double(inner)) / (n - 1);
            long long before = 0;
            for (int k = 1; k < n - 1; ++k) {
                const int i = order[k];
                start(i) = roundEven(from + k * gap + double(before));
                before += size(i);
            }
        }
        break;
    }
    default: break;
    }
}

} // namespace

std::vector<TArrangeRect> AlignRects(std::vector<TArrangeRect> rects, const TAlignSettings& s, const TExtent& extent,
                                     int pageWidth, int pageHeight)
{
    if (rects.empty())
        return rects;
    // The reference defaults to the whole page. The page centre is a point of size 0, and any
    // other reference is the first rectangle, which is then left where it is.
    int RL = 0, RT = 0, RW = pageWidth, RH = pageHeight;
    size_t firstMoved = 0;
    switch (s.Reference) {
    case arPageEdge: break;
    case arPageCenter:
        RL = pageWidth / 2;
        RT = pageHeight / 2;
        RW = RH = 0;
        break;
    default:
        RL = rects[0].Left;
        RT = rects[0].Top;
        RW = rects[0].Width;
        RH = rects[0].Height;
        firstMoved = 1;
        break;
    }
    // Grouped ignores the V and H rules and shifts every moved rectangle by one offset, so the
    // extent's centre lands on the reference's left/top point. For example, an extent 100..300
    // across with page centre 400 gives dx = 200.
    if (s.Grouped) {
        const int dx = RL - (extent.Left + extent.Right) / 2;
        const int dy = RT - (extent.Top + extent.Bottom) / 2;
        for (size_t i = firstMoved; i < rects.size(); ++i) {
            rects[i].Left += dx;
            rects[i].Top += dy;
        }
        return rects;
    }
    for (size_t i = firstMoved; i < rects.size(); ++i) {
        TArrangeRect& r = rects[i];
        r.Top = alignedStart(s.V, RT, RH, r.Height, r.Top);
        r.Left = alignedStart(s.H, RL, RW, r.Width, r.Left);
    }
    return rects;
}

std::vector<TArrangeRect> DistributeRects(std::vector<TArrangeRect> rects, const TDistributeSettings& s,
                                          int pageWidth, int pageHeight)
{
    if (rects.empty())
        return rects;
    const TExtent range = s.ToPage ? TExtent{0, 0, pageWidth, pageHeight} : MeasureExtent(rects, pageWidth, pageHeight);
    distributeAxis(rects, s.V, Vertical, range.Top, range.Bottom, s.ToPage);
    distributeAxis(rects, s.H, Horizontal, range.Left, range.Right, s.ToPage);
    return rects;
}

// ------------------------------------------------------------------ TArrangeJob

TArrangeJob::TArrangeJob(TVectLayer& layer, int pageWidth, int pageHeight)
    : m_layer(layer)
    , m_pageWidth(pageWidth)
    , m_pageHeight(pageHeight)
{
    // Objects are kept in the layer's selection order, which decides which counts as first and
    // last in the rules above.
    for (int i = 0; i < layer.SelectedCount(); ++i) {
        const int h = layer.SelectedObject(i);
        m_items.push_back({h, layer.GetObjectLeft(h), layer.GetObjectTop(h)});
    }
    m_extent = MeasureExtent(currentRects(), pageWidth, pageHeight);
}

std::vector<TArrangeRect> TArrangeJob::currentRects() const
{
    std::vector<TArrangeRect> rects;
    for (const Item& it : m_items)
        rects.push_back({m_layer.GetObjectLeft(it.Handle), m_layer.GetObjectTop(it.Handle),
                         m_layer.GetObjectWidth(it.Handle), m_layer.GetObjectHeight(it.Handle)});
    return rects;
}

void TArrangeJob::place(const std::vector<TArrangeRect>& rects)
{
    // rects must match m_items index by index, and a coordinate already in place is not set again.
    for (size_t i = 0; i < m_items.size(); ++i) {
        const int h = m_items[i].Handle;
        if (m_layer.GetObjectLeft(h) != rects[i].Left)
            m_layer.SetObjectLeft(h, rects[i].Left);
        if (m_layer.GetObjectTop(h) != rects[i].Top)
            m_layer.SetObjectTop(h, rects[i].Top);
    }
}

void TArrangeJob::Align(const TAlignSettings& s)
{
    const std::vector<TArrangeRect> rects = currentRects();
    place(AlignRects(rects, s, MeasureExtent(rects, m_pageWidth, m_pageHeight), m_pageWidth, m_pageHeight));
}

void TArrangeJob::Distribute(const TDistributeSettings& s)
{
    place(DistributeRects(currentRects(), s, m_pageWidth, m_pageHeight));
}

void TArrangeJob::Reset()
{
    for (const Item& it : m_items) {
        m_layer.SetObjectLeft(it.Handle, it.OrigLeft);
        m_layer.SetObjectTop(it.Handle, it.OrigTop);
    }
}

void TArrangeJob::MarkChanged()
{
    // Every item is renamed, moved or not.
    for (const Item& it : m_items)
        m_layer.SetObjectName(it.Handle, "CHG");
}
