#include "album/view/showtable.h"

#include "album/view/albumtablemodel.h"
#include "platform/dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

Tdm1* dm1 = nullptr;

namespace {

// Takes the record lock when a cell's editor opens and gives it back when the
// editor closes without a value posted; a record that cannot be locked opens
// no editor and its message is shown.
class TAlbumGridDelegate : public QStyledItemDelegate
{
public:
    TAlbumGridDelegate(TAlbumTableModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        try {
            m_model.BeginEdit(index.row());
        } catch (const std::exception& e) {
            Dialogs::instance().error(e.what());
            return nullptr;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        QStyledItemDelegate::destroyEditor(editor, index);
        m_model.EndEdit();
    }

private:
    TAlbumTableModel& m_model;
};

template <class F>
void reportFailure(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        Dialogs::instance().error(e.what());
    }
}

} // namespace

Tdm1::Tdm1(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("dm1");
    setWindowTitle("Data Table Visualization");
    setWindowModality(Qt::ApplicationModal);
    resize(528, 453);

    DataSource1 = new TAlbumTableModel(tb_Images, this);
    DataSource1->setObjectName("DataSource1");
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(DataSource1);
    DBGrid1->setItemDelegate(new TAlbumGridDelegate(*DataSource1, DBGrid1));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Fixed row heights: the grid never measures rows it does not show.
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setDefaultSectionSize(72);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedWidth(94);
    const auto button = [this](const char* name, const QString& text, int top) {
        auto* b = new QPushButton(text, Panel1);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setGeometry(10, top, 73, 33);
        return b;
    };
    BitBtn1 = button("BitBtn1", "&Close", 8);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    Button1 = button("Button1", "Restructure", 48);
    Button2 = button("Button2", "ReIndex", 88);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Panel1);

    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    connect(Button1, &QPushButton::clicked, this, &Tdm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tdm1::Button2Click);
}

void Tdm1::ShowTable()
{
    DataSource1->Reload();
    // Each time over the middle of the window it was opened from, where the
    // user is looking, and wholly on that window's screen. Placed by its
    // inside: before it is first shown its frame is not known yet, and is
    // taken to be as wide as the owner's.
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        layout()->activate(); // the size it opens with, not the one it was made with
        QRect r(QPoint(), size());
        r.moveCenter(owner->geometry().center());
        if (const QScreen* screen = owner->screen()) {
            const QRect frame = owner->frameGeometry(), inside = owner->geometry();
            const QRect free = screen->availableGeometry().adjusted(inside.left() - frame.left(), inside.top() - frame.top(),
                                                                    inside.right() - frame.right(),
                                                                    inside.bottom() - frame.bottom());
            r.moveLeft(std::max(free.left(), std::min(r.left(), free.right() - r.width() + 1)));
            r.moveTop(std::max(free.top(), std::min(r.top(), free.bottom() - r.height() + 1)));
        }
        setGeometry(r);
    }
    show();
    raise();
    activateWindow();
}

void Tdm1::Button1Click()
{
    DataSource1->EndEdit();
    reportFailure([this] { RestructureRecords(); });
    DataSource1->Reload();
}

void Tdm1::Button2Click()
{
    DataSource1->EndEdit();
    reportFailure([this] {
        ReIndexTable();
        // Shared again at once, so that another Folivo or folivo-cli can
        // open the album; the index stays attached.
        tb_Images.Close();
        tb_Images.Open();
    });
    DataSource1->Reload();
}

void Tdm1::closeEvent(QCloseEvent* event)
{
    // An editor still open is closed without posting: its record gets its
    // lock back released and keeps what it held.
    DBGrid1->reset();
    DataSource1->EndEdit();
    QWidget::closeEvent(event);
}
