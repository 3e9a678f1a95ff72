#pragma once
// The "Align and Distribute" dialog: lines the selected objects of the page
// canvas up with the first one or with the page, or spreads them evenly over
// their own extent or over the page. The arithmetic lives in
// canvas/layer/arrange.h; the dialog only turns its check boxes into settings.
//
// Each grouped check box carries a tag: its group in the low byte and its
// value in the byte above (value * 256 + group). Groups: 1 vertical and 2
// horizontal alignment, 3 vertical and 4 horizontal distribution, 5 the
// alignment's reference. The boxes of a group exclude each other, and all may
// be off; a group's value is that of its checked box, or 0.
//
// Preview applies without closing, from the objects' current places; Reset
// and Cancel put the objects back where they were when the dialog opened;
// Apply applies once more and marks every selected object "CHG" for the
// layout save.

#include "canvas/layer/arrange.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TRasterVect;

class TfrmAlign : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAlign(QWidget* parent = nullptr);
    ~TfrmAlign() override;

    // Runs the dialog on the canvas's selection; true when closed with Apply.
    bool RunDialog(TRasterVect* Target);

    // Unchecks the other boxes of the sender's group (unless Updating).
    void UnCheckNotSender(QCheckBox* sender);
    // "Center of page" also checks both "Center" boxes and "Grouped".
    void CheckBox8Click();
    // Preview: applies the settings shown without closing.
    void BitBtn2Click();
    // Reset: every object back to its place at the opening.
    void BitBtn4Click();

    // The value of a group: the value of its checked box, or 0.
    int GroupValue(int group) const;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QCheckBox* CheckBox1;  // Align: Top
    QCheckBox* CheckBox2;  // Align: vertical Center
    QCheckBox* CheckBox3;  // Align: Bottom
    QCheckBox* CheckBox4;  // Align: Left
    QCheckBox* CheckBox5;  // Align: horizontal Center
    QCheckBox* CheckBox6;  // Align: Right
    QCheckBox* CheckBox7;  // Align to: Edge of page
    QCheckBox* CheckBox8;  // Align to: Center of page
    QCheckBox* CheckBox9;  // Distribute: Top
    QCheckBox* CheckBox10; // Distribute: vertical Center
    QCheckBox* CheckBox11; // Distribute: Bottom
    QCheckBox* CheckBox12; // Distribute: vertical Spacing
    QCheckBox* CheckBox13; // Distribute: Left
    QCheckBox* CheckBox14; // Distribute: horizontal Center
    QCheckBox* CheckBox15; // Distribute: Right
    QCheckBox* CheckBox16; // Distribute: horizontal Spacing
    QCheckBox* CheckBox17; // Grouped
    QGroupBox* GroupBox1;  // "Align to"
    QGroupBox* GroupBox2;  // "Distribute to"
    QRadioButton* RadioButton1; // Extent of selection
    QRadioButton* RadioButton2; // the page
    QPushButton* BitBtn1; // Apply
    QPushButton* BitBtn2; // Preview
    QPushButton* BitBtn3; // Cancel
    QPushButton* BitBtn4; // Reset

    // The job of the opening under way (null while closed).
    TArrangeJob* Job() const { return m_job.get(); }

private:
    QCheckBox* box(QWidget* parent, const char* name, const QString& caption, int tag);
    // Applies the settings of the tab shown.
    void applySettings();

    bool Updating = false;
    QList<QCheckBox*> m_boxes; // every box with a group
    std::unique_ptr<TArrangeJob> m_job;
};

extern TfrmAlign* frmAlign;
