#pragma once
// The HTML export wizard: exports a range of album pages as linked web pages.

#include <QDialog>

class TfrmHtmlWizard : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHtmlWizard(QWidget* parent = nullptr);
};

extern TfrmHtmlWizard* frmHtmlWizard;
