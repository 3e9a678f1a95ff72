#pragma once
// The "Align and Distribute" dialog: lines selected objects up with each
// other or with the page, or spreads them evenly.

#include <QDialog>

class TfrmAlign : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAlign(QWidget* parent = nullptr);
};

extern TfrmAlign* frmAlign;
