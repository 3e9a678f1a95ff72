// How long reading one photo's camera data takes: a small camera JPEG, one
// with a 13 KB maker note, a JPEG with 28 sections before the image, a TIFF
// file, and the summary text alone. bench/exif_peer.sh compares folivo-cli
// with exiftool over the same photos.
#include "exif/exifread.h"

#include <benchmark/benchmark.h>

namespace {

void readFile(benchmark::State& state, const char* name)
{
    const std::string path = std::string(FOLIVO_BENCH_DATA) + "/" + name;
    for (auto _ : state) {
        TImageInfo info;
        info.ReadExifFile(path);
        benchmark::DoNotOptimize(info.ExposureTime);
        if (info.ExifError != "<none>")
            state.SkipWithError(info.ExifError.c_str());
    }
}

void BM_SummaryText(benchmark::State& state)
{
    TImageInfo info;
    info.ReadExifFile(std::string(FOLIVO_BENCH_DATA) + "/exiftool_Canon1DmkIII.jpg");
    for (auto _ : state)
        benchmark::DoNotOptimize(info.SummaryText());
}

} // namespace

BENCHMARK_CAPTURE(readFile, Canon1DmkIII_jpg, "exiftool_Canon1DmkIII.jpg");
BENCHMARK_CAPTURE(readFile, Minolta_jpg, "exiftool_Minolta.jpg");
BENCHMARK_CAPTURE(readFile, ExifTool_jpg_28_sections, "exiftool_ExifTool.jpg");
BENCHMARK_CAPTURE(readFile, ExifTool_tif, "exiftool_ExifTool.tif");
BENCHMARK(BM_SummaryText);

BENCHMARK_MAIN();
