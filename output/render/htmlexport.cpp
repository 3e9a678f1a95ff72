/*
 * Writes an album's pages as static HTML. Each page gets a JPEG of the rendered page and an .htm
 * file that shows it between Previous/Next links, optionally with an image map whose areas open a
 * page per photo showing a resampled copy. RunExport checks the settings and walks the page range,
 * building each page's links. ExportPage renders and saves the picture through savePagePicture and
 * then writes the page, and WritePhotoPage writes each photo's page. HtmlFile collects a file's
 * lines in memory and writes them in one go on close. ExportInteger turns the wizard's text fields
 * into numbers, and each written path is reported through OnLog.
 */
#include "output/render/htmlexport.h"

#include "album/pagecopy.h"
#include "imaging/rasterio.h"
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

const char* const HomePageAddress = "https://folivo.example.org/";

// Accepts optional blanks around an optional sign and at most ten digits, so stoll cannot
// overflow, and then requires the value to fit an int. Examples: " -42 " gives -42; "2147483648"
// has ten digits but exceeds INT_MAX and raises; "12345678901" has eleven digits and raises; ""
// and "+" raise.
int ExportInteger(const std::string& Text)
{
    const size_t b = Text.find_first_not_of(" \t");
    const size_t e = Text.find_last_not_of(" \t");
    const std::string t = b == std::string::npos ? std::string() : Text.substr(b, e - b + 1);
    size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    bool ok = i < t.size() && t.size() - i <= 10;
    for (size_t k = i; ok && k < t.size(); ++k)
        ok = t[k] >= '0' && t[k] <= '9';
    if (ok) {
        const long long v = std::stoll(t);
        if (v >= INT_MIN && v <= INT_MAX)
            return int(v);
    }
    // The message quotes the text as given, blanks included.
    throw std::invalid_argument("'" + Text + "' is not a valid integer value");
}

namespace {

// Lowers only A to Z; every other byte, non-ASCII ones included, stays as it is.
std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// An HTML file being written: the lines collect in memory, each ended by
// CR LF, and reach the disk in one write.
class HtmlFile
{
public:
    explicit HtmlFile(const std::string& FileName) : m_name(FileName)
    {
        // Binary mode keeps the CR LF endings exactly as line adds them. The file is created, or
        // emptied if it exists, as soon as the object is made.
        m_file = std::fopen(FileName.c_str(), "wb");
        if (!m_file)
            throw std::runtime_error("Cannot create file " + FileName);
    }
    ~HtmlFile()
    {
        // Releases the handle when close was not reached, as when an error leaves a page
        // unfinished; the collected text is then not written.
        if (m_file)
            std::fclose(m_file);
    }
    HtmlFile(const HtmlFile&) = delete;
    HtmlFile& operator=(const HtmlFile&) = delete;

    void line(const std::string& s)
    {
        m_text += s;
        m_text += "\r\n";
    }

    // A write that fails (a full disk) removes the partial file and raises.
    void close()
    {
        const bool written = std::fwrite(m_text.data(), 1, m_text.size(), m_file) == m_text.size();
        // errno is taken before fclose, which may change it, so a failed fwrite reports its own
        // cause.
        const int err = errno;
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!written || !closed) {
            // The partial file is removed so that no half-written page stays in the destination.
            std::remove(m_name.c_str());
            throw std::runtime_error("Cannot write file " + m_name + ": " + std::strerror(written ? errno : err));
        }
    }

private:
    std::string m_name;
    std::FILE* m_file = nullptr;
    std::string m_text;
};

const char* const Doctype = "<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">";
const char* const Body =
    "<body text=\"#000000\" BGCOLOR=\"#FFFFFF\" link=\"#FF0000\" vlink=\"#551A8B\" alink=\"#FF0000\">";
const char* const Table = "<center><table BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"0\">";
const char* const NarrowCell = "<td WIDTH=\"15%\" VALIGN=\"MIDDLE\" ALIGN=\"CENTER\">";
const char* const RowCell = "<TD WIDTH=\"100%\" COLSPAN=\"3\" ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">";

void writeCreatedWithRow(HtmlFile& f)
{
    f.line("<tr>");
    f.line(RowCell);
    f.line("<center>");
    f.line(std::string("<p><font size=-1>Created with <a href=\"") + HomePageAddress +
           "\">Folivo</a></font></center></td>");
    f.line("</tr>");
}

// An empty footer adds no row at all.
void writeFooterRow(HtmlFile& f, const std::string& FooterText)
{
    if (FooterText.empty())
        return;
    f.line("<tr>");
    f.line(RowCell);
    f.line("<center>");
    f.line("<p><font size=-1>" + FooterText + "</font></center></td>");
    f.line("</tr>");
}

// The responsive pages' additions to the head: the layout follows the
// device's width, and pictures shrink to the window keeping their
// proportions.
void writeResponsiveHead(HtmlFile& f)
{
    f.line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    f.line("<style>table{max-width:100%} img{max-width:100%;height:auto}</style>");
}

// An image map counts in the picture's own pixels; when the picture is shown
// smaller, this script scales the areas' coordinates with it.
void writeMapScript(HtmlFile& f, int PictureWidth)
{
    f.line("<script>");
    f.line("(function () {");
    f.line("  var img = document.querySelector('img.folivo-page');");
    f.line("  var areas = document.querySelectorAll('map[name=\"FolivoMap\"] area');");
    f.line("  if (!img) return;");
    // The unscaled coordinates are kept in data-coords, so every resize scales from them and not
    // from values already scaled.
    f.line("  for (var i = 0; i < areas.length; i++) areas[i].setAttribute('data-coords', areas[i].coords);");
    f.line("  function fit() {");
    // Example: a picture 800 wide shown 400 wide gives k = 0.5, so an area 10,20,110,90 becomes
    // 5,10,55,45.
    f.line("    var k = img.clientWidth / " + std::to_string(PictureWidth) + ";");
    f.line("    for (var i = 0; i < areas.length; i++)");
    f.line("      areas[i].coords = areas[i].getAttribute('data-coords').split(',')");
    f.line("        .map(function (v) { return Math.round(v * k); }).join(',');");
    f.line("  }");
    f.line("  window.addEventListener('resize', fit);");
    f.line("  if (img.complete) fit(); else img.addEventListener('load', fit);");
    f.line("})();");
    f.line("</script>");
}

} // namespace

THtmlExport::THtmlExport(TAlbumData& Data, const THtmlExportSettings& Settings)
    : Renderer(Data), m_s(Settings), m_dest(Settings.Destination.empty() ? "" : withTrailingSlash(Settings.Destination))
{
    // Parameters for every page picture saved through PageIO; the quality comes from the settings
    // and is set again in RunExport.
    PageIO.Params.JPEGDCTMethod = TJPEGDCTMethod::jdmFloat;
    PageIO.Params.JPEGSmoothing = 0;
    PageIO.Params.JPEGOptimalHuffman = true;
    PageIO.Params.JPEGProgressive = true;
    PageIO.Params.JPEGColorSpace = TJPEGColorSpace::jcYCbCr;
    PageIO.Params.JPEGQuality = m_s.JPEGQuality;
}

void THtmlExport::log(const std::string& Line)
{
    if (OnLog)
        OnLog(Line);
}

std::string THtmlExport::PhotoCopyName(const std::string& StoreName)
{
    // The name is cut to 99 characters and lowered. Example: "IMG_01.PNG" becomes "img_01.png",
    // then "img_01.jpg" when CopyWrittenAsJpeg holds for it. A name without a dot keeps its whole
    // text with the new extension added, since rfind gives npos.
    std::string F = lowerAscii(StoreName.substr(0, 99));
    if (CopyWrittenAsJpeg(F))
        F = F.substr(0, F.rfind('.')) + ".jpg";
    else if (readerForFile(F) == TRasterFileFormat::WebP && extensionOf(F) != ".webp")
        F = F.substr(0, F.rfind('.')) + ".webp"; // the stored short form is one browsers do not know
    return F;
}

void THtmlExport::RunExport()
{
    // All checks come before any file is written, so a bad setting leaves the destination
    // untouched.
    if (m_s.Destination.empty())
        throw std::invalid_argument("No destination folder is given");
    if (m_s.PageWidth < 1 || m_s.PageWidth > TRasterBitmap::MaxDimension)
        throw std::invalid_argument("The page width must be between 1 and " +
                                    std::to_string(TRasterBitmap::MaxDimension) + " pixels");
    if (m_s.JPEGQuality < 1 || m_s.JPEGQuality > 100)
        throw std::invalid_argument("The JPEG quality must be between 1 and 100");
    if (m_s.PhotoPages && (m_s.Percent < 1 || m_s.Percent > 1000))
        throw std::invalid_argument("The photos can be resampled at 1 to 1000 percent");
    PageIO.Params.JPEGQuality = m_s.JPEGQuality;
    // n is long long, so n + 1 cannot overflow when LastPage is INT_MAX. A FirstPage above
    // LastPage writes nothing.
    for (long long n = m_s.FirstPage; n <= m_s.LastPage; ++n) {
        TfvHTMLPage Rec;
        // Example with FirstPage 1, LastPage 3 and root "page": page 2 links to page1.htm and
        // page3.htm, page 1 back to PageBeforeFirst, and page 3 on to PageAfterLast.
        Rec.PrevURL = n == m_s.FirstPage ? m_s.PageBeforeFirst : m_s.PageFileRoot + std::to_string(n - 1) + ".htm";
        Rec.NextURL = n == m_s.LastPage ? m_s.PageAfterLast : m_s.PageFileRoot + std::to_string(n + 1) + ".htm";
        Rec.AlbumTitle = m_s.AlbumTitle;
        Rec.FooterText = m_s.FooterText;
        Rec.PageNumber = int(n);
        ExportPage(Rec);
    }
}

void THtmlExport::savePagePicture(TRasterBitmap& Bitmap, const std::string& FileName)
{
    PageIO.SetAttachedBitmap(&Bitmap);
    // Detaches the bitmap on every exit, the throw below included, so PageIO never keeps the
    // caller's local bitmap.
    struct Detach
    {
        TRasterIO& io;
        ~Detach() { io.SetAttachedBitmap(nullptr); }
    } detach{PageIO};
    // A page picture carries no markers of a photo read before.
    PageIO.Params.Markers.clear();
    PageIO.SaveToFileJPEG(FileName);
    if (PageIO.Failed())
        throw ERasterError("Cannot write file " + FileName + ": " + PageIO.FailReason());
}

bool THtmlExport::ExportPage(const TfvHTMLPage& Rec)
{
    if (m_dest.empty())
        throw std::invalid_argument("No destination folder is given");
    const int n = Rec.PageNumber;
    TPageData PD;
    // A page without a record writes nothing and returns false; RunExport goes on with the next
    // page.
    if (!Renderer.Data().ReadPageData(n, PD))
        return false;
    const std::string& T = Rec.AlbumTitle;
    const std::string& B = PD.Bookmark;
    // The bare names go into the HTML as relative links; only their dest(...) forms are written to
    // and logged.
    const std::string I = m_s.PageImageRoot + std::to_string(n) + ".jpg";
    const std::string P = m_s.PageFileRoot + std::to_string(n) + ".htm";

    log(dest(I));
    TRasterBitmap picture;
    std::vector<std::string> photos;
    Renderer.RenderPageToBitmap(picture, m_s.PageWidth, n, &photos, m_s.Border);
    // Copied right after the render that filled photos, so entry i is read together with
    // photos[i].
    const std::vector<QSize> fullSizes = Renderer.FullSizes;
    savePagePicture(picture, dest(I));

    log(dest(P));
    HtmlFile f(dest(P));
    f.line(Doctype);
    f.line("<html>");
    f.line("<head>");
    f.line("<meta name=\"author\" content=\"Folivo\">");
    f.line("<meta name=\"generator\" content=\"Folivo HTML Export\">");
    f.line("<meta name=\"keywords\" content=\"Photo, Photos, Foto, Fotos," + T + "," + B + "," + T + " " + B + "\">");
    f.line("<meta name=\"description\" content=\"Folivo, Page showing " + B + " from Album " + T + "\">");
    f.line("<title>" + T + " - " + B + "</title>");
    if (m_s.Responsive)
        writeResponsiveHead(f);
    f.line("</head>");
    f.line(Body);
    if (m_s.PhotoPages) {
        f.line("<map NAME=\"FolivoMap\"> ");
        for (size_t i = 0; i < photos.size(); ++i) {
            const std::string& entry = photos[i];
            // Each entry holds coordinates, a colon, then the stored photo name, as in
            // "10,20,110,90:img.jpg"; without a colon the whole entry is taken as coordinates and
            // the name is empty.
            const size_t colon = entry.find(':');
            const std::string R = entry.substr(0, colon);
            const std::string stored = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
            const std::string F = PhotoCopyName(stored);
            log(dest(F));
            // The size the copy would have: stated on its page also when the
            // copy cannot be made.
            const QSize full = i < fullSizes.size() ? fullSizes[i] : QSize();
            // Example: Percent 50 and a photo 3000 wide give 1500; the max keeps w at least 1,
            // also for an empty size.
            int w = std::max(1, roundEven(double(m_s.Percent) * full.width() / 100.0));
            int h = ProportionalHeight(full.width(), full.height(), w);
            Renderer.ResampleImage(stored, dest(F), m_s.Percent, w, h);
            TfvHTMLPage photoRec;
            photoRec.PrevURL = P;
            photoRec.AlbumTitle = Rec.AlbumTitle;
            photoRec.PageNumber = n;
            photoRec.FooterText = Rec.FooterText;
            // The photo page's Back link returns to this page file.
            const std::string Z = WritePhotoPage(F, photoRec, w, h);
            f.line("<area SHAPE=\"RECT\" COORDS=\"" + R + "\" HREF=\"" + Z + "\" ALT=\"Display this photo full size\">");
        }
        f.line("</map>");
    }
    f.line(Table);
    f.line("<TR>");
    f.line(NarrowCell);
    f.line("<a href=\"" + Rec.PrevURL + "\">Previous Page</a>");
    f.line("</td>");
    f.line(NarrowCell);
    f.line(Rec.NextURL.empty() ? std::string("No more pages.") : "<a href=\"" + Rec.NextURL + "\">Next Page</a>");
    f.line("</td>");
    f.line("<TD VALIGN=\"MIDDLE\" ALIGN=\"CENTER\">");
    f.line("<B><FONT SIZE=\"4\">");
    // Without a bookmark the heading reads Page n.
    f.line(B.empty() ? "Page " + std::to_string(n) : B);
    f.line("</FONT></B></TD>");
    f.line("</TR>");
    f.line("<tr>");
    f.line("<td WIDTH=\"100%\" COLSPAN=\"3\" VALIGN=\"MIDDLE\" ALIGN=\"CENTER\"> ");
    if (m_s.PhotoPages)
        f.line("<img ISMAP SRC=\"" + I +
               "\" BORDER=0 USEMAP=\"#FolivoMap\"  ALT=\"Main image for this page\" ALIGN=\"MIDDLE\"");
    else
        f.line("<img SRC=\"" + I + "\" BORDER=0 ALT=\"Main image for this page\" ALIGN=\"MIDDLE\"");
    // The attributes give the 1x picture's size, also on responsive pages, so the 2x picture shows
    // at the same size.
    const std::string size =
        " WIDTH=\"" + std::to_string(picture.width()) + "\" HEIGHT=\"" + std::to_string(picture.height()) + "\"";
    if (m_s.Responsive) {
        // A picture twice as wide for screens with two pixels to a point.
        const std::string I2 = m_s.PageImageRoot + std::to_string(n) + "@2x.jpg";
        log(dest(I2));
        TRasterBitmap sharp;
        // Width and border are both doubled, so the 2x picture matches the 1x one at twice the
        // density; no photo list is collected this time.
        Renderer.RenderPageToBitmap(sharp, m_s.PageWidth * 2, n, nullptr, m_s.Border * 2);
        savePagePicture(sharp, dest(I2));
        f.line(size + " srcset=\"" + I + " 1x, " + I2 + " 2x\" class=\"folivo-page\">");
    } else {
        f.line(size + ">");
    }
    f.line("</td>");
    f.line("</tr>");
    writeCreatedWithRow(f);
    writeFooterRow(f, Rec.FooterText);
    f.line("</table>");
    // The script is needed only when the picture can show narrower than rendered, and only the
    // responsive style allows that.
    if (m_s.Responsive && m_s.PhotoPages)
        writeMapScript(f, picture.width());
    f.line("</body>");
    f.line("</html>");
    // Until here the page exists only in memory.
    f.close();
    return true;
}

std::string THtmlExport::WritePhotoPage(const std::string& F, const TfvHTMLPage& Rec, int Width, int Height)
{
    if (m_dest.empty())
        throw std::invalid_argument("No destination folder is given");
    // The name is cut at its first dot. Example: root "zoom" and "img.jpg" give zoomimg.htm, and
    // "a.b.jpg" gives zooma.htm.
    const std::string Z = m_s.ZoomedPageName + F.substr(0, F.find('.')) + ".htm";
    log(dest(Z));
    HtmlFile f(dest(Z));
    f.line(Doctype);
    f.line("<html>");
    f.line("<head>");
    f.line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
    f.line("<meta name=\"Author\" content=\"Folivo\">");
    f.line("<meta name=\"GENERATOR\" content=\"Folivo HTML Export\">");
    f.line("<title>" + F + "</title>");
    if (m_s.Responsive)
        writeResponsiveHead(f);
    f.line("</head>");
    f.line(Body);
    f.line(Table);
    f.line("<TR>");
    f.line(NarrowCell);
    f.line("<a href=\"" + Rec.PrevURL + "\">Back</a>");
    f.line("</td>");
    f.line("<TD VALIGN=\"MIDDLE\" ALIGN=\"CENTER\">");
    f.line("<B><FONT SIZE=\"4\">");
    f.line(F);
    f.line("</FONT></B></TD>");
    f.line("</TR>");
    f.line("<tr>");
    f.line("<td COLSPAN=\"2\" VALIGN=\"MIDDLE\" ALIGN=\"CENTER\"> ");
    f.line("<img SRC=\"" + F + "\" BORDER=0 ALT=\"Main image for this page\" ");
    f.line(" WIDTH=\"" + std::to_string(Width) + "\" HEIGHT=\"" + std::to_string(Height) + "\"" +
           (m_s.Responsive ? " loading=\"lazy\">" : ">"));
    f.line("</td>");
    f.line("</tr>");
    writeCreatedWithRow(f);
    writeFooterRow(f, Rec.FooterText);
    f.line("</table>");
    f.line("</body>");
    f.line("</html>");
    f.close();
    return Z;
}
