#pragma once
// LGO_dBaseFld: the fields of a table, found by name, and the encoding of
// each field type:
//
//   type  stored text                                  read as
//   C     left-justified, blank-padded                 the text (callers trim)
//   N, F  right-justified decimal, "." and exactly     a number; blank is 0;
//         the field's decimals, "-" for negatives      anything else code 1004
//   D     "yyyymmdd", or 8 blanks for no date          a Julian day number
//   L     one character, "T" or "F" written            true for one of TtYyJj
//   M,B,G memo block number                            (memo files not read)
//
// Numbers are rounded to the field's decimals (an exact binary tie to even);
// a number whose text is longer than the field is refused with code 1011 and
// the field is left as it was.
//
// Each table also owns the resolver its expressions use (TlgDBFExpUserLink):
// one field variable per field and the table functions RECNO, DELETED, BOF,
// EOF, TYPE, LEN and FIELDNO.

#include "dbase/dbasedbf.h"
#include "dbase/lgexpr.h"

#include <memory>
#include <string>

class LGO_dBaseFld;

class TlgDBFExpUserLink : public TlgExpUserLink
{
public:
    explicit TlgDBFExpUserLink(LGO_dBaseFld* table) : m_table(table) {}
    int findVariable(const std::string& upperName) const override;
    std::string variableName(int index) const override;
    int variableType(int index) const override;
    TlgValue variableValue(int index) override;
    bool hasFunction(const std::string& upperName) const override;
    int functionType(const std::string& upperName) const override;
    TlgValue callFunction(const std::string& upperName, const std::vector<TlgValue>& args) override;

private:
    LGO_dBaseFld* m_table;
};

class LGO_dBaseFld : public LGO_dBaseDBF
{
public:
    LGO_dBaseFld(const std::string& fileName, bool shared, bool readWrite);
    ~LGO_dBaseFld() override;

    // The field of that name (without regard to case, trailing blanks of the
    // name removed); code 1003 "<path>-><name>" when there is none.
    const LGO_FieldDesc& FindField(const std::string& name);
    // The field or nullptr.
    const LGO_FieldDesc* FieldByNameOrNull(const std::string& name) const;

    std::string FieldText(const LGO_FieldDesc& f) const;
    void SetFieldText(const LGO_FieldDesc& f, const std::string& text);
    double FieldNumber(const LGO_FieldDesc& f) const;
    void SetFieldNumber(const LGO_FieldDesc& f, double x);
    long FieldDay(const LGO_FieldDesc& f) const;
    void SetFieldDay(const LGO_FieldDesc& f, long day);
    bool FieldLogical(const LGO_FieldDesc& f) const;
    void SetFieldLogical(const LGO_FieldDesc& f, bool value);
    // The text shown for the field: C as is (trailing blanks removed), D in
    // the short date format, N and F without leading blanks ("0" for blank),
    // L "T" or "F", memo types their marker.
    std::string FieldDisplay(const LGO_FieldDesc& f) const;
    // Stores text by the field's type (D as a date, L as a truth, N and F as
    // a number, others as text).
    void PutFieldValue(const LGO_FieldDesc& f, const std::string& text);

    // By name, for convenience.
    std::string FieldText(const std::string& name) { return FieldText(FindField(name)); }
    double FieldNumber(const std::string& name) { return FieldNumber(FindField(name)); }
    std::string FieldDisplay(const std::string& name) { return FieldDisplay(FindField(name)); }
    void PutFieldValue(const std::string& name, const std::string& text) { PutFieldValue(FindField(name), text); }

    TlgExpUserLink* Resolver() { return &m_resolver; }

private:
    std::string fieldContext(const LGO_FieldDesc& f) const;
    const LGO_FieldDesc* m_lastField = nullptr;
    TlgDBFExpUserLink m_resolver;
};
