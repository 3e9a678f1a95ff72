// In-process timings of RenderCaption for a five-line caption file: into a
// bitmap at the page scale 3.0 (what placing a caption on a page does), onto
// a picture at 600 dpi (23.62 pixels per millimetre, what printing does) and
// into a PDF at the same scale. The glyph outlines are made once and kept,
// so the figures are those of every caption after the first.
#include "caption/captionfile.h"
#include "caption/rendercaption.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <string>

namespace {

const double PageScale = 3.0;
const double PrinterScale = 600 / 25.4;

const std::string& captionFile()
{
    static const std::string file = [] {
        TCaption c;
        c.Font.Bold = true;
        c.Font.Color = 0x000080;
        c.BackColor = 0xE0FFFF;
        c.Lines = {"Crete, summer 2004", "The harbour at Chania in the evening", "Fishing boats and the lighthouse",
                   "Dinner at the old Venetian port", "Photographs by the whole family"};
        const std::string path = "/tmp/folivo-bench-caption.txt";
        std::remove(path.c_str());
        WriteCaptionFile(c, path);
        return path;
    }();
    return file;
}

void IntoPageBitmap(benchmark::State& state)
{
    TRasterBitmap bitmap;
    for (auto _ : state) {
        RenderCaption(captionFile(), bitmap, PageScale);
        benchmark::DoNotOptimize(bitmap.bits());
    }
    state.counters["width"] = bitmap.width();
    state.counters["height"] = bitmap.height();
}
BENCHMARK(IntoPageBitmap)->Unit(benchmark::kMillisecond);

void OntoPrinterCanvas(benchmark::State& state)
{
    TRasterBitmap size;
    RenderCaption(captionFile(), size, PrinterScale);
    QImage canvas(size.width() + 200, size.height() + 200, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    for (auto _ : state) {
        QPainter p(&canvas);
        benchmark::DoNotOptimize(RenderCaption(captionFile(), p, PrinterScale, 100, 100));
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}
BENCHMARK(OntoPrinterCanvas)->Unit(benchmark::kMillisecond);

void IntoPdf(benchmark::State& state)
{
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&writer);
        RenderCaption(captionFile(), p, PrinterScale, 600, 600);
        p.end();
        state.counters["bytes"] = double(out.size());
    }
}
BENCHMARK(IntoPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(captionFile().c_str());
    return 0;
}
