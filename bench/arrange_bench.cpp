// Timings of the arrange commands on an A4 page (891 x 630 pixels):
//   AlignGrouped/N        "Center of page" grouped applied to N selected objects
//                         and reset again (what Preview then Reset costs)
//   DistributeSpacing/N   equal horizontal gaps over the page for N objects
//                         (sorted by position), and reset
//   PreviewRepaint        one Preview of 20 photos on the page canvas with
//                         the repaint of a 1280 x 800 canvas offscreen
//   ApplyPageData         a page colour committed in the inspector: the page
//                         bitmap made anew and filled
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "album/session.h"
#include "canvas/fvrsvect.h"
#include "canvas/layer/arrange.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

constexpr int PageWidth = 891, PageHeight = 630;

// N objects of 40 to 240 pixels scattered over the page, all selected.
void scatter(TVectLayer& layer, int n)
{
    std::mt19937 random(7);
    for (int i = 0; i < n; ++i) {
        const int h = layer.AddObject();
        layer.SetObjectKind(h, okBitmap);
        const int w = 40 + int(random() % 200), hgt = 30 + int(random() % 150);
        const int x = int(random() % (PageWidth - w)), y = int(random() % (PageHeight - hgt));
        layer.SetObjectRect(h, {x, y, x + w - 1, y + hgt - 1});
        layer.SelectObject(h);
    }
}

void AlignGrouped(benchmark::State& state)
{
    TVectLayer layer;
    scatter(layer, int(state.range(0)));
    TArrangeJob job(layer, PageWidth, PageHeight);
    for (auto _ : state) {
        job.Align({aeCenter, aeCenter, arPageCenter, true});
        job.Reset();
    }
}
BENCHMARK(AlignGrouped)->Arg(20)->Arg(1000);

void DistributeSpacing(benchmark::State& state)
{
    TVectLayer layer;
    scatter(layer, int(state.range(0)));
    TArrangeJob job(layer, PageWidth, PageHeight);
    for (auto _ : state) {
        job.Distribute({drNone, drSpacing, true});
        job.Reset();
    }
}
BENCHMARK(DistributeSpacing)->Arg(20)->Arg(1000);

void PreviewRepaint(benchmark::State& state)
{
    TfvRSVect canvas;
    canvas.resize(1280, 800);
    TRasterBitmap page(PageWidth, PageHeight, TPixelFormat::pf24bit);
    page.fill(0xFFFFFF);
    canvas.SetBitmap(page);
    TRasterBitmap photo(240, 180, TPixelFormat::pf24bit);
    photo.fill(0x3080C0);
    scatter(canvas.Layer(), 20);
    for (int z = 0; z < canvas.Layer().ObjectCount(); ++z)
        canvas.Layer().SetObjectBitmap(canvas.Layer().ObjectAt(z), &photo);
    canvas.SetZoom(100);
    QImage target(1280, 800, QImage::Format_RGB32);
    TArrangeJob job(canvas.Layer(), PageWidth, PageHeight);
    bool toPage = false;
    for (auto _ : state) {
        job.Align({aeNone, aeStart, toPage ? arPageEdge : arFirst, false});
        toPage = !toPage;
        canvas.render(&target);
    }
}
BENCHMARK(PreviewRepaint)->Unit(benchmark::kMillisecond);

void ApplyPageData(benchmark::State& state)
{
    TAlbumData data;
    TPlainPageSurface surface;
    TAlbumSession session(data, surface);
    TPageData pd;
    pd.Width = 297;
    pd.Height = 210;
    uint32_t colour = 0;
    for (auto _ : state) {
        pd.Color = colour++ & 0xFFFFFF;
        session.ApplyPageData(pd);
    }
}
BENCHMARK(ApplyPageData)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
