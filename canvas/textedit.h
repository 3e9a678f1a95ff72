#pragma once
// The caption editor: writes and styles a caption and adds it to the page.

#include <QDialog>

class TfrmTextEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTextEdit(QWidget* parent = nullptr);
};

extern TfrmTextEdit* frmTextEdit;
