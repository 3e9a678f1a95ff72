/*
 * Maps a dBase table's fields onto text slices of the current record buffer and converts that text
 * to and from numbers, days, logicals and display strings, and serves field names and a few table
 * functions to expressions. LGO_dBaseFld extends LGO_dBaseDBF. Each getter reads the buffer at the
 * field's offset, and each setter ends in SetFieldText, which blanks, aligns and marks the field
 * changed. FindField caches its last match. TlgDBFExpUserLink holds the table, answers variable
 * lookups by 0-based field index through the typed getters, and evaluates RECNO, DELETED, BOF,
 * EOF, FIELDNO, LEN and TYPE.
 */
#include "dbase/dbasefld.h"

#include "dbase/dbfvalues.h"
#include "dbase/ledgererror.h"

#include <cstring>

// The resolver gets this table only after the base constructor has opened the file and read the
// descriptors.
LGO_dBaseFld::LGO_dBaseFld(const std::string& fileName, bool shared, bool readWrite)
    : LGO_dBaseDBF(fileName, shared, readWrite), m_resolver(this)
{
}

LGO_dBaseFld::~LGO_dBaseFld() = default;

const LGO_FieldDesc* LGO_dBaseFld::FieldByNameOrNull(const std::string& name) const
{
    // Trailing blanks are ignored, and names longer than 11 characters fail at once because a
    // descriptor holds at most 11 name bytes. Both sides are compared upper-cased, so "name "
    // finds NAME. The pointer returned points into m_fields.
    const std::string n = dbfvalue::trimRight(name);
    if (n.size() > 11)
        return nullptr;
    const std::string u = dbfvalue::upper(n);
    for (const LGO_FieldDesc& f : m_fields)
        if (dbfvalue::upper(f.Name) == u)
            return &f;
    return nullptr;
}

const LGO_FieldDesc& LGO_dBaseFld::FindField(const std::string& name)
{
    // The previous match is tested first, so repeated lookups of one name skip the scan.
    if (m_lastField && dbfvalue::upper(m_lastField->Name) == dbfvalue::upper(dbfvalue::trimRight(name)))
        return *m_lastField;
    const LGO_FieldDesc* f = FieldByNameOrNull(name);
    // An unknown name raises with the context "<path>-><name as given>".
    if (!f)
        raise(lgcode::FieldNameInvalid, lgcode::SubFieldLookup, FullPath() + "->" + name);
    m_lastField = f;
    return *f;
}

std::string LGO_dBaseFld::fieldContext(const LGO_FieldDesc& f) const
{
    return FullPath() + "->" + f.Name;
}

std::string LGO_dBaseFld::FieldText(const LGO_FieldDesc& f) const
{
    // Returns exactly Length bytes, blanks included. Offsets count from the record start, where
    // byte 0 is the deletion flag.
    return std::string(RecordBuffer() + f.Offset, static_cast<size_t>(f.Length));
}

void LGO_dBaseFld::SetFieldText(const LGO_FieldDesc& f, const std::string& text)
{
    char* p = RecordBuffer() + f.Offset;
    const size_t len = static_cast<size_t>(f.Length);
    // The field is blanked first, so shorter text leaves no old bytes, and longer text is cut to
    // the length. C, D and L are left-aligned and all other types right-aligned: "12" into an N
    // field of length 5 gives "   12".
    std::memset(p, ' ', len);
    const size_t n = std::min(len, text.size());
    if (f.Type == 'C' || f.Type == 'D' || f.Type == 'L')
        std::memcpy(p, text.data(), n);
    else
        std::memcpy(p + (len - n), text.data(), n);
    // The field is marked even when its bytes did not change.
    markFieldChanged(f.Number);
}

double LGO_dBaseFld::FieldNumber(const LGO_FieldDesc& f) const
{
    const std::string t = dbfvalue::trimRight(FieldText(f));
    const auto v = dbfvalue::parseNumber(t);
    // Text the parser rejects raises with the table name and a printable copy of the text.
    if (!v)
        ledgerRaise(lgcode::FieldType, lgcode::SubFieldMarker,
                    "Invalid number in field " + TableName() + "->" + f.Name + " (" + dbfvalue::printable(t) + ")");
    return *v;
}

void LGO_dBaseFld::SetFieldNumber(const LGO_FieldDesc& f, double x)
{
    // Only B, F, G, M and N take numbers; any other type raises before anything is written.
    static const std::string numericTypes = "BFGMN";
    if (numericTypes.find(f.Type) == std::string::npos)
        raise(lgcode::FieldType, lgcode::SubFieldType, fieldContext(f));
    const std::string text = dbfvalue::formatNumber(x, f.Length, f.Decimals);
    // Empty text, or text wider than the field, means the value does not fit. The message shows
    // the formatted text, or the raw value when formatting yielded nothing.
    if (text.empty() || static_cast<int>(text.size()) > f.Length)
        ledgerRaise(lgcode::NumberTooLarge, lgcode::SubNumberStore,
                    f.Name + " - " + (text.empty() ? std::to_string(x) : dbfvalue::trimLeft(text)));
    SetFieldText(f, text);
}

long LGO_dBaseFld::FieldDay(const LGO_FieldDesc& f) const
{
    const std::string t = FieldText(f);
    const auto d = dbfvalue::dayFromText(t);
    if (!d)
        ledgerRaise(lgcode::FieldType, lgcode::SubFieldMarker,
                    "Invalid date in field " + TableName() + "->" + f.Name + " (" + dbfvalue::printable(t) + ")");
    return *d;
}

void LGO_dBaseFld::SetFieldDay(const LGO_FieldDesc& f, long day)
{
    if (f.Type != 'D')
        raise(lgcode::FieldType, lgcode::SubDateStore, fieldContext(f));
    SetFieldText(f, dbfvalue::dtos(day));
}

bool LGO_dBaseFld::FieldLogical(const LGO_FieldDesc& f) const
{
    const char c = RecordBuffer()[f.Offset];
    // Only the first byte counts: T, t, Y, y, J and j read true, and anything else, including a
    // blank, reads false. The c != 0 test is needed because strchr matches the terminator of its
    // string for a 0 byte.
    return std::strchr("TtYyJj", c) != nullptr && c != 0;
}

void LGO_dBaseFld::SetFieldLogical(const LGO_FieldDesc& f, bool value)
{
    if (f.Type != 'L')
        raise(lgcode::FieldType, lgcode::SubLogicalStore, fieldContext(f));
    SetFieldText(f, value ? "T" : "F");
}

std::string LGO_dBaseFld::FieldDisplay(const LGO_FieldDesc& f) const
{
    const std::string t = dbfvalue::trimRight(FieldText(f));
    switch (f.Type) {
    // Going through FieldDay means a date the parser rejects raises here too.
    case 'D': return dbfvalue::shortDate(FieldDay(f));
    case 'N':
    case 'F': {
        const std::string s = dbfvalue::trimLeft(t);
        // A blank N or F field shows as zero, formatted to its length and decimals.
        if (!s.empty())
            return s;
        return dbfvalue::trimLeft(dbfvalue::formatNumber(0, f.Length, f.Decimals));
    }
    case 'L': return FieldLogical(f) ? "T" : "F";
    case 'M':
    case 'B':
    case 'G': {
        const std::string s = dbfvalue::trim(t);
        // A pointer counts as attached when, after trimming, it holds some character other than
        // '0'. A blank or all-zero pointer shows the lower-case marker.
        const bool attached = !s.empty() && s.find_first_not_of('0') != std::string::npos;
        if (f.Type == 'M')
            return attached ? "---MEMO---" : "---memo---";
        if (f.Type == 'B')
            return attached ? "--BINARY--" : "--binary--";
        return attached ? "-GENERAL--" : "-general--";
    }
    default: return t;
    }
}

void LGO_dBaseFld::PutFieldValue(const LGO_FieldDesc& f, const std::string& text)
{
    switch (f.Type) {
    case 'D': {
        const auto d = dbfvalue::dayFromText(text);
        if (!d)
            ledgerRaise(lgcode::FieldType, lgcode::SubFieldMarker,
                        "Invalid date in field " + TableName() + "->" + f.Name + " (" +
                            dbfvalue::printable(dbfvalue::trimRight(text)) + ")");
        SetFieldDay(f, *d);
        return;
    }
    case 'L': {
        bool value = false;
        // Empty text stores false. A first letter T/Y/J means true and F/N means false; anything
        // else is parsed as a number, and any nonzero value is true, so "2" stores T and "0"
        // stores F.
        if (!text.empty()) {
            if (std::strchr("TtYyJj", text[0]))
                value = true;
            else if (std::strchr("FfNn", text[0]))
                value = false;
            else {
                const auto v = dbfvalue::parseNumber(text);
                if (!v)
                    ledgerRaise(lgcode::FieldType, lgcode::SubFieldMarker,
                                "Invalid logical in field " + TableName() + "->" + f.Name + " (" +
                                    dbfvalue::printable(text) + ")");
                value = *v != 0;
            }
        }
        SetFieldLogical(f, value);
        return;
    }
    case 'N': {
        const std::string t = dbfvalue::trimRight(text);
        const auto v = dbfvalue::parseNumber(t);
        if (!v)
            ledgerRaise(lgcode::FieldType, lgcode::SubFieldMarker,
                        "Invalid number in field " + TableName() + "->" + f.Name + " (" + dbfvalue::printable(t) + ")");
        // Storing through SetFieldNumber applies its type and width checks.
        SetFieldNumber(f, *v);
        return;
    }
    // Every other type, F included, stores the text unchanged through SetFieldText.
    default: SetFieldText(f, text);
    }
}

// ---- the table's resolver ----

int TlgDBFExpUserLink::findVariable(const std::string& upperName) const
{
    // Names are compared upper-cased on both sides: tables written by other
    // programs may store them in lower case ("towns"), and an expression's
    // names are always upper-cased.
    const auto& fields = m_table->Fields();
    // The index is 0-based, unlike LGO_FieldDesc::Number, and variableName, variableType and
    // variableValue take it as returned. The result is -1 when no field matches.
    for (size_t i = 0; i < fields.size(); ++i)
        if (dbfvalue::upper(fields[i].Name) == upperName)
            return static_cast<int>(i);
    return -1;
}

std::string TlgDBFExpUserLink::variableName(int index) const
{
    return m_table->Fields()[static_cast<size_t>(index)].Name;
}

int TlgDBFExpUserLink::variableType(int index) const
{
    // Only N, F, D and L get their own types; C, M, B, G and any other letter read as Character.
    switch (m_table->Fields()[static_cast<size_t>(index)].Type) {
    case 'N':
    case 'F': return lgtype::Numeric;
    case 'D': return lgtype::Date;
    case 'L': return lgtype::Logical;
    default: return lgtype::Character;
    }
}

TlgValue TlgDBFExpUserLink::variableValue(int index)
{
    const LGO_FieldDesc& f = m_table->Fields()[static_cast<size_t>(index)];
    switch (f.Type) {
    case 'N':
    // Values come from the typed getters, so an invalid number or date raises during evaluation.
    case 'F': return TlgValue::numeric(m_table->FieldNumber(f));
    case 'D': return TlgValue::date(static_cast<double>(m_table->FieldDay(f)));
    case 'L': return TlgValue::boolean(m_table->FieldLogical(f));
    // Character values carry the untrimmed field text.
    default: return TlgValue::character(m_table->FieldText(f));
    }
}

bool TlgDBFExpUserLink::hasFunction(const std::string& n) const
{
    return n == "RECNO" || n == "DELETED" || n == "BOF" || n == "EOF" || n == "TYPE" || n == "LEN" ||
           n == "FIELDNO";
}

int TlgDBFExpUserLink::functionType(const std::string& n) const
{
    if (n == "DELETED" || n == "BOF" || n == "EOF")
        return lgtype::Logical;
    if (n == "TYPE")
        return lgtype::Character;
    // RECNO, FIELDNO and LEN, as well as any other name, report Numeric.
    return lgtype::Numeric;
}

TlgValue TlgDBFExpUserLink::callFunction(const std::string& n, const std::vector<TlgValue>& args)
{
    // FIELDNO, LEN and TYPE each need a Character first argument, which is trimmed of blanks
    // before use.
    const auto needText = [&](const char* fn) {
        if (args.empty() || args[0].type != lgtype::Character)
            throw ELedgerExpression(std::string("Character needed for Argument 1 of ") + fn);
        return dbfvalue::trim(args[0].text);
    };
    if (n == "RECNO")
        return TlgValue::numeric(static_cast<double>(m_table->RecNo()));
    if (n == "DELETED")
        return TlgValue::boolean(m_table->Deleted());
    if (n == "BOF")
        return TlgValue::boolean(m_table->Bof());
    if (n == "EOF")
        return TlgValue::boolean(m_table->Eof());
    if (n == "FIELDNO") {
        const LGO_FieldDesc* f = m_table->FieldByNameOrNull(needText("FIELDNO"));
        // An unknown name yields 0 rather than an error; a known one yields its 1-based number.
        return TlgValue::numeric(f ? f->Number : 0);
    }
    if (n == "LEN") {
        // The length of a field named by its name.
        const LGO_FieldDesc* f = m_table->FieldByNameOrNull(needText("LEN"));
        return TlgValue::numeric(f ? f->Length : 0);
    }
    // TYPE("expression"): the type letter of what the text yields, "U" when
    // it does not compile.
    const std::string text = needText("TYPE");
    try {
        // The text is compiled against this same resolver, so it can name this table's fields. Any
        // result type other than Character, Date or Logical reports "N".
        TlgExpHandler h(this, false, text);
        if (!h.HasTree())
            return TlgValue::character("U");
        switch (h.ResultType()) {
        case lgtype::Character: return TlgValue::character("C");
        case lgtype::Date: return TlgValue::character("D");
        case lgtype::Logical: return TlgValue::character("L");
        default: return TlgValue::character("N");
        }
    } catch (const ELedgerExpression&) {
        return TlgValue::character("U");
    }
}
