/*
 * Implements a scrolling grid of cells whose pictures are loaded only when painted and kept in a
 * ThumbnailStore file rather than in memory. Each entry holds a file name, a cell background, a
 * store block number that counts as loaded only when non-negative, and a failure flag. Update lays
 * out again, sets the scroll ranges and repaints, unless BeginUpdate holds a lock. paintCells
 * loads each visible entry not yet loaded through LoadEntry, reads its block back into a shared
 * bitmap and draws it fitted in the cell, with the selected entry's picture cached apart. Mouse,
 * key and wheel input move the view or the selection, and dropped local files go to
 * OnFilesDropped.
 */
#include "browser/rsmview.h"

#include "browser/photodrop.h"
#include "browser/model/thumbnailer.h"
#include "imaging/exiforientation.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

TRasterMView::TRasterMView(QWidget* parent) : TRSView(parent)
{
    m_geometry.GridWidth = 0;
    const QColor face = QApplication::palette().color(QPalette::Button);
    SetBackground(rgbColor(uint8_t(face.red()), uint8_t(face.green()), uint8_t(face.blue())));
    SetScrollBars(ssNone);
    setFocusPolicy(Qt::StrongFocus);
    // Opaque painting is allowed because paintEvent fills the whole viewport before any cell is
    // drawn.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // OnIOProgress is checked on each call, so the handler can be set or cleared after
    // construction.
    m_io.OnProgress = [this](TRasterComponent* sender, int percent) {
        if (OnIOProgress)
            OnIOProgress(sender, percent);
    };
}

TRasterMView::~TRasterMView() = default;

// ---------------------------------------------------------------- settings

void TRasterMView::SetThumbWidth(int w) { m_geometry.ThumbWidth = std::max(1, w); Update(); }
// Thumbnail sizes are kept at 1 or more, and borders and gaps at 0 or more; each setter lays out
// again at once unless an update lock is held.
void TRasterMView::SetThumbHeight(int h) { m_geometry.ThumbHeight = std::max(1, h); Update(); }
void TRasterMView::SetHorizBorder(int b) { m_geometry.HorizBorder = std::max(0, b); Update(); }
void TRasterMView::SetVertBorder(int b) { m_geometry.VertBorder = std::max(0, b); Update(); }
void TRasterMView::SetUpperGap(int g) { m_geometry.UpperGap = std::max(0, g); Update(); }
void TRasterMView::SetBottomGap(int g) { m_geometry.BottomGap = std::max(0, g); Update(); }
// Column counts below -1 are raised to -1; how 0 and -1 are read is left to layoutGrid.
void TRasterMView::SetGridWidth(int columns) { m_geometry.GridWidth = std::max(-1, columns); Update(); }

// ---------------------------------------------------------------- layout

void TRasterMView::relayout()
{
    // The layout depends on the entry count and the viewport width, so it has to be redone after
    // either one changes.
    m_layout = layoutGrid(m_geometry, EntryCount(), viewport()->width());
}

QSize TRasterMView::contentSize() const
{
    return QSize(m_layout.contentWidth, m_layout.contentHeight);
}

void TRasterMView::EndUpdate()
{
    // Once the lock is 0, further EndUpdate calls do nothing; only the call that brings it down to
    // 0 runs the held-back Update.
    if (m_updateLock > 0 && --m_updateLock == 0)
        Update();
}

void TRasterMView::Update()
{
    if (m_updateLock > 0)
        return;
    // Showing or hiding a scroll bar changes the client width, which may
    // change the columns: lay out once more after the ranges follow.
    relayout();
    updateScrollRanges();
    relayout();
    updateScrollRanges();
    // A scroll step moves by one cell pitch, the thumbnail size plus the border: for example 96 +
    // 8 = 104 pixels down.
    const int row = m_geometry.ThumbHeight + m_geometry.VertBorder;
    verticalScrollBar()->setSingleStep(std::max(1, row));
    horizontalScrollBar()->setSingleStep(std::max(1, m_geometry.ThumbWidth + m_geometry.HorizBorder));
    viewport()->update();
}

void TRasterMView::resizeEvent(QResizeEvent* event)
{
    TRSView::resizeEvent(event);
    Update();
}

// ---------------------------------------------------------------- entries

int TRasterMView::AddEntry()
{
    Entry e;
    e.cellBackground = Background();
    m_entries.push_back(e);
    // A new entry takes the view's current background and becomes the selected one.
    SetSelectedIndex(EntryCount() - 1);
    Update();
    return EntryCount() - 1;
}

std::string TRasterMView::EntryFileName(int index) const
{
    if (index < 0 || index >= EntryCount())
        return {};
    return m_entries[size_t(index)].fileName;
}

void TRasterMView::SetEntryFileName(int index, const std::string& fileName)
{
    if (index < 0 || index >= EntryCount())
        return;
    m_entries[size_t(index)].fileName = fileName;
    viewport()->update();
}

TColor TRasterMView::CellBackground(int index) const
{
    if (index < 0 || index >= EntryCount())
        return Background();
    return m_entries[size_t(index)].cellBackground;
}

void TRasterMView::SetCellBackground(int index, TColor color)
{
    if (index < 0 || index >= EntryCount())
        return;
    m_entries[size_t(index)].cellBackground = color;
    viewport()->update();
}

void TRasterMView::ClearEntries()
{
    m_selected = -1;
    m_loadCount = 0;
    // The selection and the load count are reset first, and the lock holds back the Update of each
    // DeleteEntry so that the layout is redone only once, at EndUpdate.
    BeginUpdate();
    while (!m_entries.empty())
        DeleteEntry(int(m_entries.size()) - 1); // from the end: nothing moves up
    // Clearing deletes the store file; the next loaded picture makes a new one.
    m_store.clear();
    m_selectedBitmap.clear();
    m_selectedBitmapIndex = -1;
    SetViewXY(0, 0);
    EndUpdate();
}

void TRasterMView::DeleteEntry(int index)
{
    if (index < 0 || index >= EntryCount())
        return;
    const int old = m_selected;
    // The selection is set to -1 while the block is released and the entry erased; the new one is
    // worked out from the old index by selectionAfterDelete.
    m_selected = -1;
    m_store.remove(m_entries[size_t(index)].block);
    m_entries.erase(m_entries.begin() + index);
    m_selected = selectionAfterDelete(index, old, EntryCount());
    // The cached selected picture is dropped because the indices of entries behind the deleted one
    // move down by one.
    m_selectedBitmapIndex = -1;
    Update();
}

void TRasterMView::SetSelectedIndex(int index)
{
    // Any index out of range, every index on an empty grid included, clears the selection.
    m_selected = index >= 0 && index < EntryCount() ? index : -1;
    viewport()->update();
}

bool TRasterMView::EntryLoaded(int index) const
{
    // An entry counts as loaded once it has a store block; an entry that failed or was never
    // painted does not.
    return index >= 0 && index < EntryCount() && m_entries[size_t(index)].block >= 0;
}

bool TRasterMView::EntryPictureSize(int index, int& width, int& height) const
{
    // The size comes from the store's records of the block, without mapping it.
    return EntryLoaded(index) && m_store.size(m_entries[size_t(index)].block, width, height);
}

TGridCell TRasterMView::EntryCell(int index) const
{
    // The bounds are checked against the layout's cells, not the entries; an index out of range
    // gives a default cell.
    if (index < 0 || size_t(index) >= m_layout.cells.size())
        return {};
    return m_layout.cells[size_t(index)];
}

// ---------------------------------------------------------------- loading

bool TRasterMView::LoadEntry(int index)
{
    Entry& e = m_entries[size_t(index)];
    // An entry without a file name counts as handled and is not loaded.
    if (e.fileName.empty())
        return true;
    ++m_loadCount;
    // The io gets the entry's background before loading, and the background it reports afterwards
    // becomes the entry's cell background.
    m_io.SetBackground(e.cellBackground);
    bool ok = false;
    try {
        // rstThumb loads a fitted thumbnail; any other store type loads the picture at full size
        // and turns it upright, so the store then holds full pictures.
        if (m_storeType == rstThumb) {
            ok = LoadThumbnail(m_io, m_loadBitmap, e.fileName, m_geometry.ThumbWidth, m_geometry.ThumbHeight);
        } else {
            m_loadBitmap.allocate(1, 1, TPixelFormat::pf24bit);
            m_io.SetAttachedBitmap(&m_loadBitmap);
            m_io.Params.JPEGScale = TJPEGScale::jsFullSize;
            m_io.LoadFromFile(e.fileName);
            ok = !m_io.Failed();
            if (ok)
                orientLoadedPhoto(m_loadBitmap, m_io.Params);
        }
    } catch (const std::exception&) {
        // A file that vanished or became unreadable since it was listed is
        // treated like one that cannot be decoded.
        ok = false;
    }
    // The io is detached on both paths, so between loads it never refers to m_loadBitmap.
    m_io.SetAttachedBitmap(nullptr);
    if (!ok) {
        // A failed entry keeps no block, so every painting that shows it tries to load it again,
        // unless m_removeCorrupted has it deleted.
        e.failed = true;
        return false;
    }
    e.failed = false;
    e.cellBackground = m_io.Background();
    // A store that cannot take the picture (a full disk) leaves the entry
    // without one; it is tried again at the next painting.
    e.block = m_store.add(m_loadBitmap);
    // The loaded pixels are released right after storing, so only the store keeps them.
    m_loadBitmap.clear();
    return true;
}

// ---------------------------------------------------------------- painting

const TRasterBitmap* TRasterMView::selectedPicture()
{
    if (m_selected < 0 || !EntryLoaded(m_selected))
        return nullptr;
    // The selected picture is read from the store once and kept until the selection changes or an
    // entry is deleted.
    if (m_selectedBitmapIndex != m_selected) {
        // When the read fails the cache index stays as it was, so the next call tries again.
        if (!m_store.read(m_entries[size_t(m_selected)].block, m_selectedBitmap))
            return nullptr;
        m_selectedBitmapIndex = m_selected;
    }
    return &m_selectedBitmap;
}

void TRasterMView::paintFrame(QPainter& painter, int left, int top)
{
    // The frame is m_selectionWidth pixels thick while the view has focus, and one pixel
    // otherwise.
    const int n = hasFocus() ? m_selectionWidth : 1;
    const QColor c = toQColor(m_selectionColor);
    const int w = m_geometry.ThumbWidth, h = m_geometry.ThumbHeight;
    // Each k draws a ring one pixel further out: a 100 x 80 cell at (10, 10) with k = 1 gets the
    // ring from (9, 9) to (110, 90).
    for (int k = 1; k <= n; ++k) {
        // The outline of the pixels (left - k, top - k) .. (left + w + k - 1, top + h + k - 1).
        const int l = left - k, t = top - k, r = left + w + k - 1, b = top + h + k - 1;
        painter.fillRect(QRect(l, t, r - l + 1, 1), c);
        painter.fillRect(QRect(l, b, r - l + 1, 1), c);
        painter.fillRect(QRect(l, t, 1, b - t + 1), c);
        painter.fillRect(QRect(r, t, 1, b - t + 1), c);
    }
}

// Returns false right after deleting an entry, since the layout and the indices no longer match;
// paintEvent then paints everything again.
bool TRasterMView::paintCells(QPainter& painter)
{
    const QRect client = viewport()->rect();
    const int vx = ViewX(), vy = ViewY();
    const int tw = m_geometry.ThumbWidth, th = m_geometry.ThumbHeight;
    int frameLeft = 0, frameTop = 0;
    bool frame = false;
    for (int i = 0; i < EntryCount(); ++i) {
        const TGridCell& c = m_layout.cells[size_t(i)];
        // Cells are laid out in content coordinates; subtracting the view position turns them into
        // viewport pixels.
        const int left = c.x - vx, top = c.y - vy;
        const QRect cell(left, top, tw, th);
        // Only cells that touch the viewport are loaded, so entries scrolled out of sight stay
        // unloaded.
        if (!cell.intersects(client))
            continue;
        Entry& e = m_entries[size_t(i)];
        // Loading is tried only for entries without a block, and a failed load deletes the entry
        // only when m_removeCorrupted is set.
        if (e.block < 0 && !LoadEntry(i) && m_removeCorrupted) {
            DeleteEntry(i);
            return false;
        }
        const QColor fill = toQColor(m_drawImageBackground ? e.cellBackground : Background());
        int w = 0, h = 0;
        const TRasterBitmap* picture = nullptr;
        if (e.block >= 0) {
            // The selected entry uses the cached bitmap; every other cell reads into m_drawBitmap,
            // which is overwritten for each cell.
            if (i == m_selected) {
                picture = selectedPicture();
            } else if (m_store.read(e.block, m_drawBitmap)) {
                picture = &m_drawBitmap;
            }
        }
        if (picture) {
            w = picture->width();
            h = picture->height();
            const TPictureRect r = pictureInCell(m_geometry, left, top, w, h);
            const QRect target(r.x, r.y, r.width, r.height);
            // Smoothing is turned on only when the picture is scaled to fit its target rectangle.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, r.width != w || r.height != h);
            painter.drawImage(target, bitmapImage(*picture));
            // The four margins around the picture.
            painter.fillRect(QRect(left, top, r.x - left, th), fill);
            painter.fillRect(QRect(r.x + r.width, top, left + tw - r.x - r.width, th), fill);
            // The top and bottom margins span only the picture's width, because the side margins
            // already cover the full cell height.
            painter.fillRect(QRect(r.x, top, r.width, r.y - top), fill);
            painter.fillRect(QRect(r.x, r.y + r.height, r.width, top + th - r.y - r.height), fill);
        } else {
            painter.fillRect(cell, fill);
        }
        // The painter state is saved around OnImageDraw, so a handler's pen or transform does not
        // reach later cells; the handler is given top before left.
        if (OnImageDraw) {
            painter.save();
            OnImageDraw(this, i, painter, top, left);
            painter.restore();
        }
        // Only the frame's position is kept here; it is drawn after the loop.
        if (i == m_selected && m_visibleSelection) {
            frame = true;
            frameLeft = left;
            frameTop = top;
        }
    }
    // The selected cell's frame wins over its neighbours' painting.
    if (frame)
        paintFrame(painter, frameLeft, frameTop);
    return true;
}

void TRasterMView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    // A removed entry closes the gap: lay out and paint again from the start.
    for (;;) {
        // The background is filled again on every pass, so the cells of a deleted entry do not
        // stay on screen.
        painter.fillRect(viewport()->rect(), toQColor(Background()));
        if (paintCells(painter))
            break;
    }
}

// ---------------------------------------------------------------- selection and keys

void TRasterMView::selectByUser(int index)
{
    SetSelectedIndex(index);
    // repaint paints at once, before OnImageSelect runs, so a handler finds the new selection
    // already drawn.
    viewport()->repaint();
    if (OnImageSelect)
        OnImageSelect(this, m_selected);
}

bool TRasterMView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        setFocus(Qt::MouseFocusReason);
        // The press point and the view origin are kept so that a drag moves the view relative to
        // where it started.
        m_pressPoint = e->position().toPoint();
        m_pressViewX = ViewX();
        m_pressViewY = ViewY();
        // Dragging scrolls only with the left button, and only when mmiScroll is set.
        m_dragging = (m_mouseInteract & mmiScroll) && e->button() == Qt::LeftButton;
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_dragging) {
            const QPoint p = e->position().toPoint();
            // The view moves against the pointer: dragging 30 pixels down from a view at y 200
            // sets the view to y 170.
            SetViewXY(m_pressViewX - (p.x() - m_pressPoint.x()), m_pressViewY - (p.y() - m_pressPoint.y()));
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_dragging = false;
        // Selection happens on release, so a scroll drag that ends over a cell also selects that
        // cell.
        if (!(m_mouseInteract & mmiSelect))
            return true;
        const QPoint p = e->position().toPoint();
        // Viewport coordinates plus the view offset give the content coordinates that cellAt
        // expects.
        const int i = cellAt(m_geometry, m_layout, p.x() + ViewX(), p.y() + ViewY());
        // Clicking the cell that is already selected raises no OnImageSelect.
        if (i >= 0 && i != m_selected)
            selectByUser(i);
        return true;
    }
    default:
        return TRSView::viewportEvent(event);
    }
}

void TRasterMView::keyPressEvent(QKeyEvent* event)
{
    TGridKey key;
    switch (event->key()) {
    case Qt::Key_Left: key = TGridKey::Left; break;
    case Qt::Key_Right: key = TGridKey::Right; break;
    case Qt::Key_Up: key = TGridKey::Up; break;
    case Qt::Key_Down: key = TGridKey::Down; break;
    case Qt::Key_PageUp: key = TGridKey::PageUp; break;
    case Qt::Key_PageDown: key = TGridKey::PageDown; break;
    case Qt::Key_Home: key = TGridKey::Home; break;
    case Qt::Key_End: key = TGridKey::End; break;
    default:
        TRSView::keyPressEvent(event);
        return;
    }
    // Navigation keys are taken even when gridKeyPress reports no change.
    event->accept();
    TGridView v;
    v.count = EntryCount();
    v.selected = m_selected;
    v.viewX = ViewX();
    v.viewY = ViewY();
    v.clientWidth = viewport()->width();
    v.clientHeight = viewport()->height();
    // gridKeyPress updates the selection and the view origin in v; both are applied only when it
    // returns true.
    if (!gridKeyPress(m_geometry, m_layout, v, key))
        return;
    SetViewXY(v.viewX, v.viewY);
    selectByUser(v.selected);
}

void TRasterMView::focusInEvent(QFocusEvent* event)
{
    TRSView::focusInEvent(event);
    viewport()->update(); // the frame widens
}

void TRasterMView::focusOutEvent(QFocusEvent* event)
{
    TRSView::focusOutEvent(event);
    // The frame narrows back to one pixel.
    viewport()->update();
}

// ---------------------------------------------------------------- scrolling

void TRasterMView::scrollRows(int rows)
{
    // One row is the thumbnail height plus the vertical border.
    SetViewXY(ViewX(), ViewY() + rows * (m_geometry.ThumbHeight + m_geometry.VertBorder));
}

void TRasterMView::wheelEvent(QWheelEvent* event)
{
    // One row per wheel step: up when the wheel turns away from the user.
    m_wheelRest += event->angleDelta().y();
    // Angle deltas add up in m_wheelRest, 120 units to a step: three deltas of 40 scroll one row,
    // and a single +240 scrolls two rows up.
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps)
        scrollRows(-steps);
    event->accept();
}

// ---------------------------------------------------------------- dropping files

void TRasterMView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted when it carries any local file, photo or not.
    if (!localFilesFromMimeData(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TRasterMView::dragMoveEvent(QDragMoveEvent* event)
{
    // Moves are accepted without another check, because Qt delivers them only after dragEnterEvent
    // has accepted the drag.
    event->acceptProposedAction();
}

void TRasterMView::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = localFilesFromMimeData(event->mimeData());
    if (files.empty())
        return;
    // The drop is accepted before the handler runs, and the handler gets every local file in drag
    // order.
    event->acceptProposedAction();
    if (OnFilesDropped)
        OnFilesDropped(this, files);
}
