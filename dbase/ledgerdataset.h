#pragma once
// TLedgerDataSet: the cursor through which the program reads and writes a
// table: open and close, navigation in record or index order with the filter,
// typed field objects found by name, edit/append/post/cancel/delete with the
// record lock, Locate and Lookup, bookmarks, packing and index building.
//
// Directory: DatabaseName is an alias of "ledger.cfg" (section [Alias],
// NAME=PATH, in the configuration folder), "Default Directory" (the
// program's folder) or a path. Names are compared without regard to case;
// paths end in "/".
//
// Text: with TranslateASCII, character fields hold CP850 in the file and
// UTF-8 here (see oemtext.h for text CP850 cannot hold).
//
// Errors of the data set itself are EDatabaseError with the messages below;
// the engine's own are ELedgerError and ELedgerExpression.

#include "dbase/createledgerdataset.h"
#include "dbase/dbhandler.h"
#include "dbase/ledgerfield.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class EDatabaseError : public std::runtime_error
{
public:
    explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
};

// The process-wide alias list (NAME=PATH, names without regard to case).
class TlgAliasList
{
public:
    static TlgAliasList& instance();
    // Reads [Alias] of ledger.cfg in the configuration folder; a missing file
    // gives an empty list.
    void Load();
    bool Has(const std::string& name) const;
    std::string Path(const std::string& name) const;
    void Add(const std::string& name, const std::string& path);
    void Clear() { m_entries.clear(); }

private:
    std::map<std::string, std::string> m_entries; // upper-cased name -> path
};

enum class TlgLocateOption { CaseInsensitive, PartialKey };
enum class TlgFilterOption { CaseInsensitive, NoPartialCompare };

class TLedgerDataSet
{
public:
    enum class State { Inactive, Browse, Edit, Insert };

    TLedgerDataSet();
    ~TLedgerDataSet();
    TLedgerDataSet(const TLedgerDataSet&) = delete;
    TLedgerDataSet& operator=(const TLedgerDataSet&) = delete;

    // Published properties.
    const std::string& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const std::string& name);
    const std::string& TableName() const { return m_tableName; }
    void SetTableName(const std::string& name);
    const std::vector<std::string>& IndexFiles() const { return m_indexFiles; }
    void SetIndexFiles(const std::vector<std::string>& files);
    void ClearIndexFiles() { SetIndexFiles({}); }
    void AddIndexFile(const std::string& file);
    const std::string& IndexName() const { return m_indexName; }
    void SetIndexName(const std::string& name);
    bool Exclusive = false;
    bool ReadOnly = false;
    bool AutoFlush = false;
    bool UseDeleted = false;
    bool TranslateASCII = true;
    TlgLokProtocol LockProtocol = TlgLokProtocol::Default;
    int UserID = 0;
    bool ExactCount = false;
    const std::string& Filter() const { return m_filter; }
    void SetFilter(const std::string& text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);
    std::vector<TlgFilterOption> FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(const std::vector<TlgFilterOption>& options);
    // Reads the table's record count anew and evaluates the filter in force
    // over every record again, then goes to the first record. A filter's bits
    // are otherwise kept until its text changes, and records that other
    // processes wrote meanwhile would stay hidden or stay visible as they were.
    void Refresh();
    std::vector<std::string> IndexDefs() const;
    std::string About() const { return "Folivo table engine"; }
    std::function<void(int, int, int)> OnStatus;
    std::function<bool(TLedgerDataSet&)> OnFilterRecord;

    // The folder of the table (with a trailing "/") and the table's path.
    std::string TableDirectory() const;
    std::string TablePath() const;

    void Open();
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    State DataState() const { return m_state; }

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }

    TLedgerField& FieldByName(const std::string& name);
    TLedgerField* FindField(const std::string& name);
    const std::vector<std::unique_ptr<TLedgerField>>& Fields() const { return m_fields; }

    void Edit();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Clears the deletion mark of the current record (reached with
    // UseDeleted or by RecNo), under its record lock; the cursor stays on it.
    void Recall();

    // keyFields "A;B", one value per field.
    bool Locate(const std::string& keyFields, const std::vector<std::string>& values,
                const std::vector<TlgLocateOption>& options = {});
    bool Locate(const std::string& keyFields, const std::string& value,
                const std::vector<TlgLocateOption>& options = {})
    {
        return Locate(keyFields, std::vector<std::string>{value}, options);
    }
    // The result fields' display values of the first match, or nullopt.
    std::optional<std::vector<std::string>> Lookup(const std::string& keyFields, const std::vector<std::string>& values,
                                                   const std::string& resultFields);

    long RecNo() const;
    void SetRecNo(long n);
    long RecordCount();
    std::string GetBookmark() const;
    void GotoBookmark(const std::string& bookmark);

    void PackTable();
    // ordering: 0 ascending (the only one NDX files have).
    void BuildIndexFile(const std::string& fileName, const std::string& tag, const std::string& keyExpression,
                        const std::string& condition, bool duplicatesAllowed, int ordering = 0);

    // The table object (DBFObject), for the engine's own callers and tests.
    LGO_dBHandler* DBFObject() const { return m_table.get(); }

private:
    friend class TLedgerField;
    void checkBusy() const;
    void checkOpen() const;
    void attachIndexFiles();
    void selectIndexName();
    void postPending();
    void fetch(LGO_dBHandler::Move request);
    void goTo(long recNo);
    void afterMove(bool found, LGO_dBHandler::Move request, long before);
    void applyFilter();
    std::string resolveIndexPath(const std::string& name) const;
    void buildFields();
    void reportStatus(int a, int b, int c)
    {
        if (OnStatus)
            OnStatus(a, b, c);
    }

    std::string m_databaseName;
    std::string m_tableName;
    std::vector<std::string> m_indexFiles;
    std::string m_indexName;
    std::string m_filter;
    bool m_filtered = false;
    std::vector<TlgFilterOption> m_filterOptions;

    std::unique_ptr<LGO_dBHandler> m_table;
    std::vector<std::unique_ptr<TLedgerField>> m_fields;
    State m_state = State::Inactive;
    long m_recNo = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_atStart = false;
    bool m_atEnd = false;
    bool m_locked = false;
    int m_busy = 0;
    bool m_readAheadDisallowed = false;
};
