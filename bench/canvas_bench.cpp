// Timings of the page canvas on a page of 891 x 630 pixels (an A4 page at
// the canvas's 3 pixels per millimetre) with 20 photos of about 240 x 180:
//   PaintDuringDrag/100 and /0  one frame of a drag (a move of the selected
//                               photo and a repaint of the 1280 x 800 canvas
//                               into an offscreen image) at zoom 100 and Fit
//   SetObjectBitmap/distinct    the 20 photos' bitmaps put into the pool
//   SetObjectBitmap/shared      20 pixel-identical bitmaps (one pool entry)
//   FindObjectAt1000            the hit test over 1,000 objects
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "canvas/fvrsvect.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int PageWidth = 891, PageHeight = 630, Photos = 20;

// A photo-like bitmap: gradients that differ from photo to photo.
TRasterBitmap photoBitmap(int w, int h, int seed)
{
    TRasterBitmap b(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(x + seed * 11);
            row[3 * x + 1] = uint8_t(y + seed * 7);
            row[3 * x + 2] = uint8_t((x ^ y) + seed);
        }
    }
    return b;
}

std::vector<TRasterBitmap> photoBitmaps(bool distinct)
{
    std::vector<TRasterBitmap> v;
    for (int i = 0; i < Photos; ++i)
        v.push_back(photoBitmap(236 + i % 9, 176 + i % 7, distinct ? i : 0));
    if (!distinct)
        for (auto& b : v)
            b = v.front();
    return v;
}

// The 20 photos placed on the page in a loose, overlapping grid.
void placePhotos(TVectLayer& layer, const std::vector<TRasterBitmap>& bitmaps)
{
    for (int i = 0; i < Photos; ++i) {
        const int h = layer.AddObject();
        layer.SetObjectKind(h, okBitmap);
        layer.SetObjectLeft(h, 10 + (i % 5) * 170);
        layer.SetObjectTop(h, 10 + (i / 5) * 150);
        layer.SetObjectWidth(h, bitmaps[size_t(i)].width());
        layer.SetObjectHeight(h, bitmaps[size_t(i)].height());
        layer.SetObjectBitmap(h, &bitmaps[size_t(i)]);
        layer.SetObjectStyle(h, PhotoStyle);
    }
}

void PaintDuringDrag(benchmark::State& state)
{
    TfvRSVect canvas;
    canvas.SetBorderStyle(bsNone);
    canvas.SetBackgroundStyle(rsbsChessboard);
    canvas.SetCenter(true);
    canvas.resize(1280, 800);
    TRasterBitmap page(PageWidth, PageHeight, TPixelFormat::pf24bit);
    page.fill(0xFFFFFF);
    canvas.SetBitmap(page);
    canvas.show();
    canvas.SetInteraction(viSelectObjects);
    placePhotos(canvas.Layer(), photoBitmaps(true));
    if (state.range(0) == 0)
        canvas.Fit();
    else
        canvas.SetZoom(double(state.range(0)));
    canvas.Update();
    const int moved = canvas.Layer().ObjectAt(7);
    canvas.Layer().SelectObject(moved);
    const TVectObject& o = canvas.Layer().Object(moved);
    const TViewPoint start{canvas.BitmapToScreenX((o.X1 + o.X2) / 2), canvas.BitmapToScreenY((o.Y1 + o.Y2) / 2)};
    canvas.Mouse().Press(start, canvas.Mapping());
    QImage frame(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // Back and forth by 3 client pixels, so the photo stays on the page.
        const int dx = (step++ / 10) % 2 ? -3 : 3;
        const TViewPoint p{canvas.Mouse().LastPoint.x + dx, canvas.Mouse().LastPoint.y};
        canvas.Mouse().Move(p, canvas.Mapping());
        canvas.viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    canvas.Mouse().Release(canvas.Mouse().LastPoint, canvas.Mapping());
    state.counters["zoom"] = canvas.Zoom();
}
// Qt may convert or scale large images on worker threads: count their time too.
BENCHMARK(PaintDuringDrag)->Arg(100)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void SetObjectBitmap(benchmark::State& state)
{
    const std::vector<TRasterBitmap> bitmaps = photoBitmaps(state.range(0) != 0);
    for (auto _ : state) {
        TVectLayer layer;
        for (int i = 0; i < Photos; ++i)
            layer.SetObjectKind(layer.AddObject(), okBitmap);
        for (int i = 0; i < Photos; ++i)
            layer.SetObjectBitmap(i, &bitmaps[size_t(i)]);
        benchmark::DoNotOptimize(layer.PoolSize());
    }
}
BENCHMARK(SetObjectBitmap)->ArgName("distinct")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void FindObjectAt1000(benchmark::State& state)
{
    TVectLayer layer;
    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i) {
        const int h = layer.AddObject();
        layer.SetObjectKind(h, okBitmap);
        const int x = int(random() % 2600), y = int(random() % 1800);
        layer.SetObjectRect(h, {x, y, x + 20 + int(random() % 200), y + 20 + int(random() % 150)});
    }
    const TViewMapping view = viewLayout(2800, 2000, 100, 2800, 2000, false);
    std::vector<TViewPoint> points;
    for (int i = 0; i < 256; ++i)
        points.push_back({int(random() % 2800), int(random() % 2000)});
    size_t i = 0;
    for (auto _ : state) {
        const TViewPoint& p = points[i++ % points.size()];
        benchmark::DoNotOptimize(layer.FindObjectAt(p.x, p.y, view));
    }
}
BENCHMARK(FindObjectAt1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
