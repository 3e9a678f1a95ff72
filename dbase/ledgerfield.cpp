/*
 * Gives one field of the current record typed read and write access, converting between the type
 * it is stored as and the type asked for. Every accessor reaches the owning data set's table
 * through table(), which fails unless the set is open. Every setter first requires the Edit or
 * Insert state. Most conversions pass through AsFloat/SetAsFloat or AsString/SetAsString, so
 * string fields parse text, date fields hold day numbers, and integers are rounded half to even.
 */
#include "dbase/ledgerfield.h"

#include "dbase/dbfvalues.h"
#include "dbase/ledgerdataset.h"
#include "dbase/oemtext.h"

#include <cmath>
#include <cstdio>

namespace {

// %.15g keeps up to 15 significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20".
std::string numberText(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

} // namespace

LGO_dBHandler& TLedgerField::table() const
{
    // The open check comes before the table pointer is dereferenced, so a closed set throws
    // EDatabaseError instead.
    m_ds.checkOpen();
    return *m_ds.m_table;
}

void TLedgerField::checkWritable() const
{
    if (m_ds.m_state != TLedgerDataSet::State::Edit && m_ds.m_state != TLedgerDataSet::State::Insert)
        throw EDatabaseError("Dataset not in edit or insert mode");
}

bool TLedgerField::IsNull() const
{
    LGO_dBHandler& t = table();
    switch (m_type) {
    case Type::String: return dbfvalue::trim(t.FieldText(*m_desc)).empty();
    case Type::Date: return AsDate() == 0;
    case Type::Memo:
    case Type::Blob: {
        const std::string s = dbfvalue::trim(t.FieldText(*m_desc));
        // A memo or blob field is null when its stored text is blank or only zeros, e.g.
        // "0000000000".
        return s.empty() || s.find_first_not_of('0') == std::string::npos;
    }
    default: return false; // numbers read blank as 0
    }
}

long TLedgerField::AsDate() const
{
    LGO_dBHandler& t = table();
    if (m_type == Type::Date) {
        const std::string s = t.FieldText(*m_desc);
        // A stored date must be exactly eight digits: year, then month, then day. Blanks or any
        // other shape read as day 0, which IsNull treats as null.
        if (s.size() != 8 || s.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return dbfvalue::dayFromDate(std::stoi(s.substr(0, 4)), std::stoi(s.substr(4, 2)), std::stoi(s.substr(6, 2)));
    }
    if (m_type == Type::String) {
        const std::string s = dbfvalue::trim(AsString());
        if (s.empty())
            return 0;
        const auto d = dbfvalue::dayFromText(s);
        if (!d)
            throw EDatabaseError("'" + s + "' is not a valid date");
        return *d;
    }
    // Other types truncate the number toward zero: 3.9 gives day 3.
    return static_cast<long>(AsFloat());
}

double TLedgerField::AsFloat() const
{
    LGO_dBHandler& t = table();
    switch (m_type) {
    case Type::String: {
        const std::string s = dbfvalue::trim(AsString());
        const auto v = dbfvalue::parseNumber(s);
        if (!v)
            throw EDatabaseError("'" + s + "' is not a valid floating point value");
        return *v;
    }
    case Type::Date: return static_cast<double>(AsDate());
    case Type::Boolean: return AsBoolean() ? 1 : 0;
    case Type::Memo:
    case Type::Blob: return 0;
    default: return t.FieldNumber(*m_desc);
    }
}

long long TLedgerField::AsInteger() const
{
    if (m_type == Type::String) {
        const std::string s = dbfvalue::trim(AsString());
        // At most one leading sign is allowed, and the 19-character limit counts it.
        size_t i = (s.size() > 0 && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
        if (i == s.size() || s.size() > 19 || s.find_first_not_of("0123456789", i) != std::string::npos)
            throw EDatabaseError("'" + s + "' is not a valid integer value");
        return std::stoll(s);
    }
    // Rounded to the nearest whole number, halves to the even neighbour.
    const double v = std::nearbyint(AsFloat());
    // This bound keeps the cast to long long in range; NaN fails the comparison as well, so it
    // throws too.
    if (!(std::fabs(v) < 9.2e18))
        throw EDatabaseError("'" + numberText(v) + "' is not a valid integer value");
    return static_cast<long long>(v);
}

long long TLedgerField::AsCurrency() const
{
    // Currency is scaled by 10000, so 12.345 gives 123450.
    return static_cast<long long>(std::nearbyint(AsFloat() * 10000.0));
}

bool TLedgerField::AsBoolean() const
{
    LGO_dBHandler& t = table();
    if (m_type == Type::Boolean)
        return t.FieldLogical(*m_desc);
    if (m_type == Type::String) {
        const std::string s = dbfvalue::upper(dbfvalue::trim(AsString()));
        // Only the first letter counts, case ignored: "yes" and "ja" are true, while "no" and
        // blank are false.
        return !s.empty() && (s[0] == 'T' || s[0] == 'Y' || s[0] == 'J');
    }
    return AsFloat() != 0;
}

std::string TLedgerField::AsString() const
{
    LGO_dBHandler& t = table();
    switch (m_type) {
    case Type::String: {
        const std::string raw = dbfvalue::trimRight(t.FieldText(*m_desc));
        return m_ds.TranslateASCII ? dbfvalue::trimRight(oemtext::toUtf8(raw)) : raw;
    }
    case Type::SmallInt:
    case Type::Integer: return std::to_string(AsInteger());
    case Type::Float:
    case Type::DateTime: return numberText(AsFloat());
    case Type::Date: return dbfvalue::shortDate(AsDate());
    case Type::Boolean: return AsBoolean() ? "True" : "False";
    default: return t.FieldDisplay(*m_desc);
    }
}

void TLedgerField::SetAsString(const std::string& v)
{
    checkWritable();
    LGO_dBHandler& t = table();
    if (m_type == Type::String) {
        // Translated text is converted to CP850 within the field's Length. Untranslated text is
        // cut to Length bytes.
        t.SetFieldText(*m_desc, m_ds.TranslateASCII ? oemtext::fromUtf8(v, static_cast<size_t>(m_desc->Length))
                                                    : v.substr(0, static_cast<size_t>(m_desc->Length)));
        return;
    }
    // Blank text clears a date field to day 0 without any parsing.
    if (m_type == Type::Date && dbfvalue::trim(v).empty()) {
        t.SetFieldDay(*m_desc, 0);
        return;
    }
    if (m_type == Type::Float || m_type == Type::SmallInt || m_type == Type::Integer || m_type == Type::DateTime) {
        const auto x = dbfvalue::parseNumber(v);
        if (!x)
            throw EDatabaseError("'" + v + "' is not a valid " +
                                 std::string(m_type == Type::Float ? "floating point" : "integer") + " value");
        if (m_type == Type::Float || m_type == Type::DateTime)
            SetAsFloat(*x);
        else
            SetAsInteger(static_cast<long long>(std::nearbyint(*x)));
        return;
    }
    // Non-blank dates, logicals and memo types pass the text to PutFieldValue for conversion.
    t.PutFieldValue(*m_desc, v);
}

void TLedgerField::SetAsFloat(double v)
{
    checkWritable();
    LGO_dBHandler& t = table();
    switch (m_type) {
    // Going through SetAsString applies the same translation and Length limit as text typed in.
    case Type::String: SetAsString(numberText(v)); return;
    case Type::Date: SetAsDate(static_cast<long>(v)); return;
    // Any nonzero value stores true.
    case Type::Boolean: t.SetFieldLogical(*m_desc, v != 0); return;
    default: t.SetFieldNumber(*m_desc, v);
    }
}

void TLedgerField::SetAsInteger(long long v)
{
    checkWritable();
    if (m_type == Type::String)
        SetAsString(std::to_string(v));
    else
        SetAsFloat(static_cast<double>(v));
}

void TLedgerField::SetAsCurrency(long long v)
{
    checkWritable();
    if (m_type == Type::String) {
        char buf[64];
        // A string field gets four decimals: 123450 is written as "12.3450".
        std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v) / 10000.0);
        SetAsString(buf);
    } else {
        SetAsFloat(static_cast<double>(v) / 10000.0);
    }
}

void TLedgerField::SetAsDate(long day)
{
    checkWritable();
    LGO_dBHandler& t = table();
    if (m_type == Type::Date)
        t.SetFieldDay(*m_desc, day);
    else if (m_type == Type::String)
        SetAsString(dbfvalue::shortDate(day));
    else
        SetAsFloat(static_cast<double>(day));
}

void TLedgerField::SetAsBoolean(bool v)
{
    checkWritable();
    if (m_type == Type::Boolean)
        table().SetFieldLogical(*m_desc, v);
    else if (m_type == Type::String)
        SetAsString(v ? "T" : "F");
    else
        SetAsFloat(v ? 1 : 0);
}

void TLedgerField::Clear()
{
    checkWritable();
    LGO_dBHandler& t = table();
    switch (m_type) {
    case Type::String: t.SetFieldText(*m_desc, ""); break;
    case Type::Date: t.SetFieldDay(*m_desc, 0); break;
    case Type::Boolean: t.SetFieldLogical(*m_desc, false); break;
    case Type::Memo:
    case Type::Blob: t.SetFieldText(*m_desc, ""); break;
    // Cleared number fields read 0, and IsNull still reports them as not null.
    default: t.SetFieldNumber(*m_desc, 0); // a null number is stored as 0
    }
}
