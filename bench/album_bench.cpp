// The album session's page work on photos of 4000 x 3000 pixels (made here,
// or FOLIVO_BENCH_PHOTO), 80 mm wide on the page:
//   LoadPageFromCopies      a page of 20 photos shown from their page copies
//   LoadPageRemakingCopies  the same page with the copies deleted first, so
//                           that every copy is made anew from its photo
//   DjpegEighthLoop         a shell loop of djpeg -scale 1/8 over the same 20
//                           photos (what making the copies is measured against)
//   WriteLayoutMoved        Save Layout with 20 objects moved, none resized
//   CliAdd100               folivo-cli album add of 100 photos to a new album
//   CpDjpegLoop100          a shell loop of cp plus djpeg -scale 1/8 over them
// The last three run other processes and are timed by the wall clock.
#include "album/session.h"
#include "bench/benchphoto.h"
#include "bench/benchworkfolder.h"
#include "imaging/rasterio.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string workFolder()
{
    static const BenchWorkFolder folder("album");
    return folder.path();
}

std::string photo()
{
    return benchPhoto(workFolder() + "photo.jpg");
}

// count copies of the photo under names of their own.
std::vector<std::string> photos(int count)
{
    std::vector<std::string> out;
    makeDirectories(workFolder() + "photos");
    for (int i = 0; i < count; ++i) {
        const std::string f = workFolder() + "photos/photo" + std::to_string(i) + ".jpg";
        if (!fileExists(f))
            std::filesystem::copy_file(photo(), f);
        out.push_back(f);
    }
    return out;
}

// An album whose page 1 holds 20 of the photos, placed as the browser places them.
struct PageOfTwenty
{
    TAlbumData data;
    TPlainPageSurface surface;
    TAlbumSession session{data, surface};
    std::vector<std::string> thumbs, images;

    PageOfTwenty()
    {
        TAlbum album;
        album.CreateAlbum(workFolder() + "Page.fvb");
        data.CreateAlbumTable(album.GetPath(apDataBase));
        session.OpenAlbumFile(album.GetPath(apAlbumFile));
        for (const std::string& p : photos(20)) {
            const int h = session.AddToPage(data.Archiver.StoreFile(1, p), int(thumbs.size()) % 10);
            thumbs.push_back(data.Archiver.FullPath(2, session.MoreInfo(h)->Thumb));
            images.push_back(data.Archiver.FullPath(1, session.MoreInfo(h)->Image));
        }
    }
};

PageOfTwenty& page()
{
    static PageOfTwenty p;
    return p;
}

double wallSeconds(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void LoadPageFromCopies(benchmark::State& state)
{
    PageOfTwenty& p = page();
    for (auto _ : state)
        p.session.LoadPage(1);
    state.counters["objects"] = p.session.Layer().ObjectCount();
}
BENCHMARK(LoadPageFromCopies)->Unit(benchmark::kMillisecond);

void LoadPageRemakingCopies(benchmark::State& state)
{
    PageOfTwenty& p = page();
    for (auto _ : state) {
        state.PauseTiming();
        for (const std::string& t : p.thumbs)
            std::remove(t.c_str());
        state.ResumeTiming();
        p.session.LoadPage(1);
    }
    state.counters["objects"] = p.session.Layer().ObjectCount();
}
BENCHMARK(LoadPageRemakingCopies)->Unit(benchmark::kMillisecond);

void DjpegEighthLoop(benchmark::State& state)
{
    std::string files;
    for (const std::string& f : page().images)
        files += " '" + f + "'";
    const std::string loop = "for f in" + files + "; do djpeg -scale 1/8 \"$f\" > /dev/null; done";
    for (auto _ : state)
        state.SetIterationTime(wallSeconds(loop));
}
BENCHMARK(DjpegEighthLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

void WriteLayoutMoved(benchmark::State& state)
{
    PageOfTwenty& p = page();
    p.session.LoadPage(1);
    TVectLayer& layer = p.session.Layer();
    int step = 1;
    for (auto _ : state) {
        state.PauseTiming();
        step = -step;
        for (int z = 0; z < layer.ObjectCount(); ++z) {
            const int h = layer.ObjectAt(z);
            layer.SetObjectLeft(h, layer.GetObjectLeft(h) + step);
            layer.SetObjectName(h, "CHG");
        }
        state.ResumeTiming();
        p.session.WriteLayoutExecute();
    }
}
BENCHMARK(WriteLayoutMoved)->Unit(benchmark::kMillisecond);

void CliAdd100(benchmark::State& state)
{
    std::string files;
    for (const std::string& f : photos(100))
        files += " '" + f + "'";
    int n = 0;
    for (auto _ : state) {
        const std::string album = workFolder() + "Add" + std::to_string(n++) + ".fvb";
        wallSeconds(std::string(FOLIVO_CLI) + " album create '" + album + "' > /dev/null");
        const std::string file = workFolder() + "Add" + std::to_string(n - 1) + "/Add" + std::to_string(n - 1) + ".fvb";
        state.SetIterationTime(wallSeconds(std::string(FOLIVO_CLI) + " album add '" + file + "' --page 1" + files +
                                           " > /dev/null"));
    }
}
BENCHMARK(CliAdd100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void CpDjpegLoop100(benchmark::State& state)
{
    std::string files;
    for (const std::string& f : photos(100))
        files += " '" + f + "'";
    const std::string target = workFolder() + "cp/";
    makeDirectories(target);
    const std::string loop = "for f in" + files + "; do cp \"$f\" '" + target +
                             "'; djpeg -scale 1/8 \"$f\" > /dev/null; done";
    for (auto _ : state)
        state.SetIterationTime(wallSeconds(loop));
}
BENCHMARK(CpDjpegLoop100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    ScriptedDialogs quiet; // nothing asks here; a message would not wait
    Dialogs::install(&quiet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Dialogs::install(nullptr);
    return 0;
}
