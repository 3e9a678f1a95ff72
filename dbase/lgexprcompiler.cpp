// The expression compiler: turns one level of an expression text into a
// tree. Three stages, one after the other:
//   - the lexer reads operands and operators in turn (readOperand,
//     readOperator), skipping blanks;
//   - the operand parser makes the node of each operand: a parenthesised
//     part and the arguments of a call are compiled as expressions of their
//     own, names become fields or function calls, literals their values;
//   - the folding combines the list of tokens by precedence class, tightest
//     first and from the left, into one tree (fold).
#include "dbase/lgexprcompiler.h"

#include "dbase/dbfvalues.h"
#include "dbase/oemtext.h"

#include <cstring>

namespace {

// '_' counts as a letter, so a name may start with it; readOperator excludes '_' from word
// operators by an explicit test.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c); }

// readName uses this to tell a qualifier from a dotted word operator. PAGE.AND.X stays the field
// PAGE followed by .AND., and NOT is listed so that PAGE.NOT. is not taken as a qualified name
// either.
bool isWordOperator(const std::string& upperWord)
{
    static const char* words[] = {"AND", "OR", "EQ", "NE", "GT", "LT", "GE", "LE", "NOT"};
    for (const char* w : words)
        if (upperWord == w)
            return true;
    return false;
}

// readOperator looks this up by exact text after taking the longest run of operator characters. So
// ">=" and "=>" are both found whole, while a run with no entry, such as "<<", is a syntax error.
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

// NOT is missing here, so a NOT in operator position fails as a syntax error instead of becoming a
// binary operator.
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

// m_text is read from the handler's m_source, which compileInto has just trimmed; the compiler
// lives for a single Run.
TlgExpCompiler::TlgExpCompiler(TlgExpHandler& handler) : m_h(handler), m_text(handler.m_source) {}

void TlgExpCompiler::Run()
{
    // Operands and operators alternate. If the text ends right after a prefix .NOT., that Not
    // token is left without an operand, and Evaluate later reports a missing target.
    skipBlanks();
    while (m_i < m_text.size()) {
        readOperand();
        skipBlanks();
        if (m_i < m_text.size())
            readOperator();
    }
    m_h.m_operandCount = m_operands;
    // A blank text makes no tree, and the handler keeps Character as its result type.
    if (m_tokens.empty())
        return;
    m_h.m_root = fold();
    m_h.m_resultType = m_h.m_root->resultType();
}

// ---- the lexer ----

void TlgExpCompiler::skipBlanks()
{
    // std::strchr also finds the terminating NUL, so the second test keeps a '\0' byte inside the
    // text from counting as a blank.
    while (m_i < m_text.size() && std::strchr(" \t\r\n", m_text[m_i]) && m_text[m_i] != '\0')
        ++m_i;
}

void TlgExpCompiler::syntaxError() const
{
    m_h.syntaxError();
}

bool TlgExpCompiler::readPrefixNot()
{
    const auto word = [&](const char* w) {
        const size_t len = std::strlen(w);
        return m_i + len <= m_text.size() && dbfvalue::upper(m_text.substr(m_i, len)) == w;
    };
    size_t length = 0;
    // ".NOT." is tried before "NOT" so that the dotted form is consumed whole. "NOT" counts only
    // when no name character follows it, so NOTE stays a field name; "!" needs nothing after it.
    if (word(".NOT."))
        length = 5;
    else if (word("NOT") && (m_i + 3 >= m_text.size() || !isNameChar(m_text[m_i + 3])))
        length = 3;
    else if (m_text[m_i] == '!')
        length = 1;
    if (length == 0)
        return false;
    m_i += length;
    // In fold, Not has class 6, the loosest, so it negates everything combined to its right: NOT A
    // = B means NOT (A = B).
    pushOperator(TlgExpOperator::Not);
    skipBlanks();
    return true;
}

void TlgExpCompiler::readOperand()
{
    // A prefix .NOT. (or NOT, or "!") comes before the operand it negates.
    while (m_i < m_text.size() && readPrefixNot()) {
    }
    // Negations may repeat, as in NOT NOT A. If the text ends right after them, no operand is
    // pushed and Run's loop stops.
    if (m_i >= m_text.size())
        return;
    const char c = m_text[m_i];
    // The first character picks the operand kind. "+" and "-" start a number only in operand
    // position; after an operand, readOperator reads them as operators.
    if (c == '(')
        readContainer();
    else if (c == '.')
        readLogical();
    else if (isLetter(c))
        readName();
    else if (c == '"' || c == '\'' || c == '[')
        readTextLiteral();
    else if (c == '{')
        readDateLiteral();
    else if (c == '+' || c == '-' || isDigit(c))
        readNumber();
    else
        syntaxError();
}

void TlgExpCompiler::readOperator()
{
    // A run of operator characters, or a word with or without its dots.
    static const char* first = "!#$*+-/<=>^";
    // first lists the characters that can start a symbol operator and more those that can continue
    // one, so "**", "!=", "<>", "=<" and "==" are read whole.
    static const char* more = "*<=>";
    const std::string& t = m_text;
    const size_t n = t.size();
    TlgExpOperator::Op op;
    // t[m_i] is in range, because Run calls readOperator only while text remains.
    if (std::strchr(first, t[m_i])) {
        size_t e = m_i + 1;
        while (e < n && std::strchr(more, t[e]))
            ++e;
        if (!matchOperatorSymbol(t.substr(m_i, e - m_i), &op))
            syntaxError();
        m_i = e;
    } else {
        size_t s = m_i;
        const bool dotted = t[s] == '.';
        if (dotted)
            ++s;
        size_t e = s;
        // The word stops at '_' and digits, so AND_X ends at AND and then fails the name-character
        // test below.
        while (e < n && isLetter(t[e]) && t[e] != '_')
            ++e;
        // An empty word, such as a digit where an operator belongs, or an unknown word is a syntax
        // error.
        if (e == s || !matchOperatorWord(dbfvalue::upper(t.substr(s, e - s)), &op))
            syntaxError();
        // The dotted form needs its closing dot. The bare form must not run into a name, so ANDX
        // is refused rather than read as AND X.
        if (dotted) {
            if (e >= n || t[e] != '.')
                syntaxError();
            ++e;
        } else if (e < n && isNameChar(t[e])) {
            syntaxError();
        }
        m_i = e;
    }
    skipBlanks();
    if (m_i >= n)
        syntaxError(); // an operator must be followed by more text
    pushOperator(op);
}

// Counts parenthesis levels from open. With quoted set, parentheses inside "...", '...' or [...]
// are skipped. For "F(A, (B))" from the "(" at 1, the levels go 1, 2, 1, 0, and the last ")" is
// returned.
size_t TlgExpCompiler::matchingParen(size_t open, bool quoted) const
{
    int level = 0;
    char quote = 0;
    for (size_t k = open; k < m_text.size(); ++k) {
        const char c = m_text[k];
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
    // When nothing closes the parenthesis, npos is returned; both callers turn it into "Missing
    // closing parentheses".
    return std::string::npos;
}

// ---- the operand parser ----

std::unique_ptr<TlgExpHandler> TlgExpCompiler::compileNested(const std::string& inner)
{
    // The nested handler shares the link, keeps the outer text for messages and counts one more
    // level, which compileInto checks against MaxDepth. It is built with new because that
    // constructor is private.
    auto h = std::unique_ptr<TlgExpHandler>(new TlgExpHandler(m_h.m_link, m_h.m_wholeText, m_h.m_nesting + 1));
    // TranslateText must be set before compileInto, because literals are converted as they are
    // read.
    h->TranslateText = m_h.TranslateText;
    h->compileInto(inner);
    return h;
}

void TlgExpCompiler::readContainer()
{
    const size_t close = matchingParen(m_i, false);
    if (close == std::string::npos)
        raiseExpr("Missing closing parentheses");
    auto inner = compileNested(m_text.substr(m_i + 1, close - m_i - 1));
    if (!inner->HasTree())
        raiseExpr("Expression cannot be evaluated"); // "()"
    pushOperand(std::make_unique<TlgExpContainer>(std::move(inner)));
    // Scanning resumes after the closing parenthesis; the nested handler has already compiled the
    // inside on its own.
    m_i = close + 1;
}

void TlgExpCompiler::readLogical()
{
    // The literal runs to the next dot, so ".T." and ".f." are accepted, while something like
    // ".X." raises.
    const size_t close = m_text.find('.', m_i + 1);
    if (close == std::string::npos)
        raiseExpr("Missing closing period");
    const std::string w = dbfvalue::upper(m_text.substr(m_i, close - m_i + 1));
    if (w != ".T." && w != ".F.")
        raiseExpr("Expecting \".T.\" or \".F.\"");
    pushOperand(std::make_unique<TlgExpBlnLit>(w == ".T."));
    m_i = close + 1;
}

void TlgExpCompiler::readName()
{
    const std::string& t = m_text;
    const size_t n = t.size();
    size_t e = m_i;
    while (e < n && isNameChar(t[e]))
        ++e;
    const std::string name = t.substr(m_i, e - m_i);
    // QUALIFIER.FIELD or QUALIFIER->FIELD: one name, tried by its part after
    // the qualifier. A dotted word operator is not a qualifier (PAGE.AND.X).
    size_t after = e;
    std::string tail;
    // A qualifier is considered only when a letter follows the dot; in A.5 the dot is left to
    // readOperator.
    if (e + 1 < n && t[e] == '.' && isLetter(t[e + 1])) {
        size_t f = e + 1;
        while (f < n && isNameChar(t[f]))
            ++f;
        const std::string w = dbfvalue::upper(t.substr(e + 1, f - e - 1));
        // In PAGE.AND.X, AND is followed by a dot and is a word operator, so the name stays PAGE.
        // In T.NAME the tail is NAME.
        if (!(f < n && t[f] == '.' && isWordOperator(w))) {
            tail = t.substr(e + 1, f - e - 1);
            after = f;
        }
    } else if (e + 2 < n && t[e] == '-' && t[e + 1] == '>' && isLetter(t[e + 2])) {
        size_t f = e + 2;
        while (f < n && isNameChar(t[f]))
            ++f;
        // After "->" the tail is taken without the word-operator check.
        tail = t.substr(e + 2, f - e - 2);
        after = f;
    }
    size_t k = after;
    while (k < n && t[k] == ' ')
        ++k;
    // A call needs an unqualified name. Spaces may stand between the name and "(", so LEN (A) is a
    // call.
    if (tail.empty() && k < n && t[k] == '(') {
        readCall(name, k);
        return;
    }
    // written keeps the qualifier for messages, but the lookup uses only the tail, so X.NAME and
    // Y->NAME find the same field.
    const std::string written = t.substr(m_i, after - m_i);
    TlgExpUserLink* link = m_h.m_link;
    // Without a link, no name can be resolved.
    if (!link)
        raiseExpr(format1("Field/variable %s is unknown", written));
    const int index = link->findVariable(dbfvalue::upper(tail.empty() ? name : tail));
    if (index < 0)
        raiseExpr(format1("There is no function for %s", written));
    // The node takes its name and type from the link, so Text() writes the link's spelling of the
    // name.
    pushOperand(std::make_unique<TlgExpFieldvar>(index, link->variableName(index), link->variableType(index)));
    m_i = after;
}

std::vector<std::string> TlgExpCompiler::splitArguments(const std::string& inside)
{
    // At commas outside parentheses and quotes.
    std::vector<std::string> argTexts;
    int level = 0;
    char quote = 0;
    std::string cur;
    // Brackets act as quotes here, so the comma in [a,b] stays inside its argument. Quote
    // characters are kept in the argument text.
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
            // The comma itself is dropped. Each piece is trimmed when it is compiled.
            argTexts.push_back(cur);
            cur.clear();
            continue;
        }
        cur += ch;
    }
    // "F()" and "F( )" give no arguments, while "F(,)" gives two empty ones, each compiling to no
    // tree.
    if (!dbfvalue::trim(cur).empty() || !argTexts.empty())
        argTexts.push_back(cur);
    return argTexts;
}

void TlgExpCompiler::readCall(const std::string& name, size_t open)
{
    // Quotes are respected here, so the ")" inside LEN(")") does not end the call.
    const size_t close = matchingParen(open, true);
    if (close == std::string::npos)
        raiseExpr("Missing closing parentheses");
    std::vector<std::unique_ptr<TlgExpHandler>> args;
    std::vector<int> argTypes;
    for (const std::string& a : splitArguments(m_text.substr(open + 1, close - open - 1))) {
        args.push_back(compileNested(a));
        // An argument without a tree counts as Character, matching the empty character value it
        // passes when evaluated.
        argTypes.push_back(args.back()->m_root ? args.back()->m_root->resultType() : lgtype::Character);
    }
    // The process-wide functions first, then the table's.
    const std::string upperName = dbfvalue::upper(name);
    const TlgUserDefFunction* general = TlgFunctionReg::instance().find(upperName);
    TlgExpUserLink* link = m_h.m_link;
    int type;
    // A registry function works out its type from the argument types, while a table function has
    // one type whatever its arguments; a name known to neither raises.
    if (general)
        type = general->resultType(argTypes);
    else if (link && link->hasFunction(upperName))
        type = link->functionType(upperName);
    else
        raiseExpr(format1("There is no function for %s", name));
    // The node keeps the upper-case name, so Text() writes a call typed in lower case back in
    // upper case.
    pushOperand(std::make_unique<TlgExpFunction>(upperName, general, std::move(args), type));
    m_i = close + 1;
}

void TlgExpCompiler::readTextLiteral()
{
    const char c = m_text[m_i];
    // There are no escapes: the literal ends at the first closer, so [...] ends at the first ']'.
    const char closer = c == '[' ? ']' : c;
    const size_t close = m_text.find(closer, m_i + 1);
    if (close == std::string::npos)
        raiseExpr(format1("Missing closing \"%s\" on literal", std::string(1, c)));
    const std::string literal = m_text.substr(m_i + 1, close - m_i - 1);
    // With TranslateText, the UTF-8 literal is stored in the table's form, so it meets stored text
    // byte for byte.
    pushOperand(std::make_unique<TlgExpTextLit>(m_h.TranslateText ? oemtext::fromUtf8(literal, std::string::npos)
                                                                    : literal));
    m_i = close + 1;
}

void TlgExpCompiler::readDateLiteral()
{
    const size_t close = m_text.find('}', m_i + 1);
    if (close == std::string::npos)
        raiseExpr(format1("Missing closing \"%s\" on literal", "{"));
    const auto day = dbfvalue::dayFromText(dbfvalue::trim(m_text.substr(m_i + 1, close - m_i - 1)));
    // Text inside the braces that dayFromText cannot read is a syntax error, reported against the
    // whole expression.
    if (!day)
        syntaxError();
    pushOperand(std::make_unique<TlgExpDateLit>(*day));
    m_i = close + 1;
}

void TlgExpCompiler::readNumber()
{
    size_t e = m_i + 1;
    // readOperand has already checked the first character as a sign or digit. Digits and points
    // follow, so "-.5" and "1.2.3" are each taken whole.
    while (e < m_text.size() && (isDigit(m_text[e]) || m_text[e] == '.'))
        ++e;
    const std::string written = m_text.substr(m_i, e - m_i);
    // Read as plain decimal text; what does not read (a lone sign, two
    // points) is 0.
    std::string digits = written;
    // "1.2.3" has two points and reads as 0. A lone "+" is empty once its sign is removed and
    // reads as 0. "-.5" passes both tests and goes to parseNumber with its sign.
    bool reads = written.find('.') == written.rfind('.');
    if (reads && (digits[0] == '+' || digits[0] == '-'))
        digits.erase(0, 1);
    if (digits.empty() || digits == ".")
        reads = false;
    const auto v = reads ? dbfvalue::parseNumber(written) : std::optional<double>();
    // A text that parseNumber rejects also becomes 0, while written keeps the original text for
    // Text().
    pushOperand(std::make_unique<TlgExpNumLit>(v ? *v : 0.0, written));
    m_i = e;
}

void TlgExpCompiler::pushOperator(TlgExpOperator::Op op)
{
    auto node = std::make_unique<TlgExpOperator>(op);
    Token tok;
    // tok.op marks an operator that is not yet combined. combine clears it, after which the token
    // counts as an operand for the operators around it.
    tok.op = node.get();
    tok.node = std::move(node);
    m_tokens.push_back(std::move(tok));
}

void TlgExpCompiler::pushOperand(std::unique_ptr<TlgExpBaseObject> node)
{
    // A container or call arrives already one level deeper than its inner tree, so it is checked
    // before it joins the list.
    if (node->depth() > TlgExpHandler::MaxDepth)
        raiseExpr("Expression cannot be evaluated");
    Token tok;
    tok.node = std::move(node);
    m_tokens.push_back(std::move(tok));
    // Every operator at one level adds to the depth of the tree, so a level
    // with more operands than the deepest tree is refused at once.
    if (++m_operands > TlgExpHandler::MaxDepth)
        raiseExpr("Expression cannot be evaluated");
}

// ---- the folding ----

void TlgExpCompiler::combine(size_t k)
{
    // Combining operator k merges the tokens k-1, k and k+1 into one (only k and k+1 for .NOT.).
    // k+1 is erased before k-1, so neither erase shifts the other's index.
    TlgExpOperator* op = m_tokens[k].op;
    op->combined = true;
    m_tokens[k].op = nullptr;
    // An operator at the end of the list gets no right operand; Evaluate reports that as a missing
    // target.
    if (k + 1 < m_tokens.size()) {
        op->right = std::move(m_tokens[k + 1].node);
        m_tokens.erase(m_tokens.begin() + static_cast<long>(k) + 1);
    }
    // A binary operator takes the node before it too; .NOT. only the one after.
    if (!op->isPrefix() && k > 0) {
        op->left = std::move(m_tokens[k - 1].node);
        m_tokens.erase(m_tokens.begin() + static_cast<long>(k) - 1);
    }
    // Result type and depth of the new subtree.
    const int lt = op->left ? op->left->resultType() : lgtype::Character;
    const int rt = op->right ? op->right->resultType() : lgtype::Character;
    const int d = 1 + std::max(op->left ? op->left->depth() : 0, op->right ? op->right->depth() : 0);
    op->m_depth = d;
    switch (op->op()) {
    case TlgExpOperator::Add:
    case TlgExpOperator::Subtract:
        // Add and Subtract give Character when the left side is Character and Date for a date plus
        // or minus a number; otherwise they give Numeric, so a date minus a date is Numeric, as in
        // Evaluate.
        op->m_resultType = lt == lgtype::Character                   ? lgtype::Character
                           : (lt == lgtype::Date && rt != lgtype::Date) ? lgtype::Date
                                                                         : lgtype::Numeric;
        break;
    case TlgExpOperator::Multiply:
    case TlgExpOperator::Divide:
    case TlgExpOperator::Power: op->m_resultType = lgtype::Numeric; break;
    // Comparisons, "$", "==", .AND., .OR. and .NOT. all yield Logical.
    default: op->m_resultType = lgtype::Logical; break;
    }
    if (d > TlgExpHandler::MaxDepth)
        raiseExpr("Expression cannot be evaluated");
}

std::unique_ptr<TlgExpBaseObject> TlgExpCompiler::fold()
{
    // For each class from the tightest (2) to the loosest (6), the leftmost
    // operator of that class not yet combined takes its operands, until the
    // class has none left: operators of one class group from the left.
    for (int cls = 2; cls <= 6; ++cls) {
        // For A + B * C - D, class 3 combines B * C first. Class 4 then takes A + (B * C), and
        // then that result minus D.
        for (;;) {
            size_t k = 0;
            while (k < m_tokens.size() && !(m_tokens[k].op && m_tokens[k].op->precedence() == cls))
                ++k;
            if (k == m_tokens.size())
                break;
            combine(k);
        }
    }
    // Folding must end with exactly one token, which becomes the root.
    if (m_tokens.size() != 1)
        raiseExpr("Expression cannot be evaluated");
    return std::move(m_tokens[0].node);
}
