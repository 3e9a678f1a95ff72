// Opens the input as a table and reads every record and field the way the
// program does: any failure must be the engine's error, never a crash.
#include "tests/fuzz/fuzzinput.h"
#include "dbase/dbasefld.h"
#include "dbase/ledgererror.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = writeFuzzInput(data, size, ".dbf");
    if (path.empty())
        return 0;
    try {
        LGO_dBaseFld t(path, true, false);
        // The parity of the input size switches read-ahead, so one corpus exercises both reading
        // paths.
        t.SetReadAhead(size % 2 == 0);
        int records = 0;
        // The 2000-record cap keeps every run bounded, even when Eof never becomes true.
        for (t.GotoRecord(LGO_dBaseDBF::First); !t.Eof() && records < 2000; t.GotoRecord(LGO_dBaseDBF::Next)) {
            ++records;
            for (const LGO_FieldDesc& f : t.Fields()) {
                // Each field is caught on its own, so one bad field does not stop the remaining
                // fields from being read.
                try {
                    (void)t.FieldDisplay(f);
                    if (f.Type == 'N' || f.Type == 'F')
                        (void)t.FieldNumber(f);
                    if (f.Type == 'D')
                        (void)t.FieldDay(f);
                } catch (const ELedgerError&) {
                }
            }
        }
        if (t.FieldCount() > 0) {
            try {
                // Compiles an expression comparing the first field with itself through the table's
                // resolver, then evaluates it on the first record.
                TlgExpHandler h(t.Resolver(), false, t.Fields()[0].Name + " = " + t.Fields()[0].Name);
                t.GotoRecord(LGO_dBaseDBF::First);
                if (!t.Eof())
                    (void)h.EvaluateKey();
            } catch (const std::runtime_error&) {
            }
        }
    } catch (const ELedgerError&) {
    }
    return 0;
}
