// The table engine on the album schema (record length 177), opened shared as
// the album opens it: appending 100,000 records (each append also rewrites
// the header), reading them all in record order, and the filter "Page = 5".
// Beside it, shapelib appending and scanning the same records.
#include "dbase/createledgerdataset.h"
#include "dbase/dbasefld.h"
#include "dbase/lgexpr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" {
void shapelibAppend(const char* path, int count);
int shapelibScan(const char* path, int page);
}

namespace {

constexpr int Records = 100000;

std::string benchDir()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/folivo-bench-dbase-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return dir;
}

std::string albumPath()
{
    return benchDir() + "/album.dbf";
}

void createAlbum(const std::string& path)
{
    TCreateLedgerDataSet c;
    c.CreateFields = {"PK;N;8;0",      "PAGE;N;8;0",    "DATUM;D;8;0",    "KEYWORDS;C;64;0", "LEFT;N;10;2",
                      "TOP;N;10;2",    "WIDTH;N;10;2",  "HEIGHT;N;10;2",  "OWIDTH;N;10;2",   "OHEIGHT;N;10;2",
                      "ZORDER;N;4;0",  "IMAGE;C;12;0",  "THUMB;C;12;0"};
    c.AutoOverwrite = true;
    c.CreateTableFile(path);
}

void appendAll(const std::string& path)
{
    LGO_dBaseFld t(path, true, true);
    const LGO_FieldDesc& pk = t.FindField("PK");
    const LGO_FieldDesc& page = t.FindField("PAGE");
    const LGO_FieldDesc& keywords = t.FindField("KEYWORDS");
    const LGO_FieldDesc* geometry[] = {&t.FindField("LEFT"), &t.FindField("TOP"), &t.FindField("WIDTH"),
                                       &t.FindField("HEIGHT"), &t.FindField("OWIDTH"), &t.FindField("OHEIGHT")};
    const double values[] = {10.5, 20.25, 80, 60, 4000, 3000};
    const LGO_FieldDesc& image = t.FindField("IMAGE");
    const LGO_FieldDesc& thumb = t.FindField("THUMB");
    for (int i = 0; i < Records; ++i) {
        t.BlankRecord();
        t.SetFieldNumber(pk, i + 1);
        t.SetFieldNumber(page, i % 20 + 1);
        t.SetFieldText(keywords, "Holiday");
        for (int k = 0; k < 6; ++k)
            t.SetFieldNumber(*geometry[k], values[k]);
        t.SetFieldText(image, "00000042.jpg");
        t.SetFieldText(thumb, "00000043.bmp");
        t.AppendRecord();
    }
}

void BM_EngineAppend(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        createAlbum(albumPath());
        state.ResumeTiming();
        appendAll(albumPath());
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_EngineReadAll(benchmark::State& state)
{
    for (auto _ : state) {
        LGO_dBaseFld t(albumPath(), true, false);
        t.SetReadAhead(true);
        const LGO_FieldDesc& page = t.FindField("PAGE");
        double sum = 0;
        for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof(); t.GotoRecord(LGO_dBaseDBF::Next))
            sum += t.FieldNumber(page);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_EngineFilterPage5(benchmark::State& state)
{
    for (auto _ : state) {
        LGO_dBaseFld t(albumPath(), true, false);
        t.SetReadAhead(true);
        TlgExpHandler h(t.Resolver(), false, "Page = 5");
        int hits = 0;
        for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof(); t.GotoRecord(LGO_dBaseDBF::Next))
            if (!t.Deleted() && h.Evaluate().logical)
                ++hits;
        if (hits != Records / 20)
            state.SkipWithError("wrong number of page-5 records");
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

#ifdef FOLIVO_HAVE_SHAPELIB
void BM_ShapelibAppend(benchmark::State& state)
{
    const std::string path = benchDir() + "/shp.dbf";
    for (auto _ : state)
        shapelibAppend(path.c_str(), Records);
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_ShapelibScanPage5(benchmark::State& state)
{
    const std::string path = benchDir() + "/shp.dbf";
    for (auto _ : state)
        if (shapelibScan(path.c_str(), 5) != Records / 20)
            state.SkipWithError("wrong number of page-5 records");
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_ShapelibAppend)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ShapelibScanPage5)->Unit(benchmark::kMillisecond)->Iterations(10);
#endif

BENCHMARK(BM_EngineAppend)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EngineReadAll)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EngineFilterPage5)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
