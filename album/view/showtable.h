#pragma once
// The data module: owner of the album table, the image store and the
// bookmark list (see TAlbumData), and the window "Data Table Visualization"
// that shows the table as a grid, with two maintenance commands:
// Restructure (every visible record written again through the engine) and
// ReIndex (pack the table and rebuild PAGES.NDX).
//
// The window blocks the other windows while it is shown: the grid moves the
// cursor of the program's own data set, and nothing else may move it
// meanwhile.

#include "album/albumtable.h"

#include <QWidget>

class QPushButton;
class QTableView;
class TAlbumTableModel;

class Tdm1 : public QWidget, public TAlbumData
{
    Q_OBJECT
public:
    explicit Tdm1(QWidget* parent = nullptr);

    // Reads the grid's rows anew and shows the window.
    void ShowTable();

    // Restructure: each record visible through the current filter, in the
    // current order, edited and posted unchanged; stops at the first record
    // that fails, with the engine's message.
    void Button1Click();
    // ReIndex: packs the table and rebuilds its index, then opens it shared
    // again. Another process holding the table gets the engine's sharing
    // message and the table is left as it was.
    void Button2Click();

    QTableView* DBGrid1 = nullptr;
    TAlbumTableModel* DataSource1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // Close
    QPushButton* Button1 = nullptr; // Restructure
    QPushButton* Button2 = nullptr; // ReIndex

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern Tdm1* dm1;
