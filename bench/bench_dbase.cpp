// The table engine on the album schema (record length 177), opened shared as
// the album opens it: appending 100,000 records (each append also rewrites
// the header), reading them all in record order, and the filter "Page = 5".
// Beside it, shapelib appending and scanning the same records.
//
// The data set with PAGES.NDX attached to a shared table: 100,000 appends
// through the data set (the index kept current and locked on every post),
// Locate of a page record by index, a sequential Locate on PK, a full
// BuildIndexFile, an index seek, and walking one page's records with the
// filter on. bench/dbase_sqlite.sh gives SQLite's figures for the same steps.
#include "dbase/createledgerdataset.h"
#include "dbase/dbasefld.h"
#include "dbase/ledgerdataset.h"
#include "dbase/lgexpr.h"
#include "dbase/ndxfile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
void shapelibAppend(const char* path, int count);
int shapelibScan(const char* path, int page);
}

namespace {

// Records 1 to 100,000 are photo objects spread over pages 1 to 20, with 5,000 on each page. The
// page-5 checks below therefore expect Records / 20 = 5,000.
constexpr int Records = 100000;

std::string benchDir()
{
    // mkdtemp fills in the XXXXXX once per process. Every benchmark in the run shares this folder,
    // so a benchmark that reads a table only finds it if an earlier one in the same run wrote it.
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
    // Each spec reads name;type;length;decimals. The lengths add up to 8+8+8+64+6*10+4+12+12 = 176
    // bytes, and the record length of 177 counts one more byte.
    c.CreateFields = {"PK;N;8;0",      "PAGE;N;8;0",    "DATUM;D;8;0",    "KEYWORDS;C;64;0", "LEFT;N;10;2",
                      "TOP;N;10;2",    "WIDTH;N;10;2",  "HEIGHT;N;10;2",  "OWIDTH;N;10;2",   "OHEIGHT;N;10;2",
                      "ZORDER;N;4;0",  "IMAGE;C;12;0",  "THUMB;C;12;0"};
    // The table is created again over the same path, once for each timed append round and once for
    // each indexed round.
    c.AutoOverwrite = true;
    c.CreateTableFile(path);
}

void appendAll(const std::string& path)
{
    LGO_dBaseFld t(path, true, true);
    const LGO_FieldDesc& pk = t.FindField("PK");
    const LGO_FieldDesc& page = t.FindField("PAGE");
    const LGO_FieldDesc& keywords = t.FindField("KEYWORDS");
    // geometry and values pair up by position: LEFT gets 10.5, TOP 20.25, and so on up to OHEIGHT
    // 3000. Both arrays must keep the same order and length of six.
    const LGO_FieldDesc* geometry[] = {&t.FindField("LEFT"), &t.FindField("TOP"), &t.FindField("WIDTH"),
                                       &t.FindField("HEIGHT"), &t.FindField("OWIDTH"), &t.FindField("OHEIGHT")};
    const double values[] = {10.5, 20.25, 80, 60, 4000, 3000};
    const LGO_FieldDesc& image = t.FindField("IMAGE");
    const LGO_FieldDesc& thumb = t.FindField("THUMB");
    for (int i = 0; i < Records; ++i) {
        // Blanking first gives every appended record the same starting content, so only the fields
        // set below vary.
        t.BlankRecord();
        t.SetFieldNumber(pk, i + 1);
        // i % 20 + 1 cycles through pages 1 to 20. For example, i = 4 gives page 5, and so does
        // every twentieth record after it.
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
        // Creating the empty table is left out of the timing, so the figure covers only the
        // 100,000 appends.
        state.PauseTiming();
        createAlbum(albumPath());
        state.ResumeTiming();
        appendAll(albumPath());
    }
    // Items processed lets the report show records per second.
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
    // Each iteration appends to the same shp.dbf. BM_ShapelibScanPage5, registered next, scans
    // that file and expects 5,000 hits on page 5.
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

std::string indexedDir()
{
    static const std::string dir = benchDir() + "/indexed";
    return dir;
}

void openAlbum(TLedgerDataSet& ds, bool withIndex = true)
{
    ds.SetDatabaseName(indexedDir());
    ds.SetTableName("ALBUM");
    ds.ClearIndexFiles();
    // Without the index the table opens bare, as BM_DataSetBuildIndexFile and the first setup step
    // below need.
    if (withIndex) {
        ds.AddIndexFile("PAGES.NDX");
        ds.SetIndexName("PAGES");
    }
    ds.Open();
}

// 100,000 object records (20 pages) and the 20 page records at the end.
void BM_DataSetAppendIndexed(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The mkdir result is ignored, because on later rounds the folder already exists.
        mkdir(indexedDir().c_str(), 0755);
        createAlbum(indexedDir() + "/album.dbf");
        {
            TLedgerDataSet ds;
            openAlbum(ds, false);
            ds.BuildIndexFile("PAGES.NDX", "", "PAGE", "", true, 0);
        }
        TLedgerDataSet ds;
        openAlbum(ds);
        state.ResumeTiming();
        for (int i = 0; i < Records + 20; ++i) {
            ds.Append();
            ds.FieldByName("PK").SetAsInteger(i + 1);
            // The last 20 records get pages 8001 to 8020. With i = Records the page is 8001, and
            // with i = Records + 19 it is 8020. These are the keys that the Locate and Seek
            // benchmarks look for.
            ds.FieldByName("PAGE").SetAsInteger(i < Records ? i % 20 + 1 : 8001 + (i - Records));
            ds.FieldByName("KEYWORDS").SetAsString("Holiday");
            ds.FieldByName("LEFT").SetAsFloat(10.5);
            ds.FieldByName("TOP").SetAsFloat(20.25);
            ds.FieldByName("WIDTH").SetAsFloat(80);
            ds.FieldByName("HEIGHT").SetAsFloat(60);
            ds.FieldByName("IMAGE").SetAsString("00000042.jpg");
            ds.FieldByName("THUMB").SetAsString("00000043.bmp");
            ds.Post();
        }
    }
    state.SetItemsProcessed(state.iterations() * (Records + 20));
}

void BM_DataSetLocatePageByIndex(benchmark::State& state)
{
    TLedgerDataSet ds;
    openAlbum(ds);
    int page = 0;
    for (auto _ : state) {
        // page++ % 20 cycles through keys 8001 to 8020, so each lookup is for a different page
        // record.
        if (!ds.Locate("Page", std::to_string(8001 + page++ % 20)))
            state.SkipWithError("page record not found");
    }
}

void BM_IndexSeek(benchmark::State& state)
{
    LGO_dBaseFld t(indexedDir() + "/album.dbf", true, false);
    // This opens the PAGES.NDX that BM_DataSetAppendIndexed left in the indexed folder. The
    // registration order at 586 and 588 makes that benchmark run first.
    LGobjNDXFile f(t, indexedDir() + "/PAGES.NDX");
    int page = 0;
    for (auto _ : state) {
        if (f.NdxTag().Seek(TlgVariant::fromDouble(8001 + page++ % 20), true) == 0)
            state.SkipWithError("key not found");
    }
}

void BM_DataSetLocatePKSequential(benchmark::State& state)
{
    TLedgerDataSet ds;
    openAlbum(ds);
    for (auto _ : state) {
        // PK 99,990 lies near the end of the 100,020 records, so a search in record order passes
        // nearly the whole table before it matches.
        if (!ds.Locate("PK", std::to_string(Records - 10)))
            state.SkipWithError("PK not found");
    }
}

void BM_DataSetBuildIndexFile(benchmark::State& state)
{
    TLedgerDataSet ds;
    openAlbum(ds, false);
    for (auto _ : state)
        ds.BuildIndexFile("BUILT.NDX", "", "PAGE", "", true, 0);
    state.SetItemsProcessed(state.iterations() * (Records + 20));
}

void BM_DataSetWalkPageFiltered(benchmark::State& state)
{
    TLedgerDataSet ds;
    openAlbum(ds);
    ds.SetFilter("Page = 5");
    // The filter is switched on once, outside the loop, so the timing covers only walking the
    // matching records.
    ds.SetFiltered(true);
    for (auto _ : state) {
        int n = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            ++n;
        if (n != Records / 20)
            state.SkipWithError("wrong number of page-5 records");
    }
}

void BM_DataSetFilterEvaluation(benchmark::State& state)
{
    TLedgerDataSet ds;
    openAlbum(ds);
    int page = 0;
    for (auto _ : state) {
        // No records are walked here, so only setting the filter expression and switching
        // filtering on is timed. Pages cycle from 1 to 20.
        ds.SetFilter("Page = " + std::to_string(page++ % 20 + 1));
        ds.SetFiltered(true);
    }
}

// The indexed benchmarks are registered in the order their data depends on: the append writes the
// table and PAGES.NDX that the later ones open.
BENCHMARK(BM_DataSetAppendIndexed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DataSetLocatePageByIndex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexSeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataSetLocatePKSequential)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DataSetBuildIndexFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DataSetWalkPageFiltered)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DataSetFilterEvaluation)->Unit(benchmark::kMillisecond)->Iterations(10);

// BM_EngineAppend writes album.dbf, which the read and filter benchmarks after it open.
BENCHMARK(BM_EngineAppend)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EngineReadAll)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EngineFilterPage5)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
