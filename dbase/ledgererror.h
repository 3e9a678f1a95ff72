#pragma once
// The table engine's two exception classes and the composition of its error
// messages.
//
// Every failure of a table or index file is one error code, one subcode that
// names the operation, and a context text (usually the file's full path).
// Codes below 1000 are Windows error numbers (platform/osfile.h maps errno
// onto them); codes from 1000 are the engine's own. The message is:
//
//   known code:   "<text of the code> - <context>"
//   other codes:  "Ledger Error <code>, SubCode <subcode>.\r <context>><subcode>"
//                 (", SubCode ..." left out for the field marker subcode -7,
//                 " <context>><subcode>" left out when the context is empty)
//
// what() is always the exact message, so the application's default handler
// shows it as it is.

#include <stdexcept>
#include <string>

namespace lgcode {
// The engine's own codes.
constexpr int HeaderInvalid = 1001;
constexpr int BeyondEof = 1002;
constexpr int FieldNameInvalid = 1003;
constexpr int FieldType = 1004;
constexpr int MemoFormat = 1005;
constexpr int FormulaInvalid = 1006;
constexpr int NumberTooLarge = 1011;
constexpr int ShortRead = 221; // recorded, never raised

// Subcodes naming the operation.
constexpr int SubRead = 1101;
constexpr int SubWrite = 1102;
constexpr int SubSize = 1105;
constexpr int SubRename = 1106;
constexpr int SubOpen = 1107;
constexpr int SubCreate = 1108;
constexpr int SubTruncate = 1109;
constexpr int SubFlush = 1111;
constexpr int SubOpenTable = 1204;
constexpr int SubReadRecord = 1207;
constexpr int SubDateStore = 1251;
constexpr int SubNumberStore = 1261;
constexpr int SubLogicalStore = 1262;
constexpr int SubFieldLookup = 1298;
constexpr int SubFieldType = 1299;
constexpr int SubNeedsExclusive = 2105;
constexpr int SubFieldMarker = -7;
}

class ELedgerError : public std::runtime_error
{
public:
    // A coded error; the message is composed from the code table.
    ELedgerError(int code, int subCode, const std::string& context);
    // An error that is only a message (data set and creation errors).
    explicit ELedgerError(const std::string& message);

    int code() const { return m_code; }
    int subCode() const { return m_subCode; }
    const std::string& context() const { return m_context; }

    // The text of a code of the table, or empty for a code it does not hold.
    static std::string codeText(int code);
    static std::string composeMessage(int code, int subCode, const std::string& context);

private:
    int m_code = 0;
    int m_subCode = 0;
    std::string m_context;
};

// Compile and evaluation errors of expressions.
class ELedgerExpression : public std::runtime_error
{
public:
    explicit ELedgerExpression(const std::string& message) : std::runtime_error(message) {}
};

// Raises the coded error.
[[noreturn]] void ledgerRaise(int code, int subCode, const std::string& context);

// A lock the engine waits for (an index file's, the table's append byte)
// that stayed refused: "Error <code> in Lock of <path>".
[[noreturn]] void ledgerLockFailure(int code, const std::string& path);
