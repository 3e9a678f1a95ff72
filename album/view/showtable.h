#pragma once
// The data module: owner of the album table, the image store and the
// bookmark list (see TAlbumData), and the window "Data Table Visualization"
// that shows the table as a grid.

#include "album/albumtable.h"

#include <QWidget>

class Tdm1 : public QWidget, public TAlbumData
{
    Q_OBJECT
public:
    explicit Tdm1(QWidget* parent = nullptr);
};

extern Tdm1* dm1;
