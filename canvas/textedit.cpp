#include "canvas/textedit.h"

TfrmTextEdit* frmTextEdit = nullptr;

TfrmTextEdit::TfrmTextEdit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmTextEdit");
    setWindowTitle("Text Editor");
    setModal(true);
    resize(427, 435);
}
