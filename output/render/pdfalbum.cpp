/*
 * Writes album pages to a PDF file by hand. WriteAlbumPdf walks the pages and uses the page
 * renderer for the record list and photo loading. It feeds PdfFile, which appends numbered objects
 * and remembers each one's byte offset for the cross-reference table written by finish. Object
 * numbers are reserved before their bodies are written, so the catalog and page tree can be
 * written last while pages already point to them. ReadJpegFacts decides whether a stored JPEG goes
 * in as its own bytes; otherwise flateImage stores decoded RGB compressed with zlib.
 */
#include "output/render/pdfalbum.h"

#include "caption/rendercaption.h"
#include "imaging/rasterio.h"
#include "output/render/pagerender.h"
#include "platform/paths.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

bool ReadJpegFacts(const uint8_t* d, size_t n, TJpegFacts& f)
{
    // A JPEG starts with the SOI marker FF D8. The walk then goes segment by segment: an FF byte,
    // a marker byte, and a big-endian length that counts its own two bytes.
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF)
            return false;
        const uint8_t m = d[i + 1];
        // A second FF is padding before a marker, so the walk steps one byte and reads again.
        if (m == 0xFF) { // fill byte
            ++i;
            continue;
        }
        const size_t len = size_t(d[i + 2]) << 8 | d[i + 3];
        // A length that would run past the data ends the walk as not passable, instead of reading
        // beyond the buffer.
        if (len < 2 || i + 2 + len > n)
            return false;
        const uint8_t* seg = d + i + 4;
        // An Adobe segment may declare a colour transform PDF readers treat
        // differently: such files are not passed through.
        if (m == 0xEE && len >= 7 && std::memcmp(seg, "Adobe", 5) == 0)
            return false;
        // SOF0, SOF1 and SOF2 carry precision, height, width and component count in their first
        // six bytes. Only 8-bit, non-empty, 1- or 3-component frames pass; a 3-component frame has
        // length 17 (8 plus 3 bytes per component).
        if (m == 0xC0 || m == 0xC1 || m == 0xC2) {
            if (len < 8)
                return false;
            const int precision = seg[0];
            f.Height = seg[1] << 8 | seg[2];
            f.Width = seg[3] << 8 | seg[4];
            f.Components = seg[5];
            return precision == 8 && f.Width > 0 && f.Height > 0 && (f.Components == 1 || f.Components == 3);
        }
        // C4, C8 and CC fall outside this test, so they are stepped over like any other segment
        // before the frame.
        if ((m >= 0xC3 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) || m == 0xDA || m == 0xD9)
            return false; // another coding process, or scan data before a frame
        i += 2 + len;
    }
    return false;
}

namespace {

// Formats with three decimals, then drops trailing zeros and a bare point: 12.5 prints as 12.5 and
// 3.0 as 3. -0.0001 becomes -0.000, trims to -0, and is returned as 0.
std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ERasterError("Cannot open file " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The PDF file being written: objects appended in order, their offsets kept
// for the cross reference table.
class PdfFile
{
public:
    explicit PdfFile(const std::string& name) : m_name(name)
    {
        // The file is opened and the header written at once, so m_pos, and with it every recorded
        // offset, counts from the file's first byte.
        m_file = std::fopen(name.c_str(), "wb");
        if (!m_file)
            throw std::runtime_error("Cannot create file " + name);
        put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }
    ~PdfFile()
    {
        // Only an unfinished file is still open here; it is deleted so that no truncated PDF is
        // left.
        if (m_file) { // not finished: an error on the way
            std::fclose(m_file);
            std::remove(m_name.c_str());
        }
    }

    // Numbers are handed out in advance so objects can refer forward.
    int reserve()
    {
        // Object numbers start at 1 and equal the position in m_offsets plus one; object 0 is the
        // free entry finish writes first.
        m_offsets.push_back(0);
        return int(m_offsets.size());
    }

    void object(int id, const std::string& body)
    {
        begin(id);
        put(body);
        put("\nendobj\n");
    }

    void stream(int id, const std::string& dict, const char* data, size_t size)
    {
        begin(id);
        put("<<" + dict + " /Length " + std::to_string(size) + ">>\nstream\n");
        put(data, size);
        put("\nendstream\nendobj\n");
    }

    void finish(int catalog)
    {
        // xref is the byte offset of the table itself, which the trailer's startxref points at.
        const long xref = m_pos;
        put("xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n");
        // Entries follow object number, not write order. Each line is exactly 20 bytes: a
        // ten-digit offset, the generation 00000, n, a space and a newline.
        for (long off : m_offsets) {
            char line[24];
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", off);
            put(line);
        }
        put("trailer\n<</Size " + std::to_string(m_offsets.size() + 1) + " /Root " + std::to_string(catalog) +
            " 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
        // If the close fails, the file is deleted and an error raised, naming EIO unless a write
        // error recorded errno.
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!closed || m_failed) {
            std::remove(m_name.c_str());
            throw std::runtime_error("Cannot write file " + m_name + ": " + std::strerror(m_errno ? m_errno : EIO));
        }
    }

private:
    void begin(int id)
    {
        // The offset is taken before the "id 0 obj" line, so the cross-reference entry points at
        // that line.
        m_offsets[size_t(id - 1)] = m_pos;
        put(std::to_string(id) + " 0 obj\n");
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
    void put(const char* data, size_t size)
    {
        if (m_failed)
            return;
        // A short write closes and deletes the file at once. m_file is left null so the destructor
        // does not close it again.
        if (std::fwrite(data, 1, size, m_file) != size) {
            m_failed = true;
            m_errno = errno;
            // A full disk: stop here rather than write on.
            std::fclose(m_file);
            m_file = nullptr;
            std::remove(m_name.c_str());
            throw std::runtime_error("Cannot write file " + m_name + ": " + std::strerror(m_errno));
        }
        m_pos += long(size);
    }

    std::string m_name;
    std::FILE* m_file = nullptr;
    long m_pos = 0;
    std::vector<long> m_offsets;
    bool m_failed = false;
    int m_errno = 0;
};

// An image XObject of a 24-bit bitmap, compressed without loss.
void flateImage(PdfFile& pdf, int id, const TRasterBitmap& b)
{
    // The bitmap stores blue, green, red per pixel and DeviceRGB wants red, green, blue, so each
    // triple is reversed; rows are packed without padding.
    std::string rgb;
    rgb.resize(size_t(b.width()) * b.height() * 3);
    char* out = rgb.data();
    for (int y = 0; y < b.height(); ++y) {
        const uint8_t* row = b.scanLine(y);
        for (int x = 0; x < b.width(); ++x, out += 3) {
            out[0] = char(row[x * 3 + 2]);
            out[1] = char(row[x * 3 + 1]);
            out[2] = char(row[x * 3]);
        }
    }
    // compressBound leaves room for the worst case. compress2 writes the real compressed size back
    // into size, which becomes the stream's length.
    uLongf size = compressBound(uLong(rgb.size()));
    std::string z(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(rgb.data()),
                  uLong(rgb.size()), 6) != Z_OK)
        throw std::runtime_error("Cannot compress a picture for the PDF file");
    pdf.stream(id,
               "/Type /XObject /Subtype /Image /Width " + std::to_string(b.width()) + " /Height " +
                   std::to_string(b.height()) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
               z.data(), size);
}

// Grid of the placement: 1200 per inch.
constexpr double GridPerMM = 1200.0 / 25.4;
// One grid step is 0.06 point. A position of 10 mm becomes 472.44 grid steps, rounded to 472,
// which is 28.32 points.
constexpr double PointsPerGrid = 72.0 / 1200.0;
// 600 dpi expressed per millimetre, about 23.62 caption pixels per millimetre.
constexpr double CaptionScale = 600.0 / 25.4; // caption pixels per millimetre

} // namespace

int WriteAlbumPdf(TAlbumData& Data, const std::string& FileName, int First, int Last,
                  const std::function<void(int Page)>& OnPage)
{
    TPageRenderer renderer(Data);
    PdfFile pdf(FileName);
    // Catalog and page tree are numbered 1 and 2 up front; their bodies are written after every
    // page, once the kids are known.
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    std::vector<int> kids;
    // Keyed by store name, so a photo used on several pages is embedded once and later pages refer
    // to the same object.
    std::map<std::string, int> photoObjects; // stored name -> image object
    int written = 0;
    for (int n = First; n <= Last; ++n) {
        TPageData PD;
        // A page without a page record is skipped before OnPage is called, so OnPage sees only
        // pages that are written.
        if (!Data.ReadPageData(n, PD))
            continue;
        if (OnPage)
            OnPage(n);
        // Page size in points. PDF's origin is the lower left corner, so every top measured from
        // the page's top edge becomes H - top - h.
        const double W = PD.Width * 72 / 25.4, H = PD.Height * 72 / 25.4;
        // The content opens by filling the whole page with the page colour, each channel given as
        // a fraction of 255.
        std::string content = "q " + num(colorRed(PD.Color) / 255.0) + " " + num(colorGreen(PD.Color) / 255.0) +
                              " " + num(colorBlue(PD.Color) / 255.0) + " rg 0 0 " + num(W) + " " + num(H) +
                              " re f Q\n";
        std::string resources;
        int captionNo = 0;
        for (const TPageObject& o : renderer.PageObjects(n)) {
            const std::string F = Data.Archiver.FullPath(1, o.Image);
            int id = 0;
            double w = 0, h = 0, left = 0, top = 0;
            if (o.IsCaption()) {
                TRasterBitmap b;
                RenderCaption(F, b, CaptionScale);
                id = pdf.reserve();
                flateImage(pdf, id, b);
                // A caption uses only its record's position. Its size comes from the rendered
                // bitmap: 600-dpi pixels are turned into millimetres, then into points.
                const TPhotoRect R = PhotoRect(o.Left, o.Top, 0, 0, GridPerMM, GridPerMM, 0, 0);
                left = R.Left * PointsPerGrid;
                top = R.Top * PointsPerGrid;
                w = b.width() / CaptionScale * 72 / 25.4;
                h = b.height() / CaptionScale * 72 / 25.4;
                resources += " /C" + std::to_string(++captionNo) + " " + std::to_string(id) + " 0 R";
                content += "q " + num(w) + " 0 0 " + num(h) + " " + num(left) + " " + num(H - top - h) + " cm /C" +
                           std::to_string(captionNo) + " Do Q\n";
                continue;
            }
            const auto known = photoObjects.find(o.Image);
            if (known != photoObjects.end()) {
                id = known->second;
            } else {
                id = pdf.reserve();
                const std::string bytes = readWhole(F);
                TJpegFacts facts;
                // Both the file-type check and the header walk must agree before the bytes go in
                // unchanged under /DCTDecode.
                if (readerForFile(F) == TRasterFileFormat::JPEG &&
                    ReadJpegFacts(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), facts)) {
                    pdf.stream(id,
                               "/Type /XObject /Subtype /Image /Width " + std::to_string(facts.Width) + " /Height " +
                                   std::to_string(facts.Height) + " /ColorSpace /" +
                                   (facts.Components == 1 ? "DeviceGray" : "DeviceRGB") +
                                   " /BitsPerComponent 8 /Filter /DCTDecode",
                               bytes.data(), bytes.size());
                } else {
                    TRasterBitmap b;
                    // RasterIO1 decodes into the attached bitmap, which is detached right after
                    // the load.
                    renderer.RasterIO1.SetAttachedBitmap(&b);
                    renderer.RasterIO1.LoadFromFile(F);
                    renderer.RasterIO1.SetAttachedBitmap(nullptr);
                    if (renderer.RasterIO1.Failed() || b.empty())
                        throw ERasterError("Cannot load " + F + ": " + renderer.RasterIO1.FailReason());
                    // Other pixel formats are converted first, since flateImage reads three bytes
                    // per pixel.
                    flateImage(pdf, id, b.is24() ? b : b.to24());
                }
                photoObjects[o.Image] = id;
            }
            // Width and height come from the rounded edges, so records that touch on the page also
            // touch in the PDF.
            const TPhotoRect R = PhotoRect(o.Left, o.Top, o.Width, o.Height, GridPerMM, GridPerMM, 0, 0);
            left = R.Left * PointsPerGrid;
            top = R.Top * PointsPerGrid;
            w = (R.Right - R.Left) * PointsPerGrid;
            h = (R.Bottom - R.Top) * PointsPerGrid;
            // Photo resources are named after their object number, so a photo keeps one name on
            // every page.
            resources += " /P" + std::to_string(id) + " " + std::to_string(id) + " 0 R";
            content += "q " + num(w) + " 0 0 " + num(h) + " " + num(left) + " " + num(H - top - h) + " cm /P" +
                       std::to_string(id) + " Do Q\n";
        }
        const int page = pdf.reserve();
        const int stream = pdf.reserve();
        pdf.stream(stream, "", content.data(), content.size());
        pdf.object(page, "<</Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 " + num(W) + " " +
                             num(H) + "] /Contents " + std::to_string(stream) + " 0 R /Resources <</XObject <<" +
                             resources + " >>>>>>");
        kids.push_back(page);
        ++written;
    }
    std::string list;
    for (int k : kids)
        list += std::to_string(k) + " 0 R ";
    pdf.object(pages, "<</Type /Pages /Kids [" + list + "] /Count " + std::to_string(kids.size()) + ">>");
    pdf.object(catalog, "<</Type /Catalog /Pages " + std::to_string(pages) + " 0 R>>");
    // finish raises and removes the file if the close or any write failed.
    pdf.finish(catalog);
    return written;
}
