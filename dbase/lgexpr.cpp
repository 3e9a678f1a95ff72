/*
 * Evaluates compiled expression trees and owns them through TlgExpHandler. Compile resets the
 * handler, trims the text and hands it to TlgExpCompiler, which sets m_root, m_operandCount and
 * the result type. Evaluate then walks m_root. Every node evaluates its children with the same
 * handler, so all of them share its user link and its flags (CaseInsensitive, PartialCompare,
 * Wildcard, TranslateText). Containers and function arguments own nested handlers, but their trees
 * are evaluated against the outer handler. EvaluateKey turns a value into the bytes an index
 * stores, and Text and FieldList walk the tree back to text and field names.
 */
#include "dbase/lgexpr.h"

#include "dbase/lgexprcompiler.h"

#include "dbase/dbfvalues.h"
#include "dbase/oemtext.h"

#include <bit>
#include <cmath>
#include <cstring>

// Only the first "%s" is replaced, and a pattern without one comes back unchanged; format1("Syntax
// %s", "x") gives "Syntax x".
std::string format1(const char* pattern, const std::string& arg)
{
    std::string s = pattern;
    const size_t p = s.find("%s");
    if (p != std::string::npos)
        s.replace(p, 2, arg);
    return s;
}

// Every expression error raised in this code leaves through here as an ELedgerExpression carrying
// the message.
void raiseExpr(const std::string& message)
{
    throw ELedgerExpression(message);
}

namespace {

// This never returns, so the switch cases that call it need no return of their own.
[[noreturn]] void requiredButInvalid(const char* what)
{
    raiseExpr(format1("A %s value is required but invalid", what));
}

// Orders by memcmp over the shorter length, which compares bytes as unsigned char, and then by
// length. So "AB" sorts before "ABC", and a shared prefix counts as equal only when the sizes
// match too.
int byteCompare(const std::string& a, const std::string& b)
{
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

// ---- TlgVariant ----

TlgVariant TlgVariant::fromDouble(double d)
{
    // The IEEE bits are stored least significant byte first whatever the host order, so asDouble
    // reads them back on any platform. For example, 1.0 has the bits 0x3FF0000000000000 and gives
    // the bytes 00 00 00 00 00 00 F0 3F.
    TlgVariant v;
    v.kind = 'N';
    v.bytes.resize(8);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i)
        v.bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return v;
}

TlgVariant TlgVariant::fromDay(long day)
{
    TlgVariant v;
    v.kind = 'D';
    v.bytes.resize(4);
    // A negative day wraps to its two's complement here and comes back negative, because asDouble
    // reads the four bytes as int32_t.
    const uint32_t u = static_cast<uint32_t>(day);
    for (int i = 0; i < 4; ++i)
        v.bytes[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return v;
}

double TlgVariant::asDouble() const
{
    if (kind == 'N' && bytes.size() == 8) {
        double d;
        // On a little-endian host the stored bytes already are the double; on other hosts they are
        // reassembled from the least significant byte up.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&d, bytes.data(), 8);
        } else {
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
            std::memcpy(&d, &bits, 8);
        }
        return d;
    }
    if (kind == 'D' && bytes.size() == 4) {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        return static_cast<double>(static_cast<int32_t>(u));
    }
    // Any other kind or byte count, including 'C' and 'L' keys, reads as 0.
    return 0;
}

// ---- nodes ----

void TlgExpBaseObject::collectFields(std::vector<std::string>& names) const
{
    // The base walk visits left, then right, so fields come out in the order they appear in the
    // text. Nodes that hold nested handlers override this walk.
    if (left)
        left->collectFields(names);
    if (right)
        right->collectFields(names);
}

TlgExpOperator::TlgExpOperator(Op op) : TlgExpBaseObject(KindOperator), m_op(op) {}

// Every comparison, "$" and "==" fall to the default class 5; fold combines the classes from 2
// upward.
int TlgExpOperator::precedence() const
{
    switch (m_op) {
    case Power: return 2;
    case Multiply:
    case Divide:
    case And: return 3;
    case Add:
    case Subtract:
    case Or: return 4;
    case Not: return 6;
    default: return 5;
    }
}

const char* TlgExpOperator::canonical(Op op)
{
    switch (op) {
    case Power: return "^";
    case Multiply: return "*";
    case Divide: return "/";
    case And: return ".AND.";
    case Add: return "+";
    case Subtract: return "-";
    case Or: return ".OR.";
    case Equal: return "=";
    case NotEqual: return "#";
    case Greater: return ">";
    case Less: return "<";
    case GreaterEqual: return ">=";
    case LessEqual: return "<=";
    case Contained: return "$";
    case ExactlyEqual: return "==";
    case Not: return ".NOT.";
    }
    return "?";
}

// Contained and ExactlyEqual are named by words instead of their symbols in the missing-target
// message.
const char* TlgExpOperator::missingName(Op op)
{
    if (op == Contained)
        return "in string";
    if (op == ExactlyEqual)
        return "exactly equal";
    return canonical(op);
}

// Each operator gets single blanks around it and no parentheses; grouping is written back only by
// container nodes.
std::string TlgExpOperator::Text() const
{
    if (m_op == Not)
        return std::string(".NOT. ") + (right ? right->Text() : std::string());
    return (left ? left->Text() : std::string()) + " " + canonical(m_op) + " " + (right ? right->Text() : std::string());
}

TlgValue TlgExpOperator::Evaluate(TlgExpHandler& h)
{
    // An operator left in the tree without its operands (".NOT." at the end,
    // an operator taken as another's operand) has nothing to work on.
    const auto missing = [&] {
        raiseExpr(format1("Target value missing for %s operation", missingName(m_op)));
    };
    if (m_op == Not) {
        // combined is set only by fold's combine, so an operator that never received its operands
        // reports a missing target here.
        if (!right || !combined)
            missing();
        const TlgValue v = right->Evaluate(h);
        if (v.type != lgtype::Logical)
            requiredButInvalid("boolean");
        return TlgValue::boolean(!v.logical);
    }
    if (!left || !right || !combined)
        missing();
    // The right side is evaluated before the left, so an error raised by the right operand wins
    // over one from the left.
    const TlgValue r = right->Evaluate(h);
    const TlgValue l = left->Evaluate(h);
    // Types 4 to 7 count as numeric, and a date (6) is among them, so a date meets a number
    // without a mismatch. Any other pair of differing types raises.
    const bool bothNumeric = lgtype::isNumeric(l.type) && lgtype::isNumeric(r.type);
    if (l.type != r.type && !bothNumeric)
        raiseExpr("The two sides of an operation do not match");

    // Logical operands give a result only with =, #, .AND. and .OR.; the arithmetic operators ask
    // for a number, and every other operator raises too.
    if (l.type == lgtype::Logical) {
        switch (m_op) {
        case Equal: return TlgValue::boolean(l.logical == r.logical);
        case NotEqual: return TlgValue::boolean(l.logical != r.logical);
        case And: return TlgValue::boolean(l.logical && r.logical);
        case Or: return TlgValue::boolean(l.logical || r.logical);
        case Power:
        case Multiply:
        case Divide:
        case Add:
        case Subtract: requiredButInvalid("number");
        default: requiredButInvalid("assigned");
        }
    }

    if (bothNumeric) {
        const double a = l.number, b = r.number;
        // d decides every comparison: 5 > 3 holds because 5 - 3 = 2 > 0. Dates compare the same
        // way, as day numbers.
        const double d = a - b;
        // Date arithmetic keeps the date: a date plus or minus days is a date,
        // the difference of two dates a number of days.
        const bool dateResult = l.type == lgtype::Date && r.type != lgtype::Date;
        const auto numeric = [&](double x) { return dateResult ? TlgValue::date(x) : TlgValue::numeric(x); };
        switch (m_op) {
        case Equal: return TlgValue::boolean(d == 0);
        case NotEqual: return TlgValue::boolean(d != 0);
        case Greater: return TlgValue::boolean(d > 0);
        case Less: return TlgValue::boolean(d < 0);
        case GreaterEqual: return TlgValue::boolean(d >= 0);
        case LessEqual: return TlgValue::boolean(d <= 0);
        case Add: return numeric(a + b);
        case Subtract: return numeric(d);
        // Multiply and Divide always give Numeric, even with a date operand. Division follows IEEE
        // doubles, so 1 / 0 gives infinity.
        case Multiply: return TlgValue::numeric(a * b);
        case Divide: return TlgValue::numeric(a / b);
        case Power: {
            // The left operand multiplied by itself n - 1 times: an exponent
            // of 0 or 1 gives the operand itself, not 1.
            const double n = std::trunc(b);
            const double x = n <= 1 ? a : std::pow(a, n);
            return TlgValue::numeric(x);
        }
        default: requiredButInvalid("assigned");
        }
    }

    // Character operands.
    switch (m_op) {
    case Equal:
    case NotEqual:
    case Greater:
    case Less:
    case GreaterEqual:
    case LessEqual: {
        // Trailing blanks are removed from both sides first, so "ABC  " = "ABC". compareText then
        // applies the handler's case, wildcard and translation flags.
        const int c = h.compareText(dbfvalue::trimRight(l.text), dbfvalue::trimRight(r.text));
        switch (m_op) {
        case Equal: return TlgValue::boolean(c == 0);
        case NotEqual: return TlgValue::boolean(c != 0);
        case Greater: return TlgValue::boolean(c > 0);
        case Less: return TlgValue::boolean(c < 0);
        case GreaterEqual: return TlgValue::boolean(c >= 0);
        default: return TlgValue::boolean(c <= 0);
        }
    }
    case Contained: {
        // The texts are decoded only with TranslateText and only when one of them is not plain
        // ASCII. "$" is true when the left text occurs anywhere in the right: "B" $ "ABC" is true,
        // and an empty left text is always contained.
        const bool decode = h.TranslateText && !(oemtext::isAscii(l.text) && oemtext::isAscii(r.text));
        return TlgValue::boolean(decode ? oemtext::toUtf8(r.text).find(oemtext::toUtf8(l.text)) != std::string::npos
                                        : r.text.find(l.text) != std::string::npos);
    }
    // "+" joins the texts as they stand, keeping trailing blanks.
    case Add: return TlgValue::character(l.text + r.text);
    // "-" moves the left text's trailing blanks to the end. For example, "AB  " - "CD" gives
    // "ABCD" padded to 4 + 2 = 6 characters, that is "ABCD  ".
    case Subtract: {
        std::string s = dbfvalue::trimRight(l.text) + r.text;
        s.resize(l.text.size() + r.text.size(), ' ');
        return TlgValue::character(s);
    }
    default: requiredButInvalid("assigned");
    }
}

// The type comes from the user link at compile time, so resultType is known without evaluating.
TlgExpFieldvar::TlgExpFieldvar(int index, std::string name, int type)
    : TlgExpBaseObject(KindField), m_index(index), m_name(std::move(name))
{
    m_resultType = type;
}

TlgValue TlgExpFieldvar::Evaluate(TlgExpHandler& h)
{
    // Field nodes exist only when readName had a link, and the index is the one that link returned
    // at compile time.
    return h.userLink()->variableValue(m_index);
}

TlgExpFunction::TlgExpFunction(std::string name, const TlgUserDefFunction* general,
                               std::vector<std::unique_ptr<TlgExpHandler>> args, int resultType)
    : TlgExpBaseObject(KindFunction), m_name(std::move(name)), m_general(general), m_args(std::move(args))
{
    m_resultType = resultType;
    // A call is one level deeper than its deepest argument, so nesting inside arguments counts
    // against MaxDepth. An argument without a tree adds no depth.
    for (const auto& a : m_args)
        if (a->m_root)
            m_depth = std::max(m_depth, a->m_root->depth() + 1);
}

TlgExpFunction::~TlgExpFunction() = default;

TlgValue TlgExpFunction::Evaluate(TlgExpHandler& h)
{
    std::vector<TlgValue> values;
    values.reserve(m_args.size());
    // An argument without a tree (empty text between commas) passes an empty character value.
    // Arguments are evaluated with the caller's handler h, not with their own nested handlers.
    for (const auto& a : m_args)
        values.push_back(a->m_root ? a->m_root->Evaluate(h) : TlgValue::character({}));
    // A registry function found at compile time is called directly; otherwise the table's link is
    // called by the upper-case name.
    if (m_general)
        return m_general->Execute(values);
    return h.userLink()->callFunction(m_name, values);
}

std::string TlgExpFunction::Text() const
{
    std::string s = m_name + "(";
    for (size_t i = 0; i < m_args.size(); ++i) {
        if (i)
            s += ", ";
        // Each argument is written back by its own handler, with ", " between them, so the spacing
        // of the source text is not kept.
        s += m_args[i]->Text();
    }
    return s + ")";
}

void TlgExpFunction::collectFields(std::vector<std::string>& names) const
{
    // Only the arguments are walked, because a function node never fills left or right.
    for (const auto& a : m_args)
        if (a->m_root)
            a->m_root->collectFields(names);
}

TlgExpContainer::TlgExpContainer(std::unique_ptr<TlgExpHandler> inner)
    : TlgExpBaseObject(KindContainer), m_inner(std::move(inner))
{
    // A container takes its inner tree's type and adds one level of depth to it.
    if (m_inner->m_root) {
        m_resultType = m_inner->m_root->resultType();
        m_depth = m_inner->m_root->depth() + 1;
    }
}

TlgExpContainer::~TlgExpContainer() = default;

TlgValue TlgExpContainer::Evaluate(TlgExpHandler& h)
{
    // The inner tree is evaluated against the outer handler h, so flags set on the outer handler
    // after compiling also apply inside the parentheses.
    if (!m_inner->m_root)
        raiseExpr("Expression cannot be evaluated");
    return m_inner->m_root->Evaluate(h);
}

std::string TlgExpContainer::Text() const
{
    std::string s = "(";
    s += m_inner->Text();
    s += ')';
    return s;
}

void TlgExpContainer::collectFields(std::vector<std::string>& names) const
{
    if (m_inner->m_root)
        m_inner->m_root->collectFields(names);
}

TlgExpTextLit::TlgExpTextLit(std::string text) : TlgExpBaseObject(KindText), m_text(std::move(text))
{
    m_resultType = lgtype::Character;
}

std::string TlgExpTextLit::Text() const
{
    // Written back in delimiters that do not occur in it, so the text
    // compiles to the same literal again.
    if (m_text.find('"') == std::string::npos)
        return "\"" + m_text + "\"";
    if (m_text.find('\'') == std::string::npos)
        return "'" + m_text + "'";
    // A text that holds both kinds of quote goes in brackets; for example, He said "it's" becomes
    // [He said "it's"].
    return "[" + m_text + "]";
}

TlgExpNumLit::TlgExpNumLit(double value, std::string written)
    : TlgExpBaseObject(KindNumber), m_value(value), m_written(std::move(written))
{
    m_resultType = lgtype::Numeric;
}

int TlgExpNumLit::decimals() const
{
    const size_t p = m_written.find('.');
    // For example, "12.50" has 5 - 2 - 1 = 2 decimals, and "42" has no point and 0 decimals.
    return p == std::string::npos ? 0 : static_cast<int>(m_written.size() - p - 1);
}

TlgExpDateLit::TlgExpDateLit(long day) : TlgExpBaseObject(KindDate), m_day(day)
{
    m_resultType = lgtype::Date;
}

std::string TlgExpDateLit::Text() const
{
    std::string s = "{";
    s += dbfvalue::shortDate(m_day);
    s += '}';
    return s;
}

TlgExpBlnLit::TlgExpBlnLit(bool value) : TlgExpBaseObject(KindLogical), m_value(value)
{
    m_resultType = lgtype::Logical;
}

// ---- handler ----

TlgExpHandler::TlgExpHandler(TlgExpUserLink* link, bool /*sqlWildcard*/, const std::string& text) : m_link(link)
{
    // With an empty text the handler has no tree, and its Evaluate then gives an empty character
    // value.
    if (!text.empty())
        Compile(text);
}

// Nested handlers keep the outermost text for error messages and their nesting level. compileInto
// is called on them directly, which skips Compile's reset.
TlgExpHandler::TlgExpHandler(TlgExpUserLink* link, const std::string& wholeText, int nesting)
    : m_link(link), m_wholeText(wholeText), m_nesting(nesting)
{
}

TlgExpHandler::~TlgExpHandler() = default;

void TlgExpHandler::syntaxError() const
{
    // The message quotes the outermost text, so an error inside parentheses still shows the whole
    // expression.
    raiseExpr(format1("Syntax Error in expression \"%s\"", m_wholeText));
}

void TlgExpHandler::Compile(const std::string& text)
{
    // The old tree is dropped before compiling, and Run sets m_root only at its end, so a compile
    // that raises leaves HasTree false.
    m_root.reset();
    m_resultType = lgtype::Character;
    m_operandCount = 0;
    // m_wholeText is kept for messages. compileInto trims the text again into m_source, which is
    // what the compiler reads.
    m_wholeText = dbfvalue::trim(text);
    m_nesting = 0;
    compileInto(text);
}

int TlgExpHandler::compareText(const std::string& storedLeft, const std::string& storedRight) const
{
    // Table text in either stored form meets a literal as the text both
    // stand for; ASCII reads the same in both forms.
    const bool decode = TranslateText && !(oemtext::isAscii(storedLeft) && oemtext::isAscii(storedRight));
    const std::string left = decode ? dbfvalue::trimRight(oemtext::toUtf8(storedLeft)) : storedLeft;
    const std::string right = decode ? dbfvalue::trimRight(oemtext::toUtf8(storedRight)) : storedRight;
    const auto foldCase = [&](const std::string& s) {
        return decode ? oemtext::upperUtf8(s) : oemtext::upperStored(s);
    };
    const auto plain = [&](const std::string& a, const std::string& b) {
        return CaseInsensitive ? byteCompare(foldCase(a), foldCase(b)) : byteCompare(a, b);
    };
    // Without partial compare, or when the right side neither starts nor ends with the wildcard,
    // the texts are compared plainly, case-folded first when CaseInsensitive is set.
    if (!PartialCompare || right.empty() || (right.front() != Wildcard && right.back() != Wildcard))
        return plain(left, right);
    if (right.size() == 1)
        return 0; // "*" alone matches everything
    const bool leading = right.front() == Wildcard;
    // right.size() > 1 always holds here, because the single-wildcard case has already returned.
    const bool trailing = right.back() == Wildcard && right.size() > 1;
    // For "*abc*", the leading wildcard is cut by substr and the trailing one by pop_back, leaving
    // "abc"; "abc*" also leaves "abc".
    std::string pattern = right.substr(leading ? 1 : 0);
    if (trailing && !pattern.empty() && pattern.back() == Wildcard)
        pattern.pop_back();
    std::string subject = left;
    if (CaseInsensitive) {
        pattern = foldCase(pattern);
        subject = foldCase(subject);
    }
    if (subject == pattern)
        return 0;
    // For example, subject "XABC" against "*ABC" finds the pattern at 1, and 1 + 3 = 4 is the
    // subject's size, so it matches.
    const size_t at = subject.find(pattern);
    if (at != std::string::npos) {
        if (leading && trailing)
            return 0;
        if (trailing && at == 0)
            return 0;
        if (leading) {
            // The first occurrence must end the text.
            if (at + pattern.size() == subject.size())
                return 0;
        }
    }
    // Without a match, the subject is ordered against the pattern stripped of its wildcards, so
    // "abd" still sorts after "abc*".
    return byteCompare(subject, pattern);
}

void TlgExpHandler::compileInto(const std::string& rawText)
{
    m_source = dbfvalue::trim(rawText);
    // m_nesting counts the containers and calls around this text, so a compile past MaxDepth stops
    // before recursing further.
    if (m_nesting > MaxDepth)
        raiseExpr("Expression cannot be evaluated");
    TlgExpCompiler(*this).Run();
}

TlgValue TlgExpHandler::Evaluate()
{
    // Without a tree, the result is an empty character value and the result type resets to
    // Character.
    if (!m_root) {
        m_resultType = lgtype::Character;
        return TlgValue::character({});
    }
    TlgValue v = m_root->Evaluate(*this);
    // After this, ResultType reports the type of the value actually produced rather than the
    // compiled type.
    m_resultType = v.type;
    return v;
}

TlgVariant TlgExpHandler::EvaluateKey()
{
    TlgVariant key;
    // Without a tree, the key is the default: kind 'C' with no bytes.
    if (!m_root)
        return key;
    const TlgValue v = Evaluate();
    switch (v.type) {
    // Character keys keep their trailing blanks, and their kind stays 'C' from the default.
    case lgtype::Character: key.bytes = v.text; break;
    case lgtype::Date: key = TlgVariant::fromDay(static_cast<long>(v.number)); break;
    case lgtype::Logical:
        key.kind = 'L';
        key.bytes = std::string(1, v.logical ? '\1' : '\0');
        break;
    // Every numeric type lands here and becomes an 8-byte double.
    default: key = TlgVariant::fromDouble(v.number); break;
    }
    return key;
}

std::string TlgExpHandler::Text() const
{
    return m_root ? m_root->Text() : std::string();
}

std::string TlgExpHandler::FieldList() const
{
    // A field used twice in the expression is listed twice, since collectFields keeps every
    // occurrence.
    std::vector<std::string> names;
    if (m_root)
        m_root->collectFields(names);
    std::string s;
    for (const std::string& name : names)
        s += name + ";";
    return s;
}
