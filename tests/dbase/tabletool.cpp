// A second process for tests of one table shared between processes. Reads
// commands from standard input, one a line, and answers each with "ok ..."
// or "error MESSAGE":
//   open DIR [noindex]       the album table DIR/album.dbf with PAGES.NDX
//                            (or without an index), shared
//   budget ATTEMPTS MS       the retry budget of the locks the engine waits for
//   append NAME=VALUE...     Append, the values, Post
//   exclusive DIR            the same, opened exclusively
//   work N SEED              N rounds: append a record (PK = SEED * 100000 + i,
//                            PAGE from the round), and edit an earlier record's
//                            PAGE; answers "ok APPENDS EDITS REFUSED"
//   hold RECNO               Edit of that record, kept until "release"
//   release                  Cancel (also of a failed append or edit)
//   order NAME               IndexName (- for record order)
//   first, next              moves; answers "ok RECNO"
//   edit NAME=VALUE...       Edit, the values, Post on the current record
//   delete                   Delete of the current record
//   stress DIR N SEED        N rounds, each in a session of its own (opened
//                            again while a pack holds the table): append
//                            PK = SEED * 1000000 + i; every third round edit
//                            the record of round i - 1 (KEYWORDS, PAGE);
//                            every fifth delete the one of round i - 2
//   close
#include "dbase/ledgerdataset.h"
#include "dbase/ledgererror.h"

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// NAME=VALUE words of the rest of a command line into the current record.
void setFields(TLedgerDataSet& ds, std::istream& in)
{
    std::string assignment;
    while (in >> assignment) {
        const size_t eq = assignment.find('=');
        ds.FieldByName(assignment.substr(0, eq)).SetAsString(assignment.substr(eq + 1));
    }
}

// Opens the album table with PAGES.NDX, waiting while another process has
// it to itself (a pack).
void openWaiting(TLedgerDataSet& ds, const std::string& dir)
{
    for (int attempt = 0;; ++attempt) {
        try {
            ds.Close();
            ds.SetDatabaseName(dir);
            ds.SetTableName("ALBUM");
            ds.ClearIndexFiles();
            ds.AddIndexFile("PAGES.NDX");
            ds.SetIndexName("PAGES");
            ds.Open();
            return;
        } catch (const ELedgerError& e) {
            if (e.code() != 32 || attempt > 2000)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string stress(const std::string& dir, long n, long seed)
{
    TLedgerDataSet ds;
    const auto pk = [&](long i) { return std::to_string(seed * 1000000 + i); };
    for (long i = 0; i < n; ++i) {
        openWaiting(ds, dir);
        ds.Append();
        ds.FieldByName("PK").SetAsString(pk(i));
        ds.FieldByName("PAGE").SetAsInteger((i * 7 + seed) % 20 + 1);
        ds.Post();
        if (i % 3 == 1) {
            if (!ds.Locate("PK", pk(i - 1)))
                return "error record " + pk(i - 1) + " not found for an edit";
            ds.Edit();
            ds.FieldByName("KEYWORDS").SetAsString("edited " + pk(i - 1));
            ds.FieldByName("PAGE").SetAsInteger(ds.FieldByName("PAGE").AsInteger() % 20 + 1);
            ds.Post();
        }
        if (i % 5 == 4) {
            if (!ds.Locate("PK", pk(i - 2)))
                return "error record " + pk(i - 2) + " not found for a delete";
            ds.Delete();
        }
        ds.Close();
    }
    return "ok";
}

} // namespace

int main()
{
    TLedgerDataSet ds;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        std::string reply = "ok";
        try {
            if (cmd == "open" || cmd == "exclusive") {
                std::string dir, noindex;
                in >> dir >> noindex;
                ds.Close();
                ds.Exclusive = cmd == "exclusive";
                ds.SetDatabaseName(dir);
                ds.SetTableName("ALBUM");
                ds.ClearIndexFiles();
                ds.SetIndexName({});
                if (noindex.empty()) {
                    ds.AddIndexFile("PAGES.NDX");
                    ds.SetIndexName("PAGES");
                }
                ds.Open();
            } else if (cmd == "budget") {
                int attempts = 0, ms = 0;
                in >> attempts >> ms;
                LGO_LockRetry::Current().Attempts = attempts;
                LGO_LockRetry::Current().Interval = std::chrono::milliseconds(ms);
            } else if (cmd == "append") {
                ds.Append();
                setFields(ds, in);
                ds.Post();
            } else if (cmd == "work") {
                long n = 0, seed = 0;
                in >> n >> seed;
                long appends = 0, edits = 0, refused = 0;
                for (long i = 0; i < n; ++i) {
                    ds.Append();
                    ds.FieldByName("PK").SetAsInteger(seed * 100000 + i);
                    ds.FieldByName("PAGE").SetAsInteger((i * 7 + seed) % 20 + 1);
                    ds.FieldByName("KEYWORDS").SetAsString("writer " + std::to_string(seed));
                    ds.Post();
                    ++appends;
                    // Edit one of the records this process wrote before.
                    if (i % 2 == 1) {
                        ds.Locate("PK", std::to_string(seed * 100000 + i / 2));
                        try {
                            ds.Edit();
                            ds.FieldByName("PAGE").SetAsInteger(ds.FieldByName("PAGE").AsInteger() % 20 + 1);
                            ds.Post();
                            ++edits;
                        } catch (const EDatabaseError&) {
                            ++refused;
                        }
                    }
                }
                reply = "ok " + std::to_string(appends) + " " + std::to_string(edits) + " " + std::to_string(refused);
            } else if (cmd == "hold") {
                long rec = 0;
                in >> rec;
                ds.SetRecNo(rec);
                ds.Edit();
            } else if (cmd == "release") {
                ds.Cancel();
            } else if (cmd == "order") {
                std::string name;
                in >> name;
                ds.SetIndexName(name == "-" ? std::string() : name);
            } else if (cmd == "first" || cmd == "next") {
                if (cmd == "first")
                    ds.First();
                else
                    ds.Next();
                reply = "ok " + std::to_string(ds.RecNo());
            } else if (cmd == "edit") {
                ds.Edit();
                setFields(ds, in);
                ds.Post();
            } else if (cmd == "delete") {
                ds.Delete();
            } else if (cmd == "stress") {
                std::string dir;
                long n = 0, seed = 0;
                in >> dir >> n >> seed;
                reply = stress(dir, n, seed);
            } else if (cmd == "close") {
                ds.Close();
            } else {
                reply = "error unknown command";
            }
        } catch (const std::exception& e) {
            reply = std::string("error ") + e.what();
        }
        std::cout << reply << std::endl;
    }
    return 0;
}
