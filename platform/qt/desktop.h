#pragma once
// The program's help and web addresses, opened in the user's browser and
// mail program.
//
// The help is a small HTML site shipped beside the executable in "help/"
// (or in the data folder, "../share/folivo/help/", for an installed
// program): "index.html" is its contents page, "search.html" its keyword
// index, and every window has a page of its own. A missing help file gives
// an error message naming the file looked for.
//
// Addresses go to the desktop's opener program (xdg-open). The opener is
// started and returns at once; whether a browser or mail program was found is
// known only when it ends, so its exit status is watched and a failure (no
// program set up for the address, the opener missing) is shown then as an
// error message. Without an opener program the request goes through
// QDesktopServices, whose answer is checked at once.

#include <QString>

enum class HelpCommand { Contents, TopicSearch };

// The help folder in use (with a trailing "/"), empty when none is found.
QString helpDirectory();
// Overrides where the help is looked for (tests); empty restores the search.
void setHelpDirectory(const QString& directory);

// Opens a help page; false (after the message) when the help is missing.
bool showHelp(HelpCommand command);
// Opens one page of the help, named relative to the help folder and
// optionally with a "#place" on it ("align.html", "pages.html#bookmarks").
bool showHelpPage(const QString& page);

// Opens a web address, or "mailto:" + address, in the user's programs.
// False, with an error message, when it cannot be handed on at all; a
// failure the opener reports later gets the same message then.
bool openAddress(const QString& url);

// The opener program: "xdg-open" unless set. An empty program hands addresses
// to QDesktopServices alone (where tests install URL handlers of their own).
constexpr const char* DefaultAddressOpener = "xdg-open";
void setAddressOpener(const QString& program);
QString addressOpener();
