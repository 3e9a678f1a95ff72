// In-process timings of the imaging layer's JPEG work on a photo of
// 4000 x 3000 (the benchmark script's first photo, or one made here):
// full-size decode, the thumbnail path (1/8 decode and B-spline reduction)
// and encoding at quality 90. bench/imaging_thumbs.sh sets the photo and
// times djpeg and cjpeg on the same file for comparison.
#include "bench/benchphoto.h"
#include "imaging/rasterio.h"
#include "imaging/rasterproc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string photo()
{
    return benchPhoto("/tmp/folivo-bench-photo.jpg");
}

void FullDecode(benchmark::State& state)
{
    const std::string file = photo();
    for (auto _ : state) {
        TRasterBitmap bmp;
        TRasterIO io;
        io.SetAttachedBitmap(&bmp);
        io.LoadFromFile(file);
        benchmark::DoNotOptimize(bmp.bits());
    }
}
BENCHMARK(FullDecode)->Unit(benchmark::kMillisecond);

void Thumbnail(benchmark::State& state)
{
    const std::string file = photo();
    TRasterBitmap bmp;
    TRasterIO io;
    io.SetAttachedBitmap(&bmp);
    io.Params.JPEGScale = TJPEGScale::jsAuto;
    io.Params.RequestedWidth = 100;
    io.Params.RequestedHeight = 100;
    TRasterProc proc;
    proc.SetAttachedBitmap(&bmp);
    for (auto _ : state) {
        io.LoadFromFile(file);
        const double s = std::min(100.0 / bmp.width(), 100.0 / bmp.height());
        proc.Resample(roundEven(bmp.width() * s), roundEven(bmp.height() * s), TResampleFilter::rfBSpline);
        benchmark::DoNotOptimize(bmp.bits());
    }
}
BENCHMARK(Thumbnail)->Unit(benchmark::kMillisecond);

void EncodeQuality90(benchmark::State& state)
{
    TRasterBitmap bmp;
    TRasterIO io;
    io.SetAttachedBitmap(&bmp);
    io.LoadFromFile(photo());
    io.Params.JPEGQuality = 90;
    io.Params.Markers.clear();
    const std::string out = "/tmp/folivo-bench-out.jpg";
    for (auto _ : state)
        io.SaveToFileJPEG(out);
    std::remove(out.c_str());
}
BENCHMARK(EncodeQuality90)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
