/*
 * Builds and runs the program's main window: a toolbar panel over the page canvas, a menu bar and
 * an object popup menu, all made from row tables (mainActionRows, mainMenuRows, objectMenuRows)
 * whose handler names are bound to the window's methods through handlerTable. Many commands
 * forward to the album session, which calls back through the hooks set in connectSession to update
 * the title, page list, progress bars and inspector. The constructor builds the actions before the
 * toolbar and menus, and both before bindHandlers, because each later step looks earlier objects
 * up by name. Key releases, restack clicks and clipboard state are watched through an
 * application-wide event filter, and table-bound commands run inside runGuarded.
 */
#include "app/main.h"

#include "album/albumdef.h"
#include "exif/exifread.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "app/about.h"
#include "app/actionmenuitem.h"
#include "app/application.h"
#include "app/global.h"
#include "app/glyphs.h"
#include "app/options.h"
#include "app/welcome.h"
#include "canvas/align.h"
#include "canvas/fvrsvect.h"
#include "canvas/properties.h"
#include "canvas/layer/vectinteraction.h"
#include "canvas/layer/vectlayer.h"
#include "browser/photodrop.h"
#include "browser/showimge.h"
#include "canvas/textedit.h"
#include "output/htmlwizard.h"
#include "output/printpages.h"
#include "platform/qt/desktop.h"
#include "platform/qt/modal.h"
#include "platform/qt/qtstring.h"
#include "platform/rsfileversion.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <utility>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;

// Canvas must be set before any of these three calls; the constructor sets it to the window's
// canvas before anything else uses the surface.
TVectLayer& TCanvasSurface::Layer()
{
    return Canvas->Layer();
}

TRasterBitmap& TCanvasSurface::PageBitmap()
{
    return Canvas->Bitmap();
}

// Redraws the canvas after the page bitmap was changed from outside it.
void TCanvasSurface::PageBitmapChanged()
{
    Canvas->Update();
}

namespace {

// Printing and export read every page through the table's filter. Afterwards,
// also after an error, the page shown gets its own filter back, so that the
// editing commands find its records.
template <typename Work>
void keepingShownPageFilter(TAlbumSession& session, Work work)
{
    try {
        work();
    } catch (...) {
        // Restoring before rethrowing means the shown page gets its filter back exactly once on
        // either path.
        session.FilterCurrentPage();
        throw;
    }
    session.FilterCurrentPage();
}

// The window's handlers by name, as the action table names them.
using Handler = void (TfrmMain::*)();

// Built once on first use. A row of the action or menu tables names its handler by one of these
// keys, and BindHandler turns the key into a call of that member function on this window, so a new
// command needs its method here as well as its row.
const QHash<QString, Handler>& handlerTable()
{
    static const QHash<QString, Handler> table = {
        {"NewAlbumExecute", &TfrmMain::NewAlbumExecute},
        {"OpenAlbumExecute", &TfrmMain::OpenAlbumExecute},
        {"OpenLastExecute", &TfrmMain::OpenLastExecute},
        {"CloseAlbumExecute", &TfrmMain::CloseAlbumExecute},
        {"QuickstartExecute", &TfrmMain::QuickstartExecute},
        {"WriteLayoutExecute", &TfrmMain::WriteLayoutExecute},
        {"EditUndo1Execute", &TfrmMain::EditUndo1Execute},
        {"EditDelete1Execute", &TfrmMain::EditDelete1Execute},
        {"EditSelectAll1Execute", &TfrmMain::EditSelectAll1Execute},
        {"DuplicateObjectsExecute", &TfrmMain::DuplicateObjectsExecute},
        {"EditObjectExecute", &TfrmMain::EditObjectExecute},
        {"AddCaptionsExecute", &TfrmMain::AddCaptionsExecute},
        {"AddImagesExecute", &TfrmMain::AddImagesExecute},
        {"InsertPageExecute", &TfrmMain::InsertPageExecute},
        {"DeletePageExecute", &TfrmMain::DeletePageExecute},
        {"DispEXIFExecute", &TfrmMain::DispEXIFExecute},
        {"ToFront1Click", &TfrmMain::ToFront1Click},
        {"ToBack1Click", &TfrmMain::ToBack1Click},
        {"ForwardOne1Click", &TfrmMain::ForwardOne1Click},
        {"BackOne1Click", &TfrmMain::BackOne1Click},
        {"PreviousPageExecute", &TfrmMain::PreviousPageExecute},
        {"NextPageExecute", &TfrmMain::NextPageExecute},
        {"ShowOptionsExecute", &TfrmMain::ShowOptionsExecute},
        {"SaveAsHTMLExecute", &TfrmMain::SaveAsHTMLExecute},
        {"PrintPageExecute", &TfrmMain::PrintPageExecute},
        {"ShowtableExecute", &TfrmMain::ShowtableExecute},
        {"ShowFullExecute", &TfrmMain::ShowFullExecute},
        {"FileExit1Execute", &TfrmMain::FileExit1Execute},
        {"EditCut1Execute", &TfrmMain::EditCut1Execute},
        {"EditCopy1Execute", &TfrmMain::EditCopy1Execute},
        {"EditPaste1Execute", &TfrmMain::EditPaste1Execute},
        {"HelpContents1Execute", &TfrmMain::HelpContents1Execute},
        {"HelpTopicSearch1Execute", &TfrmMain::HelpTopicSearch1Execute},
        {"BrowseURL1Execute", &TfrmMain::BrowseURL1Execute},
        {"BrowseURL4Execute", &TfrmMain::BrowseURL4Execute},
        {"SnaptoObjects1Click", &TfrmMain::SnaptoObjects1Click},
        {"About1Click", &TfrmMain::About1Click},
        {"AlignDistributeExecute", &TfrmMain::AlignDistributeExecute},
        {"ShowPropsExecute", &TfrmMain::ShowPropsExecute},
        {"Infrontof1Click", &TfrmMain::Infrontof1Click},
        {"Behind1Click", &TfrmMain::Behind1Click},
    };
    return table;
}

// Toolbar buttons: name, left edge, action.
struct ToolbarButton
{
    const char* name;
    int left;
    const char* action;
};
// The order of these rows must match the targets array in buildToolbar, which is filled by the
// same running index.
const ToolbarButton ToolbarButtons[] = {
    {"SpeedButton2", 8, "PreviousPage"},  {"SpeedButton1", 88, "NextPage"},
    {"SpeedButton6", 128, "AddImages"},   {"SpeedButton10", 160, "AddCaptions"},
    {"SpeedButton3", 200, "WriteLayout"}, {"SpeedButton9", 232, "EditUndo1"},
    {"SpeedButton5", 272, "AlignDistribute"}, {"SpeedButton7", 304, "EditObject"},
    {"SpeedButton8", 344, "PrintPage"},   {"SpeedButton4", 384, "ShowProps"},
};

constexpr int ToolbarHeight = 49;
constexpr int ButtonSize = 33;
// (49 - 33) / 2 = 8, so each 33-pixel button sits 8 pixels from the top and bottom of the 49-pixel
// toolbar.
constexpr int ButtonTop = (ToolbarHeight - ButtonSize) / 2;

// Delphi-style hints: "short|long", or one text for both.
QString shortHint(const QString& hint)
{
    // Example: "Undo|Undo the last change" gives "Undo" here and the text after the bar in
    // longHint; a hint without a bar serves as both, and one ending in a bar has an empty long
    // part.
    const int bar = hint.indexOf('|');
    return bar < 0 ? hint : hint.left(bar);
}

QString longHint(const QString& hint)
{
    const int bar = hint.indexOf('|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

// The focused control the clipboard commands work on, if it takes text.
struct TextTarget
{
    // At most one of the three is set, because each cast gives null for any other type; a null
    // widget or a control of another kind leaves all three null and valid() false.
    QLineEdit* line = nullptr;
    QTextEdit* text = nullptr;
    QPlainTextEdit* plain = nullptr;

    explicit TextTarget(QWidget* w)
    {
        line = qobject_cast<QLineEdit*>(w);
        text = qobject_cast<QTextEdit*>(w);
        plain = qobject_cast<QPlainTextEdit*>(w);
    }
    bool valid() const { return line || text || plain; }
    bool readOnly() const
    {
        // A widget that takes no text counts as read-only, so Cut and Paste stay disabled for it.
        return line ? line->isReadOnly() : text ? text->isReadOnly() : plain ? plain->isReadOnly() : true;
    }
    bool hasSelection() const
    {
        if (line)
            return line->hasSelectedText();
        if (text)
            return text->textCursor().hasSelection();
        if (plain)
            return plain->textCursor().hasSelection();
        return false;
    }
};

} // namespace

// Order matters: the canvas exists before setUpCanvas, the actions before the toolbar and menus
// that look them up by name, and all of these before bindHandlers and FormCreate, which reach
// controls and items by name or member.
TfrmMain::TfrmMain(const QString& versionFile, QWidget* parent)
    : QMainWindow(parent), m_versionFile(versionFile)
{
    setObjectName("frmMain");
    setWindowTitle("Folivo");
    setWindowIcon(folivoGlyph("folivo"));

    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(central);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(ToolbarHeight);
    Panel1->setAutoFillBackground(true);
    layout->addWidget(Panel1);

    RasterVect1 = new TfvRSVect(central);
    PageSurface.Canvas = RasterVect1;
    // Stretch 1 gives the canvas all the height the fixed-height toolbar leaves.
    layout->addWidget(RasterVect1, 1);
    setUpCanvas();
    setCentralWidget(central);

    // A plain owner for the actions, so they are deleted with the window.
    ActionList1 = new QObject(this);
    ActionList1->setObjectName("ActionList1");

    buildActions();
    buildToolbar();
    buildMenus();
    bindHandlers();
    connectSession();

    // The filter sees events of every object in the program, and eventFilter narrows them to this
    // window; the two connections keep Cut, Copy and Paste in step with the focus and the
    // clipboard.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateClipboardActions(); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateClipboardActions(); });

    // Design size, centred on the screen when the window is not maximised.
    resize(871, 557);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), QSize(871, 557));
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    // FormCreate runs last because it reads settings and sets up the combo boxes, buttons and menu
    // checks built above.
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The children go after this object's members: stop listening first.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QApplication::clipboard(), nullptr, this, nullptr);
    // The inspector is one of the children: it must not reach the session
    // (a member, gone before the children) while it closes.
    if (frmProperties && frmProperties->parent() == this) {
        frmProperties->Session = nullptr;
        frmProperties->Target = nullptr;
    }
    // Clears the session's objects while the session member still exists.
    FormDestroy();
}

void TfrmMain::setUpCanvas()
{
    // Editing view: white chessboard background, centred page and both scroll bars; SetFullScreen
    // switches these to the page's colour and back.
    RasterVect1->SetBackground(0xFFFFFF);
    RasterVect1->SetBackgroundStyle(rsbsChessboard);
    RasterVect1->SetCenter(true);
    RasterVect1->SetScrollBars(ssBoth);
    RasterVect1->SetSelectionBase(rssbBitmap);
    RasterVect1->SetMouseInteract(miSelect);
    RasterVect1->FloatPrecision = 12;
    // A new object starts with the program's icon until it is given its own bitmap.
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(icon.rect(), folivoGlyph("folivo").pixmap(64, 64));
    }
    const TRasterBitmap iconBitmap = bitmapFromImage(icon);
    RasterVect1->Layer().SetObjectBitmap(TemplateHandle, &iconBitmap);

    // Mouse-up and double-click run their handlers inside runGuarded like the table-bound
    // commands; a selection change calls its handler directly.
    RasterVect1->OnMouseUp = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint p) {
        runGuarded([&] { RasterVect1MouseUp(button, shift, p.x(), p.y()); });
    };
    RasterVect1->OnDblClick = [this] { runGuarded([this] { RasterVect1DblClick(); }); };
    RasterVect1->Layer().OnSelectObject = [this] { RasterVect1SelectObject(); };
    RasterVect1->OnDropData = [this](const QMimeData* data, int X, int Y) {
        // The file names are taken from the mime data at once, while the drop is still going on;
        // the list is copied into the queued call, so the reading and placing run only after the
        // drop event has returned to Qt.
        const std::vector<std::string> files = localFilesFromMimeData(data);
        QMetaObject::invokeMethod(
            this, [this, files, X, Y] { runGuarded([&] { RasterVect1DropFiles(files, X, Y); }); },
            Qt::QueuedConnection);
    };
}

void TfrmMain::RasterVect1DropFiles(const std::vector<std::string>& Files, int X, int Y)
{
    // The wait cursor is removed on both paths; on an error the lower bar is also emptied before
    // the error goes on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TDroppedPhotos result;
    try {
        // The lower bar counts the files while they are read and placed.
        result = AddDroppedPhotos(Session, Files, X, Y, [this](int done, int total) {
            // qMax keeps the range at least 0..1, since Qt draws a 0..0 bar as a busy indicator.
            // Example: 3 files show 1 of 3 and 2 of 3, and the bar empties when done reaches 3.
            Big->setMaximum(qMax(1, total));
            Big->setValue(done < total ? done : 0);
        });
    } catch (...) {
        Big->setValue(0);
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    ShowStatus(qs(result.Message()));
}

void TfrmMain::ShowStatus(const QString& Text)
{
    // The bar is made with the first message and then stays, so that the
    // page does not move each time a message comes and goes.
    QStatusBar* bar = statusBar();
    // statusBar() creates the bar on its first call; its still empty object name marks that first
    // time, so the name and the size grip are set once.
    if (bar->objectName().isEmpty()) {
        bar->setObjectName("StatusBar1");
        bar->setSizeGripEnabled(false);
    }
    // A message disappears after 20 seconds (the timeout is in milliseconds) or when the next one
    // replaces it.
    bar->showMessage(Text, 20000);
}

void TfrmMain::buildActions()
{
    // Each row becomes one action owned by ActionList1 and registered under its row name; a later
    // row with the same name would replace the earlier one in m_actions. The unsplit hint,
    // category and glyph name stay on the action as properties.
    for (const ActionRow& row : mainActionRows()) {
        auto* a = new QAction(ActionList1);
        a->setObjectName(row.name);
        a->setText(QString::fromUtf8(row.caption));
        const QString hint = QString::fromUtf8(row.hint);
        a->setToolTip(shortHint(hint));
        a->setStatusTip(longHint(hint));
        a->setProperty("category", QString::fromUtf8(row.category));
        a->setProperty("hint", hint);
        a->setProperty("glyph", QString::fromUtf8(row.glyph));
        a->setIcon(folivoGlyph(row.glyph));
        // An empty shortcut string leaves the action without a key.
        if (*row.shortcut)
            a->setShortcut(QKeySequence(QString::fromUtf8(row.shortcut)));
        // The window answers the action's shortcut, also while the menu bar
        // is hidden in the full-screen view.
        addAction(a);
        m_actions.insert(row.name, a);
    }
}

void TfrmMain::buildToolbar()
{
    // These pointers are filled in ToolbarButtons order: the first row's button goes to
    // SpeedButton2, the third to SpeedButton6, and so on, so both lists must keep the same length
    // and order.
    QToolButton** targets[] = {&SpeedButton2, &SpeedButton1, &SpeedButton6, &SpeedButton10, &SpeedButton3,
                             &SpeedButton9, &SpeedButton5, &SpeedButton7, &SpeedButton8, &SpeedButton4};
    int i = 0;
    for (const ToolbarButton& b : ToolbarButtons) {
        auto* button = new QToolButton(Panel1);
        button->setObjectName(b.name);
        // The button takes its icon, tooltip, enabled state and trigger from its action.
        button->setDefaultAction(action(b.action));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        button->setGeometry(b.left, ButtonTop, ButtonSize, ButtonSize);
        *targets[i++] = button;
    }

    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setEditable(false);
    ComboBox1->setMaxVisibleItems(12);
    // A list popup, which keeps to 12 rows; the style's own menu-like popup
    // would show every page visited.
    ComboBox1->setStyleSheet("QComboBox { combobox-popup: 0; }");
    ComboBox1->setToolTip("Page");
    // (49 - 25) / 2 = 12 centres the 25-pixel box; at x 44 it sits between the previous-page
    // button at 8 and the next-page button at 88.
    ComboBox1->setGeometry(44, (ToolbarHeight - 25) / 2, 41, 25);
    connect(ComboBox1, &QComboBox::activated, this, [this] { runGuarded([this] { ComboBox1Click(); }); });

    Label2 = new QLabel("Snap distance", Panel1);
    Label2->setObjectName("Label2");
    Label2->adjustSize();
    Label2->move(424, (ToolbarHeight - Label2->height()) / 2);

    ComboBox3 = new QComboBox(Panel1);
    ComboBox3->setObjectName("ComboBox3");
    ComboBox3->setEditable(false);
    // Snap distances 0 to 20; the item text is what ComboBox3Click parses.
    for (int d = 0; d <= 20; ++d)
        ComboBox3->addItem(QString::number(d));
    // The box starts at 496 or 6 pixels right of the label, whichever is further, so a wider label
    // in another font still fits. Example: a label at 424 that is 70 wide puts the box at 500.
    ComboBox3->setGeometry(qMax(496, Label2->x() + Label2->width() + 6), (ToolbarHeight - 25) / 2, 49, 25);
    connect(ComboBox3, &QComboBox::activated, this, [this] { runGuarded([this] { ComboBox3Click(); }); });

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName("Panel2");
    // 73 by 40: room for two 65-by-17 bars stacked 2 pixels apart with a 4-pixel inset on the
    // left.
    Panel2->setFixedSize(65 + 8, 17 * 2 + 6);
    Small = new QProgressBar(Panel2);
    Big = new QProgressBar(Panel2);
    Small->setObjectName("Small");
    Big->setObjectName("Big");
    for (QProgressBar* bar : {Small, Big}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setFixedSize(65, 17);
    }
    Small->move(4, 2);
    Big->move(4, 2 + 17 + 2);
    // Panel2 keeps to the right edge of the toolbar; the buttons keep their
    // fixed places outside the layout.
    auto* right = new QHBoxLayout(Panel1);
    right->setContentsMargins(0, 0, 4, 0);
    right->addStretch(1);
    right->addWidget(Panel2, 0, Qt::AlignVCenter);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // Closing the main window ends the program, whatever other window is open.
    if (event->isAccepted())
        QCoreApplication::quit();
}

QMenu* TfrmMain::buildMenu(QMenu* m, const QList<MenuRow>& rows)
{
    // Four kinds of row: "-" is a separator; a row naming an action becomes an item that follows
    // that action; "Goto1" or a row with children becomes a submenu filled recursively; any other
    // row is a plain item whose handler bindMenuHandlers connects later.
    for (const MenuRow& row : rows) {
        if (row.name == "-") {
            m->addSeparator();
        } else if (!row.action.isEmpty()) {
            // The last argument says whether the item shows the action's shortcut.
            auto* item = new ActionMenuItem(action(row.action), row.caption, m, !row.hideShortcut);
            item->setObjectName(row.name);
            m->addAction(item);
            m_menuItems.insert(row.name, item);
        } else if (row.name == "Goto1" || !row.children.isEmpty()) {
            QMenu* sub = m->addMenu(folivoGlyph(row.glyph), row.caption);
            sub->setObjectName(row.name);
            sub->menuAction()->setObjectName(row.name);
            m_menus.insert(row.name, sub);
            // The submenu's own action is stored among the items too, so enabling and handler rows
            // reach it by the same name.
            m_menuItems.insert(row.name, sub->menuAction());
            buildMenu(sub, row.children);
        } else {
            // A check item shows its check mark where a glyph would go.
            auto* item = new QAction(row.checkable ? QIcon() : folivoGlyph(row.glyph), row.caption, m);
            item->setObjectName(row.name);
            item->setCheckable(row.checkable);
            m->addAction(item);
            m_menuItems.insert(row.name, item);
        }
    }
    return m;
}

void TfrmMain::buildMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    setMenuBar(MainMenu);
    // Top-level menus go into m_menus only, not m_menuItems; enabling and handler binding start
    // from their children.
    for (const MenuRow& top : mainMenuRows()) {
        QMenu* m = MainMenu->addMenu(top.caption);
        m->setObjectName(top.name);
        m->menuAction()->setObjectName(top.name);
        m_menus.insert(top.name, m);
        buildMenu(m, top.children);
    }
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // The object popup has its own rows and is shown by RasterVect1MouseUp.
    buildMenu(PopupMenu1, objectMenuRows());

    // Goto1 stays disabled until Bookmarks1Click finds at least one bookmark.
    menu("Goto1")->menuAction()->setEnabled(false);
    // These menus refresh just before they open: the bookmark list, the snap check mark and the
    // clipboard commands.
    connect(menu("Bookmarks1"), &QMenu::aboutToShow, this, [this] { runGuarded([this] { Bookmarks1Click(); }); });
    connect(menu("View1"), &QMenu::aboutToShow, this, [this] { runGuarded([this] { View1Click(); }); });
    connect(menu("Edit2"), &QMenu::aboutToShow, this, [this] { UpdateClipboardActions(); });
}

QStringList TfrmMain::HandlerNames()
{
    // A QHash has no fixed key order, so the names come in no particular order.
    return handlerTable().keys();
}

void TfrmMain::BindHandler(QAction* target, const QString& handlerName)
{
    // An unknown name throws while the window is being built, naming both the command and the
    // handler, so a table mismatch shows when the window is created rather than as a dead menu
    // item.
    const auto it = handlerTable().find(handlerName);
    if (it == handlerTable().end())
        throw std::logic_error("The command " + target->objectName().toStdString() + " names the handler " +
                               handlerName.toStdString() + ", which the main window does not have.");
    const Handler h = it.value();
    // The member pointer is copied into the lambda; each trigger calls it on this window inside
    // runGuarded.
    connect(target, &QAction::triggered, this, [this, h] { runGuarded([this, h] { (this->*h)(); }); });
}

void TfrmMain::bindHandlers()
{
    // Only rows with a non-empty handler name are connected; menu rows are walked to every depth.
    for (const ActionRow& row : mainActionRows())
        if (*row.handler)
            BindHandler(action(row.name), row.handler);
    for (const MenuRow& top : mainMenuRows())
        bindMenuHandlers(top.children);
    bindMenuHandlers(objectMenuRows());
}

void TfrmMain::bindMenuHandlers(const QList<MenuRow>& rows)
{
    for (const MenuRow& row : rows) {
        if (!row.handler.isEmpty())
            BindHandler(menuItem(row.name), row.handler);
        bindMenuHandlers(row.children);
    }
}

void TfrmMain::connectSession()
{
    Session.OnEnableActions = [this] { EnableActions(); };
    Session.OnAlbumFileRead = [this](const std::string& file) {
        // LastOpen is what OpenAlbum and OpenLast start from, and what the welcome window checks
        // before offering the last album.
        Global.LastOpen = qs(file);
        setWindowTitle(BaseCaption + " - " + qs(fileNameOf(file)));
    };
    // A settings file that cannot be written is reported; the album opens all
    // the same.
    Session.OnWriteSettings = [] { runGuarded([] { WriteSettings(); }); };
    Session.OnPageChanged = [this](int page) {
        // Each visited page adds its number once, so the list holds the pages seen so far in
        // visiting order: visiting 1, 3 and then 1 again leaves "1" and "3", with "1" current.
        const QString text = QString::number(page);
        if (ComboBox1->findText(text) < 0)
            ComboBox1->addItem(text);
        ComboBox1->setCurrentIndex(ComboBox1->findText(text));
    };
    // In the full-screen view the page's colour surrounds the page.
    Session.OnPageDataApplied = [this](const TPageData& pd) {
        if (FullScreen)
            RasterVect1->SetBackground(pd.Color);
        if (frmProperties)
            frmProperties->ShowPageData(pd);
    };
    // Small follows the loading of a page in percent.
    Session.OnLoadProgress = [this](int percent) { Small->setValue(percent); };
    // The bars show the work while it runs and are empty again after it.
    Session.OnLayoutProgress = [this](int position, int maximum) {
        // A maximum of 0 marks the end of the work, so Small is emptied too; qMax keeps Big's
        // range from becoming the 0..0 busy indicator.
        if (maximum == 0)
            Small->setValue(0);
        Big->setMaximum(qMax(1, maximum));
        Big->setValue(position);
    };
    Session.Layer().OnVectorialChanged = [this] { runGuarded([this] { RasterVect1VectorialChanged(); }); };
}

// The three lookups give null for a name that was never registered.
QAction* TfrmMain::action(const QString& name) const
{
    return m_actions.value(name);
}

QAction* TfrmMain::menuItem(const QString& name) const
{
    return m_menuItems.value(name);
}

QMenu* TfrmMain::menu(const QString& name) const
{
    return m_menus.value(name);
}

void TfrmMain::FormCreate()
{
    // An empty white page of 0 by 0 until the session applies real page data.
    AlbumOpen = false;
    PageData.Width = 0;
    PageData.Height = 0;
    PageData.Color = 0xFFFFFF;

    TrsFileVersion version;
    // Without a given version file the version is read from the program's own executable.
    version.ReadVersion(ss(m_versionFile.isEmpty() ? QCoreApplication::applicationFilePath() : m_versionFile));
    BaseCaption = "Folivo (" + qs(version.VersionString) + "." + QString::number(version.Build) + ")";
    setWindowTitle(BaseCaption);

    for (QToolButton* b : {SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton6, SpeedButton7, SpeedButton8,
                           SpeedButton9, SpeedButton10})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);

    FirstActivation = true;
    ProgramDirectory = programDirectory();

    ReadSettings();

    CurrentPage = 1;
    ComboBox1->setPlaceholderText("1");
    // No item is current yet; the placeholder shows page 1 until OnPageChanged adds the first
    // number.
    ComboBox1->setCurrentIndex(-1);
    // The "1" shown before any page is visited is the page number, not a hint.
    QPalette pagePalette = ComboBox1->palette();
    pagePalette.setColor(QPalette::PlaceholderText, pagePalette.color(QPalette::Text));
    ComboBox1->setPalette(pagePalette);

    // setCurrentIndex does not emit activated, so ComboBox3Click is called directly to pass the
    // starting distance of 5 to the canvas.
    ComboBox3->setCurrentIndex(ComboBox3->findText("5"));
    ComboBox3Click();
    // The check mark starts from the canvas's own setting.
    menuItem("SnaptoObjects1")->setChecked(RasterVect1->SnapToObjects);

    // Sets Cut, Copy and Paste for the focus at start, before any focus or clipboard change has
    // fired.
    UpdateClipboardActions();
}

void TfrmMain::FormDestroy()
{
    Session.ClearObjects();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window manager activates the window when it is shown; without one the
    // window may never become active, so the first show counts as well.
    if (FirstActivation)
        QTimer::singleShot(0, this, [this] { runGuarded([this] { FormActivate(); }); });
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FirstActivation)
        QTimer::singleShot(0, this, [this] { runGuarded([this] { FormActivate(); }); });
}

void TfrmMain::FormActivate()
{
    // FirstActivation is cleared first, so a second queued call, or one made from inside the modal
    // welcome window, returns at once.
    if (!FirstActivation)
        return;
    FirstActivation = false;
    if (!StartAlbum.isEmpty()) {
        // An album file double-clicked in the file manager, or named on the
        // command line. Its failure is shown like any other failed opening.
        const QString file = std::exchange(StartAlbum, QString());
        runGuarded([this, &file] { Session.OpenAlbumFile(ss(QFileInfo(file).absoluteFilePath())); });
        // If the album opened, the welcome window is skipped; a failed opening falls through to
        // it.
        if (AlbumOpen) {
            EnableActions();
            return;
        }
    }
    // The welcome window triggers these actions itself; the flag tells it whether there is a last
    // album to offer.
    TfrmWelcome welcome({action("Quickstart"), action("OpenLast"), action("OpenAlbum"), action("NewAlbum"),
                         action("HelpContents1")},
                        !Global.LastOpen.isEmpty(), this);
    showModal(&welcome);
    EnableActions();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // A restack waiting for its object takes the next left click on the
    // canvas; another button cancels it.
    if (event->type() == QEvent::MouseButtonPress && Restack != TRestack::None && watched == RasterVect1->viewport()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            runGuarded([this, mouse] { RestackClick(mouse->position().toPoint()); });
            // Returning true keeps the click from the canvas, so it does not change the selection.
            return true;
        }
        CancelRestack();
    }
    // Key preview: the window sees key releases before the focused control,
    // whatever control of this window has the focus.
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // An unhandled key release travels from the focus widget up its parents and passes this
        // filter at each step; counting only the focus widget, or the window itself when nothing
        // has focus, runs FormKeyUp once per release and only for controls of this window.
        const bool first = w == QApplication::focusWidget() || (!QApplication::focusWidget() && w == this);
        if (first && w->window() == this && !key->isAutoRepeat()) {
            // A key recorded as a nudge does not reach FormKeyUp, and its record is dropped with
            // this release.
            const bool nudged = m_nudgeKeys.removeAll(key->key()) > 0;
            if (!nudged)
                runGuarded([this, key] { FormKeyUp(key->key(), key->modifiers()); });
        }
    } else if (event->type() == QEvent::Resize && watched == RasterVect1 && FullScreen) {
        // The full-screen page keeps fitting the screen as the window grows to it.
        RasterVect1->Fit();
    } else if (event->type() == QEvent::KeyPress && watched == RasterVect1) {
        // An arrow pressed with Alt nudged the selection: its release turns
        // no page, even when Alt is let go first.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::AltModifier) && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)
            && !m_nudgeKeys.contains(key->key()))
            m_nudgeKeys.append(key->key());
    }
    // Every event except the restack click goes on to its receiver.
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Alt with an arrow is the nudge key and turns no page when released with Alt still held.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && (modifiers & Qt::AltModifier))
        return;
    switch (key) {
    // Escape ends both a waiting restack and the full-screen view.
    case Qt::Key_Escape:
        CancelRestack();
        SetFullScreen(false);
        break;
    // Page bounds are left to the session: on page 1 the left arrow still asks for page 0.
    case Qt::Key_Left: GotoPage(CurrentPage - 1); break;
    case Qt::Key_Right: GotoPage(CurrentPage + 1); break;
    default: break;
    }
}

void TfrmMain::GotoPage(int Page)
{
    Session.GotoPage(Page);
}

void TfrmMain::LoadPage(int Page)
{
    Session.LoadPage(Page);
}

void TfrmMain::ComboBox1Click()
{
    bool ok = false;
    // A text that is no number is ignored.
    const int page = ComboBox1->currentText().toInt(&ok);
    if (ok)
        GotoPage(page);
}

void TfrmMain::ComboBox2Click(QAction* sender)
{
    // The page was stored on the bookmark item by Bookmarks1Click.
    GotoPage(sender->data().toInt());
}

void TfrmMain::ComboBox3Click()
{
    bool ok = false;
    const int distance = ComboBox3->currentText().toInt(&ok);
    if (ok)
        RasterVect1->SnapDistance = distance;
}

void TfrmMain::Bookmarks1Click()
{
    QMenu* gotoMenu = menu("Goto1");
    gotoMenu->clear(); // deletes the items it owns
    // Without dm1 the list is empty and Goto1 ends disabled.
    const std::vector<TBookmark> bookmarks = dm1 ? dm1->Bookmarks : std::vector<TBookmark>();
    for (const TBookmark& b : bookmarks) {
        // The text is shown as written: an "&" in it is no accelerator.
        QString caption = qs(b.Text);
        // Example: "Tom & Jerry" becomes "Tom && Jerry", which the menu shows with one ampersand.
        caption.replace('&', "&&");
        auto* item = new QAction(caption, gotoMenu);
        // The page travels in the item's data to ComboBox2Click.
        item->setData(b.Page);
        connect(item, &QAction::triggered, this, [this, item] { runGuarded([this, item] { ComboBox2Click(item); }); });
        gotoMenu->addAction(item);
    }
    gotoMenu->menuAction()->setEnabled(!bookmarks.empty());
}

void TfrmMain::View1Click()
{
    menuItem("SnaptoObjects1")->setChecked(RasterVect1->SnapToObjects);
}

void TfrmMain::SnaptoObjects1Click()
{
    // The canvas holds the setting; the check mark is set from it after the toggle, so the mark
    // follows the canvas even though a checkable item flips its own mark when triggered.
    RasterVect1->SnapToObjects = !RasterVect1->SnapToObjects;
    menuItem("SnaptoObjects1")->setChecked(RasterVect1->SnapToObjects);
}

void TfrmMain::RasterVect1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    // Only the right button opens the object popup; other buttons are left to the canvas.
    if (Button != Qt::RightButton)
        return;
    // Screen coordinates are turned into page-bitmap coordinates for the hit test, while the popup
    // opens at the screen point.
    const int h = selectForObjectMenu(RasterVect1->Layer(), RasterVect1->ScreenToBitmapX(X),
                                      RasterVect1->ScreenToBitmapY(Y));
    if (h == NoObject)
        return;
    // The object under the mouse may have just been selected, so the viewport repaints before the
    // menu appears.
    RasterVect1->viewport()->update();
    PopupMenu1->popup(RasterVect1->viewport()->mapToGlobal(QPoint(X, Y)));
}

void TfrmMain::RasterVect1DblClick()
{
    action("EditObject")->trigger();
}

void TfrmMain::About1Click()
{
    // Nothing happens while the about box does not exist.
    if (frmAbout)
        showModal(frmAbout);
}

void TfrmMain::EnableActions()
{
    // Each row whose enabling rule is not Keep gets its state from ActionEnabled, given whether an
    // album is open and how many objects are selected; Keep rows are left as other code sets them.
    const int selected = Session.Layer().SelectedCount();
    for (const ActionRow& row : mainActionRows())
        if (row.enabling != TActionEnabling::Keep)
            action(row.name)->setEnabled(ActionEnabled(row.enabling, AlbumOpen, selected));
    // Menu rows are walked to every depth; the top-level menus themselves are not touched here.
    for (const MenuRow& top : mainMenuRows())
        enableMenuItems(top.children, selected);
    enableMenuItems(objectMenuRows(), selected);
}

void TfrmMain::enableMenuItems(const QList<MenuRow>& rows, int selected)
{
    for (const MenuRow& row : rows) {
        if (row.enabling != TActionEnabling::Keep)
            menuItem(row.name)->setEnabled(ActionEnabled(row.enabling, AlbumOpen, selected));
        enableMenuItems(row.children, selected);
    }
}

void TfrmMain::SetFullScreen(bool on)
{
    // Hiding the toolbar and menu bar gives the canvas the whole window; the actions, added to the
    // window, keep their shortcuts.
    FullScreen = on;
    Panel1->setVisible(!on);
    MainMenu->setVisible(!on);
    if (on) {
        // The state is remembered only when not already full screen, so switching on twice does
        // not overwrite it. Example: from a maximised window the saved state is maximised, and
        // switching off restores it without the full-screen flag.
        if (!(windowState() & Qt::WindowFullScreen))
            m_stateBeforeFullScreen = windowState();
        setWindowState(windowState() | Qt::WindowFullScreen);
        // The page's own colour fills the screen around it; Fit scales the page to the screen, and
        // the Resize clause in eventFilter keeps it fitted as the window grows.
        RasterVect1->SetBackground(PageData.Color);
        RasterVect1->SetBackgroundStyle(rsbsSolid);
        RasterVect1->setFrameShape(QFrame::NoFrame);
        RasterVect1->Fit();
    } else {
        if (windowState() & Qt::WindowFullScreen)
            setWindowState(m_stateBeforeFullScreen & ~Qt::WindowFullScreen);
        RasterVect1->SetBackground(0xFFFFFF);
        RasterVect1->SetBackgroundStyle(rsbsChessboard);
        RasterVect1->setFrameShape(QFrame::StyledPanel);
        // Leaving the view returns to 100% zoom, not to the zoom used before.
        RasterVect1->SetZoom(100);
    }
}

void TfrmMain::NewAlbumExecute()
{
    Session.NewAlbumExecute();
}

void TfrmMain::OpenAlbumExecute()
{
    Session.OpenAlbumExecute(ss(Global.LastOpen));
}

void TfrmMain::OpenLastExecute()
{
    Session.OpenLastExecute(ss(Global.LastOpen));
}

void TfrmMain::CloseAlbumExecute()
{
    Session.CloseAlbumExecute();
}

void TfrmMain::QuickstartExecute()
{
    // ProgramDirectory was set in FormCreate, before any command can run.
    Session.QuickstartExecute(ProgramDirectory);
    // The photo browser, with its quick-start help, and the inspector open on
    // the album (each runs only when an album is open).
    if (frmShowImage)
        frmShowImage->ShowQuickStart = true;
    action("AddImages")->trigger();
    action("ShowProps")->trigger();
}

void TfrmMain::WriteLayoutExecute()
{
    Session.WriteLayoutExecute();
}

void TfrmMain::EditUndo1Execute()
{
    Session.EditUndo1Execute();
}

void TfrmMain::Undo1Click()
{
    Session.EditUndo1Execute();
}

void TfrmMain::EditDelete1Execute()
{
    Session.EditDelete1Execute();
}

void TfrmMain::EditSelectAll1Execute()
{
    Session.EditSelectAll1Execute();
}

void TfrmMain::DuplicateObjectsExecute()
{
    Session.DuplicateObjectsExecute();
}

void TfrmMain::EditObjectExecute()
{
    // Only the first selected object is edited; with none selected the command does nothing.
    const TfvMoreInfo* M = Session.FirstSelectedInfo();
    if (!M)
        return;
    // A caption opens in the caption editor, a photo in the photo browser's
    // edit mode; what they add comes onto the page as a new object, and the
    // edited object stays as it is.
    if (M->IsText) {
        editCaption(M->Image);
    } else if (frmShowImage) {
        // The browser is bound just before it opens, so what it adds goes onto this session's
        // page.
        const std::string file = Session.Data().Archiver.FullPath(1, M->Image);
        bindBrowser();
        frmShowImage->EditPhoto(file);
    }
}

void TfrmMain::AddImagesExecute()
{
    if (!frmShowImage)
        return;
    bindBrowser();
    frmShowImage->BrowsePhotos();
}

void TfrmMain::bindBrowser()
{
    frmShowImage->SetArchiver(&Session.Data().Archiver);
    // The archiver and the add callback are set each time the browser opens from here, so it works
    // on the session's current data.
    frmShowImage->AddToPage = [this](const std::string& image, int cascade) { Session.AddToPage(image, cascade); };
}

void TfrmMain::AddCaptionsExecute()
{
    // An empty image name starts a new caption instead of editing one.
    editCaption(std::string());
}

void TfrmMain::editCaption(std::string Image)
{
    if (!frmTextEdit)
        return;
    frmTextEdit->Archiver = &Session.Data().Archiver;
    frmTextEdit->AddToPage = [this](const std::string& image, int cascade) { Session.AddToPage(image, cascade); };
    frmTextEdit->EditCaption(Image);
}

void TfrmMain::InsertPageExecute()
{
    Session.InsertPageExecute();
}

void TfrmMain::DeletePageExecute()
{
    Session.DeletePageExecute();
}

void TfrmMain::DispEXIFExecute()
{
    const TfvMoreInfo* M = Session.FirstSelectedInfo();
    if (!M)
        return;
    TImageInfo info;
    info.ReadExifFile(Session.Data().Archiver.FullPath(1, M->Image));
    SummaryFormat format;
    // Dates and the decimal point in the summary follow the user's locale; the time stamp is taken
    // as seconds since the epoch.
    format.shortDate = [](std::time_t t) { return ss(DateToShortText(QDateTime::fromSecsSinceEpoch(t).date())); };
    format.decimalSeparator = ss(QLocale().decimalPoint());
    QString text = qs(info.SummaryText(format));
    // Windows line breaks become plain newlines for the text dialog.
    text.replace("\r\n", "\n");
    Dialogs::instance().plain(ss(text));
}

void TfrmMain::ToFront1Click()
{
    Session.ToFront1Click();
}

void TfrmMain::ToBack1Click()
{
    Session.ToBack1Click();
}

void TfrmMain::ForwardOne1Click()
{
    Session.ForwardOne1Click();
}

void TfrmMain::BackOne1Click()
{
    Session.BackOne1Click();
}

void TfrmMain::RasterVect1SelectObject()
{
    EnableActions();
    // A selection change also refreshes the inspector's photo.
    RasterVect1VectorialChanged();
}

void TfrmMain::RasterVect1VectorialChanged()
{
    if (frmProperties)
        frmProperties->RefreshPhoto();
}

void TfrmMain::AlignDistributeExecute()
{
    // Needs the align window and at least one selected object; the inspector is refreshed
    // afterwards because the objects may have moved.
    if (!frmAlign || RasterVect1->SelectedCount() == 0)
        return;
    frmAlign->RunDialog(RasterVect1);
    RasterVect1VectorialChanged();
}

void TfrmMain::ShowPropsExecute()
{
    if (!frmProperties)
        return;
    // The inspector is bound to the canvas and the session each time it is shown; the destructor
    // unbinds both.
    frmProperties->Target = RasterVect1;
    frmProperties->Session = &Session;
    frmProperties->show();
    frmProperties->RefreshPhoto();
}

void TfrmMain::Infrontof1Click()
{
    StartRestack(TRestack::Above);
}

void TfrmMain::Behind1Click()
{
    StartRestack(TRestack::Below);
}

void TfrmMain::StartRestack(TRestack how)
{
    // A restack needs a selected object to move, so without one the command does nothing.
    if (RasterVect1->SelectedCount() == 0)
        return;
    Restack = how;
    // The hand cursor marks that the next left click on the canvas picks the other object;
    // eventFilter routes that click to RestackClick.
    RasterVect1->viewport()->setCursor(Qt::PointingHandCursor);
}

void TfrmMain::CancelRestack()
{
    if (Restack == TRestack::None)
        return;
    Restack = TRestack::None;
    RasterVect1->viewport()->unsetCursor();
}

bool TfrmMain::RestackClick(QPoint point)
{
    if (Restack == TRestack::None)
        return false;
    const bool above = Restack == TRestack::Above;
    // The mode ends before the search, so a click on empty page also ends it and brings the normal
    // cursor back.
    CancelRestack();
    // The uppermost object under the mouse, as the user sees them stacked.
    const int x = RasterVect1->ScreenToBitmapX(point.x());
    const int y = RasterVect1->ScreenToBitmapY(point.y());
    const TVectLayer& layer = RasterVect1->Layer();
    // Objects are searched from the top of the stack down, so the uppermost hit wins. Example:
    // with objects at z 0, 1 and 2 and the click over those at 0 and 2, the object at 2 is chosen.
    for (int z = layer.ObjectCount() - 1; z >= 0; --z) {
        const int h = layer.ObjectAt(z);
        // normalized() makes a rectangle with negative width or height work with contains().
        if (layer.GetObjectRect(h).normalized().contains(x, y)) {
            // The viewport is repainted only when the session reports a change.
            if (Session.RestackFirstSelected(h, above))
                RasterVect1->viewport()->update();
            break;
        }
    }
    // True means a restack used the click, even when it hit no object.
    return true;
}

void TfrmMain::PreviousPageExecute()
{
    GotoPage(CurrentPage - 1);
}

void TfrmMain::NextPageExecute()
{
    GotoPage(CurrentPage + 1);
}

void TfrmMain::ShowOptionsExecute()
{
    if (frmOptions)
        frmOptions->EditOptions();
}

void TfrmMain::SaveAsHTMLExecute()
{
    if (!frmHtmlWizard)
        return;
    // With no album the wizard still opens, without data.
    if (!AlbumOpen) {
        frmHtmlWizard->Data = nullptr;
        frmHtmlWizard->ShowWizard();
        return;
    }
    // The export reads the table, so the page's changes are written first.
    Session.WriteLayoutExecute();
    frmHtmlWizard->Data = &Session.Data();
    keepingShownPageFilter(Session, [this] { frmHtmlWizard->ShowWizard(); });
}

void TfrmMain::PrintPageExecute()
{
    // Printing reads the table, so the page's changes are written first.
    Session.WriteLayoutExecute();
    TPageRenderer renderer(Session.Data());
    // Printing starts from the page shown.
    keepingShownPageFilter(Session, [&] { PrintPages(renderer, CurrentPage, this); });
}

void TfrmMain::ShowtableExecute()
{
    if (dm1)
        dm1->ShowTable();
}

void TfrmMain::ShowFullExecute()
{
    SetFullScreen(true);
}

void TfrmMain::FileExit1Execute()
{
    close();
}

void TfrmMain::UpdateClipboardActions()
{
    QWidget* focus = QApplication::focusWidget();
    // Only a control in this window counts; focus in another window disables all three commands.
    const TextTarget target(focus && focus->window() == this ? focus : nullptr);
    // Follow the selection of the control that has the focus.
    if (m_clipboardSource != focus) {
        // A line edit's selection can change without any focus change, so the focused line edit's
        // selectionChanged is followed and the old connection dropped when the focus moves; other
        // text controls are checked again on focus, clipboard or Edit menu changes.
        if (auto* l = qobject_cast<QLineEdit*>(m_clipboardSource))
            disconnect(l, &QLineEdit::selectionChanged, this, nullptr);
        m_clipboardSource = nullptr;
        if (target.line) {
            connect(target.line, &QLineEdit::selectionChanged, this, &TfrmMain::UpdateClipboardActions);
            m_clipboardSource = target.line;
        }
    }
    const bool selection = target.valid() && target.hasSelection();
    const bool writable = target.valid() && !target.readOnly();
    // Example: a read-only line edit with selected text enables Copy only; an empty writable field
    // enables Paste once the clipboard holds text.
    action("EditCut1")->setEnabled(selection && writable);
    action("EditCopy1")->setEnabled(selection);
    action("EditPaste1")->setEnabled(writable && !QApplication::clipboard()->text().isEmpty());
}

void TfrmMain::EditCut1Execute()
{
    // Acts on whichever text control has the focus; for any other widget it does nothing.
    const TextTarget t(QApplication::focusWidget());
    if (t.line)
        t.line->cut();
    else if (t.text)
        t.text->cut();
    else if (t.plain)
        t.plain->cut();
}

void TfrmMain::EditCopy1Execute()
{
    const TextTarget t(QApplication::focusWidget());
    if (t.line)
        t.line->copy();
    else if (t.text)
        t.text->copy();
    else if (t.plain)
        t.plain->copy();
}

void TfrmMain::EditPaste1Execute()
{
    const TextTarget t(QApplication::focusWidget());
    if (t.line)
        t.line->paste();
    else if (t.text)
        t.text->paste();
    else if (t.plain)
        t.plain->paste();
}

void TfrmMain::HelpContents1Execute()
{
    showHelp(HelpCommand::Contents);
}

void TfrmMain::HelpTopicSearch1Execute()
{
    showHelp(HelpCommand::TopicSearch);
}

void TfrmMain::BrowseURL1Execute()
{
    openAddress(HomePageAddress);
}

void TfrmMain::BrowseURL4Execute()
{
    // The support address becomes a mailto link for the system's mail program.
    openAddress(QString("mailto:") + SupportMailAddress);
}
