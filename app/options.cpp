/*
 * Builds the options dialog and runs it on the stored settings. The constructor places three
 * labelled edit boxes in a grid above an OK/Cancel button box, and the dialog keeps a fixed size.
 * EditOptions reads the settings and fills the boxes from Global. It then runs the dialog modally
 * and, on OK, takes back only the last-opened album and writes the settings.
 */
#include "app/options.h"

#include "app/global.h"
#include "platform/qt/modal.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOptions* frmOptions = nullptr;

TfrmOptions::TfrmOptions(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmOptions");
    setWindowTitle("Options");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* grid = new QGridLayout;
    // Each row puts a label in column 0, made the buddy of its edit, and the edit in column 1,
    // left-aligned at a fixed pixel width.
    auto addRow = [&](int row, const QString& labelText, QLineEdit* edit, int width) {
        auto* label = new QLabel(labelText, this);
        label->setBuddy(edit);
        edit->setFixedWidth(width);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1, Qt::AlignLeft);
    };
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName("Edit3");
    addRow(0, "Last Opened", Edit1, 225);
    addRow(1, "Default Page Width", Edit2, 57);
    addRow(2, "Default Page Height", Edit3, 57);

    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    CancelButton = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    CancelButton->setObjectName("CancelButton");
    // The button roles lead to accept and reject, so showModal's result tells OK apart from Cancel
    // or closing the window.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed-size dialog
}

bool TfrmOptions::EditOptions()
{
    // The settings are read before the boxes are filled, so the boxes show the values stored now.
    ReadSettings();
    Edit1->setText(Global.LastOpen);
    Edit2->setText(FloatToStr(Global.PageWidth));
    Edit3->setText(FloatToStr(Global.PageHeight));
    // Cancel or the close button returns false, and Global.LastOpen and the stored settings stay
    // as they were.
    if (showModal(this) != QDialog::Accepted)
        return false;
    Global.LastOpen = Edit1->text();
    WriteSettings();
    return true;
}
