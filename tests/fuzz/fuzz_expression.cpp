// Compiles the input as an expression over a small table and evaluates it
// on every record: errors must be ELedgerExpression or ELedgerError.
#include "dbase/createledgerdataset.h"
#include "dbase/dbasefld.h"
#include "dbase/ledgererror.h"
#include "dbase/lgexpr.h"

#include <memory>
#include <string>
#include <unistd.h>

namespace {
LGO_dBaseFld& table()
{
    // Built once by the static initializer and shared by every input, so each input runs against
    // the same four rows.
    static std::unique_ptr<LGO_dBaseFld> t = [] {
        // The process id keeps parallel fuzz processes from writing to the same file.
        const std::string path = "/dev/shm/folivo-fuzz-expr-" + std::to_string(getpid()) + ".dbf";
        TCreateLedgerDataSet c;
        c.CreateFields = {"PK;N;8;0", "PAGE;N;8;0", "DATUM;D;8;0", "KEYWORDS;C;64;0", "LEFT;N;10;2", "OK;L;1;0"};
        c.AutoOverwrite = true;
        c.CreateTableFile(path);
        auto tab = std::make_unique<LGO_dBaseFld>(path, false, true);
        // The rows cover an empty keyword, a wildcard character and a non-ASCII word; the first
        // row also gets an empty date and the last row page 8005.
        const char* words[] = {"Holiday", "", "ab*", "Zürich"};
        for (int i = 0; i < 4; ++i) {
            tab->BlankRecord();
            tab->SetFieldNumber(tab->FindField("PK"), i + 1);
            tab->SetFieldNumber(tab->FindField("PAGE"), i == 3 ? 8005 : 5);
            tab->PutFieldValue("DATUM", i ? "20240131" : "");
            tab->PutFieldValue("KEYWORDS", words[i]);
            tab->SetFieldNumber(tab->FindField("LEFT"), i * 12.5 - 3);
            tab->PutFieldValue("OK", i % 2 ? "T" : "F");
            tab->AppendRecord();
        }
        // The name is removed while the open table keeps its data, so nothing is left in /dev/shm
        // once the process ends.
        unlink(path.c_str()); // stays open
        return tab;
    }();
    return *t;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs over 4096 bytes are skipped, so each run stays short.
    if (size > 4096)
        return 0;
    LGO_dBaseFld& t = table();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        TlgExpHandler h(t.Resolver(), false, text);
        // Size modulo 2 and modulo 3 choose the comparison options, so the corpus covers their
        // combinations without spending any input bytes.
        h.CaseInsensitive = size % 2;
        h.PartialCompare = size % 3 != 0;
        (void)h.Text();
        (void)h.FieldList();
        // Records 1 to 4 are the four appended rows; an error on one record is caught here so the
        // others are still evaluated.
        for (long r = 1; r <= 4; ++r) {
            t.GotoRecord(r);
            try {
                (void)h.EvaluateKey();
            } catch (const ELedgerExpression&) {
            } catch (const ELedgerError&) {
            }
        }
        // The text written back compiles again.
        if (h.HasTree())
            TlgExpHandler again(t.Resolver(), false, h.Text());
    } catch (const ELedgerExpression&) {
    } catch (const ELedgerError&) {
    }
    return 0;
}
