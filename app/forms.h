#pragma once
// The program's windows, created once at start in a fixed order and kept
// until the end: the main window, the data module, the photo browser, the
// align dialog, the object inspector, the options, the HTML wizard, the
// caption editor and the About box. Each is held in its global variable
// (frmMain, dm1, ...).

#include <QList>
#include <QWidget>

// Creates the nine windows in order. versionFile is handed to the main window.
void CreateForms(const QString& versionFile = QString());

// The windows created, in creation order.
const QList<QWidget*>& ApplicationForms();

// Frees every window and clears the global variables.
void DestroyForms();
