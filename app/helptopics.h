#pragma once
// The help page of each window, and the F1 key that opens it.
//
// F1 anywhere in the program opens the help page of the window in front: the
// widget that has the key, or the nearest window it lies in or belongs to,
// is looked up by its object name in one table (helptopics.cpp). A window
// added later needs only a row there. A window without a row of its own (a
// message box over a dialog, say) gets the page of the window that owns it;
// one owned by no window with a page gets the contents page.

#include <QString>

class QWidget;

struct HelpTopic
{
    const char* objectName; // of the window (or a part of one)
    const char* page;       // in the help folder, optionally with "#place"
};

// Every row of the table, in the help's order.
const QList<HelpTopic>& HelpTopics();

// The page for a widget: its own row, or that of the nearest widget above it.
QString HelpPageFor(const QWidget* widget);

// Installs the application-wide F1 key (once; later calls do nothing).
void InstallHelpKey();
