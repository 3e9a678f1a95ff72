#pragma once
// The data module: owner of the album table and the image store, and the
// window "Data Table Visualization" that shows the table as a grid.

#include <QList>
#include <cstdint>
#include <QString>
#include <QWidget>

// The page record in memory: size in millimetres, colour (red in the low
// byte), bookmark text and page number.
struct TPageData
{
    double Width = 0;
    double Height = 0;
    uint32_t Color = 0xFFFFFF;
    QString Bookmark;
    int Page = 0;
};

// A page's bookmark: its text and the page number it leads to.
struct TBookmark
{
    QString Text;
    int Page = 0;
};

class Tdm1 : public QWidget
{
    Q_OBJECT
public:
    explicit Tdm1(QWidget* parent = nullptr);

    // The bookmarks of the open album, in page order.
    QList<TBookmark> Bookmarks;
};

extern Tdm1* dm1;
