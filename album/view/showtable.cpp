#include "album/view/showtable.h"

Tdm1* dm1 = nullptr;

Tdm1::Tdm1(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("dm1");
    setWindowTitle("Data Table Visualization");
    resize(528, 453);
}
