#pragma once
// The program's help and web addresses, opened in the user's browser and
// mail program through QDesktopServices.
//
// The help is a small HTML site shipped beside the executable in "help/"
// (or in "../share/folivo/help/" for an installed program): "index.html" is
// its contents page, "search.html" its keyword index. A missing help file
// gives an error message naming the file looked for.

#include <QString>

enum class HelpCommand { Contents, TopicSearch };

// The help folder in use (with a trailing "/"), empty when none is found.
QString helpDirectory();
// Overrides where the help is looked for (tests); empty restores the search.
void setHelpDirectory(const QString& directory);

// Opens a help page; false (after the message) when the help is missing.
bool showHelp(HelpCommand command);

// Opens a web address, or "mailto:" + address, in the user's programs.
// False, with an error message, when the desktop has no program for it.
bool openAddress(const QString& url);
