#pragma once
// The HTML export: a range of album pages as a small web site in one folder.
// For every page a JPEG picture of the whole page and an HTML page showing it
// with "Previous Page" and "Next Page" links; on request, for every photo on
// the page a copy resampled to a percentage, in the format of its extension,
// with an HTML page of its own, reached through a client-side image map on
// the page picture. The wizard "HTML Export" and folivo-cli album export-html
// both run THtmlExport.
//
// Files written into the destination folder D (n in decimal):
//   page picture  PageImageRoot + n + ".jpg"       pageimage1.jpg
//   page file     PageFileRoot + n + ".htm"        page1.htm
//   photo copy    the store name lower-cased       00000012.jpg
//                 (a HEIF photo's copy is a JPEG ending in ".jpg", a WebP
//                 photo stored as ".wbp" gets ".webp")
//   photo page    ZoomedPageName + the copy's name up to its first "." + ".htm"
//                                                  zoom00000012.htm
// Every HTML line ends in CR LF. The lines are fixed, byte for byte, because
// sites made by earlier exports are edited and linked by hand: texts the user
// gives (title, bookmarks, footer) and file names are written as they are,
// without HTML escaping, so they may carry intended markup.
//
// Failure rules: a page without a page record is skipped (nothing written or
// logged) while its neighbours still link to its page file; a photo copy that
// cannot be made is skipped, while its area line and photo page are written
// (the photo page then states the size the copy would have had, computed from
// the record's full-size pixels). A file that cannot be created stops the
// export with "Cannot create file <name>"; files written before stay.
//
// The responsive choice (off by default, so the fixed bytes stay as they
// are) adds to the same pages a viewport, pictures that scale to the window
// with the image map kept right by a small script, a 2x page picture
// (PageImageRoot + n + "@2x.jpg") in srcset, and lazy loading of photo pages'
// pictures.

#include "output/render/pagerender.h"

#include <functional>
#include <string>

// The address of the program's home page, named in every exported page's
// "Created with" row and in the About box.
extern const char* const HomePageAddress;

struct THtmlExportSettings
{
    std::string AlbumTitle;              // T
    int FirstPage = 1;
    int LastPage = 3;
    int PageWidth = 800;                 // pixels
    int JPEGQuality = 50;                // of page pictures
    int Border = 0;                      // 0 none, 1 a one-pixel black frame around each photo
    bool PhotoPages = false;             // separate pages for each photo, and the image map
    int Percent = 50;                    // photo copies, percent of the stored photo's width
    std::string ZoomedPageName = "zoom";
    std::string Destination;             // the folder; must not be empty
    std::string PageFileRoot = "page";
    std::string PageImageRoot = "pageimage";
    std::string FooterText;              // C
    std::string PageBeforeFirst;         // "Previous Page" target of the first page
    std::string PageAfterLast;           // "Next Page" target of the last page
    bool Responsive = false;
};

// Converts a field's text as the wizard's integer fields are read: blanks
// around the number allowed; anything else raises
// "'<text>' is not a valid integer value".
int ExportInteger(const std::string& Text);

// The record handed to each page export.
struct TfvHTMLPage
{
    std::string PrevURL;
    std::string NextURL;
    std::string AlbumTitle;
    int PageNumber = 0;
    std::string FooterText;
};

class THtmlExport
{
public:
    THtmlExport(TAlbumData& Data, const THtmlExportSettings& Settings);

    // Each file name (with its folder) just before it is written.
    std::function<void(const std::string& Line)> OnLog;

    // Exports FirstPage to LastPage (nothing when LastPage < FirstPage).
    // Raises on a file that cannot be created or written, a destination that
    // is missing, and settings out of range.
    void RunExport();

    // One page; false when the page has no record and was skipped.
    bool ExportPage(const TfvHTMLPage& Rec);

    // Writes the photo page of photo copy F and returns its name.
    std::string WritePhotoPage(const std::string& F, const TfvHTMLPage& Rec, int Width, int Height);

    // The name of the photo copy of a stored photo.
    static std::string PhotoCopyName(const std::string& StoreName);

    TPageRenderer Renderer;
    // Writes the page pictures with the export's JPEG settings; the
    // renderer's RasterIO1 keeps the program's defaults for the photo copies.
    TRasterIO PageIO;

private:
    void log(const std::string& Line);
    std::string dest(const std::string& Name) const { return m_dest + Name; }
    void savePagePicture(TRasterBitmap& Bitmap, const std::string& FileName);
    std::string areaLine(const std::string& Entry, const TfvHTMLPage& Rec, const std::string& PageName,
                         double Scale);

    THtmlExportSettings m_s;
    std::string m_dest;
};
