#pragma once
// The photo browser, through which photos enter an album: folder tree,
// thumbnail grid, preview with crop, rotate and grey, and "Add".

#include <QDialog>

class TfrmShowImage : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmShowImage(QWidget* parent = nullptr);
};

extern TfrmShowImage* frmShowImage;
