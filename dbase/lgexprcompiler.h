#pragma once
// The compiler of one level of an expression text (see lgexprcompiler.cpp):
// a lexer of operands and operators, the parser of each operand, and the
// folding of the tokens by precedence class into a tree. TlgExpHandler runs
// it for its text, and it runs a handler of its own for every parenthesised
// part and every argument of a call.

#include "dbase/lgexpr.h"

#include <memory>
#include <string>
#include <vector>

// The messages of expression errors, shared by the compiler and the
// evaluator: the pattern with its "%s" filled in, and the raising.
std::string format1(const char* pattern, const std::string& arg);
[[noreturn]] void raiseExpr(const std::string& message);

class TlgExpCompiler
{
public:
    // Compiles handler's source text (already trimmed) into its tree.
    explicit TlgExpCompiler(TlgExpHandler& handler);
    void Run();

private:
    struct Token
    {
        std::unique_ptr<TlgExpBaseObject> node;
        TlgExpOperator* op = nullptr; // set while the operator has not taken its operands
    };

    // The lexer.
    void skipBlanks();
    bool readPrefixNot();
    void readOperand();
    void readOperator();
    // The index of the ")" that closes the "(" at open, or npos; quotes
    // count only where quoted is set (the arguments of a call).
    size_t matchingParen(size_t open, bool quoted) const;
    [[noreturn]] void syntaxError() const;

    // The operand parser.
    std::unique_ptr<TlgExpHandler> compileNested(const std::string& inner);
    void readContainer();
    void readLogical();
    void readName();
    void readCall(const std::string& name, size_t open);
    static std::vector<std::string> splitArguments(const std::string& inside);
    void readTextLiteral();
    void readDateLiteral();
    void readNumber();
    void pushOperator(TlgExpOperator::Op op);
    void pushOperand(std::unique_ptr<TlgExpBaseObject> node);

    // The folding.
    void combine(size_t k);
    std::unique_ptr<TlgExpBaseObject> fold();

    TlgExpHandler& m_h;
    const std::string& m_text;
    size_t m_i = 0;
    std::vector<Token> m_tokens;
    int m_operands = 0;
};
