// The data table window and album check and repair on large albums:
//   TableWindowFirstRows/<order>   opening the window "Data Table
//                                  Visualization" on 100,000 records until its
//                                  first rows are painted (order 0: record
//                                  order, 1: PAGES index order, 2: one page of
//                                  5,000 through the page filter)
//   TableWindowScrollToEnd/<order> from the top to the last row, painted
//   CliCheck10k                    folivo-cli album check of an album with
//                                  10,000 objects (10,000 photos and 10,000
//                                  page copies in its stores)
//   CliRepairSound10k              folivo-cli album repair of the same album
//   CliRepairDamaged10k            the same after losing PAGES.NDX, the key
//                                  counter, the header's count and 100 page
//                                  copies
// The window runs on the offscreen platform; the command line runs as a
// process and is timed by the wall clock.
#include "album/albumdef.h"
#include "album/view/albumtablemodel.h"
#include "album/view/showtable.h"
#include "bench/benchworkfolder.h"
#include "imaging/rasterio.h"
#include "platform/paths.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string workFolder()
{
    static const BenchWorkFolder folder("table");
    return folder.path();
}

// Appends objects records (pages 1 to 20, in page runs) to an open table.
void appendObjects(TAlbumData& data, int count, const std::vector<std::pair<std::string, std::string>>& names = {})
{
    TLedgerDataSet& t = data.tb_Images;
    const int perPage = std::max(1, count / 20);
    for (int i = 0; i < count; ++i) {
        t.Append();
        t.FieldByName("PK").SetAsInteger(i + 1);
        t.FieldByName("PAGE").SetAsInteger(1 + std::min(19, i / perPage));
        t.FieldByName("LEFT").SetAsFloat(10 + i % 17);
        t.FieldByName("TOP").SetAsFloat(10 + i % 13);
        t.FieldByName("WIDTH").SetAsFloat(80);
        t.FieldByName("HEIGHT").SetAsFloat(60);
        t.FieldByName("OWIDTH").SetAsFloat(64);
        t.FieldByName("OHEIGHT").SetAsFloat(48);
        if (!names.empty()) {
            t.FieldByName("IMAGE").SetAsString(names[size_t(i)].first);
            t.FieldByName("THUMB").SetAsString(names[size_t(i)].second);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%08d.jpg", i + 1);
            t.FieldByName("IMAGE").SetAsString(buf);
            std::snprintf(buf, sizeof buf, "%08d.bmp", i + 1);
            t.FieldByName("THUMB").SetAsString(buf);
        }
        t.Post();
    }
}

// A table of 100,000 object records with its index.
const std::string& bigTable()
{
    static const std::string dir = [] {
        const std::string d = workFolder() + "big/";
        makeDirectories(d);
        TAlbumData data;
        data.CreateAlbumTable(d); // left open exclusively: appends take no locks
        appendObjects(data, 100000);
        data.tb_Images.Close();
        return d;
    }();
    return dir;
}

// An album of 10,000 objects whose photos (small JPEGs) and page copies are
// all in its stores.
const std::string& albumOf10k()
{
    static const std::string file = [] {
        TAlbum album;
        const std::string f = workFolder() + "Ten.fvb";
        album.CreateAlbum(f);
        TAlbumData data;
        data.CreateAlbumTable(album.GetPath(apDataBase));
        data.Archiver.AddPlace(1, album.GetPath(apImages));
        data.Archiver.AddPlace(2, album.GetPath(apThumbs));
        TRasterBitmap b;
        b.allocate(64, 48, TPixelFormat::pf24bit, false);
        b.fill(0x336699);
        TRasterIO io;
        io.SetAttachedBitmap(&b);
        const std::string jpg = workFolder() + "small.jpg", bmp = workFolder() + "small.bmp";
        io.SaveToFileJPEG(jpg);
        io.SaveToFileBMP(bmp);
        io.SetAttachedBitmap(nullptr);
        std::vector<std::pair<std::string, std::string>> names;
        for (int i = 0; i < 10000; ++i)
            names.emplace_back(data.Archiver.StoreFile(1, jpg), data.Archiver.StoreFile(2, bmp));
        appendObjects(data, 10000, names);
        data.tb_Images.Close();
        // The key counter as the program leaves it.
        std::ofstream(album.GetPath(apImages) + "ImagePK.cnt", std::ios::binary).write("\x11\x27\0\0", 4);
        return album.GetPath(apAlbumFile);
    }();
    return file;
}

void chooseOrder(Tdm1& dm, int order)
{
    dm.OpenAlbumTable(bigTable());
    dm.tb_Images.SetFiltered(false);
    if (order == 0)
        dm.tb_Images.SetIndexName("");
    if (order == 2) {
        dm.tb_Images.SetFilter("Page = 5");
        dm.tb_Images.SetFiltered(true);
    }
}

void paint(Tdm1& dm)
{
    dm.DBGrid1->viewport()->repaint();
}

void TableWindowFirstRows(benchmark::State& state)
{
    Tdm1 dm;
    chooseOrder(dm, int(state.range(0)));
    for (auto _ : state) {
        dm.ShowTable();
        QApplication::processEvents();
        paint(dm);
        state.PauseTiming();
        dm.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (dm.DataSource1->rowCount() != (state.range(0) == 2 ? 5000 : 100000))
        state.SkipWithError("the grid does not hold every visible record");
}
BENCHMARK(TableWindowFirstRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

void TableWindowScrollToEnd(benchmark::State& state)
{
    Tdm1 dm;
    chooseOrder(dm, int(state.range(0)));
    dm.ShowTable();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        dm.DBGrid1->scrollToTop();
        paint(dm);
        state.ResumeTiming();
        dm.DBGrid1->scrollToBottom();
        paint(dm);
    }
    const QModelIndex last = dm.DataSource1->index(dm.DataSource1->rowCount() - 1, 0);
    if (!dm.DBGrid1->viewport()->rect().intersects(dm.DBGrid1->visualRect(last)))
        state.SkipWithError("the last row is not shown");
}
BENCHMARK(TableWindowScrollToEnd)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

double runCli(const std::string& args)
{
    const std::string command = std::string(FOLIVO_CLI) + " album " + args + " >/dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto t1 = std::chrono::steady_clock::now();
    if (status != 0)
        throw std::runtime_error(command + " failed");
    return std::chrono::duration<double>(t1 - t0).count();
}

void CliCheck10k(benchmark::State& state)
{
    const std::string album = albumOf10k();
    for (auto _ : state)
        state.SetIterationTime(runCli("check '" + album + "'"));
}
BENCHMARK(CliCheck10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void CliRepairSound10k(benchmark::State& state)
{
    const std::string album = albumOf10k();
    for (auto _ : state)
        state.SetIterationTime(runCli("repair '" + album + "'"));
}
BENCHMARK(CliRepairSound10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void CliRepairDamaged10k(benchmark::State& state)
{
    const std::string album = albumOf10k();
    TAlbum a;
    a.ReadAlbumFile(album);
    for (auto _ : state) {
        fs::remove(a.GetPath(apDataBase) + "PAGES.NDX");
        fs::remove(a.GetPath(apImages) + "ImagePK.cnt");
        {
            std::fstream f(a.GetPath(apDataBase) + "album.dbf", std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(4);
            f.write("\x01\0\0\0", 4);
        }
        int removed = 0;
        for (const auto& e : fs::recursive_directory_iterator(a.GetPath(apThumbs)))
            if (e.is_regular_file() && e.path().extension() == ".bmp" && removed < 100) {
                fs::remove(e.path());
                ++removed;
            }
        for (const auto& e : fs::directory_iterator(a.GetPath(apDataBase)))
            if (e.path().string().find(".bak") != std::string::npos)
                fs::remove(e.path());
        state.SetIterationTime(runCli("repair '" + album + "'"));
    }
}
BENCHMARK(CliRepairDamaged10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
