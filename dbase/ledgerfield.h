#pragma once
// TLedgerField: one field of a TLedgerDataSet, found by name, with typed
// getters and setters that convert as the field's type does:
//
//   descriptor                         field type   value
//   C length n                         string       text without trailing blanks (all blanks: null)
//   N, F with decimals > 0             float        the number
//   N, F with decimals 0, length < 5   small int    the number rounded, halves to even
//   N, F with decimals 0, length >= 5; I   integer  as above
//   D                                  date         the day number (blank, zeros, impossible: null)
//   L                                  Boolean      T, t, Y, y, J, j are true
//   M; B, G                            memo; blob   not null when a memo block is set
//   T                                  date-time    the number
//
// Numbers are never null: blank reads as 0, and a null stored is 0. Writing
// needs the data set in Edit or Insert ("Dataset not in edit or insert mode");
// with TranslateASCII, strings are UTF-8 here and CP850 (or marked UTF-8) in
// the file.

#include "dbase/dbasedbf.h"

class LGO_dBHandler;
class TLedgerDataSet;

// One field of the data set, with the conversions of its type.
class TLedgerField
{
public:
    enum class Type { String, Float, SmallInt, Integer, Date, Boolean, Memo, Blob, DateTime };

    const std::string& FieldName() const { return m_desc->Name; }
    Type DataType() const { return m_type; }
    int Size() const { return m_desc->Length; }
    int FieldNo() const { return m_desc->Number; }

    bool IsNull() const;
    long long AsInteger() const;
    double AsFloat() const;
    long long AsCurrency() const; // the value times 10000
    std::string AsString() const;
    long AsDate() const;          // a day number, 0 for none
    bool AsBoolean() const;

    void SetAsInteger(long long v);
    void SetAsFloat(double v);
    void SetAsCurrency(long long v);
    void SetAsString(const std::string& v);
    void SetAsDate(long day);
    void SetAsBoolean(bool v);
    void Clear();

private:
    friend class TLedgerDataSet;
    TLedgerField(TLedgerDataSet& ds, const LGO_FieldDesc& desc, Type type) : m_ds(ds), m_desc(&desc), m_type(type) {}
    LGO_dBHandler& table() const;
    void checkWritable() const;

    TLedgerDataSet& m_ds;
    const LGO_FieldDesc* m_desc;
    Type m_type;
};
