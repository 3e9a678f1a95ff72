#include "app/actiontable.h"

const char* const HomePageAddress = "https://folivo.example.org/";
const char* const SupportMailAddress = "support@folivo.example.org";

const QList<ActionRow>& mainActionRows()
{
    static const QList<ActionRow> rows = {
        {"NewAlbum", "File", "New Album...", "New Album...", "", "newalbum"},
        {"OpenAlbum", "File", "Open Album...", "Open Album...", "", "openalbum"},
        {"OpenLast", "File", "Open Last Album", "", "", "openlast"},
        {"CloseAlbum", "File", "Close Album", "Close Album", "", "closealbum"},
        {"Quickstart", "File", "Quickstart...",
         "Quickstart opens a demo album ready for use, displays the image browser so that you can "
         "immediately start adding images.",
         "", "quickstart"},
        {"WriteLayout", "File", "Save Layout", "Save Layout", "", "save"},
        {"SaveAsHTML", "File", "Export Page(s) as HTML...", "Save Page as HTML", "", "html"},
        {"PrintPage", "File", "Print Page(s)...", "Print Page(s)...", "", "print"},
        {"ShowOptions", "File", "Options...", "Options...", "", "options"},
        {"Showtable", "File", "Show Data Table...", "Show Data Table...", "", "table"},
        {"FileExit1", "File", "E&xit", "Exit|Quits the application", "", "exit"},
        {"EditUndo1", "Edit", "&Undo", "Undo|Reverts the last action", "Ctrl+Z", "undo"},
        {"EditCut1", "Edit", "Cu&t", "Cut|Cuts the selection and puts it on the Clipboard", "Ctrl+X", "cut"},
        {"EditCopy1", "Edit", "&Copy", "Copy|Copies the selection and puts it on the Clipboard", "Ctrl+C", "copy"},
        {"EditPaste1", "Edit", "&Paste", "Paste|Inserts Clipboard contents", "Ctrl+V", "paste"},
        {"EditDelete1", "Edit", "&Delete", "Delete|Erases the selection", "Ctrl+Del", "delete"},
        {"EditSelectAll1", "Edit", "Select &All", "Select All|Selects the entire document", "Ctrl+A", "selectall"},
        {"DuplicateObjects", "Edit", "Duplicate Object(s)", "Duplicate Object(s)", "Ctrl+D", "duplicate"},
        {"EditObject", "Edit", "Edit Object...", "Edit Object...", "", "editobject"},
        {"AlignDistribute", "Layout", "Align && Distribute...", "Align & Distribute...", "", "align"},
        {"AddImages", "Layout", "Add Photos...", "Add Photos...", "", "addphotos"},
        {"AddCaptions", "Layout", "Add Captions...", "Add Captions...", "", "addcaptions"},
        {"InsertPage", "Layout", "Insert Page", "Insert Page", "", "insertpage"},
        {"DeletePage", "Layout", "Delete Page", "Delete Page", "", "deletepage"},
        {"ShowProps", "View", "Object Inspector", "Show Object Inspector", "F11", "inspector"},
        {"ShowFull", "View", "Show Fullscreen", "Show Fullscreen", "", "fullscreen"},
        {"DispEXIF", "View", "Display EXIF", "Display EXIF", "", "exif"},
        {"PreviousPage", "View", "", "", "", "previous"},
        {"NextPage", "View", "", "", "", "next"},
        {"HelpContents1", "Help", "&Contents", "Help Contents", "", "help"},
        {"HelpTopicSearch1", "Help", "&Topic Search", "Topic Search", "", "search"},
        {"BrowseURL1", "Internet", "Folivo Homepage", "", "", "homepage"},
        {"BrowseURL4", "Internet", SupportMailAddress, "Send email", "", "mail"},
    };
    return rows;
}

namespace {

MenuRow item(const QString& name, const QString& action)
{
    return MenuRow{name, action, {}, {}, false, {}};
}

MenuRow own(const QString& name, const QString& caption, const QString& glyph)
{
    return MenuRow{name, {}, caption, glyph, false, {}};
}

MenuRow separator()
{
    return MenuRow{"-", {}, {}, {}, false, {}};
}

MenuRow menu(const QString& name, const QString& caption, const QList<MenuRow>& children, const QString& glyph = {})
{
    return MenuRow{name, {}, caption, glyph, false, children};
}

} // namespace

const QList<MenuRow>& mainMenuRows()
{
    static const QList<MenuRow> rows = {
        menu("File2", "&File",
             {item("NewAlbum2", "NewAlbum"), item("OpenAlbum2", "OpenAlbum"), item("OpenLastAlbum1", "OpenLast"),
              item("CloseAlbum2", "CloseAlbum"), separator(), item("Quickstart1", "Quickstart"), separator(),
              item("SaveLayout2", "WriteLayout"), separator(), item("SavePageasHTML1", "SaveAsHTML"),
              item("Print2", "PrintPage"), separator(), item("Options1", "ShowOptions"),
              item("ShowTable2", "Showtable"), separator(), item("Exit2", "FileExit1")}),
        menu("Edit2", "&Edit",
             {item("Undo1", "EditUndo1"), separator(), item("Cut1", "EditCut1"), item("Copy1", "EditCopy1"),
              item("Paste1", "EditPaste1"), item("Deleteimages1", "EditDelete1"),
              item("SelectAll1", "EditSelectAll1"), item("Duplicate2", "DuplicateObjects"), separator(),
              item("Edit5", "EditObject")}),
        menu("View1", "&View",
             {MenuRow{"SnaptoObjects1", {}, "Snap to Objects", {}, true, {}}, item("ShowFullscreen1", "ShowFull"),
              separator(), item("Properties1", "ShowProps")}),
        menu("Page2", "&Layout",
             {item("Addphotos1", "AddImages"), item("AddCaptions1", "AddCaptions"), separator(),
              item("InsertPage1", "InsertPage"), item("DeletePage1", "DeletePage")}),
        menu("Bookmarks1", "&Bookmarks", {menu("Goto1", "Goto", {}, "bookmark")}),
        menu("Arrange1", "&Arrange",
             {item("AlignDistribute2", "AlignDistribute"),
              menu("Order1", "Order",
                   {own("ToFront1", "To Front", "tofront"), own("ToBack1", "To Back", "toback"),
                    own("ForwardOne1", "Forward One", "forwardone"), own("BackOne1", "Back One", "backone"),
                    separator(), own("Infrontof1", "Infront of..", "infront"),
                    own("Behind1", "Behind...", "behind")},
                   "order")}),
        menu("Help1", "&Help",
             {item("FolivoHelp1", "HelpContents1"), item("opicSearch1", "HelpTopicSearch1"), separator(),
              MenuRow{"BrowseURL2", "BrowseURL1", "Folivo Homepage", {}, false, {}}, item("BrowseURL41", "BrowseURL4"),
              separator(), own("About1", "About...", "about")}),
    };
    return rows;
}

const QList<MenuRow>& objectMenuRows()
{
    static const QList<MenuRow> rows = {
        item("AlignDistribute1", "AlignDistribute"), item("Item11", "EditObject"), separator(),
        item("Duplicate1", "DuplicateObjects"),      item("Delete1", "EditDelete1"), separator(),
        // F11 belongs to the View menu's "Object Inspector" item only.
        MenuRow{"ShowProps1", "ShowProps", {}, {}, false, {}, true}, item("DisplayEXIF1", "DispEXIF"),
    };
    return rows;
}
