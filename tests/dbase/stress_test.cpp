// Four writers on one album table at once: two processes through the data
// set (appends, edits that move records between pages, deletes, each in a
// session of its own) and two through the command line (one appending, one
// appending, editing, deleting and packing with PAGES.NDX kept current).
// Afterwards every record is accounted for, `table check` finds the table
// and its index sound, Perl XBase reads the same live records, and its
// index_dump walks the index in the engine's order.
//
// The suite runs a short round; FOLIVO_STRESS_SCALE=N multiplies it
// (tests/dbase/stress-long.sh runs a long one).
#include "albumtable.h"
#include "tests/support/childprocess.h"
#include "tests/support/runtool.h"

#include "dbase/dbfvalues.h"
#include "dbase/dbhandler.h"
#include "dbase/ledgerdataset.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {

long scale()
{
    const char* s = std::getenv("FOLIVO_STRESS_SCALE");
    return s && std::atol(s) > 0 ? std::atol(s) : 1;
}

// The command line, tried again while a pack has the table to itself.
ToolResult table(const std::string& args)
{
    for (int attempt = 0;; ++attempt) {
        const ToolResult r = runTool(std::string(FOLIVO_CLI) + " table " + args + " 2>&1");
        if (r.out.find("File access denied") == std::string::npos || attempt > 2000)
            return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

struct Expected
{
    std::mutex lock;
    std::set<long> live;
    std::map<long, std::string> keywords;
    std::vector<std::string> failures;
    int packs = 0;

    void fail(const std::string& what, const ToolResult& r)
    {
        std::lock_guard<std::mutex> g(lock);
        failures.push_back(what + ": " + r.out);
    }
};

// The rounds of a data set worker, as tabletool's "stress" runs them.
void expectDataSetWorker(Expected& e, long rounds, long seed)
{
    for (long i = 0; i < rounds; ++i) {
        e.live.insert(seed * 1000000 + i);
        if (i % 3 == 1)
            e.keywords[seed * 1000000 + i - 1] = "edited " + std::to_string(seed * 1000000 + i - 1);
        if (i % 5 == 4)
            e.live.erase(seed * 1000000 + i - 2);
    }
}

TEST(SharedStress, FourWritersAccountForEveryRecord)
{
    TempDir dir;
    createAlbumTable(dir.file("album.dbf"));
    {
        TLedgerDataSet ds;
        ds.SetDatabaseName(dir.path());
        ds.SetTableName("album");
        ds.Open();
        ds.BuildIndexFile("PAGES.NDX", "", "PAGE", "", true, 0);
    }
    const std::string f = shellQuote(dir.file("album.dbf"));
    const std::string n = shellQuote(dir.file("PAGES.NDX"));
    const long dsRounds = 150 * scale(), cliRounds = 40 * scale();

    Expected e;
    std::vector<std::unique_ptr<ChildProcess>> workers;
    for (long seed : {1, 2}) {
        workers.push_back(std::make_unique<ChildProcess>(FOLIVO_TABLETOOL, std::vector<std::string>{}));
        workers.back()->send("stress " + dir.path() + " " + std::to_string(dsRounds) + " " + std::to_string(seed));
    }
    std::thread appender([&] {
        for (long j = 0; j < cliRounds; ++j) {
            const long pk = 4000000 + j;
            const ToolResult r = table("append " + f + " --index " + n + " PK=" + std::to_string(pk) +
                                       " PAGE=" + std::to_string(j % 20 + 1));
            if (r.status != 0)
                e.fail("append " + std::to_string(pk), r);
            std::lock_guard<std::mutex> g(e.lock);
            e.live.insert(pk);
        }
    });
    std::thread changer([&] {
        // Only this worker packs, so the record numbers it looks up stay
        // valid until it uses them.
        const auto recnoOf = [&](long pk) {
            const ToolResult r = table("locate " + f + " PK " + std::to_string(pk));
            if (r.status != 0)
                e.fail("locate " + std::to_string(pk), r);
            return r.out.substr(0, r.out.find('\n'));
        };
        for (long j = 0; j < cliRounds; ++j) {
            const long pk = 3000000 + j;
            ToolResult r = table("append " + f + " --index " + n + " PK=" + std::to_string(pk) + " PAGE=" +
                                 std::to_string(j % 20 + 1));
            if (r.status != 0)
                e.fail("append " + std::to_string(pk), r);
            {
                std::lock_guard<std::mutex> g(e.lock);
                e.live.insert(pk);
            }
            if (j % 3 == 1) {
                r = table("edit " + f + " " + recnoOf(pk - 1) + " --index " + n + " KEYWORDS=cli PAGE=8001");
                if (r.status != 0)
                    e.fail("edit " + std::to_string(pk - 1), r);
                std::lock_guard<std::mutex> g(e.lock);
                e.keywords[pk - 1] = "cli";
            }
            if (j % 5 == 4) {
                r = table("delete " + f + " " + recnoOf(pk - 2) + " --index " + n);
                if (r.status != 0)
                    e.fail("delete " + std::to_string(pk - 2), r);
                std::lock_guard<std::mutex> g(e.lock);
                e.live.erase(pk - 2);
            }
            if (j % 10 == 9) {
                r = table("pack " + f + " --index " + n);
                if (r.status != 0)
                    e.fail("pack", r);
                std::lock_guard<std::mutex> g(e.lock);
                ++e.packs;
            }
        }
    });
    for (auto& w : workers)
        EXPECT_EQ(w->readLine(600000), "ok");
    appender.join();
    changer.join();
    EXPECT_EQ(e.failures, std::vector<std::string>{});
    for (long seed : {1, 2})
        expectDataSetWorker(e, dsRounds, seed);

    // Every live record once, every deleted one gone or marked, every edit kept.
    std::set<long> live;
    std::map<long, std::string> keywords;
    {
        LGO_dBHandler t(dir.file("album.dbf"), true, false);
        for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof(); t.GotoRecord(LGO_dBaseDBF::Next)) {
            if (t.Deleted())
                continue;
            const long pk = static_cast<long>(t.FieldNumber("PK"));
            EXPECT_TRUE(live.insert(pk).second) << "PK " << pk << " twice";
            keywords[pk] = dbfvalue::trim(t.FieldText("KEYWORDS"));
        }
    }
    EXPECT_EQ(live, e.live);
    for (const auto& [pk, text] : e.keywords) {
        if (e.live.count(pk)) {
            EXPECT_EQ(keywords[pk], text) << "PK " << pk;
        }
    }

    const ToolResult check = table("check " + f + " " + n);
    EXPECT_EQ(check.status, 0) << check.out;

    // Perl XBase: the same live records, and the index in the engine's order.
    const ToolResult dump = runTool("dbf_dump --fields PK " + f);
    ASSERT_EQ(dump.status, 0);
    std::set<long> theirs;
    std::istringstream rows(dump.out);
    for (std::string row; std::getline(rows, row);)
        theirs.insert(std::stol(row));
    EXPECT_EQ(theirs, live);
    const ToolResult index = runTool("index_dump -n " + n + " PAGES");
    ASSERT_EQ(index.status, 0);
    LGO_dBHandler t(dir.file("album.dbf"), true, false);
    LGobjNDXFile ndx(t, dir.file("PAGES.NDX"));
    std::istringstream entries(index.out);
    uint32_t rec = ndx.NdxTag().First();
    for (std::string line; std::getline(entries, line);) {
        if (line.rfind("Total records:", 0) == 0)
            continue;
        std::istringstream l(line);
        double key;
        uint32_t recno;
        l >> key >> recno;
        ASSERT_NE(rec, 0u) << "index_dump goes on past the engine's last entry";
        EXPECT_EQ(recno, rec);
        EXPECT_EQ(key, ndx.NdxTag().CurrentKey().asDouble());
        rec = ndx.NdxTag().Next();
    }
    EXPECT_EQ(rec, 0u) << "the engine goes on past index_dump's last entry";
    RecordProperty("packs", e.packs);
    RecordProperty("records", static_cast<int>(live.size()));
}

} // namespace
