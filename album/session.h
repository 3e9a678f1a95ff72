#pragma once
// The album session: the album that is open, the page shown and the commands
// that work on them, without any window. The main window forwards its album,
// page and editing commands here; folivo-cli and the tests drive a session of
// their own.
//
// A session works on a page surface: the page's objects (a TVectLayer, one
// bitmap object per photo or caption, each carrying a TfvMoreInfo as its user
// data) over the page bitmap (the page's size in canvas pixels, filled with
// its colour). The canvas widget is such a surface; TPlainPageSurface is one
// without a window.
//
// What the session cannot do itself it asks of the window through the events
// below (all optional): questions and messages go through Dialogs, long
// operations report progress, and the window refreshes what it shows.
//
// Pages. The table holds one record per object and one page record per page
// (see albumtable.h). Showing a page (LoadPage) reads the page record, or
// writes one with the defaults, makes the page bitmap, and places every
// object record of the page in record order (the first at the bottom), each
// from its page copy in the Thumbs store, made anew from the Images file when
// missing. Moved and resized objects carry the name "CHG" and reach the table
// only through WriteLayoutExecute, which every page change runs first. New
// objects (AddToPage) get their record at once.
//
// Store names read from the table are untrusted: every path is built through
// TArchiver::FullPath, which refuses names leading out of the store.

#include "album/albumdef.h"
#include "album/albumtable.h"
#include "album/moreinfo.h"
#include "canvas/layer/vectlayer.h"
#include "imaging/rasterio.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where a session shows its page.
class TPageSurface
{
public:
    virtual ~TPageSurface() = default;
    virtual TVectLayer& Layer() = 0;
    // The page bitmap under the objects.
    virtual TRasterBitmap& PageBitmap() = 0;
    // The page bitmap was made anew (size or colour): lay out and repaint.
    virtual void PageBitmapChanged() {}
};

// A page surface of its own, for work without a window.
class TPlainPageSurface : public TPageSurface
{
public:
    TVectLayer& Layer() override { return m_layer; }
    TRasterBitmap& PageBitmap() override { return m_bitmap; }

private:
    TVectLayer m_layer;
    TRasterBitmap m_bitmap;
};

// A rectangle in canvas pixels as the page routines pass it: left, top,
// width and height; a height of -1 is computed from the picture.
struct TPageRect
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TPageRect&) const = default;
};

// The canvas styles of placed objects: photos can be selected, moved, resized
// and are shown; captions the same without resizing.
constexpr uint8_t PhotoObjectStyle = 15;
constexpr uint8_t CaptionObjectStyle = 11;

// An album has at most this many pages.
constexpr int MaxAlbumPage = 20;

class TAlbumSession
{
public:
    TAlbumSession(TAlbumData& Data, TPageSurface& Surface);
    // A session whose album data is attached later (the main window is made
    // before the data module that holds the table).
    explicit TAlbumSession(TPageSurface& Surface);
    ~TAlbumSession();
    TAlbumSession(const TAlbumSession&) = delete;
    TAlbumSession& operator=(const TAlbumSession&) = delete;

    void AttachData(TAlbumData& Data) { m_data = &Data; }
    // The album's table, store and bookmarks; a command run before they are
    // attached is a programming error (std::logic_error).
    TAlbumData& Data() const;
    TPageSurface& Surface;
    TAlbum Album;
    bool AlbumOpen = false;
    int CurrentPage = 1;
    TPageData PageData;          // the page shown; width 0 until a page is shown
    TRasterIO RasterIO1;         // reads photos and page copies, writes page copies

    // Events, all optional.
    std::function<void()> OnEnableActions;                          // album, page or selection changed
    std::function<void(const std::string& FileName)> OnAlbumFileRead; // remember it, show it in the title
    std::function<void()> OnWriteSettings;                          // store what was remembered
    std::function<void(int Page)> OnPageChanged;                    // the page number changed
    std::function<void(const TPageData& PD)> OnPageDataApplied;     // the page's size and colour
    std::function<void(int Percent)> OnLoadProgress;                // a picture read or written by Save Layout
    // Objects written by Save Layout: Position of Maximum, then (0, 0) when done.
    std::function<void(int Position, int Maximum)> OnLayoutProgress;

    TVectLayer& Layer() { return Surface.Layer(); }

    // --- The album ---------------------------------------------------------
    // Opens the album of an album file and shows its page 1. The page shown
    // before is dropped unsaved. Errors (a damaged album file, a table that
    // cannot be opened) are raised; after a table error no album is open.
    void OpenAlbumFile(const std::string& FileName);
    // Opens the album of an album file for work without a window: its table
    // and store, no page shown and nothing remembered (folivo-cli).
    void OpenAlbumForScript(const std::string& FileName);
    // Asks for a new album file (Retry asks again) and opens the new album.
    // False when cancelled.
    bool NewAlbumExecute();
    // Asks for an album file, starting in LastOpen's folder, and opens it.
    void OpenAlbumExecute(const std::string& LastOpen);
    void OpenLastExecute(const std::string& LastOpen);
    // No album open; the table stays open, nothing is saved.
    void CloseAlbumExecute();
    // Opens the quick-start album in ProgramDirectory ("QuickStart/"), making
    // it the first time.
    void QuickstartExecute(const std::string& ProgramDirectory);

    // --- Pages -------------------------------------------------------------
    // The one way to change the page: saves the layout, then shows Page.
    // Ignored without an album and outside 1..20.
    void GotoPage(int Page);
    void LoadPage(int Page);
    // The page's record (written with the defaults when the page has none)
    // becomes the page shown: PageData and the page bitmap.
    void ShowPageRecord(int Page);
    void ApplyPageData(const TPageData& PD);
    // Takes every object off the page.
    void ClearObjects();
    // Puts a stored photo or caption on the page from its page copy (made
    // anew when missing or when OWidth, OHeight or PK are not known). The
    // handle of the new object, or -1 after the error was shown.
    int PlaceObject(const std::string& Image, const std::string& Thumb, const TPageRect& Rect, int OWidth,
                    int OHeight, int PK);
    // Where the k-th object of one visit goes: 10 mm steps down and right
    // from (10 mm, 10 mm), 80 mm wide.
    TPageRect DefaultPosition(int CascadeIndex) const;
    // Places a file already in the Images store as a new object of the page
    // shown and gives it its page copy and record. The new object's handle,
    // or -1 when it could not be placed.
    int AddToPage(const std::string& Image, int CascadeIndex);
    // The same at a given place (a height of -1 follows the picture).
    int AddToPageAt(const std::string& Image, const TPageRect& Rect);
    // Where the k-th of the photos dropped at (X, Y) goes (canvas pixels, the
    // point held to the page): its top left corner at the point, then the
    // cascade's 10 mm steps down and right, 80 mm wide.
    TPageRect DropPosition(int X, int Y, int CascadeIndex) const;
    // Fills the table's current record (being edited or appended) from an
    // object and posts it.
    void WriteObjectRecord(int Left, int Top, int Width, int Height, const TfvMoreInfo& M, int Page);
    // Save Layout: the page record, and the records of moved or resized
    // objects; a page copy is made anew only when its size changed.
    void WriteLayoutExecute();
    // A new, empty page before the page shown.
    void InsertPageExecute();
    // Deletes the page shown (asking first when it holds objects) and shows
    // the page that followed.
    void DeletePageExecute();

    // --- Editing -------------------------------------------------------------
    // Deletes the selected objects with their records and page copies; their
    // photo and caption files stay in the Images store.
    void EditDelete1Execute();
    void EditSelectAll1Execute();
    // A new object of each selected one, made from its stored file.
    void DuplicateObjectsExecute();
    // Reloads the page from the table, dropping what was not saved.
    void EditUndo1Execute();
    // Stacking of the selected object.
    void ToFront1Click();
    void ToBack1Click();
    void ForwardOne1Click();
    void BackOne1Click();
    // Puts the first selected object directly above (or below) the object Ref
    // in the stacking. False, and nothing changed, when nothing is selected or
    // Ref is no object or is that object itself.
    bool RestackFirstSelected(int Ref, bool Above);
    // Send: the selected album objects go to page Page (their records get the
    // page; their files stay) and leave the page shown. They appear on Page at
    // the place and size of their records the next time it is shown: what was
    // not saved is not taken along. Pages beyond MaxAlbumPage cannot be shown
    // and are refused with an error, nothing changed. When a record cannot be
    // written the error is raised after the objects already sent have left.
    void SendToPage(int Page);

    // The album record of an object, or null.
    TfvMoreInfo* MoreInfo(int Handle);
    // The record of the first selected object, or null.
    TfvMoreInfo* FirstSelectedInfo();
    // The handles of the objects in the order they were made.
    std::vector<int> HandlesInCreationOrder();

    // Selects the current page's object records ("Page = N"), as the table
    // holds them now (also what other processes wrote).
    void FilterCurrentPage();

private:
    void filterPage(int Page);
    int addObject(const TPageRect& Rect, std::unique_ptr<TfvMoreInfo> M, const TRasterBitmap& B);
    void discardObject(int Handle);
    void loadProgress(int percent);
    // Makes an object's page copy anew at its current size.
    void remakePageCopy(int Handle, TfvMoreInfo& M);
    // Renders a caption file into B at the page's scale (sizing B to it).
    void renderCaptionCopy(const std::string& File, TRasterBitmap& B);

    TAlbumData* m_data = nullptr;
    std::vector<std::unique_ptr<TfvMoreInfo>> m_infos; // one per object on the page
};
