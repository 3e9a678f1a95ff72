#include "dbase/lgexpr.h"

#include "dbase/dbfvalues.h"
#include "dbase/oemtext.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

std::string format1(const char* pattern, const std::string& arg)
{
    std::string s = pattern;
    const size_t p = s.find("%s");
    if (p != std::string::npos)
        s.replace(p, 2, arg);
    return s;
}

[[noreturn]] void raiseExpr(const std::string& message)
{
    throw ELedgerExpression(message);
}

[[noreturn]] void requiredButInvalid(const char* what)
{
    raiseExpr(format1("A %s value is required but invalid", what));
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c); }

bool isWordOperator(const std::string& upperWord)
{
    static const char* words[] = {"AND", "OR", "EQ", "NE", "GT", "LT", "GE", "LE", "NOT"};
    for (const char* w : words)
        if (upperWord == w)
            return true;
    return false;
}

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
    const uint32_t u = static_cast<uint32_t>(day);
    for (int i = 0; i < 4; ++i)
        v.bytes[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return v;
}

double TlgVariant::asDouble() const
{
    if (kind == 'N' && bytes.size() == 8) {
        double d;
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
    return 0;
}

// ---- nodes ----

void TlgExpBaseObject::collectFields(std::vector<std::string>& names) const
{
    if (left)
        left->collectFields(names);
    if (right)
        right->collectFields(names);
}

TlgExpOperator::TlgExpOperator(Op op) : TlgExpBaseObject(KindOperator), m_op(op) {}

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

const char* TlgExpOperator::missingName(Op op)
{
    if (op == Contained)
        return "in string";
    if (op == ExactlyEqual)
        return "exactly equal";
    return canonical(op);
}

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
        if (!right || !combined)
            missing();
        const TlgValue v = right->Evaluate(h);
        if (v.type != lgtype::Logical)
            requiredButInvalid("boolean");
        return TlgValue::boolean(!v.logical);
    }
    if (!left || !right || !combined)
        missing();
    const TlgValue r = right->Evaluate(h);
    const TlgValue l = left->Evaluate(h);
    const bool bothNumeric = lgtype::isNumeric(l.type) && lgtype::isNumeric(r.type);
    if (l.type != r.type && !bothNumeric)
        raiseExpr("The two sides of an operation do not match");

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
        const bool decode = h.TranslateText && !(oemtext::isAscii(l.text) && oemtext::isAscii(r.text));
        return TlgValue::boolean(decode ? oemtext::toUtf8(r.text).find(oemtext::toUtf8(l.text)) != std::string::npos
                                        : r.text.find(l.text) != std::string::npos);
    }
    case Add: return TlgValue::character(l.text + r.text);
    case Subtract: {
        std::string s = dbfvalue::trimRight(l.text) + r.text;
        s.resize(l.text.size() + r.text.size(), ' ');
        return TlgValue::character(s);
    }
    default: requiredButInvalid("assigned");
    }
}

TlgExpFieldvar::TlgExpFieldvar(int index, std::string name, int type)
    : TlgExpBaseObject(KindField), m_index(index), m_name(std::move(name))
{
    m_resultType = type;
}

TlgValue TlgExpFieldvar::Evaluate(TlgExpHandler& h)
{
    return h.userLink()->variableValue(m_index);
}

TlgExpFunction::TlgExpFunction(std::string name, const TlgUserDefFunction* general,
                               std::vector<std::unique_ptr<TlgExpHandler>> args, int resultType)
    : TlgExpBaseObject(KindFunction), m_name(std::move(name)), m_general(general), m_args(std::move(args))
{
    m_resultType = resultType;
    for (const auto& a : m_args)
        if (a->m_root)
            m_depth = std::max(m_depth, a->m_root->depth() + 1);
}

TlgExpFunction::~TlgExpFunction() = default;

TlgValue TlgExpFunction::Evaluate(TlgExpHandler& h)
{
    std::vector<TlgValue> values;
    values.reserve(m_args.size());
    for (const auto& a : m_args)
        values.push_back(a->m_root ? a->m_root->Evaluate(h) : TlgValue::character({}));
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
        s += m_args[i]->Text();
    }
    return s + ")";
}

void TlgExpFunction::collectFields(std::vector<std::string>& names) const
{
    for (const auto& a : m_args)
        if (a->m_root)
            a->m_root->collectFields(names);
}

TlgExpContainer::TlgExpContainer(std::unique_ptr<TlgExpHandler> inner)
    : TlgExpBaseObject(KindContainer), m_inner(std::move(inner))
{
    if (m_inner->m_root) {
        m_resultType = m_inner->m_root->resultType();
        m_depth = m_inner->m_root->depth() + 1;
    }
}

TlgExpContainer::~TlgExpContainer() = default;

TlgValue TlgExpContainer::Evaluate(TlgExpHandler& h)
{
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
    if (!text.empty())
        Compile(text);
}

TlgExpHandler::TlgExpHandler(TlgExpUserLink* link, const std::string& wholeText, int nesting)
    : m_link(link), m_wholeText(wholeText), m_nesting(nesting)
{
}

TlgExpHandler::~TlgExpHandler() = default;

void TlgExpHandler::syntaxError() const
{
    raiseExpr(format1("Syntax Error in expression \"%s\"", m_wholeText));
}

void TlgExpHandler::Compile(const std::string& text)
{
    m_root.reset();
    m_resultType = lgtype::Character;
    m_operandCount = 0;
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
    if (!PartialCompare || right.empty() || (right.front() != Wildcard && right.back() != Wildcard))
        return plain(left, right);
    if (right.size() == 1)
        return 0; // "*" alone matches everything
    const bool leading = right.front() == Wildcard;
    const bool trailing = right.back() == Wildcard && right.size() > 1;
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
    return byteCompare(subject, pattern);
}

namespace {

struct Token
{
    std::unique_ptr<TlgExpBaseObject> node;
    TlgExpOperator* op = nullptr; // set when the node is an operator still to be combined
};

bool matchOperatorSymbol(const std::string& sym, TlgExpOperator::Op* op)
{
    static const struct { const char* text; TlgExpOperator::Op op; } table[] = {
        {"**", TlgExpOperator::Power}, {"^", TlgExpOperator::Power},
        {"*", TlgExpOperator::Multiply}, {"/", TlgExpOperator::Divide},
        {"+", TlgExpOperator::Add}, {"-", TlgExpOperator::Subtract},
        {"=", TlgExpOperator::Equal}, {"<>", TlgExpOperator::NotEqual}, {"!=", TlgExpOperator::NotEqual},
        {"#", TlgExpOperator::NotEqual}, {">", TlgExpOperator::Greater}, {"<", TlgExpOperator::Less},
        {">=", TlgExpOperator::GreaterEqual}, {"=>", TlgExpOperator::GreaterEqual},
        {"<=", TlgExpOperator::LessEqual}, {"=<", TlgExpOperator::LessEqual},
        {"$", TlgExpOperator::Contained}, {"==", TlgExpOperator::ExactlyEqual},
    };
    for (const auto& e : table)
        if (sym == e.text) {
            *op = e.op;
            return true;
        }
    return false;
}

bool matchOperatorWord(const std::string& upperWord, TlgExpOperator::Op* op)
{
    static const struct { const char* text; TlgExpOperator::Op op; } table[] = {
        {"AND", TlgExpOperator::And}, {"OR", TlgExpOperator::Or}, {"EQ", TlgExpOperator::Equal},
        {"NE", TlgExpOperator::NotEqual}, {"GT", TlgExpOperator::Greater}, {"LT", TlgExpOperator::Less},
        {"GE", TlgExpOperator::GreaterEqual}, {"LE", TlgExpOperator::LessEqual},
    };
    for (const auto& e : table)
        if (upperWord == e.text) {
            *op = e.op;
            return true;
        }
    return false;
}

} // namespace

void TlgExpHandler::compileInto(const std::string& rawText)
{
    m_source = dbfvalue::trim(rawText);
    if (m_nesting > MaxDepth)
        raiseExpr("Expression cannot be evaluated");
    const std::string& t = m_source;
    const size_t n = t.size();
    std::vector<Token> tokens;
    size_t i = 0;
    bool operandPosition = true;
    int operands = 0;

    const auto skipBlanks = [&] {
        while (i < n && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n'))
            ++i;
    };
    const auto pushOperator = [&](TlgExpOperator::Op op) {
        auto node = std::make_unique<TlgExpOperator>(op);
        Token tok;
        tok.op = node.get();
        tok.node = std::move(node);
        tokens.push_back(std::move(tok));
    };
    const auto pushOperand = [&](std::unique_ptr<TlgExpBaseObject> node) {
        if (node->depth() > MaxDepth)
            raiseExpr("Expression cannot be evaluated");
        Token tok;
        tok.node = std::move(node);
        tokens.push_back(std::move(tok));
        ++operands;
        // Every operator at one level adds to the depth of the tree, so a
        // level with more operands than the deepest tree is refused at once.
        if (operands > MaxDepth)
            raiseExpr("Expression cannot be evaluated");
    };
    const auto subHandler = [&](const std::string& inner) {
        auto h = std::unique_ptr<TlgExpHandler>(new TlgExpHandler(m_link, m_wholeText, m_nesting + 1));
        h->TranslateText = TranslateText;
        h->compileInto(inner);
        return h;
    };
    // Index of the ")" matching the "(" at open, or npos. Quotes count only
    // where quoted is set (function arguments).
    const auto matchingParen = [&](size_t open, bool quoted) -> size_t {
        int level = 0;
        char quote = 0;
        for (size_t k = open; k < n; ++k) {
            const char c = t[k];
            if (quote) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (quoted && (c == '"' || c == '\''))
                quote = c;
            else if (quoted && c == '[')
                quote = ']';
            else if (c == '(')
                ++level;
            else if (c == ')' && --level == 0)
                return k;
        }
        return std::string::npos;
    };

    skipBlanks();
    while (i < n) {
        if (operandPosition) {
            // 1. prefix .NOT.
            {
                const auto word = [&](size_t at, const char* w) {
                    const size_t len = std::strlen(w);
                    return at + len <= n && dbfvalue::upper(t.substr(at, len)) == w;
                };
                if (word(i, ".NOT.")) {
                    i += 5;
                    pushOperator(TlgExpOperator::Not);
                    skipBlanks();
                    continue;
                }
                if (word(i, "NOT") && (i + 3 >= n || !isNameChar(t[i + 3]))) {
                    i += 3;
                    pushOperator(TlgExpOperator::Not);
                    skipBlanks();
                    continue;
                }
                if (t[i] == '!') {
                    ++i;
                    pushOperator(TlgExpOperator::Not);
                    skipBlanks();
                    continue;
                }
            }
            const char c = t[i];
            if (c == '(') {
                const size_t close = matchingParen(i, false);
                if (close == std::string::npos)
                    raiseExpr("Missing closing parentheses");
                auto inner = subHandler(t.substr(i + 1, close - i - 1));
                if (!inner->HasTree())
                    raiseExpr("Expression cannot be evaluated"); // "()"
                pushOperand(std::make_unique<TlgExpContainer>(std::move(inner)));
                i = close + 1;
            } else if (c == '.') {
                const size_t close = t.find('.', i + 1);
                if (close == std::string::npos)
                    raiseExpr("Missing closing period");
                const std::string w = dbfvalue::upper(t.substr(i, close - i + 1));
                if (w != ".T." && w != ".F.")
                    raiseExpr("Expecting \".T.\" or \".F.\"");
                pushOperand(std::make_unique<TlgExpBlnLit>(w == ".T."));
                i = close + 1;
            } else if (isLetter(c)) {
                size_t e = i;
                while (e < n && isNameChar(t[e]))
                    ++e;
                std::string name = t.substr(i, e - i);
                // QUALIFIER.FIELD or QUALIFIER->FIELD: one name, tried by its
                // part after the qualifier. A dotted word operator is not a
                // qualifier (PAGE.AND.X).
                size_t after = e;
                std::string tail;
                if (e + 1 < n && t[e] == '.' && isLetter(t[e + 1])) {
                    size_t f = e + 1;
                    while (f < n && isNameChar(t[f]))
                        ++f;
                    const std::string w = dbfvalue::upper(t.substr(e + 1, f - e - 1));
                    if (!(f < n && t[f] == '.' && isWordOperator(w))) {
                        tail = t.substr(e + 1, f - e - 1);
                        after = f;
                    }
                } else if (e + 2 < n && t[e] == '-' && t[e + 1] == '>' && isLetter(t[e + 2])) {
                    size_t f = e + 2;
                    while (f < n && isNameChar(t[f]))
                        ++f;
                    tail = t.substr(e + 2, f - e - 2);
                    after = f;
                }
                size_t k = after;
                while (k < n && t[k] == ' ')
                    ++k;
                if (tail.empty() && k < n && t[k] == '(') {
                    const size_t close = matchingParen(k, true);
                    if (close == std::string::npos)
                        raiseExpr("Missing closing parentheses");
                    // Split the arguments at top-level commas.
                    std::vector<std::string> argTexts;
                    const std::string inside = t.substr(k + 1, close - k - 1);
                    int level = 0;
                    char quote = 0;
                    std::string cur;
                    for (char ch : inside) {
                        if (quote) {
                            if (ch == quote)
                                quote = 0;
                        } else if (ch == '"' || ch == '\'') {
                            quote = ch;
                        } else if (ch == '[') {
                            quote = ']';
                        } else if (ch == '(') {
                            ++level;
                        } else if (ch == ')') {
                            --level;
                        } else if (ch == ',' && level == 0) {
                            argTexts.push_back(cur);
                            cur.clear();
                            continue;
                        }
                        cur += ch;
                    }
                    if (!dbfvalue::trim(cur).empty() || !argTexts.empty())
                        argTexts.push_back(cur);
                    std::vector<std::unique_ptr<TlgExpHandler>> args;
                    std::vector<int> argTypes;
                    for (const std::string& a : argTexts) {
                        args.push_back(subHandler(a));
                        argTypes.push_back(args.back()->m_root ? args.back()->m_root->resultType()
                                                               : lgtype::Character);
                    }
                    const std::string upperName = dbfvalue::upper(name);
                    const TlgUserDefFunction* general = TlgFunctionReg::instance().find(upperName);
                    int type;
                    if (general) {
                        type = general->resultType(argTypes);
                    } else if (m_link && m_link->hasFunction(upperName)) {
                        type = m_link->functionType(upperName);
                    } else {
                        raiseExpr(format1("There is no function for %s", name));
                    }
                    pushOperand(std::make_unique<TlgExpFunction>(upperName, general, std::move(args), type));
                    i = close + 1;
                } else {
                    const std::string written = t.substr(i, after - i);
                    if (!m_link)
                        raiseExpr(format1("Field/variable %s is unknown", written));
                    const int index = m_link->findVariable(dbfvalue::upper(tail.empty() ? name : tail));
                    if (index < 0)
                        raiseExpr(format1("There is no function for %s", written));
                    pushOperand(std::make_unique<TlgExpFieldvar>(index, m_link->variableName(index),
                                                                 m_link->variableType(index)));
                    i = after;
                }
            } else if (c == '"' || c == '\'' || c == '[') {
                const char closer = c == '[' ? ']' : c;
                const size_t close = t.find(closer, i + 1);
                if (close == std::string::npos)
                    raiseExpr(format1("Missing closing \"%s\" on literal", std::string(1, c)));
                const std::string literal = t.substr(i + 1, close - i - 1);
                pushOperand(std::make_unique<TlgExpTextLit>(
                    TranslateText ? oemtext::fromUtf8(literal, std::string::npos) : literal));
                i = close + 1;
            } else if (c == '{') {
                const size_t close = t.find('}', i + 1);
                if (close == std::string::npos)
                    raiseExpr(format1("Missing closing \"%s\" on literal", "{"));
                const auto day = dbfvalue::dayFromText(dbfvalue::trim(t.substr(i + 1, close - i - 1)));
                if (!day)
                    syntaxError();
                pushOperand(std::make_unique<TlgExpDateLit>(*day));
                i = close + 1;
            } else if (c == '+' || c == '-' || isDigit(c)) {
                size_t e = i + 1;
                while (e < n && (isDigit(t[e]) || t[e] == '.'))
                    ++e;
                const std::string written = t.substr(i, e - i);
                std::string digits = written;
                // A numeric literal is read as plain decimal text; what does
                // not read (a lone sign, two points) is 0.
                bool reads = written.find('.') == written.rfind('.');
                if (reads && (digits[0] == '+' || digits[0] == '-'))
                    digits.erase(0, 1);
                if (digits.empty() || digits == ".")
                    reads = false;
                const auto v = reads ? dbfvalue::parseNumber(written) : std::optional<double>();
                pushOperand(std::make_unique<TlgExpNumLit>(v ? *v : 0.0, written));
                i = e;
            } else {
                syntaxError();
            }
            operandPosition = false;
        } else {
            // An operator: a run of operator characters, or a word.
            static const char* first = "!#$*+-/<=>^";
            static const char* more = "*<=>";
            TlgExpOperator::Op op;
            if (std::strchr(first, t[i])) {
                size_t e = i + 1;
                while (e < n && std::strchr(more, t[e]))
                    ++e;
                if (!matchOperatorSymbol(t.substr(i, e - i), &op))
                    syntaxError();
                i = e;
            } else {
                size_t s = i;
                const bool dotted = t[s] == '.';
                if (dotted)
                    ++s;
                size_t e = s;
                while (e < n && isLetter(t[e]) && t[e] != '_')
                    ++e;
                if (e == s || !matchOperatorWord(dbfvalue::upper(t.substr(s, e - s)), &op))
                    syntaxError();
                if (dotted) {
                    if (e >= n || t[e] != '.')
                        syntaxError();
                    ++e;
                } else if (e < n && isNameChar(t[e])) {
                    syntaxError();
                }
                i = e;
            }
            skipBlanks();
            if (i >= n)
                syntaxError(); // an operator must be followed by more text
            pushOperator(op);
            operandPosition = true;
            continue;
        }
        skipBlanks();
    }
    m_operandCount = operands;
    if (tokens.empty())
        return;

    // Combine by precedence class, tightest first, from the left.
    for (int cls = 2; cls <= 6; ++cls) {
        for (;;) {
            size_t k = 0;
            for (; k < tokens.size(); ++k)
                if (tokens[k].op && tokens[k].op->precedence() == cls)
                    break;
            if (k == tokens.size())
                break;
            TlgExpOperator* op = tokens[k].op;
            op->combined = true;
            tokens[k].op = nullptr;
            if (op->isPrefix()) {
                if (k + 1 < tokens.size()) {
                    op->right = std::move(tokens[k + 1].node);
                    tokens.erase(tokens.begin() + static_cast<long>(k) + 1);
                }
            } else {
                if (k + 1 < tokens.size()) {
                    op->right = std::move(tokens[k + 1].node);
                    tokens.erase(tokens.begin() + static_cast<long>(k) + 1);
                }
                if (k > 0) {
                    op->left = std::move(tokens[k - 1].node);
                    tokens.erase(tokens.begin() + static_cast<long>(k) - 1);
                    --k;
                }
            }
            // Result type and depth of the new subtree.
            int lt = op->left ? op->left->resultType() : lgtype::Character;
            int rt = op->right ? op->right->resultType() : lgtype::Character;
            int d = 1 + std::max(op->left ? op->left->depth() : 0, op->right ? op->right->depth() : 0);
            op->m_depth = d;
            switch (op->op()) {
            case TlgExpOperator::Add:
            case TlgExpOperator::Subtract:
                op->m_resultType = lt == lgtype::Character ? lgtype::Character
                                   : (lt == lgtype::Date && rt != lgtype::Date) ? lgtype::Date
                                                                                 : lgtype::Numeric;
                break;
            case TlgExpOperator::Multiply:
            case TlgExpOperator::Divide:
            case TlgExpOperator::Power: op->m_resultType = lgtype::Numeric; break;
            default: op->m_resultType = lgtype::Logical; break;
            }
            if (d > MaxDepth)
                raiseExpr("Expression cannot be evaluated");
        }
    }
    if (tokens.size() != 1)
        raiseExpr("Expression cannot be evaluated");
    m_root = std::move(tokens[0].node);
    m_resultType = m_root->resultType();
}

TlgValue TlgExpHandler::Evaluate()
{
    if (!m_root) {
        m_resultType = lgtype::Character;
        return TlgValue::character({});
    }
    TlgValue v = m_root->Evaluate(*this);
    m_resultType = v.type;
    return v;
}

TlgVariant TlgExpHandler::EvaluateKey()
{
    TlgVariant key;
    if (!m_root)
        return key;
    const TlgValue v = Evaluate();
    switch (v.type) {
    case lgtype::Character: key.bytes = v.text; break;
    case lgtype::Date: key = TlgVariant::fromDay(static_cast<long>(v.number)); break;
    case lgtype::Logical:
        key.kind = 'L';
        key.bytes = std::string(1, v.logical ? '\1' : '\0');
        break;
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
    std::vector<std::string> names;
    if (m_root)
        m_root->collectFields(names);
    std::string s;
    for (const std::string& name : names)
        s += name + ";";
    return s;
}
