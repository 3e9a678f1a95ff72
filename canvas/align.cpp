/*
 * Builds the Align and Distribute dialog and turns its check boxes into settings for a
 * TArrangeJob. RunDialog makes a job from the canvas's selection and clears the boxes while
 * Updating is set, so their toggle handlers stay quiet. It then shows the dialog modally; Preview
 * and Reset act on the job while the dialog is open. On Apply the settings shown are applied once
 * more and the objects are marked changed; otherwise the job puts them back. Each box's toggle
 * handler keeps its group exclusive, and GroupValue reads a group back from the tags.
 */
#include "canvas/align.h"

#include "canvas/rsvect.h"
#include "platform/qt/modal.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

TfrmAlign* frmAlign = nullptr;

namespace {

// A small picture of what a box does. Align: two bars lined up on a dotted
// line at their start, centre or end. Distribute: three bars spread along the
// axis, with red ticks at the edges (or, for spacing, the gaps) made even.
QIcon ruleGlyph(bool distribute, bool vertical, int value)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(120, 150, 200));
    // A rectangle given along the axis the rule works on and across it.
    auto bar = [&](int along, int across, int thick, int len) {
        if (vertical)
            p.drawRect(across, along, len, thick);
        else
            p.drawRect(along, across, thick, len);
    };
    if (!distribute) {
        // Vertical rules line bars up along y: the bars stand side by side.
        const int lengths[] = {12, 7};
        // Bar 0 is 12 long and bar 1 is 7. Value 1 starts both at 2, value 4 ends both at 18
        // (starts 6 and 11), and any other value centres them: (20 - 12) / 2 = 4 and (20 - 7) / 2
        // = 6.
        for (int i = 0; i < 2; ++i) {
            const int len = lengths[i];
            const int at = value == 1 ? 2 : value == 4 ? 18 - len : (20 - len) / 2;
            if (vertical)
                p.drawRect(2 + i * 8, at, 6, len);
            else
                p.drawRect(at, 2 + i * 8, len, 6);
        }
        p.setPen(QPen(QColor(200, 0, 0), 1, Qt::DotLine));
        const int line = value == 1 ? 2 : value == 4 ? 17 : 10;
        if (vertical)
            p.drawLine(0, line, 19, line);
        else
            p.drawLine(line, 0, line, 19);
        return QIcon(pm);
    }
    // Three bars, 3, 5 and 3 thick, start at 1, 7 and 15 along the axis and span 5..15 across it.
    // The ticks go in the margins 0..3 and 16..19 so they stay clear of the bars.
    const int thick[] = {3, 5, 3};
    const int starts[] = {1, 7, 15};
    for (int i = 0; i < 3; ++i)
        bar(starts[i], 5, thick[i], 10);
    p.setPen(QColor(200, 0, 0));
    for (int i = 0; i < 3; ++i) {
        int at = starts[i] + (value == 2 ? thick[i] / 2 : value == 8 ? thick[i] : 0);
        // Value 1 ticks each bar's start, 2 its middle (7 + 5 / 2 = 9 for the thick bar) and 8 its
        // end. Spacing ticks the two gaps instead: (1 + 3 + 7) / 2 + 1 = 6 and (7 + 5 + 15) / 2 +
        // 1 = 14, and there is no gap after the third bar.
        if (value == 4) {
            if (i == 2)
                break;
            at = (starts[i] + thick[i] + starts[i + 1]) / 2 + 1;
        }
        if (vertical) {
            p.drawLine(0, at, 3, at);
            p.drawLine(16, at, 19, at);
        } else {
            p.drawLine(at, 0, at, 3);
            p.drawLine(at, 16, at, 19);
        }
    }
    return QIcon(pm);
}

// The boxes of one tab in two columns, the vertical rules first, each with
// the picture of its rule (the value in its tag's high byte); the grid is
// returned for what goes below them.
QGridLayout* ruleGrid(QWidget* sheet, bool distribute, const std::vector<QCheckBox*>& boxes)
{
    auto* grid = new QGridLayout(sheet);
    // rows is half the count, 3 on Align and 4 on Distribute. The first half (Top, Center, Bottom
    // and, on Distribute, Spacing) fills column 0 with vertical pictures, and the rest fills
    // column 1.
    const int rows = int(boxes.size()) / 2;
    for (int i = 0; i < int(boxes.size()); ++i) {
        boxes[size_t(i)]->setIcon(ruleGlyph(distribute, i < rows, boxes[size_t(i)]->property("tag").toInt() >> 8));
        grid->addWidget(boxes[size_t(i)], i % rows, i / rows);
    }
    return grid;
}

// The buttons of a group box, one under the other.
void stackIn(QGroupBox* group, std::initializer_list<QWidget*> widgets)
{
    auto* layout = new QVBoxLayout(group);
    for (QWidget* w : widgets)
        layout->addWidget(w);
}

} // namespace

TfrmAlign::TfrmAlign(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmAlign");
    setWindowTitle("Align and Distribute");
    setModal(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet1, "Align");
    PageControl1->addTab(TabSheet2, "Distribute");

    // Align: vertical rules on the left, horizontal on the right.
    CheckBox1 = box(TabSheet1, "CheckBox1", "Top", 257);
    CheckBox2 = box(TabSheet1, "CheckBox2", "Center", 513);
    CheckBox3 = box(TabSheet1, "CheckBox3", "Bottom", 1025);
    CheckBox4 = box(TabSheet1, "CheckBox4", "Left", 258);
    CheckBox5 = box(TabSheet1, "CheckBox5", "Center", 514);
    CheckBox6 = box(TabSheet1, "CheckBox6", "Right", 1026);
    GroupBox1 = new QGroupBox("Align to", TabSheet1);
    GroupBox1->setObjectName("GroupBox1");
    // Tags are value * 256 + group: 257 is value 1 in group 1 and 1026 is value 4 in group 2. The
    // two Align to boxes form group 5 with values 1 and 2; they get no picture because they are
    // not passed to ruleGrid.
    CheckBox7 = box(GroupBox1, "CheckBox7", "Edge of page", 261);
    CheckBox8 = box(GroupBox1, "CheckBox8", "Center of page", 517);
    // Grouped is created directly rather than through box, so it stays out of m_boxes. It has no
    // group and no toggle handler, and RunDialog clears it separately.
    CheckBox17 = new QCheckBox("Grouped", TabSheet1);
    CheckBox17->setObjectName("CheckBox17");
    CheckBox17->setProperty("tag", 0);

    QGridLayout* alignGrid = ruleGrid(TabSheet1, false, {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6});
    stackIn(GroupBox1, {CheckBox7, CheckBox8});
    alignGrid->addWidget(GroupBox1, 3, 0);
    alignGrid->addWidget(CheckBox17, 3, 1, Qt::AlignBottom);

    // Distribute.
    CheckBox9 = box(TabSheet2, "CheckBox9", "Top", 259);
    CheckBox10 = box(TabSheet2, "CheckBox10", "Center", 515);
    CheckBox11 = box(TabSheet2, "CheckBox11", "Bottom", 2051);
    CheckBox12 = box(TabSheet2, "CheckBox12", "Spacing", 1027);
    CheckBox13 = box(TabSheet2, "CheckBox13", "Left", 260);
    CheckBox14 = box(TabSheet2, "CheckBox14", "Center", 516);
    CheckBox15 = box(TabSheet2, "CheckBox15", "Right", 2052);
    CheckBox16 = box(TabSheet2, "CheckBox16", "Spacing", 1028);
    GroupBox2 = new QGroupBox("Distribute to", TabSheet2);
    GroupBox2->setObjectName("GroupBox2");
    RadioButton1 = new QRadioButton("Extent of selection", GroupBox2);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton("Exten of page", GroupBox2);
    RadioButton2->setObjectName("RadioButton2");

    QGridLayout* distGrid = ruleGrid(TabSheet2, true, {CheckBox9, CheckBox10, CheckBox11, CheckBox12, CheckBox13,
                                                       CheckBox14, CheckBox15, CheckBox16});
    stackIn(GroupBox2, {RadioButton1, RadioButton2});
    distGrid->addWidget(GroupBox2, 4, 0, 1, 2);

    BitBtn1 = new QPushButton("Apply", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Preview", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn4 = new QPushButton("Reset", this);
    BitBtn4->setObjectName("BitBtn4");
    BitBtn3 = new QPushButton("Cancel", this);
    BitBtn3->setObjectName("BitBtn3");
    for (QPushButton* b : {BitBtn2, BitBtn4, BitBtn3})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn4);
    buttons->addWidget(BitBtn3);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl1);
    main->addLayout(buttons);

    // toggled fires on unchecking as well as checking. CheckBox8 gets its own handler because
    // checking it also checks other boxes.
    for (QCheckBox* b : m_boxes) {
        if (b == CheckBox8)
            connect(b, &QCheckBox::toggled, this, [this] { CheckBox8Click(); });
        else
            connect(b, &QCheckBox::toggled, this, [this, b] { UnCheckNotSender(b); });
    }
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });

    resize(313, 269);
}

TfrmAlign::~TfrmAlign() = default;

QCheckBox* TfrmAlign::box(QWidget* parent, const char* name, const QString& caption, int tag)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    b->setProperty("tag", tag);
    m_boxes.append(b);
    return b;
}

bool TfrmAlign::RunDialog(TRasterVect* Target)
{
    const TRasterBitmap& page = Target->Bitmap();
    m_job = std::make_unique<TArrangeJob>(Target->Layer(), page.width(), page.height());

    // Updating is held while the boxes are cleared so that their handlers neither uncheck siblings
    // nor, for CheckBox8, check anything.
    Updating = true;
    for (QCheckBox* b : m_boxes)
        b->setChecked(false);
    CheckBox17->setChecked(false);
    Updating = false;
    PageControl1->setCurrentIndex(0);

    // Distribution boxes and options are enabled only when more than one object is selected. With
    // exactly two objects and Extent of selection, distributeAxis still moves nothing, since it
    // needs three.
    const bool several = Target->Layer().SelectedCount() > 1;
    for (QCheckBox* b : m_boxes) {
        const int group = b->property("tag").toInt() & 0xFF;
        if (group == 3 || group == 4)
            b->setEnabled(several);
    }
    GroupBox2->setEnabled(several);
    RadioButton1->setEnabled(several);
    RadioButton2->setEnabled(several);

    // Apply applies the settings from the objects' current places, which may already carry a
    // preview, and marks them CHG. Any other close returns every object to its opening place.
    const bool applied = showModal(this) == QDialog::Accepted;
    if (applied) {
        applySettings();
        m_job->MarkChanged();
    } else {
        m_job->Reset();
    }
    m_job.reset();
    return applied;
}

void TfrmAlign::UnCheckNotSender(QCheckBox* sender)
{
    // Unchecking a sibling fires that sibling's own toggled signal, which returns here at once
    // instead of recursing.
    if (Updating)
        return;
    Updating = true;
    const int group = sender->property("tag").toInt() & 0xFF;
    for (QCheckBox* b : m_boxes)
        if (b != sender && (b->property("tag").toInt() & 0xFF) == group)
            b->setChecked(false);
    Updating = false;
}

void TfrmAlign::CheckBox8Click()
{
    // UnCheckNotSender restores Updating itself, so the test below fails only when this call
    // arrives during RunDialog's reset.
    UnCheckNotSender(CheckBox8);
    if (!Updating && CheckBox8->isChecked()) {
        // Checking CheckBox2 and CheckBox5 runs their handlers, which clear Top/Bottom and
        // Left/Right. Unchecking CheckBox8 leaves all three boxes as they are.
        CheckBox2->setChecked(true);
        CheckBox5->setChecked(true);
        CheckBox17->setChecked(true);
    }
}

int TfrmAlign::GroupValue(int group) const
{
    // Values are ORed, which yields the single checked box's value because a group has at most one
    // box checked, and 0 when none is. For example, CheckBox11 (tag 2051) checked gives
    // GroupValue(3) = 8.
    int value = 0;
    for (QCheckBox* b : m_boxes) {
        const int tag = b->property("tag").toInt();
        if ((tag & 0xFF) == group && b->isChecked())
            value |= tag >> 8;
    }
    return value;
}

void TfrmAlign::applySettings()
{
    if (!m_job)
        return;
    // Only the tab shown is applied. ToPage is true when RadioButton1, the selection's extent, is
    // not chosen.
    if (PageControl1->currentIndex() == 0)
        m_job->Align({GroupValue(1), GroupValue(2), GroupValue(5), CheckBox17->isChecked()});
    else
        m_job->Distribute({GroupValue(3), GroupValue(4), !RadioButton1->isChecked()});
}

void TfrmAlign::BitBtn2Click()
{
    // Preview starts from the objects' current places, so a second Preview builds on the first
    // one.
    applySettings();
}

void TfrmAlign::BitBtn4Click()
{
    if (m_job)
        m_job->Reset();
}
