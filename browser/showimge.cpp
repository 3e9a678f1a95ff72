#include "browser/showimge.h"

TfrmShowImage* frmShowImage = nullptr;

TfrmShowImage::TfrmShowImage(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmShowImage");
    setWindowTitle("ImageView");
    setModal(true);
    resize(800, 600);
}
