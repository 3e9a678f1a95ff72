#include "output/htmlwizard.h"

TfrmHtmlWizard* frmHtmlWizard = nullptr;

TfrmHtmlWizard::TfrmHtmlWizard(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmHtmlWizard");
    setWindowTitle("HTML Export");
    setModal(true);
    resize(457, 345);
}
