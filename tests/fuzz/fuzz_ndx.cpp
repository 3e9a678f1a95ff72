// Opens the input as an NDX index of a small album table and walks it both
// ways, seeks, checks it, and inserts and deletes a key: every failure must
// be the engine's error, and nothing may loop without end.
#include "tests/fuzz/fuzzinput.h"
#include "dbase/createledgerdataset.h"
#include "dbase/dbasefld.h"
#include "dbase/ledgererror.h"
#include "dbase/ndxfile.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
LGO_dBaseFld& table()
{
    // Built once by the static initializer and shared by every input, so each index is opened
    // against the same 40 rows.
    static std::unique_ptr<LGO_dBaseFld> t = [] {
        const std::string path = "/dev/shm/folivo-fuzz-ndx-" + std::to_string(getpid()) + ".dbf";
        TCreateLedgerDataSet c;
        c.CreateFields = {"PK;N;8;0", "PAGE;N;8;0", "V1;C;12;0"};
        c.AutoOverwrite = true;
        c.CreateTableFile(path);
        auto tab = std::make_unique<LGO_dBaseFld>(path, true, true);
        // PAGE cycles through 0 to 6 and V1 holds i * 13 mod 29 as text; for example, row index 3
        // gives 39 mod 29 = 10.
        for (int i = 0; i < 40; ++i) {
            tab->BlankRecord();
            tab->SetFieldNumber(tab->FindField("PK"), i + 1);
            tab->SetFieldNumber(tab->FindField("PAGE"), i % 7);
            tab->PutFieldValue("V1", std::to_string(i * 13 % 29));
            tab->AppendRecord();
        }
        unlink(path.c_str());
        return tab;
    }();
    return *t;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    LGO_dBaseFld& t = table();
    const std::string path = writeFuzzInput(data, size, ".ndx");
    if (path.empty())
        return 0;
    try {
        LGobjNDXFile f(t, path);
        LGobjNDXTag& tag = f.NdxTag();
        int steps = 0;
        // The shared step counter caps the forward walk at 5000 steps and both walks together at
        // 10000, so an index whose links form a cycle still ends.
        for (uint32_t r = tag.First(); r != 0 && steps < 5000; r = tag.Next())
            ++steps;
        for (uint32_t r = tag.Last(); r != 0 && steps < 10000; r = tag.Prior())
            ++steps;
        (void)tag.Check();
        // The key matches the index type: the text "1" for a character index, the number 3 for any
        // other.
        const TlgVariant key = tag.KeyType() == 'C' ? TlgVariant{'C', "1"} : TlgVariant::fromDouble(3);
        (void)tag.Seek(key, size % 2 == 0);
        (void)checkNdxIntegrity(t, f);
        // size % 40 + 1 picks one of the 40 records, numbered 1 to 40.
        t.GotoRecord(static_cast<long>(size % 40) + 1);
        // When both calls succeed, inserting and then deleting the same key for the current record
        // leaves the index as it was.
        tag.InsertKey(tag.KeyOfRecord(), static_cast<uint32_t>(t.RecNo()));
        tag.DeleteKey(tag.KeyOfRecord(), static_cast<uint32_t>(t.RecNo()));
    } catch (const ELedgerError&) {
    } catch (const ELedgerExpression&) {
    }
    return 0;
}
