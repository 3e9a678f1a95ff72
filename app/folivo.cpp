// Folivo, the photo-album layout program: creates its windows and runs.
#include "app/application.h"
#include "app/forms.h"
#include "app/main.h"
#include "platform/qt/qtdialogs.h"

int main(int argc, char** argv)
{
    FolivoApplication app(argc, argv);
    QtDialogs dialogs;
    Dialogs::install(&dialogs);

    CreateForms();
    frmMain->showMaximized();
    const int rc = app.exec();
    DestroyForms();
    Dialogs::install(nullptr);
    return rc;
}
