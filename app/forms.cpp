/*
 * Creates the program's windows once, records them in creation order, and frees them through the
 * main window, which is the parent of the others. create() stores each new window in its global
 * pointer and appends it to that list in one step.
 */
#include "app/forms.h"

#include "album/view/showtable.h"
#include "app/about.h"
#include "app/helptopics.h"
#include "app/main.h"
#include "app/options.h"
#include "browser/showimge.h"
#include "canvas/align.h"
#include "canvas/properties.h"
#include "canvas/textedit.h"
#include "output/htmlwizard.h"

#include <QAction>

namespace {
QList<QWidget*>& forms()
{
    static QList<QWidget*> list;
    return list;
}

template <class T>
T* create(T*& variable, QWidget* parent)
{
    variable = new T(parent);
    forms().append(variable);
    return variable;
}
} // namespace

void CreateForms(const QString& versionFile)
{
    forms().clear();
    // The main window comes first; its creation runs before any other window
    // exists and the others are owned by it.
    frmMain = new TfrmMain(versionFile);
    forms().append(frmMain);
    create(dm1, frmMain);
    // The data module is attached to the main window's session as soon as it exists, before the
    // remaining windows are built.
    frmMain->Session.AttachData(*dm1);
    create(frmShowImage, frmMain);
    create(frmAlign, frmMain);
    create(frmProperties, frmMain);
    create(frmOptions, frmMain);
    create(frmHtmlWizard, frmMain);
    create(frmTextEdit, frmMain);
    create(frmAbout, frmMain);
    QObject::connect(frmAbout, &TfrmAbout::homePageClicked, frmMain->action("BrowseURL1"), &QAction::trigger);
    InstallHelpKey();
}

const QList<QWidget*>& ApplicationForms()
{
    return forms();
}

void DestroyForms()
{
    delete frmMain; // owns the others
    // These globals are cleared by hand because deleting the main window frees the other windows
    // but leaves the pointers set.
    frmMain = nullptr;
    dm1 = nullptr;
    frmShowImage = nullptr;
    frmAlign = nullptr;
    frmProperties = nullptr;
    frmOptions = nullptr;
    frmHtmlWizard = nullptr;
    frmTextEdit = nullptr;
    frmAbout = nullptr;
    forms().clear();
}
