#include "canvas/align.h"

TfrmAlign* frmAlign = nullptr;

TfrmAlign::TfrmAlign(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmAlign");
    setWindowTitle("Align and Distribute");
    setModal(true);
    resize(313, 269);
}
