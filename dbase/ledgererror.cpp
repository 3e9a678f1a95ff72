/*
 * Builds the engine's exception messages from a code, a subcode and a context, and provides the
 * two throw helpers the engine calls on failure. The coded constructor composes its message once,
 * through composeMessage, which tries codeText first. The code, subcode and context are also kept
 * as separate fields for callers that catch the error.
 */
#include "dbase/ledgererror.h"

ELedgerError::ELedgerError(int code, int subCode, const std::string& context)
    : std::runtime_error(composeMessage(code, subCode, context)), m_code(code), m_subCode(subCode), m_context(context)
{
}

// Message-only errors keep code and subcode at 0 and have an empty context.
ELedgerError::ELedgerError(const std::string& message) : std::runtime_error(message) {}

std::string ELedgerError::codeText(int code)
{
    switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 12: return "Invalid file access code";
    case 15: return "Invalid drive number";
    case 32: return "File access denied";
    case 33: return "Record locked by another user";
    case 100: return "Disk read error";
    case 101: return "Disk write error";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Invalid numeric format";
    case 150: return "Disk is write-protected";
    case 152: return "Drive not ready";
    case 162: return "Hardware failure";
    case 183: return "File already exists";
    case 1001: return "dBase DBF file header invalid";
    case 1002: return "dBase record request beyond EOF";
    case 1003: return "dBase field name is invalid";
    case 1004: return "dBase field is of incorrect type";
    case 1005: return "dBase memo record has format error";
    case 1006: return "Formula expression cannot be translated";
    case 1011: return "Number too large to fit in field";
    default: return {};
    }
}

// A code with a text drops the subcode entirely: code 2 with context "a.dbf" gives "File not found
// - a.dbf". Code 7 with subcode 1101 and context "a.dbf" gives "Ledger Error 7, SubCode 1101.\r
// a.dbf>1101".
std::string ELedgerError::composeMessage(int code, int subCode, const std::string& context)
{
    const std::string text = codeText(code);
    if (!text.empty())
        return context.empty() ? text : text + " - " + context;
    std::string m = "Ledger Error " + std::to_string(code);
    if (subCode != lgcode::SubFieldMarker)
        m += ", SubCode " + std::to_string(subCode);
    m += ".\r";
    if (!context.empty())
        m += " " + context + ">" + std::to_string(subCode);
    return m;
}

void ledgerRaise(int code, int subCode, const std::string& context)
{
    throw ELedgerError(code, subCode, context);
}

void ledgerLockFailure(int code, const std::string& path)
{
    // This goes through the message-only constructor, so the caught error reports code() 0 and an
    // empty context; the code appears only in the text.
    throw ELedgerError("Error " + std::to_string(code) + " in Lock of " + path);
}
