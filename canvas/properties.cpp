/*
 * Builds the object inspector window: a two-tab bar over a two-column key and value grid, and a
 * bottom bar with a page spin box and a Send button. Switching tabs rebuilds the grid's rows, and
 * RefreshPhoto and ShowPageData fill them, turning pixels into millimetres through Geometry. A
 * user's edit in the value column reaches CommitRow through itemChanged or through Enter in the
 * event filter. CommitRow parses the text with InspectorFloat or InspectorInteger and writes it to
 * the first selected object of Target's layer or to the Session's page data. The m_updating flag
 * marks the program's own writes so they are never taken for edits, and guarded turns any thrown
 * conversion error into an error box.
 */
#include "canvas/properties.h"

#include "album/moreinfo.h"
#include "album/session.h"
#include "canvas/rsvect.h"
#include "platform/dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <stdexcept>

TfrmProperties* frmProperties = nullptr;

namespace {

// Keys of each tab's rows, in row order; CommitRow also checks a key against these before it acts.
const QStringList PhotoKeys = {"Left", "Top", "Width", "Height"};
const QStringList PageKeys = {"Width", "Height", "Bookmark", "Color"};
// Width and Height choices, in millimetres, offered in the drop-down menu of the Photo tab.
const QStringList SizePicks = {"75", "80", "90", "100", "120", "133", "150", "190"};

// Strips only space characters from both ends. A text of spaces alone comes back empty, which both
// parsers then refuse.
std::string trimmed(const std::string& text)
{
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

// Builds the range error but does not throw it; callers throw what it returns.
std::runtime_error outOfRange(const QString& text, const char* what)
{
    return std::runtime_error("'" + text.toStdString() + "' is out of range: " + what);
}

// Checks a size in millimetres and gives its pixels.
int sizePixels(const QString& text, double mm, double scale)
{
    // The negated test also refuses NaN. A size that rounds below one pixel is refused too: 0.1 mm
    // at 4 pixels per millimetre is 0.4 and rounds to 0, and so does any negative size.
    const int px = roundEven(mm * scale);
    if (!(mm <= TfrmProperties::MaxSizeMM) || px < 1)
        throw outOfRange(text, "a width or height must come to at least one pixel and at most 2000 millimetres.");
    return px;
}

int positionPixels(const QString& text, double mm, double scale)
{
    // Written as a negated test so that a NaN position is refused, as well as one beyond
    // MaxPositionMM on either side of zero.
    if (!(std::fabs(mm) <= TfrmProperties::MaxPositionMM))
        throw outOfRange(text, "a position lies between -10000 and 10000 millimetres.");
    return roundEven(mm * scale);
}

// The grid's cells: button-face ground, keys in black and values in navy, a
// dotted line under each cell and right of each key; the pick lists and the
// colour row's ellipsis button as editors.
class ValueListDelegate : public QStyledItemDelegate
{
public:
    // The owner is also the delegate's Qt parent, and it answers which rows get a pick list or an
    // ellipsis button.
    explicit ValueListDelegate(TfrmProperties* owner) : QStyledItemDelegate(owner), m_owner(owner) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QStringList picks = m_owner->PickList(index.row());
        const bool ellipsis = m_owner->HasEditButton(index.row());
        // Rows with neither a pick list nor an ellipsis get the plain default editor.
        if (picks.isEmpty() && !ellipsis)
            return QStyledItemDelegate::createEditor(parent, option, index);

        // A text field with a button beside it: the pick list's menu, or the
        // colour row's ellipsis.
        auto* box = new QWidget(parent);
        // The object name is the marker fieldOf looks for, so that setEditorData and setModelData
        // can find the line edit inside this composite editor.
        box->setObjectName(ellipsis ? "ColorEditor" : "PickListEditor");
        box->setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* edit = new QLineEdit(box);
        edit->setFrame(false);
        auto* button = new QToolButton(box);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // Focus given to the editor goes on to the line edit, so typing starts in the text field.
        box->setFocusProxy(edit);
        // commitData and closeEditor are signals, and a const method needs a non-const pointer to
        // emit them.
        auto* self = const_cast<ValueListDelegate*>(this);
        if (ellipsis) {
            button->setObjectName("EllipsisButton");
            button->setText("...");
            // The editor closes uncommitted: the dialog starts from its text,
            // and the row then shows the colour chosen.
            TfrmProperties* owner = m_owner;
            // The typed text is read before the editor is closed. No commitData is emitted, so the
            // cell keeps its old text until the colour chosen in the dialog is committed.
            connect(button, &QToolButton::clicked, owner, [owner, self, box, edit] {
                const QString typed = edit->text();
                emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
                owner->ValueListEditor1EditButtonClick(typed);
            });
        } else {
            button->setObjectName("PickListButton");
            button->setArrowType(Qt::DownArrow);
            button->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(button);
            for (const QString& pick : picks) {
                // Picking an entry writes it into the field, commits it to the model, which fires
                // itemChanged and so CommitRow, and then closes the editor.
                connect(menu->addAction(pick), &QAction::triggered, box, [self, box, edit, pick] {
                    edit->setText(pick);
                    emit self->commitData(box);
                    emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
                });
            }
            button->setMenu(menu);
        }
        return box;
    }

    static QLineEdit* fieldOf(QWidget* editor)
    {
        const QString name = editor->objectName();
        // Only the composite editors carry one of these names. Any other editor yields null and is
        // handled by the base class.
        return name == "ColorEditor" || name == "PickListEditor" ? editor->findChild<QLineEdit*>() : nullptr;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (QLineEdit* edit = fieldOf(editor))
            edit->setText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (QLineEdit* edit = fieldOf(editor))
            model->setData(index, edit->text());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, option.palette.button());
        // Column 0 holds the keys and column 1 the values.
        p->setPen(index.column() == 0 ? QColor(Qt::black) : QColor(0, 0, 128));
        p->drawText(r.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        // The dotted rules under every cell and to the right of the key cells are the only lines,
        // because the constructor turns the grid off.
        p->setPen(QPen(option.palette.color(QPalette::Dark), 1, Qt::DotLine));
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        if (index.column() == 0)
            p->drawLine(r.right(), r.top(), r.right(), r.bottom());
        p->restore();
    }

private:
    TfrmProperties* m_owner;
};

} // namespace

// from_chars does not take a leading plus, so one is skipped first. The text is refused when it is
// empty, when a character is left unparsed, when it is out of double range, or when it parses to
// infinity or NaN. So " +2.5 " gives 2.5, while "2.5mm" raises the error.
double InspectorFloat(const std::string& text)
{
    const std::string t = trimmed(text);
    double v = 0;
    const char* end = t.data() + t.size();
    const char* begin = t.data();
    if (!t.empty() && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    if (t.empty() || ec != std::errc() || ptr != end || !std::isfinite(v))
        throw std::runtime_error("'" + text + "' is not a valid floating point value");
    return v;
}

uint32_t InspectorInteger(const std::string& text)
{
    const std::string t = trimmed(text);
    const bool hex = !t.empty() && t[0] == '$';
    const char* begin = t.data() + (hex ? 1 : 0);
    const char* end = t.data() + t.size();
    long long v = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, v, hex ? 16 : 10);
    // Values from INT32_MIN to UINT32_MAX are taken, so a negative decimal wraps into its 32-bit
    // pattern: "-1" gives 4294967295. Hexadecimal after "$" may not be negative, and a lone "$"
    // leaves nothing to parse and is refused. "$FF" gives 255.
    if (begin == end || ec != std::errc() || ptr != end || v < INT32_MIN || v > UINT32_MAX || (hex && v < 0))
        throw std::runtime_error("'" + text + "' is not a valid integer value");
    return static_cast<uint32_t>(v);
}

QString FormatMM(double mm)
{
    return QString::number(mm, 'f', 2);
}

QString FormatShortest(double v)
{
    char buffer[64];
    // to_chars without a precision writes the shortest text that reads back as the same double,
    // for example 210 as "210" and 0.1 as "0.1". On failure QString::number is used instead.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? QString::fromLatin1(buffer, int(ptr - buffer)) : QString::number(v);
}

QString FormatColor(uint32_t color)
{
    // 255 formats as "$000000FF", a form that InspectorInteger reads back.
    return "$" + QString("%1").arg(color, 8, 16, QChar('0')).toUpper();
}

TfrmProperties::TfrmProperties(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("frmProperties");
    setWindowTitle("Object Inspector");
    setGeometry(606, 126, 205, 307);

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName("TabControl1");
    TabControl1->addTab("Photo");
    TabControl1->addTab("Page");
    TabControl1->setExpanding(false);

    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setObjectName("ValueListEditor1");
    ValueListEditor1->horizontalHeader()->hide();
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->setColumnWidth(0, 62);
    ValueListEditor1->setColumnWidth(1, 123);
    ValueListEditor1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    // Row height follows the font and is at least 16 pixels.
    ValueListEditor1->verticalHeader()->setDefaultSectionSize(qMax(16, fontMetrics().height() + 4));
    ValueListEditor1->setShowGrid(false);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any trigger opens a cell editor. Key cells lack the editable flag, so only value cells open
    // one.
    ValueListEditor1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ValueListEditor1->setItemDelegate(new ValueListDelegate(this));
    // The filter catches Enter on the grid itself; see eventFilter.
    ValueListEditor1->installEventFilter(this);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Label1 = new QLabel("Page", Panel2);
    Label1->setObjectName("Label1");
    UpDown1 = new QSpinBox(Panel2);
    UpDown1->setObjectName("UpDown1");
    UpDown1->setRange(1, 99);
    UpDown1->setWrapping(false);
    UpDown1->setValue(1);
    // Edit1 is the spin box's own line edit, not a separate widget.
    Edit1 = UpDown1->findChild<QLineEdit*>();
    Edit1->setObjectName("Edit1");
    Button1 = new QPushButton("Send", Panel2);
    Button1->setObjectName("Button1");
    auto* bar = new QHBoxLayout(Panel2);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(Label1);
    bar->addWidget(UpDown1);
    bar->addStretch(1);
    bar->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TabControl1);
    layout->addWidget(ValueListEditor1, 1);
    layout->addWidget(Panel2);

    connect(TabControl1, &QTabBar::currentChanged, this, [this] { guarded([this] { TabControl1Change(); }); });
    // Only changes the user makes in the value column are committed. Writes made under m_updating
    // and changes in the key column are skipped.
    connect(ValueListEditor1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_updating && item->column() == 1)
            guarded([this, item] { CommitRow(item->row()); });
    });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });

    // The tabs were added before currentChanged was connected, so the first rows are built here.
    TabControl1Change(); // the "Photo" rows
}

TfrmProperties::~TfrmProperties()
{
    // Closing the window takes the focus from an open cell editor, which
    // would commit it into a window half taken down.
    m_updating = true;
    ValueListEditor1->blockSignals(true);
}

template <class F>
void TfrmProperties::guarded(F&& f)
{
    // Slots run their work through this, so an error thrown inside CommitRow ends as an error box
    // rather than leaving a slot.
    try {
        f();
    } catch (const std::exception& e) {
        Dialogs::instance().error(e.what());
    }
}

bool TfrmProperties::PhotoTabShown() const
{
    return TabControl1->currentIndex() == 0;
}

int TfrmProperties::RowOf(const QString& key) const
{
    // A linear search of the key column in which the first match wins. The result is -1 when the
    // key is absent, for example "Color" while the Photo tab is shown.
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r)
        if (ValueListEditor1->item(r, 0)->text() == key)
            return r;
    return -1;
}

QString TfrmProperties::Value(const QString& key) const
{
    const int r = RowOf(key);
    // A missing row gives a null text rather than an error.
    return r < 0 ? QString() : ValueListEditor1->item(r, 1)->text();
}

QStringList TfrmProperties::PickList(int row) const
{
    // Only the Photo tab's Width and Height rows have a pick list, and a row out of range gets
    // none.
    if (!PhotoTabShown() || row < 0 || row >= ValueListEditor1->rowCount())
        return {};
    const QString key = ValueListEditor1->item(row, 0)->text();
    return key == "Width" || key == "Height" ? SizePicks : QStringList();
}

bool TfrmProperties::HasEditButton(int row) const
{
    return !PhotoTabShown() && row >= 0 && row < ValueListEditor1->rowCount()
           && ValueListEditor1->item(row, 0)->text() == "Color";
}

void TfrmProperties::setValue(int row, const QString& text)
{
    // The previous flag is restored rather than cleared, so a nested call leaves an outer caller's
    // guard in force.
    const bool was = m_updating;
    m_updating = true;
    // While m_updating is set, the itemChanged handler ignores this write, so showing a value
    // never commits it back.
    ValueListEditor1->item(row, 1)->setText(text);
    m_updating = was;
}

void TfrmProperties::setRows(const QStringList& keys)
{
    m_updating = true;
    // Emptying the grid first drops the old items and any open editor before the new count is set.
    ValueListEditor1->setRowCount(0);
    ValueListEditor1->setRowCount(int(keys.size()));
    for (int r = 0; r < keys.size(); ++r) {
        auto* key = new QTableWidgetItem(keys[r]);
        // Keys are only enabled: they are neither editable nor selectable.
        key->setFlags(Qt::ItemIsEnabled);
        ValueListEditor1->setItem(r, 0, key);
        // Values start empty until RefreshPhoto or ShowPageData fills them.
        ValueListEditor1->setItem(r, 1, new QTableWidgetItem(QString()));
    }
    m_updating = false;
}

void TfrmProperties::RefreshPhoto()
{
    // With no target, nothing selected or the Page tab shown, the rows keep whatever they show.
    if (!Target || Target->Layer().SelectedCount() == 0 || !PhotoTabShown())
        return;
    const TVectLayer& layer = Target->Layer();
    const int h = layer.SelectedObject(0);
    // Pixels become millimetres by dividing by the scale: 400 pixels at a ScaleX of 4 show as
    // "100.00".
    setValue(RowOf("Left"), FormatMM(layer.GetObjectLeft(h) / Geometry.ScaleX));
    setValue(RowOf("Top"), FormatMM(layer.GetObjectTop(h) / Geometry.ScaleY));
    setValue(RowOf("Width"), FormatMM(layer.GetObjectWidth(h) / Geometry.ScaleX));
    setValue(RowOf("Height"), FormatMM(layer.GetObjectHeight(h) / Geometry.ScaleY));
}

void TfrmProperties::ShowPageData(const TPageData& data)
{
    // The copy is stored even while the Photo tab is shown, so switching to the Page tab later
    // shows it.
    PageData = data;
    if (PhotoTabShown())
        return;
    // Page width and height are shown in their shortest form, not with FormatMM's two decimals.
    setValue(RowOf("Width"), FormatShortest(PageData.Width));
    setValue(RowOf("Height"), FormatShortest(PageData.Height));
    setValue(RowOf("Bookmark"), QString::fromStdString(PageData.Bookmark));
    setValue(RowOf("Color"), FormatColor(PageData.Color));
}

void TfrmProperties::TabControl1Change()
{
    // The rows are made anew, which drops an open cell editor uncommitted:
    // its text belonged to the other tab's row.
    if (PhotoTabShown()) {
        setRows(PhotoKeys);
        RefreshPhoto();
    } else {
        setRows(PageKeys);
        ShowPageData(PageData);
    }
    // Focus returns to the tab bar only when the window is shown.
    if (isVisible())
        TabControl1->setFocus();
}

void TfrmProperties::CommitRow(int row)
{
    // A row of -1, which currentRow gives when nothing is current, does nothing.
    if (row < 0 || row >= ValueListEditor1->rowCount())
        return;
    const QString key = ValueListEditor1->item(row, 0)->text();
    const QString value = ValueListEditor1->item(row, 1)->text();
    const std::string text = value.toStdString();

    if (PhotoTabShown()) {
        if (!PhotoKeys.contains(key) || !Target || Target->Layer().SelectedCount() == 0)
            return;
        TVectLayer& layer = Target->Layer();
        const int h = layer.SelectedObject(0);
        // The text is parsed before anything changes, so a bad number leaves the object untouched.
        const double q = InspectorFloat(text);
        // The source proportions; an object without them keeps its own.
        double ow = layer.GetObjectWidth(h), oh = layer.GetObjectHeight(h);
        // The source proportions are used only when the object's data is a TfvMoreInfo with
        // positive OWidth and OHeight. Otherwise the object's current pixel size supplies the
        // proportions.
        if (const auto* M = dynamic_cast<const TfvMoreInfo*>(layer.GetObjectData(h)); M && M->OWidth > 0 && M->OHeight > 0) {
            ow = M->OWidth;
            oh = M->OHeight;
        }
        if (key == "Left") {
            layer.SetObjectLeft(h, positionPixels(value, q, Geometry.ScaleX));
        } else if (key == "Top") {
            layer.SetObjectTop(h, positionPixels(value, q, Geometry.ScaleY));
        } else {
            // The size typed (q) and its partner (e) in the source proportions.
            const bool width = key == "Width";
            // Example: with a source of 3000 by 2000 and Width typed as 150, e = 2000 * 150 / 3000
            // = 100. The object becomes 150 by 100 mm, and the Height row shows "100.00".
            const double e = width ? oh * q / ow : ow * q / oh;
            const double wmm = width ? q : e, hmm = width ? e : q;
            // Both sizes are checked before either is set, so a partner out of range refuses the
            // whole change. The error quotes the text that was typed even when the partner is the
            // size that failed.
            const int w = sizePixels(value, wmm, Geometry.ScaleX);
            const int hgt = sizePixels(value, hmm, Geometry.ScaleY);
            layer.SetObjectWidth(h, w);
            layer.SetObjectHeight(h, hgt);
            setValue(RowOf(width ? "Height" : "Width"), FormatMM(e));
        }
        // This is reached only after a successful change; a throw above skips it.
        layer.SetObjectName(h, "CHG");
        return;
    }

    // Without an album there is no page to change.
    if (!PageKeys.contains(key) || !Session || !Session->AlbumOpen)
        return;
    // Edits go to a copy, so a conversion error leaves PageData as it was.
    TPageData pd = PageData;
    if (key == "Width" || key == "Height") {
        const double q = InspectorFloat(text);
        // Called only for its range check. The pixel count is discarded, and the typed value
        // itself is stored.
        sizePixels(value, q, key == "Width" ? Geometry.ScaleX : Geometry.ScaleY);
        (key == "Width" ? pd.Width : pd.Height) = q;
    } else if (key == "Bookmark") {
        pd.Bookmark = text;
    } else {
        pd.Color = InspectorInteger(text);
    }
    PageData = pd;
    Session->ApplyPageData(PageData);
    Session->Data().UpdateBookmark(PageData);
}

void TfrmProperties::ValueListEditor1EditButtonClick(const QString& typed)
{
    const int row = RowOf("Color");
    // Nothing happens unless the Page tab, with its Color row, is shown.
    if (row < 0 || PhotoTabShown())
        return;
    try {
        // A null typed text means there was no open editor, so the row's value is read instead. An
        // empty typed text is parsed as it is, and it fails.
        m_dialogColor = InspectorInteger((typed.isNull() ? Value("Color") : typed).toStdString());
    } catch (const std::exception&) {
        // The dialog starts where it was.
    }
    // A cancelled dialog returns no value and changes nothing.
    const std::optional<uint32_t> chosen = Dialogs::instance().color(m_dialogColor);
    if (!chosen)
        return;
    m_dialogColor = *chosen;
    // setValue suppresses itemChanged, so the commit is made explicitly next. It runs under
    // guarded, so a failure shows an error box.
    setValue(row, FormatColor(*chosen));
    guarded([this, row] { CommitRow(row); });
}

void TfrmProperties::Button1Click()
{
    // Without an open album, Send does nothing. The page number comes from the spin box, which
    // runs from 1 to 99.
    if (!Session || !Session->AlbumOpen)
        return;
    Session->SendToPage(UpDown1->value());
}

bool TfrmProperties::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the grid commits the current row. Enter in an open cell editor
    // commits through the editor; the editor passes the key on to the grid,
    // which must not commit the row's previous text first.
    if (watched == ValueListEditor1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        bool editing = false;
        // An open cell editor is a visible direct child of the grid's viewport, and any such child
        // counts as editing.
        for (const QWidget* w : ValueListEditor1->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            editing = editing || w->isVisible();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !editing) {
            guarded([this] { CommitRow(ValueListEditor1->currentRow()); });
            // The Enter is consumed so that the grid does not also act on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
