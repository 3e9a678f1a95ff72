/*
 * Draws the program's glyphs in code rather than loading image files. Each name maps to a painter
 * function that draws on a 16 x 16 grid, and folivoGlyph renders that function at four pixel sizes
 * into one QIcon. Shared helpers draw the recurring parts (a page with a folded corner, a
 * landscape photo, a folder, a corner badge, an arrow) with one ink outline and a fixed palette.
 * Icons are cached by name, including the empty icon returned for an unknown name, so each name is
 * drawn at most once per run.
 */
#include "app/glyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

// Palette shared by all glyphs.
const QColor Ink(0x2b, 0x3a, 0x4a);
const QColor Paper(0xfb, 0xfb, 0xf7);
const QColor Blue(0x3d, 0x7c, 0xc9);
const QColor LightBlue(0xb9, 0xd4, 0xf2);
const QColor Green(0x3a, 0x9a, 0x4a);
const QColor Red(0xd0, 0x44, 0x3a);
const QColor Yellow(0xe8, 0xb8, 0x30);
const QColor Sky(0x8c, 0xc4, 0xf0);
const QColor Grass(0x6a, 0xb0, 0x4c);
const QColor Grey(0x9a, 0xa3, 0xad);

// Every glyph is drawn on a 16 x 16 grid; the painter scales it.
using Painter = std::function<void(QPainter&)>;

// Round joins and caps keep corners and line ends rounded at every size. The default width of 1
// grid unit becomes 3 pixels at size 48.
QPen inkPen(qreal width = 1.0)
{
    QPen p(Ink, width);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// A closed outline in ink, filled.
void shape(QPainter& p, const QPolygonF& points, const QColor& fill)
{
    // closeSubpath joins the last point back to the first, so callers list each corner only once.
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    p.setPen(inkPen());
    p.setBrush(fill);
    p.drawPath(path);
}

void page(QPainter& p, const QRectF& r, const QColor& fill = Paper)
{
    // The fold is 30% of the shorter side: a 10 x 13 page gets a 3-unit fold. The outline cuts the
    // top right corner diagonally, and the two lines after it draw the fold's inner edges.
    const qreal fold = qMin(r.width(), r.height()) * 0.3;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(inkPen());
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void photo(QPainter& p, const QRectF& r)
{
    // The frame is filled with sky first, then the hill and sun are drawn without a pen. The frame
    // outline is drawn again at the end so that the filled hill does not cover its edge.
    p.setPen(inkPen());
    p.setBrush(Sky);
    p.drawRect(r);
    QPainterPath hill;
    hill.moveTo(r.left(), r.bottom());
    hill.lineTo(r.left(), r.bottom() - r.height() * 0.25);
    hill.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45);
    hill.lineTo(r.left() + r.width() * 0.65, r.bottom() - r.height() * 0.3);
    hill.lineTo(r.right() - r.width() * 0.15, r.top() + r.height() * 0.55);
    hill.lineTo(r.right(), r.bottom() - r.height() * 0.2);
    hill.lineTo(r.right(), r.bottom());
    hill.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Grass);
    p.drawPath(hill);
    p.setBrush(Yellow);
    // The sun's diameter is 22% of the height, which is 1.1 units for the 5-unit-high photo in the
    // newalbum glyph.
    const qreal s = r.height() * 0.22;
    p.drawEllipse(QRectF(r.right() - r.width() * 0.3, r.top() + r.height() * 0.15, s, s));
    p.setPen(inkPen());
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

void folder(QPainter& p, const QRectF& r, const QColor& fill = Yellow)
{
    QPainterPath path;
    // The outline runs 1.5 units below the top over the left 35% of the width, rises to the top
    // edge by 45%, and stays on the top edge to the right. A separate line crosses the folder 3
    // units below the top.
    path.moveTo(r.left(), r.top() + 1.5);
    path.lineTo(r.left() + r.width() * 0.35, r.top() + 1.5);
    path.lineTo(r.left() + r.width() * 0.45, r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(inkPen());
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.left(), r.top() + 3), QPointF(r.right(), r.top() + 3));
}

// A small round badge in the lower right corner with a sign on it.
void badge(QPainter& p, const QColor& color, const QString& sign, const QPointF& centre = QPointF(12, 12))
{
    // A paper-coloured ring sets the badge apart from the glyph beneath it. With radius 3.6 around
    // the default centre (12, 12), it reaches 15.6 and stays inside the 16-unit grid.
    p.setPen(QPen(Paper, 1.0));
    p.setBrush(color);
    p.drawEllipse(centre, 3.6, 3.6);
    p.setPen(QPen(Paper, 1.3, Qt::SolidLine, Qt::RoundCap));
    // Any sign other than the five handled here leaves a plain coloured disc.
    if (sign == "+") {
        p.drawLine(centre + QPointF(-2, 0), centre + QPointF(2, 0));
        p.drawLine(centre + QPointF(0, -2), centre + QPointF(0, 2));
    } else if (sign == "-") {
        p.drawLine(centre + QPointF(-2, 0), centre + QPointF(2, 0));
    } else if (sign == "x") {
        p.drawLine(centre + QPointF(-1.6, -1.6), centre + QPointF(1.6, 1.6));
        p.drawLine(centre + QPointF(-1.6, 1.6), centre + QPointF(1.6, -1.6));
    } else if (sign == "clock") {
        p.drawLine(centre, centre + QPointF(0, -2.2));
        p.drawLine(centre, centre + QPointF(1.6, 0.8));
    } else if (sign == "i") {
        p.drawLine(centre + QPointF(0, -0.2), centre + QPointF(0, 2));
        p.drawPoint(centre + QPointF(0, -2));
    }
}

void arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color = Blue, qreal width = 1.8)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(from, to);
    // The head strokes start at the tip and point back along the shaft. l runs from to towards
    // from, and each 3.2-unit stroke is turned 35 degrees to either side of it.
    const QLineF l(to, from);
    QLineF a = l;
    a.setLength(3.2);
    a.setAngle(l.angle() + 35);
    QLineF b = l;
    b.setLength(3.2);
    b.setAngle(l.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

void bigArrow(QPainter& p, bool right)
{
    // The polygon points right with its tip at x 13.5. Mirroring x as 16 - x for the left arrow
    // puts the tip at 2.5, because the grid is 16 units wide.
    QPolygonF points({{2.5, 6}, {8, 6}, {8, 2.5}, {13.5, 8}, {8, 13.5}, {8, 10}, {2.5, 10}});
    if (!right)
        for (QPointF& pt : points)
            pt.setX(16 - pt.x());
    shape(p, points, Blue);
}

void rects(QPainter& p, const QList<QRectF>& rs, const QList<QColor>& fills)
{
    p.setPen(inkPen());
    for (int i = 0; i < rs.size(); ++i) {
        // If there are fewer fills than rectangles, value(i, Paper) fills the extra rectangles
        // with Paper.
        p.setBrush(fills.value(i, Paper));
        p.drawRect(rs[i]);
    }
}

void letterT(QPainter& p, const QRectF& r, const QColor& color = Ink)
{
    // The square cap ends the T's bar and stem flat instead of rounded.
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
}

void globe(QPainter& p, const QPointF& c, qreal rad)
{
    p.setPen(inkPen());
    p.setBrush(LightBlue);
    p.drawEllipse(c, rad, rad);
    p.setBrush(Qt::NoBrush);
    // The inner ellipse at 45% of the width and the two crossing lines are drawn unfilled over the
    // filled disc.
    p.drawEllipse(c, rad * 0.45, rad);
    p.drawLine(c + QPointF(-rad, 0), c + QPointF(rad, 0));
    p.drawLine(c + QPointF(0, -rad), c + QPointF(0, rad));
}

void stackOrder(QPainter& p, bool front, bool oneStep)
{
    // Three sheets; the moved one is blue and sits on top or at the back.
    const QRectF back(1.5, 1.5, 8, 7), mid(4, 4, 8, 7), top(6.5, 6.5, 8, 7);
    if (front) {
        rects(p, {back, mid}, {Paper, Paper});
        rects(p, {top}, {Blue});
    } else {
        rects(p, {back}, {Blue});
        rects(p, {mid, top}, {Paper, Paper});
    }
    // The one-step variants add a short red line: near the top right for forward (drawn at y 1.5)
    // and near the bottom right for back (drawn at y 11.5).
    if (oneStep) {
        p.setPen(QPen(Red, 1.4));
        const qreal y = front ? 3 : 13;
        p.drawLine(QPointF(11.5, y - 1.5), QPointF(14.5, y - 1.5));
    }
}

const QHash<QString, Painter>& painters()
{
    // The keys are the glyph names that the action and menu rows refer to. This static table is
    // built on the first call. Each lambda draws in grid units and assumes render has already
    // scaled the painter so that 16 units span the pixmap.
    static const QHash<QString, Painter> table = {
        {"newalbum", [](QPainter& p) { page(p, QRectF(2.5, 1.5, 10, 13)); photo(p, QRectF(4, 6, 6.5, 5)); badge(p, Green, "+"); }},
        {"openalbum", [](QPainter& p) { folder(p, QRectF(1.5, 3.5, 13, 10)); }},
        {"openlast", [](QPainter& p) { folder(p, QRectF(1.5, 2.5, 12, 9.5)); badge(p, Blue, "clock"); }},
        {"closealbum", [](QPainter& p) { folder(p, QRectF(1.5, 2.5, 12, 9.5), Grey); badge(p, Red, "x"); }},
        {"quickstart", [](QPainter& p) {
             shape(p, {{9.5, 1}, {3.5, 9}, {7.5, 9}, {6, 15}, {12.5, 6.5}, {8.5, 6.5}}, Yellow);
         }},
        {"save", [](QPainter& p) {
             // The blue body is drawn first, then the paper and grey rectangles, so the inner
             // parts lie over the body.
             p.setPen(inkPen());
             p.setBrush(Blue);
             p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
             p.setBrush(Paper);
             p.drawRect(QRectF(4, 1.5, 8, 5));
             p.setBrush(Grey);
             p.drawRect(QRectF(4.5, 9, 7, 5.5));
         }},
        {"html", [](QPainter& p) { page(p, QRectF(1.5, 1.5, 10, 13)); globe(p, QPointF(11, 11), 4); }},
        {"print", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(Paper);
             p.drawRect(QRectF(4, 1.5, 8, 5));
             p.setBrush(Grey);
             p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1, 1);
             p.setBrush(Paper);
             p.drawRect(QRectF(4, 10, 8, 4.5));
             p.setPen(QPen(Green, 1.2));
             p.drawPoint(QPointF(12.5, 8));
         }},
        {"options", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(Grey);
             QPainterPath gear;
             // Eight teeth, one every 45 degrees. Each tooth is a 2.6 x 3 rectangle lying 4 to 7
             // units above the centre, then rotated about (8, 8).
             for (int i = 0; i < 8; ++i) {
                 QTransform t;
                 t.translate(8, 8);
                 t.rotate(i * 45);
                 gear.addPolygon(t.map(QPolygonF(QRectF(-1.3, -7, 2.6, 3))));
             }
             // WindingFill unites the teeth with the 4.8-radius disc. simplified() then merges
             // them into one outline, so the pen draws no seams where a tooth meets the disc.
             gear.addEllipse(QPointF(8, 8), 4.8, 4.8);
             gear.setFillRule(Qt::WindingFill);
             p.drawPath(gear.simplified());
             p.setBrush(Paper);
             p.drawEllipse(QPointF(8, 8), 2, 2);
         }},
        {"table", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(Paper);
             p.drawRect(QRectF(1.5, 2.5, 13, 11));
             p.setBrush(LightBlue);
             p.drawRect(QRectF(1.5, 2.5, 13, 3));
             for (qreal y : {8.5, 11.0})
                 p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
             for (qreal x : {5.5, 10.0})
                 p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
         }},
        {"exit", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(QColor(0xa0, 0x6a, 0x3c));
             p.drawRect(QRectF(2.5, 1.5, 7, 13));
             p.setPen(QPen(Yellow, 1.2));
             p.drawPoint(QPointF(8, 8));
             arrow(p, QPointF(8.5, 8), QPointF(15, 8), Red);
         }},
        {"undo", [](QPainter& p) {
             QPainterPath curve;
             // The curve is two cubic segments. The arrow is drawn separately, with its head at
             // (2.5, 7) beside the curve's start.
             curve.moveTo(4, 6);
             curve.cubicTo(8, 2.5, 14.5, 4, 13, 10);
             curve.cubicTo(12.5, 12.5, 10, 13.5, 8, 13.5);
             p.setPen(QPen(Blue, 1.8, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             p.drawPath(curve);
             arrow(p, QPointF(6, 5.5), QPointF(2.5, 7));
         }},
        {"cut", [](QPainter& p) {
             p.setPen(inkPen(1.2));
             p.drawLine(QPointF(4, 1.5), QPointF(10.5, 10.5));
             p.drawLine(QPointF(12, 1.5), QPointF(5.5, 10.5));
             p.setBrush(Red);
             p.drawEllipse(QPointF(4.5, 12.5), 2.3, 2.3);
             p.drawEllipse(QPointF(11.5, 12.5), 2.3, 2.3);
         }},
        {"copy", [](QPainter& p) { page(p, QRectF(1.5, 1.5, 8, 10)); page(p, QRectF(6.5, 4.5, 8, 10), LightBlue); }},
        {"paste", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(QColor(0xc8, 0x9a, 0x5c));
             p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
             p.setBrush(Grey);
             p.drawRect(QRectF(4, 1.5, 5, 2.5));
             page(p, QRectF(7, 6.5, 7.5, 8.5));
         }},
        {"delete", [](QPainter& p) {
             p.setPen(QPen(Red, 2.4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
             p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
         }},
        {"selectall", [](QPainter& p) {
             rects(p, {QRectF(3.5, 3.5, 4, 4), QRectF(8.5, 8.5, 4, 4)}, {LightBlue, LightBlue});
             // The dashed frame has no brush, so the two squares inside stay visible.
             QPen dash(Ink, 1.0, Qt::DashLine);
             p.setPen(dash);
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(1.5, 1.5, 13, 13));
         }},
        {"duplicate", [](QPainter& p) {
             photo(p, QRectF(1.5, 1.5, 9, 7));
             photo(p, QRectF(5.5, 6.5, 9, 7));
             badge(p, Green, "+", QPointF(12.5, 12.5));
         }},
        {"editobject", [](QPainter& p) {
             photo(p, QRectF(1.5, 1.5, 10, 8));
             shape(p, {{14.5, 6.5}, {7, 14}, {5, 14.5}, {5.5, 12.5}, {13, 5}}, Yellow);
         }},
        {"align", [](QPainter& p) {
             p.setPen(inkPen(1.4));
             p.drawLine(QPointF(2, 1), QPointF(2, 15));
             rects(p, {QRectF(3.5, 2.5, 10, 4), QRectF(3.5, 9.5, 6, 4)}, {Blue, LightBlue});
         }},
        {"addphotos", [](QPainter& p) { photo(p, QRectF(1.5, 2.5, 11, 9)); badge(p, Green, "+"); }},
        {"addcaptions", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(Paper);
             p.drawRect(QRectF(1.5, 1.5, 11, 10));
             letterT(p, QRectF(4, 4, 6, 5.5));
             badge(p, Green, "+");
         }},
        {"insertpage", [](QPainter& p) { page(p, QRectF(2.5, 1.5, 9, 12)); badge(p, Green, "+"); }},
        {"deletepage", [](QPainter& p) { page(p, QRectF(2.5, 1.5, 9, 12)); badge(p, Red, "-"); }},
        {"inspector", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(Paper);
             p.drawRect(QRectF(1.5, 1.5, 13, 13));
             p.setBrush(LightBlue);
             p.drawRect(QRectF(1.5, 1.5, 13, 3));
             for (qreal y : {7.0, 9.5, 12.0}) {
                 p.drawLine(QPointF(3.5, y), QPointF(6, y));
                 p.drawLine(QPointF(8, y), QPointF(12.5, y));
             }
         }},
        {"fullscreen", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(LightBlue);
             p.drawRect(QRectF(3.5, 3.5, 9, 9));
             // Four arrows run from near the inner square's corners out towards the grid's
             // corners.
             arrow(p, QPointF(6, 6), QPointF(1.5, 1.5), Ink, 1.2);
             arrow(p, QPointF(10, 6), QPointF(14.5, 1.5), Ink, 1.2);
             arrow(p, QPointF(6, 10), QPointF(1.5, 14.5), Ink, 1.2);
             arrow(p, QPointF(10, 10), QPointF(14.5, 14.5), Ink, 1.2);
         }},
        {"exif", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(Grey);
             p.drawRoundedRect(QRectF(1.5, 4, 13, 9), 1.5, 1.5);
             p.drawRect(QRectF(5, 2.5, 5, 1.5));
             p.setBrush(LightBlue);
             p.drawEllipse(QPointF(8, 8.5), 3, 3);
             badge(p, Blue, "i", QPointF(12.5, 12.5));
         }},
        {"previous", [](QPainter& p) { bigArrow(p, false); }},
        {"next", [](QPainter& p) { bigArrow(p, true); }},
        {"help", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(Blue);
             p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
             // The pixel size is set on the already scaled painter, so the 10-unit text grows with
             // the pixmap like every other part.
             QFont f;
             f.setPixelSize(10);
             f.setBold(true);
             p.setFont(f);
             p.setPen(Paper);
             p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, "?");
         }},
        {"search", [](QPainter& p) {
             page(p, QRectF(1.5, 1.5, 9, 12));
             p.setPen(inkPen(1.4));
             p.setBrush(LightBlue);
             p.drawEllipse(QPointF(9.5, 9), 3, 3);
             p.setPen(QPen(Ink, 2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(11.7, 11.2), QPointF(14.5, 14));
         }},
        {"homepage", [](QPainter& p) { globe(p, QPointF(8, 8), 6.5); }},
        {"mail", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(Paper);
             p.drawRect(QRectF(1.5, 3.5, 13, 9));
             p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
         }},
        {"snap", [](QPainter& p) {
             QPainterPath magnet;
             magnet.moveTo(3, 2);
             magnet.lineTo(3, 9);
             // The outer arc (centre (8, 9), radius 5) runs under the centre from left to right.
             // The inner arc (same centre, radius 2) runs back, leaving a band 3 units wide. The
             // two paper rectangles cover the tops of both arms.
             magnet.arcTo(QRectF(3, 4, 10, 10), 180, 180);
             magnet.lineTo(13, 2);
             magnet.lineTo(10, 2);
             magnet.lineTo(10, 9);
             magnet.arcTo(QRectF(6, 7, 4, 4), 0, -180);
             magnet.lineTo(6, 2);
             magnet.closeSubpath();
             p.setPen(inkPen());
             p.setBrush(Red);
             p.drawPath(magnet);
             p.setBrush(Paper);
             p.drawRect(QRectF(3, 2, 3, 2.5));
             p.drawRect(QRectF(10, 2, 3, 2.5));
         }},
        {"bookmark", [](QPainter& p) { shape(p, {{4, 1.5}, {12, 1.5}, {12, 14.5}, {8, 10.5}, {4, 14.5}}, Red); }},
        {"order", [](QPainter& p) { rects(p, {QRectF(1.5, 1.5, 9, 7), QRectF(5.5, 7.5, 9, 7)}, {LightBlue, Blue}); }},
        {"tofront", [](QPainter& p) { stackOrder(p, true, false); }},
        {"toback", [](QPainter& p) { stackOrder(p, false, false); }},
        {"forwardone", [](QPainter& p) { stackOrder(p, true, true); }},
        {"backone", [](QPainter& p) { stackOrder(p, false, true); }},
        {"infront", [](QPainter& p) {
             // The order of the two rects calls sets the stacking. Here the blue sheet is drawn
             // last and lies on top, while in behind it is drawn first and lies underneath.
             rects(p, {QRectF(1.5, 1.5, 9, 7)}, {Paper});
             rects(p, {QRectF(5.5, 5.5, 9, 7)}, {Blue});
             arrow(p, QPointF(3, 14.5), QPointF(3, 10), Green, 1.4);
         }},
        {"behind", [](QPainter& p) {
             rects(p, {QRectF(5.5, 5.5, 9, 7)}, {Blue});
             rects(p, {QRectF(1.5, 1.5, 9, 7)}, {Paper});
             arrow(p, QPointF(13, 1.5), QPointF(13, 4), Green, 1.4);
         }},
        {"about", [](QPainter& p) {
             p.setPen(inkPen());
             p.setBrush(Green);
             p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
             p.setPen(QPen(Paper, 1.8, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
             p.drawPoint(QPointF(8, 4.8));
         }},
        {"folivo", [](QPainter& p) {
             // Draws back to front: a light blue page, then a paper page over it, then a photo on
             // that page.
             page(p, QRectF(3.5, 1.5, 11, 13), LightBlue);
             page(p, QRectF(1.5, 2.5, 11, 13));
             photo(p, QRectF(3, 5, 8, 6));
         }},
    };
    return table;
}

QPixmap render(const Painter& draw, int size)
{
    QPixmap pm(size, size);
    // The pixmap starts transparent, so only the drawn parts are opaque.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Scales the 16-unit grid to the pixel size. At 24 pixels the factor is 1.5, so a 1-unit ink
    // line becomes 1.5 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    return pm;
}

} // namespace

QIcon folivoGlyph(const QString& name)
{
    // Finished icons are cached by name for the whole run. An unknown name stores and returns an
    // empty QIcon, so it is looked up in the painter table only once.
    static QHash<QString, QIcon> cache;
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    QIcon icon;
    const auto& table = painters();
    if (auto it = table.constFind(name); it != table.constEnd()) {
        // All four pixmaps come from the same painter at different scales, and QIcon picks or
        // scales from the nearest size.
        for (int size : {16, 24, 32, 48})
            icon.addPixmap(render(*it, size));
    }
    cache.insert(name, icon);
    return icon;
}

QStringList glyphNames()
{
    // keys() comes back in the hash's arbitrary order, so the names are sorted to give a stable
    // list.
    QStringList names = painters().keys();
    names.sort();
    return names;
}
