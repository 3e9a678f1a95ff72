#pragma once
// TRasterMView: a list of picture files shown as a grid of equal cells. Each
// picture is loaded only when its cell first becomes visible, reduced to the
// cell (StoreType rstThumb) and kept in a ThumbnailStore on disk, so a folder
// of hundreds of photos stays within a bounded amount of memory. Files that
// cannot be read vanish when RemoveCorrupted is on. The user selects a cell
// with the mouse or the keys; OnImageSelect reports it.
//
// The rules (layout, places, keys, deletion) are the plain functions of
// browser/model/gridlayout.h; this widget forwards events and paints.

#include "browser/model/gridlayout.h"
#include "browser/model/thumbnailstore.h"
#include "imaging/rasterio.h"
#include "imaging/view/rsview.h"

#include <functional>
#include <string>
#include <vector>

class QPainter;

enum TRSStoreType { rstNormal, rstThumb };
enum TRSMDisplayMode { mdGrid, mdSingle };
enum TRSMMouseInteractItem : unsigned { mmiSelect = 1u << 0, mmiScroll = 1u << 1 };
using TRSMMouseInteract = unsigned;

class TRasterMView : public TRSView
{
    Q_OBJECT
public:
    explicit TRasterMView(QWidget* parent = nullptr);
    ~TRasterMView() override;

    // Settings (the defaults of a new grid).
    TRSStoreType StoreType() const { return m_storeType; }
    void SetStoreType(TRSStoreType type) { m_storeType = type; }
    int ThumbWidth() const { return m_geometry.ThumbWidth; }
    void SetThumbWidth(int w);
    int ThumbHeight() const { return m_geometry.ThumbHeight; }
    void SetThumbHeight(int h);
    int HorizBorder() const { return m_geometry.HorizBorder; }
    void SetHorizBorder(int b);
    int VertBorder() const { return m_geometry.VertBorder; }
    void SetVertBorder(int b);
    int UpperGap() const { return m_geometry.UpperGap; }
    void SetUpperGap(int g);
    int BottomGap() const { return m_geometry.BottomGap; }
    void SetBottomGap(int g);
    int GridWidth() const { return m_geometry.GridWidth; }
    void SetGridWidth(int columns);
    const TGridGeometry& Geometry() const { return m_geometry; }
    TRSMDisplayMode DisplayMode() const { return mdGrid; }
    int SelectionWidth() const { return m_selectionWidth; }
    void SetSelectionWidth(int w) { m_selectionWidth = w; viewport()->update(); }
    TColor SelectionColor() const { return m_selectionColor; }
    void SetSelectionColor(TColor c) { m_selectionColor = c; viewport()->update(); }
    bool VisibleSelection() const { return m_visibleSelection; }
    void SetVisibleSelection(bool v) { m_visibleSelection = v; viewport()->update(); }
    bool RemoveCorrupted() const { return m_removeCorrupted; }
    void SetRemoveCorrupted(bool r) { m_removeCorrupted = r; }
    bool DrawImageBackground() const { return m_drawImageBackground; }
    void SetDrawImageBackground(bool d) { m_drawImageBackground = d; viewport()->update(); }
    TRSMMouseInteract MouseInteract() const { return m_mouseInteract; }
    void SetMouseInteract(TRSMMouseInteract m) { m_mouseInteract = m; }

    // Entries.
    int EntryCount() const { return int(m_entries.size()); }
    // Appends an entry without a file and selects it (no OnImageSelect).
    int AddEntry();
    std::string EntryFileName(int index) const;
    void SetEntryFileName(int index, const std::string& fileName);
    TColor CellBackground(int index) const;
    void SetCellBackground(int index, TColor color);
    void ClearEntries();
    // Between BeginUpdate and EndUpdate, adding and removing entries does not
    // lay out and repaint each time; EndUpdate does it once (a folder of a
    // thousand photos is listed in one go).
    void BeginUpdate() { ++m_updateLock; }
    void EndUpdate();
    // Removes an entry and its stored picture; the selection follows the
    // rule of selectionAfterDelete. Raises nothing.
    void DeleteEntry(int index);
    int SelectedIndex() const { return m_selected; }
    void SetSelectedIndex(int index);
    // Whether an entry's picture is stored (loaded) yet.
    bool EntryLoaded(int index) const;
    // The stored size of an entry's picture; false while it has none.
    bool EntryPictureSize(int index, int& width, int& height) const;
    // The cell's corner in content pixels.
    TGridCell EntryCell(int index) const;

    const ThumbnailStore& Store() const { return m_store; }
    // Pictures loaded from files since the entries were last cleared (each
    // entry at most once).
    int LoadCount() const { return m_loadCount; }

    void Update() override;

    // Events.
    std::function<void(TRasterMView* sender, int index, QPainter& canvas, int top, int left)> OnImageDraw;
    std::function<void(TRasterMView* sender, int index)> OnImageSelect;
    TRSProgressEvent OnIOProgress;
    // Beyond picking: local files dropped onto the grid (full paths).
    std::function<void(TRasterMView* sender, const std::vector<std::string>& files)> OnFilesDropped;

protected:
    QSize contentSize() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Entry
    {
        int block = -1;          // in the store; -1 until loaded
        std::string fileName;
        TColor cellBackground = 0;
        bool failed = false;     // the last load failed (kept without RemoveCorrupted)
    };

    void relayout();
    // Loads a visible entry's picture into the store; false when the file
    // cannot be read.
    bool LoadEntry(int index);
    // One painting pass; false when an entry was removed and painting must start again.
    bool paintCells(QPainter& painter);
    void paintFrame(QPainter& painter, int left, int top);
    void selectByUser(int index);
    void scrollRows(int rows);
    // The selected entry's picture, kept as an ordinary bitmap while it is selected.
    const TRasterBitmap* selectedPicture();

    TGridGeometry m_geometry;
    TGridLayout m_layout;
    TRSStoreType m_storeType = rstNormal;
    int m_selectionWidth = 3;
    TColor m_selectionColor = 0x0000FF;
    bool m_visibleSelection = true;
    bool m_removeCorrupted = false;
    bool m_drawImageBackground = false;
    TRSMMouseInteract m_mouseInteract = mmiSelect;

    std::vector<Entry> m_entries;
    int m_selected = -1;
    ThumbnailStore m_store;
    TRasterIO m_io;
    TRasterBitmap m_loadBitmap;
    TRasterBitmap m_selectedBitmap;
    int m_selectedBitmapIndex = -1;
    TRasterBitmap m_drawBitmap;
    int m_loadCount = 0;
    int m_updateLock = 0;
    int m_wheelRest = 0;
    QPoint m_pressPoint;
    int m_pressViewX = 0, m_pressViewY = 0;
    bool m_dragging = false;
};
