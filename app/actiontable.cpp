/*
 * Holds the window's commands as three tables, each built on first use: one row per action, the
 * main menu as a tree of menu rows, and the object menu. Most menu rows name an action by its
 * object name and leave caption, glyph and shortcut empty, so these come from that action. Small
 * builder functions fill only the fields each kind of row needs. ActionEnabled turns a row's
 * enabling rule, the open album and the selection count into an enabled flag.
 */
#include "app/actiontable.h"

// This is also the caption of the BrowseURL4 row, so that menu item shows the mail address itself.
const char* const SupportMailAddress = "support@folivo.example.org";

bool ActionEnabled(TActionEnabling rule, bool albumOpen, int selectedCount)
{
    // Every selection rule also requires an open album, so selectedCount only matters while one is
    // open. Example: an open album with 3 objects selected gives true for AnySelected and false
    // for OneSelected.
    switch (rule) {
    case TActionEnabling::Keep: return true;
    case TActionEnabling::AlbumOpen: return albumOpen;
    case TActionEnabling::OneSelected: return albumOpen && selectedCount == 1;
    case TActionEnabling::AnySelected: return albumOpen && selectedCount >= 1;
    }
    // This is reached only for a value outside the four enumerators, which is then treated like
    // Keep.
    return true;
}

namespace {
// These short aliases let each table row state its enabling rule in one word.
constexpr TActionEnabling Keep = TActionEnabling::Keep;
constexpr TActionEnabling Album = TActionEnabling::AlbumOpen;
constexpr TActionEnabling One = TActionEnabling::OneSelected;
constexpr TActionEnabling Any = TActionEnabling::AnySelected;
} // namespace

const QList<ActionRow>& mainActionRows()
{
    // This function-local static is built on the first call and returned by reference, so every
    // caller shares one list. The fields follow ActionRow order. Every handler here is the
    // action's name plus Execute, and every waitingFor is empty. PreviousPage and NextPage have an
    // empty caption and hint. The AlignDistribute caption doubles its ampersand because captions
    // read "&" as an accelerator mark, while its hint is plain text.
    static const QList<ActionRow> rows = {
        {"NewAlbum", "File", "New Album...", "New Album...", "", "newalbum", "NewAlbumExecute", Keep, ""},
        {"OpenAlbum", "File", "Open Album...", "Open Album...", "", "openalbum", "OpenAlbumExecute", Keep, ""},
        {"OpenLast", "File", "Open Last Album", "", "", "openlast", "OpenLastExecute", Keep, ""},
        {"CloseAlbum", "File", "Close Album", "Close Album", "", "closealbum", "CloseAlbumExecute", Keep, ""},
        {"Quickstart", "File", "Quickstart...",
         "Quickstart opens a demo album ready for use, displays the image browser so that you can "
         "immediately start adding images.",
         "", "quickstart", "QuickstartExecute", Keep, ""},
        {"WriteLayout", "File", "Save Layout", "Save Layout", "", "save", "WriteLayoutExecute", Album, ""},
        {"SaveAsHTML", "File", "Export Page(s) as HTML...", "Save Page as HTML", "", "html", "SaveAsHTMLExecute", Keep, ""},
        {"PrintPage", "File", "Print Page(s)...", "Print Page(s)...", "", "print", "PrintPageExecute", Album, ""},
        {"ShowOptions", "File", "Options...", "Options...", "", "options", "ShowOptionsExecute", Keep, ""},
        {"Showtable", "File", "Show Data Table...", "Show Data Table...", "", "table", "ShowtableExecute", Album, ""},
        {"FileExit1", "File", "E&xit", "Exit|Quits the application", "", "exit", "FileExit1Execute", Keep, ""},
        {"EditUndo1", "Edit", "&Undo", "Undo|Reverts the last action", "Ctrl+Z", "undo", "EditUndo1Execute", Album,
         ""},
        {"EditCut1", "Edit", "Cu&t", "Cut|Cuts the selection and puts it on the Clipboard", "Ctrl+X", "cut",
         "EditCut1Execute", Keep, ""},
        {"EditCopy1", "Edit", "&Copy", "Copy|Copies the selection and puts it on the Clipboard", "Ctrl+C", "copy",
         "EditCopy1Execute", Keep, ""},
        {"EditPaste1", "Edit", "&Paste", "Paste|Inserts Clipboard contents", "Ctrl+V", "paste", "EditPaste1Execute",
         Keep, ""},
        {"EditDelete1", "Edit", "&Delete", "Delete|Erases the selection", "Ctrl+Del", "delete", "EditDelete1Execute",
         Any, ""},
        {"EditSelectAll1", "Edit", "Select &All", "Select All|Selects the entire document", "Ctrl+A", "selectall",
         "EditSelectAll1Execute", Keep, ""},
        {"DuplicateObjects", "Edit", "Duplicate Object(s)", "Duplicate Object(s)", "Ctrl+D", "duplicate",
         "DuplicateObjectsExecute", Any, ""},
        {"EditObject", "Edit", "Edit Object...", "Edit Object...", "", "editobject", "EditObjectExecute", One, ""},
        {"AlignDistribute", "Layout", "Align && Distribute...", "Align & Distribute...", "", "align",
         "AlignDistributeExecute", Any, ""},
        {"AddImages", "Layout", "Add Photos...", "Add Photos...", "", "addphotos", "AddImagesExecute", Album, ""},
        {"AddCaptions", "Layout", "Add Captions...", "Add Captions...", "", "addcaptions", "AddCaptionsExecute", Album, ""},
        {"InsertPage", "Layout", "Insert Page", "Insert Page", "", "insertpage", "InsertPageExecute", Album, ""},
        {"DeletePage", "Layout", "Delete Page", "Delete Page", "", "deletepage", "DeletePageExecute", Album, ""},
        {"ShowProps", "View", "Object Inspector", "Show Object Inspector", "F11", "inspector", "ShowPropsExecute",
         Album, ""},
        {"ShowFull", "View", "Show Fullscreen", "Show Fullscreen", "", "fullscreen", "ShowFullExecute", Keep, ""},
        {"DispEXIF", "View", "Display EXIF", "Display EXIF", "", "exif", "DispEXIFExecute", Keep, ""},
        {"PreviousPage", "View", "", "", "", "previous", "PreviousPageExecute", Keep, ""},
        {"NextPage", "View", "", "", "", "next", "NextPageExecute", Keep, ""},
        {"HelpContents1", "Help", "&Contents", "Help Contents", "", "help", "HelpContents1Execute", Keep, ""},
        {"HelpTopicSearch1", "Help", "&Topic Search", "Topic Search", "", "search", "HelpTopicSearch1Execute", Keep,
         ""},
        {"BrowseURL1", "Internet", "Folivo Homepage", "", "", "homepage", "BrowseURL1Execute", Keep, ""},
        {"BrowseURL4", "Internet", SupportMailAddress, "Send email", "", "mail", "BrowseURL4Execute", Keep, ""},
    };
    return rows;
}

namespace {

// This is the base builder for every menu row. It sets the four text fields and leaves the flags,
// children, handler, enabling rule and waitingFor at their MenuRow defaults, which the other
// builders then override.
MenuRow row(const QString& name, const QString& action, const QString& caption, const QString& glyph = {})
{
    MenuRow r;
    r.name = name;
    r.action = action;
    r.caption = caption;
    r.glyph = glyph;
    return r;
}

// Builds a plain linked item. With an empty caption and glyph, it takes both from the named
// action.
MenuRow item(const QString& name, const QString& action)
{
    return row(name, action, {});
}

// An item of its own with its handler (or the work its handler waits for).
MenuRow own(const QString& name, const QString& caption, const QString& glyph, const QString& handler,
            const QString& waitingFor = {})
{
    // Leaves the action empty, so the row stands alone and needs its own handler. The Order
    // submenu's items and About are built this way.
    MenuRow r = row(name, {}, caption, glyph);
    r.handler = handler;
    r.waitingFor = waitingFor;
    return r;
}

MenuRow separator()
{
    // The name "-" alone marks a row as a separator.
    return row("-", {}, {});
}

MenuRow menu(const QString& name, const QString& caption, const QList<MenuRow>& children, const QString& glyph = {})
{
    // children holds the submenu's rows in display order. An empty list is allowed, as in the Goto
    // submenu.
    MenuRow r = row(name, {}, caption, glyph);
    r.children = children;
    return r;
}

// Close Album's menu item needs an open album; its action stays enabled.
// An item that shows no shortcut although its action has one (the action's
// shortcut belongs to another item).
MenuRow hiddenShortcutItem(const QString& name, const QString& action)
{
    // The object menu's ShowProps1 uses this, so the F11 of ShowProps is listed only on the View
    // menu's item.
    MenuRow r = item(name, action);
    r.hideShortcut = true;
    return r;
}

MenuRow closeAlbumItem()
{
    // Adds an AlbumOpen rule on top of the CloseAlbum action, whose own rule is Keep. Only this
    // File menu item therefore depends on an open album.
    MenuRow r = item("CloseAlbum2", "CloseAlbum");
    r.enabling = TActionEnabling::AlbumOpen;
    return r;
}

MenuRow snapItem()
{
    // There is no action and no glyph: this is a checkable item of its own, and choosing it goes
    // to SnaptoObjects1Click.
    MenuRow r = row("SnaptoObjects1", {}, "Snap to Objects");
    r.checkable = true;
    r.handler = "SnaptoObjects1Click";
    return r;
}

} // namespace

const QList<MenuRow>& mainMenuRows()
{
    // The top-level rows are the menus in menu-bar order. Each child names its action by the
    // object name used in mainActionRows, so renaming an action means renaming it here too. Items
    // carry names apart from their actions (NewAlbum2 for NewAlbum). BrowseURL2 gives its own
    // caption, which replaces the action's caption. DispEXIF, PreviousPage and NextPage have no
    // item in this menu.
    static const QList<MenuRow> rows = {
        menu("File2", "&File",
             {item("NewAlbum2", "NewAlbum"), item("OpenAlbum2", "OpenAlbum"), item("OpenLastAlbum1", "OpenLast"),
              closeAlbumItem(), separator(), item("Quickstart1", "Quickstart"), separator(),
              item("SaveLayout2", "WriteLayout"), separator(), item("SavePageasHTML1", "SaveAsHTML"),
              item("Print2", "PrintPage"), separator(), item("Options1", "ShowOptions"),
              item("ShowTable2", "Showtable"), separator(), item("Exit2", "FileExit1")}),
        menu("Edit2", "&Edit",
             {item("Undo1", "EditUndo1"), separator(), item("Cut1", "EditCut1"), item("Copy1", "EditCopy1"),
              item("Paste1", "EditPaste1"), item("Deleteimages1", "EditDelete1"),
              item("SelectAll1", "EditSelectAll1"), item("Duplicate2", "DuplicateObjects"), separator(),
              item("Edit5", "EditObject")}),
        menu("View1", "&View",
             {snapItem(), item("ShowFullscreen1", "ShowFull"),
              separator(), item("Properties1", "ShowProps")}),
        menu("Page2", "&Layout",
             {item("Addphotos1", "AddImages"), item("AddCaptions1", "AddCaptions"), separator(),
              item("InsertPage1", "InsertPage"), item("DeletePage1", "DeletePage")}),
        menu("Bookmarks1", "&Bookmarks", {menu("Goto1", "Goto", {}, "bookmark")}),
        menu("Arrange1", "&Arrange",
             {item("AlignDistribute2", "AlignDistribute"),
              menu("Order1", "Order",
                   {own("ToFront1", "To Front", "tofront", "ToFront1Click"),
                    own("ToBack1", "To Back", "toback", "ToBack1Click"),
                    own("ForwardOne1", "Forward One", "forwardone", "ForwardOne1Click"),
                    own("BackOne1", "Back One", "backone", "BackOne1Click"), separator(),
                    own("Infrontof1", "Infront of..", "infront", "Infrontof1Click"),
                    own("Behind1", "Behind...", "behind", "Behind1Click")},
                   "order")}),
        menu("Help1", "&Help",
             {item("FolivoHelp1", "HelpContents1"), item("opicSearch1", "HelpTopicSearch1"), separator(),
              row("BrowseURL2", "BrowseURL1", "Folivo Homepage"), item("BrowseURL41", "BrowseURL4"),
              separator(), own("About1", "About...", "about", "About1Click")}),
    };
    return rows;
}

const QList<MenuRow>& objectMenuRows()
{
    // This is the menu shown over a page object. Its items link to actions that the main menu also
    // uses, except DispEXIF, which appears only here. Their enabling therefore follows the same
    // action rules.
    static const QList<MenuRow> rows = {
        item("AlignDistribute1", "AlignDistribute"), item("Item11", "EditObject"), separator(),
        item("Duplicate1", "DuplicateObjects"),      item("Delete1", "EditDelete1"), separator(),
        // F11 belongs to the View menu's "Object Inspector" item only.
        hiddenShortcutItem("ShowProps1", "ShowProps"), item("DisplayEXIF1", "DispEXIF"),
    };
    return rows;
}
