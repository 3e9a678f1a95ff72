/*
 * A modal dialog for picking photos: a folder tree chooses a folder, a one-column thumbnail grid
 * lists its photos, and the chosen photo opens in a preview view where it can be turned, cropped
 * by a selection, made gray or given effects, then added to an album or printed at a size in
 * millimetres. Control runs from the tree's current-item change through ShellTreeView1Change and
 * LoadFolder into the grid, then from the grid's OnImageSelect through LoadPhoto into RasterView1
 * via RasterIO1. The tool handlers change RasterView1 through RasterProc1 and record that in
 * Rotation, Changed and m_orientation, which Button5Click reads to choose between storing the file
 * as it is and storing a re-encoded JPEG. RasterIO1 is normally attached to RasterView1;
 * Button5Click attaches it to a crop for a moment and always attaches it back.
 */
#include "browser/showimge.h"

#include "album/view/showtable.h"
#include "browser/fvrsview.h"
#include "browser/model/photofiles.h"
#include "browser/model/printlayout.h"
#include "browser/photodrop.h"
#include "browser/rsmview.h"
#include "imaging/exiforientation.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qt/modal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

TfrmShowImage* frmShowImage = nullptr;

namespace {

// Each item is width:height; ComboBox1Click turns "4:3" into the ratio 3/4 = 0.75 for the
// selection.
const char* const RatioItems[] = {"1:1", "7:6", "6:7", "5:4", "4:5", "4:3", "3:4", "3:2", "2:3", "5:3", "3:5",
                                  "16:9", "9:16", "2:1", "1:2", "3:1", "1:3", "4:1", "1:4", "5:1", "1:5"};

// Each item becomes one line of the read-only quick-start memo, which does not wrap lines.
const char* const QuickStartLines[] = {
    "Select a folder ", "containing photos.", "Click on the thumbnail ", "image of a photo.",
    "The view panel shows ", "your photo. ", "Click [Add] button to ", "add it to the current ",
    "page.", "Repeat this with more ", "photos.", "When finished, click ", "[Close] and start ",
    "dragging and ", "positioning photos."};

// The tool buttons' glyphs, drawn so that they look the same on every desktop.
enum class Glyph { RotateRight, RotateLeft, Effects, Select, Pan, Undo };

// Each glyph is painted in dark grey on a transparent 20x20 pixmap; arrowHead fills a closed
// triangle from the tip and two base corners.
QIcon glyphIcon(Glyph glyph)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    auto arrowHead = [&](QPointF tip, QPointF a, QPointF b) {
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(a);
        head.lineTo(b);
        head.closeSubpath();
        p.fillPath(head, QColor(30, 30, 30));
    };
    switch (glyph) {
    case Glyph::RotateRight:
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise when positive, so
        // this arc starts at 200 degrees and sweeps 250 degrees clockwise; the RotateLeft arc
        // below sweeps the other way.
        p.drawArc(QRectF(4, 4, 12, 12), 200 * 16, -250 * 16);
        arrowHead({15.5, 11}, {12.5, 7.5}, {18.5, 7.5});
        break;
    case Glyph::RotateLeft:
        p.drawArc(QRectF(4, 4, 12, 12), -20 * 16, 250 * 16);
        arrowHead({4.5, 11}, {1.5, 7.5}, {7.5, 7.5});
        break;
    case Glyph::Effects: {
        QPainterPath star;
        // Ten points 36 degrees apart, starting straight up, alternate between radius 8.5 (tips)
        // and 3.5 (notches); y is subtracted because screen y grows downward.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 3.5 : 8.5, a = M_PI / 2 + i * M_PI / 5;
            const QPointF pt(10 + r * std::cos(a), 10.5 - r * std::sin(a));
            // The first point starts the path, every later one extends it.
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.fillPath(star, QColor(230, 170, 20));
        p.drawPath(star);
        break;
    }
    case Glyph::Select:
        p.setPen(QPen(QColor(30, 30, 30), 1.4, Qt::DashLine));
        p.drawRect(QRectF(3.5, 4.5, 13, 11));
        break;
    case Glyph::Pan:
        p.drawLine(QPointF(10, 3), QPointF(10, 17));
        p.drawLine(QPointF(3, 10), QPointF(17, 10));
        arrowHead({10, 1.5}, {7.5, 5}, {12.5, 5});
        arrowHead({10, 18.5}, {7.5, 15}, {12.5, 15});
        arrowHead({1.5, 10}, {5, 7.5}, {5, 12.5});
        arrowHead({18.5, 10}, {15, 7.5}, {15, 12.5});
        break;
    case Glyph::Undo:
        // A half-loop that opens to the left, with an arrow pointing left from its upper end.
        p.drawArc(QRectF(5, 5, 11, 10), 90 * 16, -200 * 16);
        p.drawLine(QPointF(10.5, 5), QPointF(5, 5));
        arrowHead({2, 5}, {6, 2}, {6, 8});
        break;
    }
    return QIcon(pm);
}

// A plain tool button with a minimum size, so buttons with only an icon stay big enough to click.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(false);
    b->setMinimumSize(28, 26);
    return b;
}

// With auto-default off the button does not become the dialog's default, so pressing Enter in the
// W or H field does not press it.
QPushButton* pushButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

// A group box with a grid of small controls.
QGridLayout* groupGrid(QGroupBox*& box, QWidget* parent, const char* name, const QString& title)
{
    // The new box is written through the reference, so the caller's member field is set as well as
    // the layout returned.
    box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(4, 4, 4, 4);
    g->setSpacing(4);
    return g;
}

// Runs a handler; a failure it raises is shown in an error box.
template <class F>
void guarded(F&& f)
{
    // Only exceptions derived from std::exception are caught and shown; anything else goes on to
    // the caller.
    try {
        f();
    } catch (const std::exception& e) {
        Dialogs::instance().error(e.what());
    }
}

bool parseNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

TfrmShowImage::TfrmShowImage(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmShowImage");
    setWindowTitle("ImageView");
    setModal(true);
    setSizeGripEnabled(true);
    // The widgets are built first because the setup below uses RasterView1 and ProgressBar1.
    buildLayout();
    resize(1024, 700);

    // FormCreate.
    ShowQuickStart = false;
    RasterView1->SetSelectionBase(rssbBitmap);
    // A white background for the loader.
    RasterIO1.SetBackground(0xFFFFFF);
    RasterIO1.SetAttachedRaster(RasterView1);
    // The bar shows work while it runs and is empty again when it is done,
    // so that a full bar never suggests something is still going on.
    const auto progress = [this](TRasterComponent*, int percent) { ProgressBar1->setValue(percent >= 100 ? 0 : percent); };
    // The same progress handler serves loading and processing, so both drive the one bar.
    RasterIO1.OnProgress = progress;
    RasterProc1.SetAttachedRaster(RasterView1);
    RasterProc1.SetBackground(0xFFFFFF);
    RasterProc1.OnProgress = progress;
    // Printing asks this function for the user's choice; it returns true only when the print
    // dialog is accepted, and BitBtn2Click stops otherwise.
    PrintDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return showModal(&dialog) == QDialog::Accepted;
    };
}

TfrmShowImage::~TfrmShowImage()
{
    // The components go before the grid and preview they are attached to.
    RasterIO1.SetAttachedRaster(nullptr);
    RasterProc1.SetAttachedRaster(nullptr);
}

// An archiver set on the form wins over the data module's one; null when neither exists, which
// Button5Click reports in the status bar.
TArchiver* TfrmShowImage::Archiver() const
{
    if (m_archiver)
        return m_archiver;
    return dm1 ? &dm1->Archiver : nullptr;
}

// ---------------------------------------------------------------- layout

void TfrmShowImage::buildLayout()
{
    // The outer column holds a row (splitter plus the fixed button panel) above the status bar;
    // only the row stretches.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    outer->addLayout(row, 1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->addWidget(buildFolderPanel());
    RasterView1 = new TfvRSView(Splitter1);
    RasterView1->setObjectName("RasterView1");
    RasterView1->SetBackground(0xFFFFFF);
    RasterView1->SetCenter(true);
    RasterView1->SetMouseInteract(miZoom | miSelect);
    RasterView1->SetSelectionBase(rssbBitmap);
    RasterView1->SetSelectionUseRatio(true);
    RasterView1->SetRatioValue(1);
    RasterView1->OnSelectionChange = [this](TRasterView*) { RasterView1SelectionChange(); };
    Splitter1->addWidget(RasterView1);
    // Only the preview grows when the dialog is resized, it cannot be dragged shut, and the folder
    // side starts at 145 pixels, matching Panel2's minimum width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setCollapsible(1, false);
    Splitter1->setSizes({145, 800});
    row->addWidget(Splitter1, 1);
    row->addWidget(buildButtonPanel());

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);
}

QWidget* TfrmShowImage::buildFolderPanel()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setMinimumWidth(145);
    // Resizes of Panel2 reach eventFilter, which centres the thumbnail column again.
    Panel2->installEventFilter(this); // Panel2Resize
    auto* v = new QVBoxLayout(Panel2);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    Panel3 = new QWidget(Panel2);
    Panel3->setObjectName("Panel3");
    // The quick-start box has a fixed height and stays hidden until showEvent finds ShowQuickStart
    // set.
    Panel3->setFixedHeight(161);
    Panel3->setAutoFillBackground(true);
    QPalette yellow = Panel3->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 128)); // 8454143
    yellow.setColor(QPalette::Base, QColor(255, 255, 128));
    Panel3->setPalette(yellow);
    auto* q = new QVBoxLayout(Panel3);
    q->setContentsMargins(4, 2, 2, 2);
    q->setSpacing(0);
    Label4 = new QLabel("QUICKSTART", Panel3);
    Label4->setObjectName("Label4");
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    q->addWidget(Label4);
    Memo1 = new QPlainTextEdit(Panel3);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setPalette(yellow);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont small = Memo1->font();
    // The quick-start text is 80 percent of the normal font size.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    Memo1->setFont(small);
    QStringList lines;
    for (const char* line : QuickStartLines)
        lines << line;
    Memo1->setPlainText(lines.join('\n'));
    q->addWidget(Memo1);
    Panel3->setVisible(false);
    v->addWidget(Panel3);

    Splitter2 = new QSplitter(Qt::Vertical, Panel2);
    Splitter2->setObjectName("Splitter2");
    ShellTreeView1 = new QTreeView(Splitter2);
    ShellTreeView1->setObjectName("ShellTreeView1");
    FolderModel = new QFileSystemModel(ShellTreeView1);
    FolderModel->setObjectName("FolderModel");
    // Folders only, hidden ones left out, kept up to date by the model.
    FolderModel->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    FolderModel->setRootPath("/");
    ShellTreeView1->setModel(FolderModel);
    // Only the name column stays visible.
    for (int c = 1; c < FolderModel->columnCount(); ++c)
        ShellTreeView1->hideColumn(c);
    ShellTreeView1->header()->hide();
    // The panel is narrow: long folder names scroll sideways instead of
    // being cut short.
    ShellTreeView1->header()->setStretchLastSection(false);
    ShellTreeView1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ShellTreeView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ShellTreeView1->setRootIsDecorated(true);
    ShellTreeView1->setContextMenuPolicy(Qt::NoContextMenu);
    // The user's Pictures folder (or home) is where the tree opens.
    const QString home = QString::fromStdString(homeDirectory());
    // m_revealFolder is the folder the tree keeps opening towards while the model loads it.
    m_revealFolder = QDir(home + "/Pictures").exists() ? home + "/Pictures" : home;
    // The model reads folders in the background, so a deep folder has no index at first. Each time
    // the target or one of its parents arrives, the tree opens again: with target
    // /home/u/Pictures, a load of /home/u matches because "/home/u/Pictures/" starts with it.
    connect(FolderModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        if (!m_revealFolder.isEmpty() && (m_revealFolder + "/").startsWith(loaded))
            revealFolder(m_revealFolder);
    });
    revealFolder(m_revealFolder);
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex&, const QModelIndex&) { guarded([this] { ShellTreeView1Change(); }); });
    Splitter2->addWidget(ShellTreeView1);

    RasterMView1 = new TRasterMView(Splitter2);
    RasterMView1->setObjectName("RasterMView1");
    RasterMView1->setToolTip("Click to select");
    RasterMView1->installEventFilter(this);
    // One vertical column of scaled-down thumbnails stored on disk, a 16-pixel strip under each
    // for its name, and files that cannot be read dropped from the list.
    RasterMView1->SetScrollBars(ssVertical);
    RasterMView1->SetStoreType(rstThumb);
    RasterMView1->SetGridWidth(1);
    RasterMView1->SetBottomGap(16);
    RasterMView1->SetSelectionWidth(3);
    RasterMView1->SetSelectionColor(0x0000FF);
    RasterMView1->SetRemoveCorrupted(true);
    // The caption box starts 2 pixels into the strip at the cell's bottom and is BottomGap - 2
    // high (14 pixels here), as wide as the thumbnail; LoadFolder makes the cell background black
    // so the white text shows.
    RasterMView1->OnImageDraw = [](TRasterMView* grid, int index, QPainter& canvas, int top, int left) {
        // RasterMView1ImageDraw: the file name in the black strip under the picture.
        QFont font = canvas.font();
        font.setPointSize(8);
        canvas.setFont(font);
        canvas.setPen(Qt::white);
        const int y = top + grid->ThumbHeight() - grid->BottomGap() + 2;
        canvas.drawText(QRect(left, y, grid->ThumbWidth(), grid->BottomGap() - 2), Qt::AlignLeft | Qt::AlignTop,
                        QString::fromStdString(PhotoCaption(grid->EntryFileName(index))));
    };
    // Selecting a thumbnail loads it into the preview; a failure is shown in an error box.
    RasterMView1->OnImageSelect = [this](TRasterMView*, int index) {
        guarded([&] { RasterMView1ImageSelect(index); });
    };
    RasterMView1->OnFilesDropped = [this](TRasterMView*, const std::vector<std::string>& files) {
        guarded([&] { FilesDropped(files); });
    };
    Splitter2->addWidget(RasterMView1);
    // The folder tree gets one third of the height and the grid two thirds.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 2);
    v->addWidget(Splitter2, 1);
    return Panel2;
}

QWidget* TfrmShowImage::buildButtonPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    // The button column keeps a fixed width whatever the dialog size.
    Panel1->setFixedWidth(118);
    auto* v = new QVBoxLayout(Panel1);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(6);
    BitBtn2 = pushButton(Panel1, "BitBtn2", "Add", "Add to current page");
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { Button5Click(); }); });
    v->addWidget(BitBtn2);
    BitBtn1 = pushButton(Panel1, "BitBtn1", "Close", "Close this Window");
    // Close accepts the dialog, ending BrowsePhotos or EditPhoto.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(BitBtn1);
    v->addWidget(buildPrintGroup());
    v->addWidget(buildImageGroup());
    v->addStretch(1);
    // The bar comes after the stretch, so it sits at the bottom of the column.
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(14);
    v->addWidget(ProgressBar1);
    return Panel1;
}

QGroupBox* TfrmShowImage::buildPrintGroup()
{
    QGridLayout* g = groupGrid(GroupBox1, Panel1, "GroupBox1", "Print settings");
    Label1 = new QLabel("W", GroupBox1);
    Label1->setObjectName("Label1");
    // Both sizes start at "0", which BitBtn2Click refuses until the user enters a width and
    // height.
    Edit1 = new QLineEdit("0", GroupBox1);
    Edit1->setObjectName("Edit1");
    Edit1->setToolTip("Width");
    // Leaving either field sets the other to keep the picture's proportions (see
    // keepInProportion).
    Edit1->installEventFilter(this); // Edit1Exit
    Label2 = new QLabel("H", GroupBox1);
    Label2->setObjectName("Label2");
    Edit2 = new QLineEdit("0", GroupBox1);
    Edit2->setObjectName("Edit2");
    Edit2->setToolTip("Height");
    Edit2->installEventFilter(this); // Edit2Exit
    CheckBox2 = new QCheckBox("Border", GroupBox1);
    CheckBox2->setObjectName("CheckBox2");
    CheckBox2->setToolTip("Print Hairline Border");
    CheckBox2->setChecked(true);
    BitBtn3 = pushButton(GroupBox1, "BitBtn3", "Print...", "Print Photo...");
    connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
    g->addWidget(Label1, 0, 0);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(Label2, 1, 0);
    g->addWidget(Edit2, 1, 1);
    g->addWidget(CheckBox2, 2, 0, 1, 2);
    g->addWidget(BitBtn3, 3, 0, 1, 2);
    return GroupBox1;
}

QGroupBox* TfrmShowImage::buildImageGroup()
{
    QGridLayout* g = groupGrid(GroupBox2, Panel1, "GroupBox2", "Image ");
    RotRight = toolButton(GroupBox2, "RotRight", "", "Rotate clockwise");
    RotRight->setIcon(glyphIcon(Glyph::RotateRight));
    RotLeft = toolButton(GroupBox2, "RotLeft", "", "Rotate counterclockwise");
    RotLeft->setIcon(glyphIcon(Glyph::RotateLeft));
    // Both rotate buttons share one handler, which tells the direction by the sender's address.
    for (QToolButton* b : {RotRight, RotLeft})
        connect(b, &QToolButton::clicked, this, [this, b] { guarded([&] { Button2Click(b); }); });
    BitBtn4 = toolButton(GroupBox2, "BitBtn4", "", "Effects...");
    BitBtn4->setIcon(glyphIcon(Glyph::Effects));
    connect(BitBtn4, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn4Click(); }); });
    BitBtn6 = toolButton(GroupBox2, "BitBtn6", "B/W", "Convert to Grayscale");
    connect(BitBtn6, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn6Click(); }); });

    SpeedButton1 = toolButton(GroupBox2, "SpeedButton1", "", "Select");
    SpeedButton1->setIcon(glyphIcon(Glyph::Select));
    SpeedButton2 = toolButton(GroupBox2, "SpeedButton2", "", "Pan");
    SpeedButton2->setIcon(glyphIcon(Glyph::Pan));
    // The exclusive group keeps exactly one of Select and Pan checked; both call
    // SpeedButton1Click, which reads only Pan's state.
    auto* group1 = new QButtonGroup(GroupBox2);
    group1->setExclusive(true);
    for (QToolButton* b : {SpeedButton1, SpeedButton2}) {
        b->setCheckable(true);
        group1->addButton(b);
        connect(b, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    }
    SpeedButton1->setChecked(true);
    SpeedButton3 = toolButton(GroupBox2, "SpeedButton3", "CS", "Clear Selection");
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    SpeedButton6 = toolButton(GroupBox2, "SpeedButton6", "AR", "Use Aspect Ratio");
    SpeedButton6->setCheckable(true); // a group of its own that may be all up
    SpeedButton6->setChecked(true);
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
    SpeedButton4 = toolButton(GroupBox2, "SpeedButton4", "", "Undo changes");
    SpeedButton4->setIcon(glyphIcon(Glyph::Undo));
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton4Click(); }); });
    SpeedButton5 = toolButton(GroupBox2, "SpeedButton5", "Fit", "Fit");
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    CheckBox1 = new QCheckBox("Autofit", GroupBox2);
    CheckBox1->setObjectName("CheckBox1");
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setToolTip("Selection Aspect Ratio");
    for (const char* item : RatioItems)
        ComboBox1->addItem(item);
    // No ratio is shown at first; the view already holds a ratio of 1 from buildLayout. activated
    // fires only on a choice by the user.
    ComboBox1->setCurrentIndex(-1);
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Click(); });
    Label3 = new QLabel(GroupBox2);
    // Label3 shows the selection's size in pixels (see RasterView1SelectionChange).
    Label3->setObjectName("Label3");

    g->addWidget(RotRight, 0, 0);
    g->addWidget(RotLeft, 0, 1);
    g->addWidget(BitBtn4, 1, 0);
    g->addWidget(BitBtn6, 1, 1);
    g->addWidget(SpeedButton1, 2, 0);
    g->addWidget(SpeedButton2, 2, 1);
    g->addWidget(SpeedButton3, 3, 0);
    g->addWidget(SpeedButton6, 3, 1);
    g->addWidget(SpeedButton4, 4, 0);
    g->addWidget(SpeedButton5, 4, 1);
    g->addWidget(CheckBox1, 5, 0, 1, 2);
    g->addWidget(ComboBox1, 6, 0, 1, 2);
    g->addWidget(Label3, 7, 0, 1, 2);
    return GroupBox2;
}

// ---------------------------------------------------------------- showing

void TfrmShowImage::BrowsePhotos()
{
    // Browsing mode: the folder side is shown, the count of added photos starts again from zero
    // and the loader is attached to the preview before the dialog opens maximised.
    Panel2->show();
    AddedCount = 0;
    RasterIO1.SetAttachedRaster(RasterView1);
    setWindowState(windowState() | Qt::WindowMaximized);
    showModal(this);
}

void TfrmShowImage::EditPhoto(const std::string& fileName)
{
    // Editing mode: without the folder side, the one photo is loaded before the dialog opens.
    Panel2->hide();
    LoadPhoto(fileName);
    AddedCount = 0;
    setWindowState(windowState() | Qt::WindowMaximized);
    showModal(this);
}

void TfrmShowImage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // the setup below runs only for shows made by the program.
    if (event->spontaneous())
        return;
    // FormShow.
    CenterThumbnails();
    Panel3->setVisible(ShowQuickStart);
    // With the quick-start help shown, Autofit is turned on so each chosen photo fills the
    // preview.
    if (ShowQuickStart)
        CheckBox1->setChecked(true);
}

// The filter only watches: every event is still passed on to the base class, so the watched
// widgets handle it as usual.
bool TfrmShowImage::eventFilter(QObject* watched, QEvent* event)
{
    // Panel2Resize; the grid's own resize follows its panel's, and the
    // column is centred by the grid's new width.
    if ((watched == Panel2 || watched == RasterMView1) && event->type() == QEvent::Resize)
        CenterThumbnails();
    else if (watched == Edit1 && event->type() == QEvent::FocusOut)
        Edit1Exit();
    else if (watched == Edit2 && event->type() == QEvent::FocusOut)
        Edit2Exit();
    return QDialog::eventFilter(watched, event);
}

void TfrmShowImage::CenterThumbnails()
{
    // Centres the single column: the border is half of what remains after the thumbnail and 16
    // pixels for the scroll bar; with a grid 145 wide and thumbnails 100 wide it is (145 - 100 -
    // 16) / 2 = 14, and never below 0.
    RasterMView1->SetDrawImageBackground(true);
    // Room for the scroll bar: the column sits in the middle of the rest.
    RasterMView1->SetHorizBorder(std::max(0, (RasterMView1->width() - RasterMView1->ThumbWidth() - 16) / 2));
}

void TfrmShowImage::status(const QString& text)
{
    StatusBar1->showMessage(text);
}

// ---------------------------------------------------------------- folders and photos

void TfrmShowImage::revealFolder(const QString& folder)
{
    // Every parent is expanded before scrolling, since a row under a closed parent cannot be
    // scrolled to. An index the model has not read yet is invalid and nothing opens;
    // directoryLoaded calls this again later.
    const QModelIndex index = FolderModel->index(folder);
    for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
        ShellTreeView1->expand(i);
    ShellTreeView1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    keepFolderNameInSight(index);
}

void TfrmShowImage::keepFolderNameInSight(const QModelIndex& index)
{
    // Scrolling to a row of a column wider than the tree puts the row's
    // far end in sight; the name's start, with one level of the tree to its
    // left, is what tells the folder.
    if (!index.isValid())
        return;
    QScrollBar* h = ShellTreeView1->horizontalScrollBar();
    // visualRect is measured in the viewport, so adding the current scroll value gives the row's
    // place in the whole width; with value 40, left edge 120 and indentation 20 the bar moves to
    // 140.
    h->setValue(std::max(0, h->value() + ShellTreeView1->visualRect(index).left() - ShellTreeView1->indentation()));
}

void TfrmShowImage::SelectFolder(const std::string& folder)
{
    // A path the model does not know changes nothing, not even the folder the tree opens towards.
    const QModelIndex index = FolderModel->index(QString::fromStdString(folder));
    if (!index.isValid())
        return;
    // The model reads folders in the background: the tree opens down to the
    // folder now and again as each level arrives.
    m_revealFolder = QString::fromStdString(folder);
    revealFolder(m_revealFolder);
    // Making the folder current fires currentChanged, which lists it through ShellTreeView1Change,
    // but only when it was not already current.
    ShellTreeView1->setCurrentIndex(index);
}

void TfrmShowImage::ShellTreeView1Change()
{
    const QModelIndex index = ShellTreeView1->currentIndex();
    keepFolderNameInSight(index);
    // A node without a file-system path lists nothing.
    const QString path = index.isValid() ? FolderModel->filePath(index) : QString();
    CurrentFolder = path.toStdString();
    LoadFolder();
}

void TfrmShowImage::LoadFolder()
{
    // No folder gives an empty list, and the grid is cleared.
    const std::vector<std::string> files = CurrentFolder.empty() ? std::vector<std::string>{}
                                                                  : ListPhotoFolder(CurrentFolder);
    // BeginUpdate/EndUpdate make the grid lay out and repaint once for the whole folder instead of
    // once per photo.
    RasterMView1->BeginUpdate();
    RasterMView1->ClearEntries();
    for (const std::string& f : files) {
        const int i = RasterMView1->AddEntry();
        RasterMView1->SetEntryFileName(i, f);
        RasterMView1->SetCellBackground(i, 0x000000);
    }
    RasterMView1->EndUpdate();
    status(QString("%1 photos in %2").arg(files.size()).arg(QString::fromStdString(CurrentFolder)));
}

void TfrmShowImage::RasterMView1ImageSelect(int index)
{
    // The preview shows the file of the selected entry; with Autofit checked it is fitted to the
    // view.
    LoadPhoto(RasterMView1->EntryFileName(index));
    if (CheckBox1->isChecked())
        RasterView1->Fit();
}

void TfrmShowImage::LoadPhoto(const std::string& fileName)
{
    // CurrentFile is set before loading, so Undo reloads this file even when loading failed.
    CurrentFile = fileName;
    RasterView1->ClearSelection();
    RasterIO1.SetAttachedRaster(RasterView1);
    // Full-size decoding, so the preview, printing and Add work on every pixel of the photo.
    RasterIO1.Params.JPEGScale = TJPEGScale::jsFullSize;
    // Reset first, so a failed load leaves no orientation for Add to act on.
    m_orientation = 1;
    try {
        RasterIO1.LoadFromFile(fileName);
        if (!RasterIO1.Failed()) {
            // A value other than 1 means the loaded pixels were turned upright, so the view is
            // told its bitmap has changed.
            m_orientation = orientLoadedPhoto(RasterView1->Bitmap(), RasterIO1.Params);
            if (m_orientation != 1)
                RasterView1->hostBitmapChanged();
        }
    } catch (const std::exception& e) {
        // A load failure is shown as a plain message and not passed on; the state below is reset
        // either way.
        Dialogs::instance().plain(e.what());
    }
    Rotation = 0;
    Changed = false;
    ProgressBar1->setValue(0);
}

void TfrmShowImage::FilesDropped(const std::vector<std::string>& files)
{
    // The folder of the first photo dropped opens, with that photo chosen.
    for (const std::string& f : files) {
        // Only the first dropped file that is a photo and exists is used; the rest are ignored.
        if (!IsPhotoFile(f) || !fileExists(f))
            continue;
        SelectFolder(directoryOf(f));
        // When selecting in the tree did not list this folder, because the model has no index for
        // it yet or the tree spells the path differently, it is listed directly.
        if (CurrentFolder != directoryOf(f)) {
            CurrentFolder = directoryOf(f);
            LoadFolder();
        }
        // The dropped file is found by its exact name and shown the same way as a click on its
        // thumbnail.
        for (int i = 0; i < RasterMView1->EntryCount(); ++i)
            if (RasterMView1->EntryFileName(i) == f) {
                RasterMView1->SetSelectedIndex(i);
                RasterMView1ImageSelect(i);
                break;
            }
        return;
    }
    status("No photo files were dropped");
}

// ---------------------------------------------------------------- tools

void TfrmShowImage::Button2Click(QObject* sender)
{
    // Counter-clockwise is +90 and clockwise -90. C++'s % keeps the sign, so Rotation stays
    // between -270 and 270: two clockwise turns give -180. Button5Click only checks whether it is
    // nonzero.
    const int angle = sender == RotLeft ? 90 : -90;
    Rotation = (Rotation + angle) % 360;
    // A crop made before turning the photo turns with it and keeps the same
    // pixels, instead of being dropped with the picture's old size.
    const bool hadSelection = RasterView1->HasSelection();
    // The selection and size are read before rotating, because the rotation replaces the bitmap.
    const TRSRect r = RasterView1->SelectionRect();
    const int w = RasterView1->Bitmap().width(), h = RasterView1->Bitmap().height();
    RasterProc1.Rotate(angle, false);
    // With "Autofit" the turned photo is fitted again, as a photo chosen is.
    if (CheckBox1->isChecked())
        RasterView1->Fit();
    // The selection is carried over only when there was one and the picture's sides swapped as
    // expected.
    if (!hadSelection || RasterView1->Bitmap().width() != h || RasterView1->Bitmap().height() != w)
        return;
    // The new picture is h wide and w high. Counter-clockwise the point
    // (x, y) goes to (y, w - x), clockwise to (h - y, x).
    TRSRect turned = angle > 0 ? TRSRect{r.Top, w - r.Right, r.Bottom, w - r.Left}
                               : TRSRect{h - r.Bottom, r.Left, h - r.Top, r.Right};
    // A ratio-held crop may reach past the picture's bottom edge; turned,
    // that part would lie before its left or top edge.
    turned.Left = std::max(0, turned.Left);
    turned.Top = std::max(0, turned.Top);
    // A rectangle left with no area after clamping is not set.
    if (turned.Right > turned.Left && turned.Bottom > turned.Top)
        RasterView1->SetSelectionRect(turned);
}

void TfrmShowImage::BitBtn6Click()
{
    // Marking the photo changed makes Add store the re-encoded picture rather than the original
    // file.
    RasterProc1.ConvertToGray();
    Changed = true;
}

void TfrmShowImage::BitBtn4Click()
{
    // Counted as a change only when the effects dialog reports it applied something.
    if (RasterProc1.ShowEffectsDialog())
        Changed = true;
}

void TfrmShowImage::SpeedButton1Click()
{
    // Pan replaces selecting with scrolling, Select replaces scrolling with selecting; zoom is on
    // in both, and any other mouse flags are kept.
    TMouseInteract mi = RasterView1->MouseInteract();
    if (SpeedButton2->isChecked())
        mi = (mi & ~TMouseInteract(miSelect)) | miZoom | miScroll;
    else
        mi = (mi & ~TMouseInteract(miScroll)) | miZoom | miSelect;
    RasterView1->SetMouseInteract(mi);
}

void TfrmShowImage::SpeedButton3Click()
{
    RasterView1->ClearSelection();
}

void TfrmShowImage::SpeedButton6Click()
{
    // The selection keeps the chosen ratio only while AR is down.
    RasterView1->SetSelectionUseRatio(SpeedButton6->isChecked());
}

void TfrmShowImage::ComboBox1Click()
{
    // "4:3" gives a = 4, b = 3 and the ratio 0.75; text that does not parse, or a zero first
    // number, gives 1.
    const QStringList parts = ComboBox1->currentText().split(':');
    bool okA = false, okB = false;
    const int a = parts.value(0).toInt(&okA);
    const int b = parts.value(1).toInt(&okB);
    RasterView1->SetRatioValue(okA && okB && a != 0 ? double(b) / a : 1.0);
}

void TfrmShowImage::SpeedButton4Click()
{
    // Reloading the file drops every rotation, crop and effect, and LoadPhoto resets Rotation and
    // Changed.
    LoadPhoto(CurrentFile);
}

void TfrmShowImage::SpeedButton5Click()
{
    RasterView1->Fit();
}

void TfrmShowImage::RasterView1SelectionChange()
{
    // A selection from 10 to 110 across and 20 to 70 down reads "100x50".
    const TRSRect r = RasterView1->SelectionRect();
    Label3->setText(QString("%1x%2").arg(r.Right - r.Left).arg(r.Bottom - r.Top));
}

// ---------------------------------------------------------------- Add

void TfrmShowImage::Button5Click()
{
    // Missing inputs are reported in the status bar, not raised as errors.
    if (CurrentFile.empty()) {
        status("There is no photo to add: choose one first");
        return;
    }
    TArchiver* store = Archiver();
    if (!store) {
        status("There is no album to add the photo to");
        return;
    }
    std::string name;
    // Any rotation, selection, edit or turned orientation means the picture as shown must be
    // encoded again; otherwise the original file is stored as it is.
    const bool prepared = Rotation != 0 || RasterView1->HasSelection() || Changed || m_orientation != 1;
    if (prepared) {
        // The picture as shown, or just the selected rectangle of it.
        TRasterBitmap crop;
        if (RasterView1->HasSelection()) {
            try {
                // An empty crop, or a failed copy, leaves the loader attached to the view, so the
                // whole picture is stored.
                RasterView1->CopySelection(crop);
                if (!crop.empty())
                    RasterIO1.SetAttachedBitmap(&crop);
            } catch (const std::exception&) {
                // The whole picture is stored instead.
            }
        }
        // Writing 1 makes a reader of the stored JPEG keep its pixels as they are instead of
        // turning them a second time.
        if (m_orientation != 1)
            setExifOrientation(RasterIO1.Params.Markers, 1); // the pixels are upright now
        // The crop is a local bitmap, so the loader is attached back to the view on every way out,
        // including an error passed on.
        try {
            name = StorePreparedJPEG(*store, RasterIO1);
        } catch (...) {
            RasterIO1.SetAttachedRaster(RasterView1);
            throw;
        }
        RasterIO1.SetAttachedRaster(RasterView1);
    } else {
        name = store->StoreFile(1, CurrentFile);
    }
    // An empty name means the store could not take the picture, and nothing is added to the page.
    if (name.empty()) {
        status("The album's image store cannot be reached");
        return;
    }
    // The page callback is optional; AddedCount numbers the photos added since the dialog was last
    // opened, starting at 0.
    if (AddToPage)
        AddToPage(name, AddedCount);
    ++AddedCount;
    status(QString("Added %1 as %2").arg(QString::fromStdString(fileNameOf(CurrentFile)), QString::fromStdString(name)));
}

// ---------------------------------------------------------------- printing

void TfrmShowImage::keepInProportion(QLineEdit* left, QLineEdit* other, bool widthLeft)
{
    // With no picture, or text that is not a number, the other field is left unchanged; otherwise
    // it is computed from the entered value and the picture's two sides in pixels.
    double value;
    const TRasterBitmap& b = RasterView1->Bitmap();
    if (b.empty() || !parseNumber(left->text(), value))
        return;
    const int side = widthLeft ? b.width() : b.height(), otherSide = widthLeft ? b.height() : b.width();
    other->setText(QString::fromStdString(proportionalSide(value, side, otherSide)));
}

void TfrmShowImage::Edit1Exit()
{
    keepInProportion(Edit1, Edit2, true);
}

void TfrmShowImage::Edit2Exit()
{
    keepInProportion(Edit2, Edit1, false);
}

void TfrmShowImage::BitBtn2Click()
{
    const TRasterBitmap& b = RasterView1->Bitmap();
    if (b.empty()) {
        status("There is no photo to print");
        return;
    }
    // The paper starts landscape for a wide photo and portrait otherwise; the print dialog may
    // still change it.
    m_printer.setPageOrientation(b.width() > b.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Without a print dialog, or when it is cancelled, nothing is printed.
    if (!PrintDialog || !PrintDialog(m_printer))
        return;
    double w, h;
    // Bad sizes raise errors, which guarded shows in an error box.
    if (!parseNumber(Edit1->text(), w))
        throw std::runtime_error("'" + Edit1->text().toStdString() + "' is not a valid number");
    if (!parseNumber(Edit2->text(), h))
        throw std::runtime_error("'" + Edit2->text().toStdString() + "' is not a valid number");
    if (w <= 0 || h <= 0)
        throw std::runtime_error("Enter the printed width and height (W and H) in millimetres");
    printPhoto(m_printer, w, h);
}

void TfrmShowImage::printPhoto(QPrinter& printer, double widthMM, double heightMM)
{
    // The page's offset from the paper gives the printer's unprintable margins in device pixels,
    // which photoPrintRect takes with the paper size to place the photo.
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const TPrintRect r = photoPrintRect(landscape, widthMM, heightMM, paper.width(), paper.height(),
                                        page.left() - paper.left(), page.top() - paper.top());
    QPainter painter;
    // A printer that cannot start raises an error instead of printing a blank page.
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer cannot start printing");
    painter.drawImage(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), bitmapImage(RasterView1->Bitmap()));
    // The optional hairline border is four 1-pixel lines drawn along the edges of the printed
    // picture.
    if (CheckBox2->isChecked()) {
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(r.left, r.top, r.right, r.top);
        painter.drawLine(r.right, r.top, r.right, r.bottom);
        painter.drawLine(r.right, r.bottom, r.left, r.bottom);
        painter.drawLine(r.left, r.bottom, r.left, r.top);
    }
    painter.end();
}
