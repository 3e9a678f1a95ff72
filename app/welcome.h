#pragma once
// The welcome chooser shown when the main window is first activated: five
// glyph buttons, each running one of the main window's actions.

#include <QDialog>
#include <QList>

class QAction;
class QGroupBox;
class QToolButton;

class TfrmWelcome : public QDialog
{
    Q_OBJECT
public:
    // The actions are the main window's Quickstart, OpenLast, OpenAlbum,
    // NewAlbum and HelpContents1; lastOpenKnown enables the second button.
    TfrmWelcome(const QList<QAction*>& actions, bool lastOpenKnown, QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QList<QToolButton*> Buttons; // in the order of the actions
};
