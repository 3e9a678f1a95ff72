#include "canvas/properties.h"

TfrmProperties* frmProperties = nullptr;

TfrmProperties::TfrmProperties(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("frmProperties");
    setWindowTitle("Object Inspector");
    setGeometry(606, 126, 205, 307);
}
