// The photo browser on a folder of photos, in a 1280 x 800 window on Qt's
// offscreen platform:
//   BM_ListAndFirstScreen  list the folder and paint the grid's first screenful
//   BM_ScrollAll           the same, then page by page to the end with the
//                          scroll bar, every page painted
// Counters: loaded (thumbnails made), store_MiB (the thumbnail file),
// rss_MiB (resident memory after the run).
//   bench_browser FOLDER [benchmark options]
#include "browser/rsmview.h"
#include "browser/showimge.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string g_folder;

double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

TfrmShowImage& browser()
{
    static TfrmShowImage* w = [] {
        auto* b = new TfrmShowImage;
        b->resize(1280, 800);
        b->show();
        QApplication::processEvents();
        return b;
    }();
    return *w;
}

void listAndPaint(TfrmShowImage& w)
{
    w.CurrentFolder = g_folder;
    w.LoadFolder();
    w.RasterMView1->viewport()->repaint();
}

void report(benchmark::State& state, TfrmShowImage& w)
{
    const TRasterMView* grid = w.RasterMView1;
    state.counters["entries"] = grid->EntryCount();
    state.counters["loaded"] = grid->LoadCount();
    state.counters["store_MiB"] = double(grid->Store().fileSize()) / (1 << 20);
    state.counters["rss_MiB"] = residentMiB();
}

void BM_ListAndFirstScreen(benchmark::State& state)
{
    TfrmShowImage& w = browser();
    for (auto _ : state)
        listAndPaint(w);
    report(state, w);
}

void BM_ScrollAll(benchmark::State& state)
{
    TfrmShowImage& w = browser();
    TRasterMView* grid = w.RasterMView1;
    for (auto _ : state) {
        listAndPaint(w);
        // Page by page with the scroll bar's track, as a user reads through
        // a folder (keys would also open each selected photo in the preview).
        QScrollBar* bar = grid->verticalScrollBar();
        bar->setValue(0);
        grid->viewport()->repaint();
        while (bar->value() < bar->maximum()) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            grid->viewport()->repaint();
        }
    }
    report(state, w);
}

BENCHMARK(BM_ListAndFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScrollAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::cerr << "usage: bench_browser FOLDER [benchmark options]\n";
        return 2;
    }
    g_folder = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
