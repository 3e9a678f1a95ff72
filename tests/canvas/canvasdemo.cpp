// A window with the page canvas, for looking at it under a real display:
//   canvas_demo [ZOOM] [align | inspector | page]
// shows an A4 page (891 x 630 pixels) with overlapping photos, one of them
// selected, at ZOOM percent (default 80). With "align" three photos are
// selected and the Align and Distribute dialog is open over the page (its
// "Center of page" checked); with "inspector" or "page" the object
// inspector shows the selected photo or the page. Once the window is up it prints
//   drag X1 Y1 X2 Y2
// in screen coordinates: a drag from the selected photo's middle that brings
// its top-left corner within reach of the top-right corner of the photo
// beside it, so a script can hold the button there and see the snap guides.
#include "canvas/align.h"
#include "canvas/fvrsvect.h"
#include "canvas/properties.h"

#include <QCheckBox>
#include <QTabBar>

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A small landscape: sky, sun, two ranges of hills and a lake, in colours of its own.
QImage landscape(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int hue = (seed * 67) % 360;
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor::fromHsv((hue + 200) % 360, 150, 230));
    sky.setColorAt(0.6, QColor::fromHsv((hue + 30) % 360, 60, 255));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((hue + 40) % 360, 120, 255));
    p.drawEllipse(QPointF(w * (0.2 + 0.15 * (seed % 4)), h * 0.3), h * 0.12, h * 0.12);
    for (int range = 0; range < 2; ++range) {
        QPainterPath hills;
        hills.moveTo(0, h);
        for (int x = 0; x <= w; x += 4)
            hills.lineTo(x, h * (0.55 + 0.12 * range) - h * 0.12 * std::sin(x * (0.012 + 0.004 * range) + seed + range));
        hills.lineTo(w, h);
        hills.closeSubpath();
        p.setBrush(QColor::fromHsv((hue + 90 + 20 * range) % 360, 140 + 40 * range, 150 - 40 * range));
        p.drawPath(hills);
    }
    p.setBrush(QColor::fromHsv((hue + 190) % 360, 120, 200, 180));
    p.drawEllipse(QPointF(w * 0.7, h * 0.92), w * 0.3, h * 0.08);
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const double zoom = argc > 1 ? std::atof(argv[1]) : 80;

    TfvRSVect canvas;
    canvas.setWindowTitle(QStringLiteral("Folivo page canvas"));
    canvas.resize(1000, 700);
    canvas.SetBackground(0xFFFFFF);
    canvas.SetBackgroundStyle(rsbsChessboard);
    canvas.SetCenter(true);
    canvas.SetScrollBars(ssBoth);
    TRasterBitmap page(891, 630, TPixelFormat::pf24bit);
    page.fill(rgbColor(250, 248, 240));
    canvas.SetBitmap(page);
    canvas.SnapDistance = 5;

    TVectLayer& layer = canvas.Layer();
    layer.SetInteraction(viSelectObjects);
    struct Photo
    {
        int x, y, w, h;
    };
    const Photo photos[] = {{40, 40, 300, 225}, {300, 200, 260, 195}, {620, 50, 220, 165}, {90, 330, 280, 210},
                            {560, 380, 240, 180}};
    int last = -1;
    for (int i = 0; i < 5; ++i) {
        const Photo& ph = photos[i];
        last = layer.AddObject();
        layer.SetObjectKind(last, okBitmap);
        layer.SetObjectLeft(last, ph.x);
        layer.SetObjectTop(last, ph.y);
        layer.SetObjectWidth(last, ph.w);
        layer.SetObjectHeight(last, ph.h);
        const TRasterBitmap bitmap = bitmapFromImage(landscape(ph.w, ph.h, i + 1));
        layer.SetObjectBitmap(last, &bitmap);
        layer.SetObjectStyle(last, PhotoStyle);
    }
    layer.SelectObject(last);

    canvas.show();
    canvas.SetZoom(zoom);

    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    TfrmAlign align(&canvas);
    TfrmProperties inspector(&canvas);
    if (mode == "align") {
        layer.SelectObject(layer.ObjectAt(0));
        layer.SelectObject(layer.ObjectAt(2));
        align.show(); // the dialog as it looks while open, without a modal loop
        align.move(canvas.geometry().topLeft() + QPoint(320, 160));
        align.CheckBox8->setChecked(true);
    } else if (mode == "inspector" || mode == "page") {
        inspector.Target = &canvas;
        TPageData pd;
        pd.Width = 297;
        pd.Height = 210;
        pd.Color = 0xF0F8FA;
        pd.Bookmark = "Summer at the lake";
        pd.Page = 1;
        inspector.ShowPageData(pd);
        inspector.show();
        inspector.move(canvas.geometry().topLeft() + QPoint(760, 60));
        if (mode == "page")
            inspector.TabControl1->setCurrentIndex(1);
        inspector.RefreshPhoto();
    }
    QTimer::singleShot(800, &canvas, [&canvas, &layer, last] {
        // From the middle of the last photo, by the way that puts its top-left
        // corner at (565, 205): 6 pixels right of and 5 below the corner
        // (559, 200) of the photo beside it.
        const TVectObject& o = layer.Object(last);
        const int cx = (o.X1 + o.X2) / 2, cy = (o.Y1 + o.Y2) / 2;
        const QPoint from = canvas.viewport()->mapToGlobal(
            QPoint(canvas.BitmapToScreenX(cx), canvas.BitmapToScreenY(cy)));
        const QPoint to = canvas.viewport()->mapToGlobal(
            QPoint(canvas.BitmapToScreenX(cx + 565 - o.X1), canvas.BitmapToScreenY(cy + 205 - o.Y1)));
        std::printf("drag %d %d %d %d\n", from.x(), from.y(), to.x(), to.y());
        std::fflush(stdout);
    });
    return app.exec();
}
