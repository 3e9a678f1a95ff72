// Folivo, the photo-album layout program: creates its windows and runs.
// Its one command-line argument is an album file to open at the start (what
// the file manager passes for a double-clicked "*.fvb").
#include "app/application.h"
#include "app/forms.h"
#include "app/main.h"
#include "platform/qt/qtdialogs.h"

#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    FolivoApplication app(argc, argv);
    QtDialogs dialogs;
    Dialogs::install(&dialogs);

    // Qt has taken its own options out of the arguments by now.
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() > 1)
        std::fprintf(stderr, "folivo: opens one album file; ignoring %s and what follows\n",
                     qPrintable(arguments[1]));

    CreateForms();
    if (!arguments.isEmpty())
        frmMain->StartAlbum = arguments.first();
    frmMain->showMaximized();
    const int rc = app.exec();
    DestroyForms();
    Dialogs::install(nullptr);
    return rc;
}
