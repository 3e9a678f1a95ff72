#pragma once
// The main window's commands as data: one row per action of the action list
// and one row per item of the main menu and the object menu. The window builds
// its actions, menus and toolbar from these tables once, so captions, hints,
// shortcuts, glyphs, handlers and enabling rules are written in exactly one
// place. A row names its handler, a method of the main window that the window
// binds by that name at start (an unknown name stops the start), or the piece
// of work its handler waits for.

#include <QList>
#include <QString>

// When a command is enabled. EnableActions sets every command from its rule
// whenever the album, the page or the selection changes.
enum class TActionEnabling {
    Keep,        // left alone: always enabled, or a rule of its own (the clipboard)
    AlbumOpen,   // an album is open
    OneSelected, // an album is open and exactly one object is selected
    AnySelected, // an album is open and at least one object is selected
};

// Whether a rule enables its command.
bool ActionEnabled(TActionEnabling rule, bool albumOpen, int selectedCount);

struct ActionRow
{
    const char* name;      // object name of the action ("NewAlbum")
    const char* category;  // "File", "Edit", ...
    const char* caption;   // text with "&" accelerators ("&&" is one "&")
    const char* hint;      // "short|long" or one text for both
    const char* shortcut;  // QKeySequence text, "" for none
    const char* glyph;     // name in the glyph set
    const char* handler;   // the window's handler ("NewAlbumExecute"), "" while waiting
    TActionEnabling enabling;
    const char* waitingFor; // the later piece of work that brings the handler
};

// A menu item: linked to an action (then caption, hint, shortcut and glyph
// come from it unless the row gives a caption of its own), a separator
// ("-"), a submenu (children), or an item of its own with a caption.
struct MenuRow
{
    QString name;     // object name ("NewAlbum2"); "-" for a separator
    QString action;   // linked action, or empty
    QString caption;  // own caption, or empty to take the action's
    QString glyph;    // own glyph, or empty to take the action's
    bool checkable = false;   // an item of its own with a check mark (and no glyph)
    QList<MenuRow> children;
    bool hideShortcut = false; // the linked action's shortcut is not shown here
    // An item of its own: its handler and enabling rule, or what its handler
    // waits for. An item linked to an action may have an enabling rule of its
    // own on top of its action's (the File menu's Close Album).
    QString handler;
    TActionEnabling enabling = TActionEnabling::Keep;
    QString waitingFor;
};

const QList<ActionRow>& mainActionRows();

// The main menu: the top-level rows are the menus.
const QList<MenuRow>& mainMenuRows();

// The object menu opened over an object on the page.
const QList<MenuRow>& objectMenuRows();

// The product's addresses, shown in the About box and the Help menu.
extern const char* const HomePageAddress;
extern const char* const SupportMailAddress;
