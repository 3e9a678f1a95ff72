#include "caption/rendercaption.h"

#include "caption/captionfont.h"
#include "platform/rounding.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace {

// Text is laid out at this em size in pixels and scaled to the cell height
// afterwards, so that any cell height gets exact glyph positions.
constexpr int ReferenceEm = 1024;
constexpr int MaxCellHeight = TRasterBitmap::MaxDimension;
// No caption is drawn larger than this on any canvas (42 m at 600 dpi).
constexpr double MaxCaptionSide = 1e6;

int be16(const QByteArray& table, int offset)
{
    return qFromBigEndian<qint16>(table.constData() + offset);
}

int beU16(const QByteArray& table, int offset)
{
    return qFromBigEndian<quint16>(table.constData() + offset);
}

// The vertical metrics of the caption's face at the reference size, in
// pixels, y growing downwards from the baseline.
struct FaceMetrics
{
    double ascent = 0, descent = 0;             // the cell is ascent + descent high
    double underlineTop = 0, underlineSize = 0; // below the baseline
    double strikeTop = 0, strikeSize = 0;       // strikeTop is above the baseline, so negative

    explicit FaceMetrics(const QRawFont& raw)
    {
        const double k = raw.unitsPerEm() > 0 ? ReferenceEm / raw.unitsPerEm() : 1.0;
        const QByteArray os2 = raw.fontTable("OS/2");
        const QByteArray hhea = raw.fontTable("hhea");
        const QByteArray post = raw.fontTable("post");
        // Windows sizes a line by the face's Windows ascent and descent.
        if (os2.size() >= 78 && beU16(os2, 74) + beU16(os2, 76) > 0) {
            ascent = beU16(os2, 74) * k;
            descent = beU16(os2, 76) * k;
        } else if (hhea.size() >= 8 && be16(hhea, 4) - be16(hhea, 6) > 0) {
            ascent = be16(hhea, 4) * k;
            descent = -be16(hhea, 6) * k;
        } else {
            ascent = raw.ascent();
            descent = raw.descent();
        }
        if (ascent + descent <= 0) {
            ascent = ReferenceEm * 0.9;
            descent = ReferenceEm * 0.2;
        }
        if (post.size() >= 12 && be16(post, 10) > 0) {
            underlineSize = be16(post, 10) * k;
            underlineTop = -be16(post, 8) * k - underlineSize / 2;
        } else {
            underlineSize = std::max(1.0, raw.lineThickness());
            underlineTop = raw.underlinePosition() - underlineSize / 2;
        }
        if (os2.size() >= 30 && be16(os2, 26) > 0) {
            strikeSize = be16(os2, 26) * k;
            strikeTop = -be16(os2, 28) * k;
        } else {
            strikeSize = underlineSize;
            strikeTop = -ascent / 3;
        }
    }
};

// Glyph outlines at the reference size, kept once made: laying a glyph's
// outline out is the costly part of drawing text as outlines.
class GlyphOutlines
{
public:
    QPainterPath outline(const QRawFont& raw, const QString& face, quint32 glyph)
    {
        const QPair<QString, quint32> key(face, glyph);
        std::lock_guard lock(m_mutex);
        auto it = m_paths.constFind(key);
        if (it != m_paths.constEnd())
            return *it;
        if (m_paths.size() >= MaxKept)
            m_paths.clear();
        const QPainterPath path = raw.pathForGlyph(glyph);
        m_paths.insert(key, path);
        return path;
    }

    // Identifies a font file: its names and its header table (dates and checksum).
    static QString faceKey(const QRawFont& raw)
    {
        return raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|')
             + QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()))
             + QLatin1Char('|') + QString::fromLatin1(raw.fontTable("head").toHex());
    }

private:
    static constexpr qsizetype MaxKept = 20000;
    std::mutex m_mutex;
    QHash<QPair<QString, quint32>, QPainterPath> m_paths;
};

GlyphOutlines& glyphOutlines()
{
    static GlyphOutlines outlines;
    return outlines;
}

// One line of a caption at the reference size, its baseline at y = 0.
struct LaidLine
{
    // Each glyph's outline in place. Glyphs are filled one by one: the
    // rasteriser is many times faster on a glyph than on a whole line's
    // outline in one path.
    std::vector<QPainterPath> glyphs;
    std::vector<QRectF> rules; // underline and strike-out
};

// A caption laid out at a scale: its lines at the reference size and its
// size in pixels.
class CaptionLayout
{
public:
    // maxSide: the largest width or height the target takes.
    CaptionLayout(const TCaption& caption, double scale, double maxSide)
    {
        if (!(scale > 0) || !std::isfinite(scale))
            throw std::invalid_argument("A caption's scale must be a positive number.");
        m_cell = CaptionCellHeight(caption.Font, scale);
        // The height is known before any line is laid out.
        const double h = double(m_cell) * double(caption.Lines.size());
        if (h > maxSide)
            throw tooLarge(0, h);
        m_color = CaptionQColor(caption.Font.Color);
        m_back = CaptionQColor(caption.BackColor);

        QFont font = CaptionQFont(caption.Font);
        font.setPixelSize(ReferenceEm);
        font.setUnderline(false);
        font.setStrikeOut(false);
        const FaceMetrics metrics(QRawFont::fromFont(font));
        m_scale = m_cell / (metrics.ascent + metrics.descent);
        m_ascent = metrics.ascent * m_scale;

        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        option.setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));

        const double margin = layLine(QStringLiteral("W"), font, option, nullptr);
        double widest = 0;
        for (const std::string& text : caption.Lines) {
            LaidLine line;
            const double advance = layLine(QString::fromStdString(text), font, option, &line);
            // A rule is at least one pixel thick.
            const double minimum = 1.0 / m_scale;
            if (caption.Font.Underline && advance > 0)
                line.rules.emplace_back(0, metrics.underlineTop, advance, std::max(minimum, metrics.underlineSize));
            if (caption.Font.StrikeOut && advance > 0)
                line.rules.emplace_back(0, metrics.strikeTop, advance, std::max(minimum, metrics.strikeSize));
            widest = std::max(widest, advance + margin);
            m_lines.push_back(std::move(line));
        }
        const double w = widest * m_scale;
        if (w > maxSide)
            throw tooLarge(w, h);
        m_size = QSize(caption.Lines.empty() ? 0 : roundEven(w), int(h));
    }

    QSize size() const { return m_size; }

    void draw(QPainter& painter, int left, int top) const
    {
        const QRect r(QPoint(left, top), m_size);
        if (r.isEmpty())
            return;
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
        painter.fillRect(r, m_back);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        const QTransform device = painter.transform();
        for (size_t i = 0; i < m_lines.size(); ++i) {
            QTransform t;
            t.translate(left, top + double(m_cell) * double(i) + m_ascent);
            t.scale(m_scale, m_scale);
            painter.setTransform(t * device);
            for (const QPainterPath& glyph : m_lines[i].glyphs)
                painter.drawPath(glyph);
            for (const QRectF& rule : m_lines[i].rules)
                painter.drawRect(rule);
        }
        painter.restore();
    }

private:
    static std::runtime_error tooLarge(double w, double h)
    {
        const auto side = [](double v) { return v > 0 ? std::to_string(int64_t(v)) : std::string("?"); };
        return std::runtime_error("The caption is too large to render at this scale (" + side(w) + " x " + side(h)
                                  + " pixels).");
    }

    // Lays one line out; returns its advance width at the reference size and,
    // when line is given, puts its glyphs' outlines there.
    static double layLine(QString text, const QFont& font, const QTextOption& option, LaidLine* line)
    {
        // A caption line is one line: separators inside it are blanks.
        text.replace(QChar::LineSeparator, QLatin1Char(' ')).replace(QChar::ParagraphSeparator, QLatin1Char(' '));
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        layout.endLayout();
        if (!laid.isValid())
            return 0;
        if (!line)
            return laid.horizontalAdvance();

        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QString face = GlyphOutlines::faceKey(raw);
            // Faces without a bold or italic of their own get them drawn.
            const bool embolden = font.bold() && raw.weight() < QFont::DemiBold;
            const bool slant = font.italic() && raw.style() == QFont::StyleNormal;
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                QPainterPath outline = glyphOutlines().outline(raw, face, glyphs[g]);
                if (outline.isEmpty())
                    continue;
                QTransform t;
                t.translate(positions[g].x(), positions[g].y() - laid.ascent());
                if (slant)
                    t.shear(-0.2, 0);
                outline = t.map(outline);
                if (embolden) {
                    outline.setFillRule(Qt::WindingFill);
                    outline.addPath(outline.translated(ReferenceEm / 40.0, 0));
                }
                line->glyphs.push_back(std::move(outline));
            }
        }
        return laid.horizontalAdvance();
    }

    int m_cell = 0;
    double m_scale = 1;  // pixels per reference pixel
    double m_ascent = 0; // from the top of a cell to its baseline, in pixels
    QColor m_color, m_back;
    std::vector<LaidLine> m_lines;
    QSize m_size;
};

// Adds the file's name to a failure to render it.
template <class F>
auto forFile(const std::string& fileName, F&& f)
{
    try {
        return f(ReadCaptionFile(fileName));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(fileName + ": " + e.what());
    }
}

} // namespace

int CaptionCellHeight(const TCaptionFont& Font, double Scale)
{
    const double cell = (Font.Size >= 1 ? Font.Size : 10) * Scale;
    if (!(cell <= MaxCellHeight))
        throw std::runtime_error("The caption's font is too large to render at this scale.");
    return std::max(1, roundEven(cell));
}

QSize CaptionSize(const TCaption& Caption, double Scale)
{
    return CaptionLayout(Caption, Scale, MaxCaptionSide).size();
}

void RenderCaption(const TCaption& Caption, TRasterBitmap& Bitmap, double Scale)
{
    const CaptionLayout layout(Caption, Scale, TRasterBitmap::MaxDimension);
    const QSize size = layout.size();
    if (!TRasterBitmap::sizeAllowed(size.width(), size.height()))
        throw std::runtime_error("The caption is too large to render at this scale (" + std::to_string(size.width())
                                 + " x " + std::to_string(size.height()) + " pixels).");
    Bitmap.allocate(size.width(), size.height(), TPixelFormat::pf24bit, false);
    if (Bitmap.empty())
        return;
    // Qt paints 32-bit pixels several times faster than 24-bit ones; the
    // bitmap takes them over row by row.
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        layout.draw(painter, 0, 0);
    }
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* to = Bitmap.scanLine(y);
        for (int x = 0; x < size.width(); ++x, to += 3) {
            to[0] = uint8_t(qBlue(from[x]));
            to[1] = uint8_t(qGreen(from[x]));
            to[2] = uint8_t(qRed(from[x]));
        }
    }
}

QRect RenderCaption(const TCaption& Caption, QPainter& Canvas, double Scale, int Top, int Left)
{
    const CaptionLayout layout(Caption, Scale, MaxCaptionSide);
    layout.draw(Canvas, Left, Top);
    return QRect(QPoint(Left, Top), layout.size());
}

void RenderCaption(const std::string& FileName, TRasterBitmap& Bitmap, double Scale)
{
    forFile(FileName, [&](const TCaption& c) { RenderCaption(c, Bitmap, Scale); });
}

QRect RenderCaption(const std::string& FileName, QPainter& Canvas, double Scale, int Top, int Left)
{
    return forFile(FileName, [&](const TCaption& c) { return RenderCaption(c, Canvas, Scale, Top, Left); });
}
