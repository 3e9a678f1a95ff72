// The HTML export: every file of an album exported from folivo-cli's album,
// compared byte for byte with files written by hand, and read back by djpeg
// and xmllint.
#include "output/render/htmlexport.h"
#include "tests/output/outputtest.h"

#include "platform/paths.h"

#include <QDir>

#include <algorithm>

namespace {

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const QString& n : QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name))
        names.push_back(n.toStdString());
    return names;
}

// "WIDTH HEIGHT" of a JPEG as djpeg decodes it.
std::string djpegSize(const std::string& file)
{
    const ToolResult r = runTool("djpeg -pnm " + shellQuote(file) + " 2>/dev/null | head -c 20");
    if (r.out.size() < 3 || r.out.substr(0, 3) != "P6\n")
        return "not decoded";
    const size_t end = r.out.find('\n', 3);
    return r.out.substr(3, end - 3);
}

class HtmlExportTest : public HolidayAlbum
{
protected:
    // The settings of the site every test starts from: the wizard's
    // defaults with separate photo pages, the title Holiday, index.html before
    // page 1, a footer and one page more than the album has.
    THtmlExportSettings site()
    {
        THtmlExportSettings s;
        s.AlbumTitle = "Holiday";
        s.FirstPage = 1;
        s.LastPage = 4;
        s.PhotoPages = true;
        s.Destination = dir.file("site");
        s.FooterText = "(c) 2026 Ann";
        s.PageBeforeFirst = "index.html";
        return s;
    }

    std::vector<std::string> run(const THtmlExportSettings& s)
    {
        makeDirectories(s.Destination);
        std::vector<std::string> log;
        THtmlExport e(data, s);
        e.OnLog = [&](const std::string& line) { log.push_back(line); };
        e.RunExport();
        return log;
    }
};

TEST_F(HtmlExportTest, SiteFilesAreTheExpectedBytes)
{
    const std::vector<std::string> log = run(site());
    const std::string D = dir.file("site") + "/";
    const std::string expected = testDataDir() + "/output/site/";
    // The photo copies and photo pages are written while the page file is,
    // so the log shows them between a page file and the next page picture;
    // the photo on pages 1 and 3 is written twice, page 4 (no record) never.
    EXPECT_EQ(log, (std::vector<std::string>{
                       D + "pageimage1.jpg", D + "page1.htm", D + "00000001.jpg", D + "zoom00000001.htm",
                       D + "pageimage2.jpg", D + "page2.htm", D + "00000003.jpg", D + "zoom00000003.htm",
                       D + "pageimage3.jpg", D + "page3.htm", D + "00000004.jpe", D + "zoom00000004.htm",
                       D + "00000001.jpg", D + "zoom00000001.htm"}));
    // No copy of the .jpe photo: nothing writes that extension.
    EXPECT_EQ(filesIn(D), (std::vector<std::string>{"00000001.jpg", "00000003.jpg", "page1.htm", "page2.htm",
                                                    "page3.htm", "pageimage1.jpg", "pageimage2.jpg",
                                                    "pageimage3.jpg", "zoom00000001.htm", "zoom00000003.htm",
                                                    "zoom00000004.htm"}));
    for (const std::string& name : filesIn(expected))
        EXPECT_EQ(readFileBytes(D + name), readFileBytes(expected + name)) << name;
    for (const char* picture : {"pageimage1.jpg", "pageimage2.jpg", "pageimage3.jpg"})
        EXPECT_EQ(djpegSize(D + picture), "800 566") << picture;
    EXPECT_EQ(djpegSize(D + "00000001.jpg"), "200 150");
    EXPECT_EQ(djpegSize(D + "00000003.jpg"), "150 200");
    // The page pictures are progressive JPEGs at the chosen quality.
    TRasterBitmap b;
    TRasterIO io;
    io.SetAttachedBitmap(&b);
    io.LoadFromFile(D + "pageimage1.jpg");
    EXPECT_TRUE(io.FileInfo().Progressive);
}

TEST_F(HtmlExportTest, DefaultSettingsWriteNoMapAndEndWithNoMorePages)
{
    THtmlExportSettings s;
    s.Destination = dir.file("plain");
    run(s);
    const std::string D = s.Destination + "/";
    EXPECT_EQ(filesIn(D), (std::vector<std::string>{"page1.htm", "page2.htm", "page3.htm", "pageimage1.jpg",
                                                    "pageimage2.jpg", "pageimage3.jpg"}));
    EXPECT_EQ(readFileBytes(D + "page3.htm"), readFileBytes(testDataDir() + "/output/plain/page3.htm"));
    const std::string page1 = readFileBytes(D + "page1.htm");
    EXPECT_NE(page1.find("<a href=\"\">Previous Page</a>\r\n"), std::string::npos);
    EXPECT_NE(page1.find("<a href=\"page2.htm\">Next Page</a>\r\n"), std::string::npos);
}

TEST_F(HtmlExportTest, PagesReadByXmllintWithoutErrorsOfOurOwn)
{
    run(site());
    const std::string D = dir.file("site") + "/";
    for (const std::string& name : filesIn(D)) {
        if (extensionOf(name) != ".htm")
            continue;
        const ToolResult r = runTool("xmllint --html --noout " + shellQuote(D + name) + " 2>&1");
        // The pages open a <center> before the table and never
        // close it; that is the one complaint, and only on the line of
        // </body>.
        std::string rest = r.out;
        const std::string unclosed = "HTML parser error : Opening and ending tag mismatch: body and center\n"
                                     "</body>\n       ^\n";
        const size_t at = rest.find(unclosed);
        if (at != std::string::npos)
            rest.erase(rest.rfind('\n', at) + 1, at + unclosed.size() - (rest.rfind('\n', at) + 1));
        EXPECT_EQ(rest, "") << name;
    }
}

TEST_F(HtmlExportTest, FailuresStopWithClearMessages)
{
    THtmlExportSettings s = site();
    s.Destination = dir.file("missing");
    THtmlExport e(data, s);
    try {
        e.RunExport();
        FAIL() << "no error";
    } catch (const std::exception& x) {
        EXPECT_EQ(std::string(x.what()), "Cannot create file " + dir.file("missing") + "/pageimage1.jpg");
    }
    for (const auto& [text, value] : {std::pair{"1", 1}, {" 12 ", 12}, {"-3", -3}, {"+7", 7}})
        EXPECT_EQ(ExportInteger(text), value) << text;
    for (const char* text : {"", "abc", "1.5", "12x", "99999999999"}) {
        try {
            ExportInteger(text);
            FAIL() << text;
        } catch (const std::invalid_argument& x) {
            EXPECT_EQ(std::string(x.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
    s = site();
    s.PageWidth = 0;
    EXPECT_THROW(THtmlExport(data, s).RunExport(), std::invalid_argument);
    s = site();
    s.Destination.clear();
    EXPECT_THROW(THtmlExport(data, s).RunExport(), std::invalid_argument);
}

} // namespace

namespace {

TEST_F(HtmlExportTest, CommandLineWritesTheSameSite)
{
    const std::string out = dir.file("cli site");
    const ToolResult r = folivoCli("album export-html " + shellQuote(albumFile) + " --out " + shellQuote(out) +
                                   " --first 1 --last 4 --photos 50 --title Holiday --footer '(c) 2026 Ann'"
                                   " --before index.html");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 6), "Done!\n");
    const std::string expected = testDataDir() + "/output/site/";
    for (const std::string& name : filesIn(expected))
        EXPECT_EQ(readFileBytes(out + "/" + name), readFileBytes(expected + name)) << name;
    EXPECT_EQ(djpegSize(out + "/pageimage3.jpg"), "800 566");

    // Without --last the export ends at the album's last page.
    const ToolResult plain = folivoCli("album export-html " + shellQuote(albumFile) + " --out " + shellQuote(dir.file("p")));
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_EQ(readFileBytes(dir.file("p/page3.htm")), readFileBytes(testDataDir() + "/output/plain/page3.htm"));

    for (const char* bad : {"--out", "--out x --width", "--out x --colour red", "--title T"})
        EXPECT_EQ(folivoCli("album export-html " + shellQuote(albumFile) + " " + std::string(bad)).status, 2) << bad;
    const ToolResult notNumber = folivoCli("album export-html " + shellQuote(albumFile) + " --out x --first one");
    EXPECT_EQ(notNumber.status, 1);
    EXPECT_NE(notNumber.out.find("'one' is not a valid integer value"), std::string::npos) << notNumber.out;
}

} // namespace

namespace {

// What headless Chromium finds on a copy of an exported page: for every area
// of the image map, the element at the centre of its photo as the picture is
// shown (scaled to the window), then whether the page is wider than the
// window, the picture's shown width and the file it was taken from.
std::string probeInChromium(const std::string& page, int width, int scale)
{
    std::string html = readFileBytes(page);
    const std::string probe =
        "<script>window.addEventListener('load', function () {"
        " var img = document.querySelector('img[usemap]'); var r = img.getBoundingClientRect();"
        " var k = r.width / img.naturalWidth; var out = [];"
        " document.querySelectorAll('area').forEach(function (a) {"
        "  var c = a.getAttribute('data-coords').split(',').map(Number);"
        "  var e = document.elementFromPoint(r.left + (c[0] + c[2]) / 2 * k, r.top + (c[1] + c[3]) / 2 * k);"
        "  out.push(e ? e.tagName + ' ' + (e.getAttribute('href') || '') : 'nothing'); });"
        " out.push('wider ' + (document.documentElement.scrollWidth > window.innerWidth));"
        " out.push('shown ' + Math.round(r.width) + ' ' + img.currentSrc.split('/').pop());"
        " document.body.setAttribute('data-probe', out.join(';')); });</script>";
    html.insert(html.rfind("</body>"), probe + "\r\n");
    const std::string copy = page.substr(0, page.rfind('/') + 1) + "probe.htm";
    std::FILE* f = std::fopen(copy.c_str(), "wb");
    std::fwrite(html.data(), 1, html.size(), f);
    std::fclose(f);
    const ToolResult r = runTool("timeout 120 chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars"
                                 " --window-size=" + std::to_string(width) + ",900 --force-device-scale-factor=" +
                                 std::to_string(scale) + " --virtual-time-budget=5000 --dump-dom " +
                                 shellQuote("file://" + copy) + " 2>/dev/null");
    const size_t at = r.out.find("data-probe=\"");
    if (at == std::string::npos)
        return "no probe result (status " + std::to_string(r.status) + ")";
    return r.out.substr(at + 12, r.out.find('"', at + 12) - at - 12);
}

TEST_F(HtmlExportTest, ResponsivePagesKeepTheMapRightInChromium)
{
    THtmlExportSettings s = site();
    s.Responsive = true;
    s.Destination = dir.file("responsive");
    run(s);
    const std::string D = s.Destination + "/";
    // Round(1600 x 210 / 297): the page's own proportion, shown in the
    // 800 x 566 box.
    EXPECT_EQ(djpegSize(D + "pageimage3@2x.jpg"), "1600 1131");
    const std::string page3 = readFileBytes(D + "page3.htm");
    EXPECT_NE(page3.find("<meta name=\"viewport\""), std::string::npos);
    EXPECT_NE(page3.find(" srcset=\"pageimage3.jpg 1x, pageimage3@2x.jpg 2x\""), std::string::npos);
    EXPECT_NE(readFileBytes(D + "zoom00000003.htm").find(" loading=\"lazy\">"), std::string::npos);

    // A phone-sized window with two pixels to a point, and a desktop.
    const std::string phone = probeInChromium(D + "page3.htm", 500, 2);
    EXPECT_EQ(phone.substr(0, phone.find(";wider")), "AREA zoom00000004.htm;AREA zoom00000001.htm");
    EXPECT_NE(phone.find("wider false"), std::string::npos) << phone;
    EXPECT_NE(phone.find("@2x.jpg"), std::string::npos) << phone;
    const std::string desktop = probeInChromium(D + "page3.htm", 1280, 1);
    EXPECT_EQ(desktop, "AREA zoom00000004.htm;AREA zoom00000001.htm;wider false;shown 800 pageimage3.jpg");
}

} // namespace

namespace {

TEST_F(HtmlExportTest, HeicPhotosAreCopiedAsJpeg)
{
    // A HEIC photo is stored as ".hif" (the name fits the table); its copy
    // is a JPEG, and a WebP photo stored as ".wbp" gets a ".webp" copy.
    const std::string heic = dir.file("photo.heic");
    ASSERT_EQ(runTool("convert " + shellQuote(testDataDir() + "/output/a.jpg") + " " + shellQuote(heic)).status, 0);
    const std::string stored = data.Archiver.StoreFile(1, heic);
    ASSERT_EQ(stored, "00000005.hif");
    const std::pair<const char*, const char*> names[] = {
        {"00000005.HEIC", "00000005.jpg"}, {"00000006.HEIF", "00000006.jpg"}, {"00000007.WEBP", "00000007.webp"},
        {"00000008.HIF", "00000008.jpg"},  {"00000009.wbp", "00000009.webp"}, {"00000010.TIF", "00000010.tif"},
        {"00000011.jpe", "00000011.jpe"},
    };
    for (const auto& [store, copy] : names)
        EXPECT_EQ(THtmlExport::PhotoCopyName(store), copy) << store;
    TPageRenderer r(data);
    int w = 0, h = 0;
    ASSERT_TRUE(r.ResampleImage(stored, dir.file("00000005.jpg"), 50, w, h));
    EXPECT_EQ(djpegSize(dir.file("00000005.jpg")), "200 150");
}

} // namespace

#include "output/render/pdfalbum.h"
#include "tests/support/filesizelimit.h"

namespace {

TEST_F(HtmlExportTest, FullDiskLeavesNoCutOffFile)
{
    THtmlExportSettings s = site();
    makeDirectories(s.Destination);
    const std::string page = s.Destination + "/zoom00000001.htm";
    const std::string pdf = dir.file("album.pdf");
    {
        FileSizeLimit full(600);
        THtmlExport e(data, s);
        TfvHTMLPage rec;
        rec.PrevURL = "page1.htm";
        try {
            e.WritePhotoPage("00000001.jpg", rec, 200, 150);
            FAIL() << "no error";
        } catch (const std::runtime_error& x) {
            EXPECT_EQ(std::string(x.what()).rfind("Cannot write file " + page + ": ", 0), 0u) << "[" << x.what() << "]";
        }
        EXPECT_THROW(WriteAlbumPdf(data, pdf, 1, 3), std::runtime_error);
    }
    EXPECT_FALSE(fileExists(page));
    EXPECT_FALSE(fileExists(pdf));
}

} // namespace
