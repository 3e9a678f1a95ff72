#pragma once
// The main window: toolbar, page canvas, main menu, object menu and the one
// action list all commands live in. Page navigation (page box, previous and
// next, the keys, bookmarks), the welcome chooser at first activation, the
// enabling of commands and the full-screen view are handled here. The album,
// page and editing commands keep their handler names here and forward to the
// album session (album/session.h), which tests drive without a window.
//
// Handlers are bound to actions and menu items by the names the action table
// gives (actiontable.h); a name that names no handler stops the start.

#include "album/session.h"
#include "album/view/showtable.h"
#include "app/actiontable.h"

#include <QHash>
#include <QMainWindow>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QToolButton;
class TfvRSVect;

// The page canvas as the album session's page surface: its layer of objects
// over its picture.
class TCanvasSurface : public TPageSurface
{
public:
    TfvRSVect* Canvas = nullptr;
    TVectLayer& Layer() override;
    TRasterBitmap& PageBitmap() override;
    void PageBitmapChanged() override;
};

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // versionFile: the file whose version goes into the title; empty means
    // the running program.
    explicit TfrmMain(const QString& versionFile = QString(), QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Components.
    QWidget* Panel1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton6;
    QToolButton* SpeedButton7;
    QToolButton* SpeedButton8;
    QToolButton* SpeedButton9;
    QToolButton* SpeedButton10;
    QComboBox* ComboBox1; // page number
    QLabel* Label2;
    QComboBox* ComboBox3; // snap distance
    QWidget* Panel2;
    QProgressBar* Small;
    QProgressBar* Big;
    TfvRSVect* RasterVect1;
    QMenuBar* MainMenu;
    QMenu* PopupMenu1;
    QObject* ActionList1;

    // The album session: the album, the page shown and their commands.
    TCanvasSurface PageSurface;
    TAlbumSession Session{PageSurface};

    // State (the album's lives in the session).
    TAlbum* Album = &Session.Album;
    bool FirstActivation = true;
    // The album file named on the command line: opened at the first
    // activation in place of the welcome chooser (which still comes when the
    // album cannot be opened).
    QString StartAlbum;
    bool& AlbumOpen = Session.AlbumOpen;
    int& CurrentPage = Session.CurrentPage;
    QString BaseCaption;
    // Where Quickstart keeps its album: the program's folder, or the user's
    // data folder when the program's folder is not writable.
    std::string ProgramDirectory;
    bool FullScreen = false;
    TPageData& PageData = Session.PageData;

    // Binds the handler named handlerName to an action or menu item; throws
    // std::logic_error when the window has no handler of that name.
    void BindHandler(QAction* target, const QString& handlerName);
    // The names of the window's handlers that rows may name.
    static QStringList HandlerNames();

    // An action of the action list, a menu item or a menu, by name.
    QAction* action(const QString& name) const;
    QAction* menuItem(const QString& name) const;
    QMenu* menu(const QString& name) const;

    // The one way to change the page shown.
    void GotoPage(int Page);
    // Shows page Page on the canvas.
    void LoadPage(int Page);
    // Enables every command by its rule in the action table.
    void EnableActions();
    void SetFullScreen(bool on);

    // Handlers.
    void NewAlbumExecute();
    void OpenAlbumExecute();
    void OpenLastExecute();
    void CloseAlbumExecute();
    void QuickstartExecute();
    void WriteLayoutExecute();
    void EditUndo1Execute();
    void Undo1Click();
    void EditDelete1Execute();
    void EditSelectAll1Execute();
    void DuplicateObjectsExecute();
    void EditObjectExecute();
    void AddCaptionsExecute();
    void AddImagesExecute();
    void InsertPageExecute();
    void DeletePageExecute();
    void DispEXIFExecute();
    void ToFront1Click();
    void ToBack1Click();
    void ForwardOne1Click();
    void BackOne1Click();
    void AlignDistributeExecute();
    void ShowPropsExecute();
    // "Infront of.." and "Behind...": the next click on another object puts
    // the first selected object directly above or below it; Esc or a click
    // on empty page cancels.
    void Infrontof1Click();
    void Behind1Click();
    enum class TRestack { None, Above, Below };
    TRestack Restack = TRestack::None;
    void StartRestack(TRestack how);
    void CancelRestack();
    // A left click on the canvas while a restack waits (client point): true
    // when it was taken for the restack.
    bool RestackClick(QPoint point);
    void RasterVect1SelectObject();
    void RasterVect1VectorialChanged();
    void FormActivate();
    // Key releases; Left and Right turn pages unless Alt is held (Alt with
    // an arrow nudges the selected objects on the canvas).
    void FormKeyUp(int key, Qt::KeyboardModifiers modifiers = {});
    void ComboBox1Click();
    void ComboBox2Click(QAction* sender);
    void ComboBox3Click();
    void Bookmarks1Click();
    void View1Click();
    void SnaptoObjects1Click();
    // The canvas: the right button selects the object under the mouse and
    // opens the object menu there; a double click edits the object.
    void RasterVect1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void RasterVect1DblClick();
    void About1Click();
    void PreviousPageExecute();
    void NextPageExecute();
    void ShowOptionsExecute();
    void SaveAsHTMLExecute();
    void PrintPageExecute();
    void ShowtableExecute();
    void ShowFullExecute();
    void FileExit1Execute();
    void EditCut1Execute();
    void EditCopy1Execute();
    void EditPaste1Execute();
    void HelpContents1Execute();
    void HelpTopicSearch1Execute();
    void BrowseURL1Execute();
    void BrowseURL4Execute();

    // Enables the clipboard commands for the focused text control.
    void UpdateClipboardActions();

    // Files dropped onto the page at (X, Y) in canvas pixels: the photos
    // among them are stored and placed as the browser's "Add" places them,
    // cascading from that point; the status line says what was added and
    // what was left out. The canvas hands a drop over here once the drop
    // itself has ended, so the file manager is not kept waiting.
    void RasterVect1DropFiles(const std::vector<std::string>& Files, int X, int Y);
    // A message in the status line (shown from the first message on).
    void ShowStatus(const QString& Text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpCanvas();
    void buildActions();
    void buildToolbar();
    void buildMenus();
    void bindHandlers();
    void bindMenuHandlers(const QList<MenuRow>& rows);
    void connectSession();
    // The photo browser adds to the album's store and the page shown.
    void bindBrowser();
    // The caption editor on a stored caption (empty: a new one).
    void editCaption(std::string Image);
    // Sets the commands of rows (and their submenus) that have a rule.
    void enableMenuItems(const QList<MenuRow>& rows, int selected);
    void FormCreate();
    void FormDestroy();
    QMenu* buildMenu(QMenu* menu, const QList<MenuRow>& rows);

    QString m_versionFile;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QAction*> m_menuItems;
    QHash<QString, QMenu*> m_menus;
    Qt::WindowStates m_stateBeforeFullScreen = Qt::WindowMaximized;
    QWidget* m_clipboardSource = nullptr;
    QList<int> m_nudgeKeys; // arrows pressed with Alt: their release turns no page
};

extern TfrmMain* frmMain;
