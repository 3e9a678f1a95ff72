#pragma once
// dBase-style expressions over the fields of a table: index keys, index
// conditions and filters. TlgExpHandler compiles a text once into a tree of
// nodes and evaluates the tree against the current record whenever asked.
//
// Grammar, tokens read alternately as operands and operators:
//   operand:  [.NOT. | NOT | !] then one of
//             ( expression )            a container, compiled on its own
//             .T. .F.                   logical literals (any case)
//             NAME | QUALIFIER.NAME | QUALIFIER->NAME   a field of the table
//             NAME( arg, ... )          a function call
//             "text"  'text'  [text]    character literals (no escapes)
//             {yyyymmdd} {yyyy-mm-dd}   date literals ({} is no date)
//             +5  -1.25  42             numeric literals (digits and ".")
//   operator, by precedence class (2 binds tightest; equal classes group
//   from the left):
//             2  ** ^
//             3  * /  .AND.
//             4  + -  .OR.
//             5  = EQ  <> != # NE  > GT  < LT  >= => GE  <= =< LE  $  ==
//             6  .NOT. NOT !  (prefix)
//   Word operators are accepted with or without the dots, in any case. Note
//   that .AND. and .OR. bind tighter than the comparisons: comparisons are
//   combined with parentheses, as in (PAGE = 5) .AND. (ZORDER = 1).
//
// Values carry the engine's type codes: 3 character, 4 numeric (5 and 7 are
// numeric too), 6 date (a Julian day number), 8 logical.
//
// Character comparison: texts are compared with their trailing blanks
// removed, byte by byte (case-insensitive: every letter CP850 holds in both
// cases folded first, see oemtext.h). With
// partial compare, a right-hand text that starts or ends with "*" is a
// pattern: "*" alone matches everything, "abc*" is a prefix, "*abc" a suffix,
// "*abc*" a part anywhere.

#include "dbase/ledgererror.h"

#include <memory>
#include <string>
#include <vector>

namespace lgtype {
constexpr int Character = 3;
constexpr int Numeric = 4;
constexpr int NumericVariant5 = 5;
constexpr int Date = 6;
constexpr int NumericVariant7 = 7;
constexpr int Logical = 8;
inline bool isNumeric(int t) { return t >= 4 && t <= 7; }
}

// The value of an evaluation (the engine's variant): a character text, a
// number (numeric types and dates, as day numbers) or a logical.
struct TlgValue
{
    int type = lgtype::Character;
    std::string text;
    double number = 0;
    bool logical = false;

    static TlgValue character(std::string s) { TlgValue v; v.type = lgtype::Character; v.text = std::move(s); return v; }
    static TlgValue numeric(double d) { TlgValue v; v.type = lgtype::Numeric; v.number = d; return v; }
    static TlgValue date(double day) { TlgValue v; v.type = lgtype::Date; v.number = day; return v; }
    static TlgValue boolean(bool b) { TlgValue v; v.type = lgtype::Logical; v.logical = b; return v; }
};

// A key value as an index stores it: a type letter and its bytes.
//   'C' the text; 'N' an 8-byte IEEE double (little-endian); 'D' a 4-byte
//   day number (little-endian); 'L' one byte, 1 or 0.
struct TlgVariant
{
    char kind = 'C';
    std::string bytes;

    static TlgVariant fromDouble(double d);
    static TlgVariant fromDay(long day);
    double asDouble() const;  // N and D keys
    bool operator==(const TlgVariant&) const = default;
};

// What an expression can reach in its table: field variables and the table's
// own functions.
class TlgExpUserLink
{
public:
    virtual ~TlgExpUserLink() = default;
    // The variable of that name (upper case) or -1.
    virtual int findVariable(const std::string& upperName) const = 0;
    virtual std::string variableName(int index) const = 0;
    virtual int variableType(int index) const = 0;
    virtual TlgValue variableValue(int index) = 0;
    // The table's functions ("RECNO", "DELETED", ...).
    virtual bool hasFunction(const std::string& upperName) const = 0;
    virtual int functionType(const std::string& upperName) const = 0;
    virtual TlgValue callFunction(const std::string& upperName, const std::vector<TlgValue>& args) = 0;
};

// A function of the process-wide registry.
class TlgUserDefFunction
{
public:
    explicit TlgUserDefFunction(std::string name) : m_name(std::move(name)) {}
    virtual ~TlgUserDefFunction() = default;
    const std::string& name() const { return m_name; }
    // The result type for these argument types (before evaluation).
    virtual int resultType(const std::vector<int>& argTypes) const = 0;
    virtual TlgValue Execute(const std::vector<TlgValue>& args) const = 0;
    void checkArgument(const std::vector<TlgValue>& args, size_t n, int type) const { need(args, n, type); }

protected:
    // Raises "%s needed for Argument %d of %s" unless argument n (from 1)
    // exists and is of the type; Numeric accepts the numeric variants 5 and 7
    // too, but not dates.
    void need(const std::vector<TlgValue>& args, size_t n, int type) const;
    // Argument n when present, else nullptr.
    static const TlgValue* arg(const std::vector<TlgValue>& args, size_t n)
    {
        return n <= args.size() ? &args[n - 1] : nullptr;
    }

private:
    std::string m_name;
};

// The registry of general functions, filled once with the 37 functions.
class TlgFunctionReg
{
public:
    static TlgFunctionReg& instance();
    const TlgUserDefFunction* find(const std::string& upperName) const;
    std::vector<std::string> names() const;

private:
    TlgFunctionReg();
    std::vector<std::unique_ptr<TlgUserDefFunction>> m_functions;
};

class TlgExpHandler;

// A node of the tree.
class TlgExpBaseObject
{
public:
    enum Kind { KindOperator = 1, KindContainer = 2, KindFunction = 3, KindText = 4, KindNumber = 5,
                KindDate = 6, KindLogical = 7, KindField = 17 };
    explicit TlgExpBaseObject(Kind kind) : m_kind(kind) {}
    virtual ~TlgExpBaseObject() = default;

    Kind kind() const { return m_kind; }
    int resultType() const { return m_resultType; }
    int depth() const { return m_depth; }
    virtual TlgValue Evaluate(TlgExpHandler& h) = 0;
    virtual std::string Text() const = 0;
    virtual void collectFields(std::vector<std::string>& names) const;

    std::unique_ptr<TlgExpBaseObject> left;
    std::unique_ptr<TlgExpBaseObject> right;

protected:
    friend class TlgExpHandler;
    friend class TlgExpCompiler;
    Kind m_kind;
    int m_resultType = lgtype::Character;
    int m_depth = 1;
};

class TlgExpOperator : public TlgExpBaseObject
{
public:
    enum Op { Power, Multiply, Divide, And, Add, Subtract, Or, Equal, NotEqual, Greater, Less,
              GreaterEqual, LessEqual, Contained, ExactlyEqual, Not };
    explicit TlgExpOperator(Op op);
    Op op() const { return m_op; }
    int precedence() const;
    bool isPrefix() const { return m_op == Not; }
    bool combined = false;           // has taken its operands
    static const char* canonical(Op op);
    // The name used in "Target value missing for %s operation".
    static const char* missingName(Op op);

    TlgValue Evaluate(TlgExpHandler& h) override;
    std::string Text() const override;

private:
    Op m_op;
};

class TlgExpFieldvar : public TlgExpBaseObject
{
public:
    TlgExpFieldvar(int index, std::string name, int type);
    TlgValue Evaluate(TlgExpHandler& h) override;
    std::string Text() const override { return m_name; }
    void collectFields(std::vector<std::string>& names) const override { names.push_back(m_name); }

private:
    int m_index;
    std::string m_name;
};

class TlgExpFunction : public TlgExpBaseObject
{
public:
    TlgExpFunction(std::string name, const TlgUserDefFunction* general,
                   std::vector<std::unique_ptr<TlgExpHandler>> args, int resultType);
    ~TlgExpFunction() override;
    TlgValue Evaluate(TlgExpHandler& h) override;
    std::string Text() const override;
    void collectFields(std::vector<std::string>& names) const override;

private:
    std::string m_name;
    const TlgUserDefFunction* m_general; // nullptr: a function of the table
    std::vector<std::unique_ptr<TlgExpHandler>> m_args;
};

class TlgExpContainer : public TlgExpBaseObject
{
public:
    explicit TlgExpContainer(std::unique_ptr<TlgExpHandler> inner);
    ~TlgExpContainer() override;
    TlgValue Evaluate(TlgExpHandler& h) override;
    std::string Text() const override;
    void collectFields(std::vector<std::string>& names) const override;

private:
    std::unique_ptr<TlgExpHandler> m_inner;
};

class TlgExpTextLit : public TlgExpBaseObject
{
public:
    explicit TlgExpTextLit(std::string text);
    TlgValue Evaluate(TlgExpHandler&) override { return TlgValue::character(m_text); }
    std::string Text() const override;

private:
    std::string m_text;
};

class TlgExpNumLit : public TlgExpBaseObject
{
public:
    TlgExpNumLit(double value, std::string written);
    TlgValue Evaluate(TlgExpHandler&) override { return TlgValue::numeric(m_value); }
    std::string Text() const override { return m_written; }
    double value() const { return m_value; }
    int textLength() const { return static_cast<int>(m_written.size()); }
    int decimals() const;

private:
    double m_value;
    std::string m_written;
};

class TlgExpDateLit : public TlgExpBaseObject
{
public:
    explicit TlgExpDateLit(long day);
    TlgValue Evaluate(TlgExpHandler&) override { return TlgValue::date(static_cast<double>(m_day)); }
    std::string Text() const override;

private:
    long m_day;
};

class TlgExpBlnLit : public TlgExpBaseObject
{
public:
    explicit TlgExpBlnLit(bool value);
    TlgValue Evaluate(TlgExpHandler&) override { return TlgValue::boolean(m_value); }
    std::string Text() const override { return m_value ? ".T." : ".F."; }

private:
    bool m_value;
};

class TlgExpHandler
{
public:
    // Deepest tree accepted; deeper expressions are refused when compiled, so
    // evaluation never runs out of stack.
    static constexpr int MaxDepth = 400;

    TlgExpHandler(TlgExpUserLink* link = nullptr, bool sqlWildcard = false, const std::string& text = {});
    ~TlgExpHandler();
    TlgExpHandler(const TlgExpHandler&) = delete;
    TlgExpHandler& operator=(const TlgExpHandler&) = delete;

    // Replaces the tree; a failed compile leaves no tree.
    void Compile(const std::string& text);
    bool HasTree() const { return m_root != nullptr; }
    const std::string& Source() const { return m_source; }
    int OperandCount() const { return m_operandCount; }

    TlgValue Evaluate();
    // The value as a key: character text, 8-byte double, 4-byte day number,
    // 1-byte logical; no tree gives an empty character key.
    TlgVariant EvaluateKey();
    // After a compile: the type the tree yields; after an evaluation: the
    // type of its value.
    int ResultType() const { return m_resultType; }
    std::string Text() const;
    // "NAME1;NAME2;" in order of appearance.
    std::string FieldList() const;

    bool CaseInsensitive = false;
    bool PartialCompare = true;
    char Wildcard = '*';
    // Set before compiling when the text is typed in UTF-8 over a table's
    // text (the data set's TranslateASCII): literals are stored in the
    // table's form (CP850, or UTF-8 behind its mark, see oemtext.h), and
    // comparisons and "$" meet both forms as the text they stand for.
    bool TranslateText = false;

    TlgExpUserLink* userLink() const { return m_link; }
    // Character comparison as the handler's flags say: <0, 0, >0.
    int compareText(const std::string& left, const std::string& right) const;

private:
    friend class TlgExpFunction;
    friend class TlgExpContainer;
    friend class TlgExpCompiler;
    TlgExpHandler(TlgExpUserLink* link, const std::string& wholeText, int depth);
    void compileInto(const std::string& text);
    [[noreturn]] void syntaxError() const;

    TlgExpUserLink* m_link;
    std::unique_ptr<TlgExpBaseObject> m_root;
    std::string m_source;
    std::string m_wholeText; // the outermost text, for syntax errors
    int m_nesting = 0;       // containers and calls around this handler
    int m_resultType = lgtype::Character;
    int m_operandCount = 0;
};
