#pragma once
// The object inspector: a tool window that shows and edits the position and
// size of the selected photo and the size, colour and bookmark of the page.

#include <QWidget>

class TfrmProperties : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmProperties(QWidget* parent = nullptr);
};

extern TfrmProperties* frmProperties;
