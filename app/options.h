#pragma once
// The options dialog: shows the album opened last (editable) and the default
// page size. The page-size boxes show the defaults; what is typed into them is
// not taken over, as the default page size is fixed.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);

    // Runs the dialog on the current settings; true when the user confirmed
    // it (the settings are then written).
    bool EditOptions();

    QLineEdit* Edit1; // "Last Opened"
    QLineEdit* Edit2; // "Default Page Width"
    QLineEdit* Edit3; // "Default Page Height"
    QPushButton* OKButton;
    QPushButton* CancelButton;
};

extern TfrmOptions* frmOptions;
