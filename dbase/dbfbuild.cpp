/*
 * Collects field definitions for a new table and writes them out as a 32-byte header, one 32-byte
 * descriptor per field and the closing bytes, plus an empty one-block memo file when a memo field
 * was added. AddField checks and normalises each field and keeps the running record length.
 * CreateFile sizes the header from the fields added so far, so it must come after the last
 * AddField. The derived builders change only the version byte, the memo extension and the memo
 * block.
 */
#include "dbase/dbfbuild.h"

#include "dbase/dbfvalues.h"
#include "dbase/diskfile.h"
#include "dbase/ledgererror.h"
#include "platform/paths.h"

#include <ctime>

namespace {

bool validName(const std::string& n)
{
    if (n.empty() || !((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z')))
        return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

[[noreturn]] void refuse(const std::string& name, const std::string& why)
{
    throw ELedgerError("Field " + name + " cannot be created: " + why);
}

} // namespace

LGO_DBFBuild::LGO_DBFBuild(const std::string& fileName) : m_fileName(fileName) {}

void LGO_DBFBuild::AddField(const std::string& rawName, char rawType, int length, int decimals)
{
    // Names are cut to the ten bytes a descriptor holds before they are checked, so
    // "customer_name" becomes "CUSTOMER_N"; a lowercase type letter counts as its uppercase one.
    const std::string name = dbfvalue::upper(rawName.substr(0, 10));
    const char type = static_cast<char>(rawType >= 'a' && rawType <= 'z' ? rawType - 'a' + 'A' : rawType);
    if (!validName(name))
        refuse(name, "the name must be a letter followed by letters, digits or _");
    if (length < 0 || decimals < 0)
        refuse(name, "negative length or decimals");
    // full is what the field adds to each record, and lengthByte and decimalsByte are what its
    // descriptor stores.
    int lengthByte = length, decimalsByte = decimals, full = length;
    switch (type) {
    case 'B':
    case 'G':
    case 'M':
        lengthByte = full = 10;
        decimalsByte = 0;
        m_hasMemo = true;
        break;
    case 'C':
        if (length < 1 || length > 65535)
            refuse(name, "a character field is 1 to 65535 long");
        // A C field longer than 255 stores its length across both bytes: 300 is written as 44 in
        // the length byte and 1 in the decimals byte.
        lengthByte = length % 256;
        decimalsByte = length / 256;
        break;
    case 'D':
        lengthByte = full = 8;
        decimalsByte = 0;
        break;
    case 'L':
        lengthByte = full = 1;
        decimalsByte = 0;
        break;
    case 'N':
    case 'F':
    case 'I':
    case 'T':
    case 'Y':
        if (length < 1 || length >= 256 || decimals >= 256)
            refuse(name, "length or decimals out of range");
        // Room for the digits, the point and a leading 0 ("0.00" needs 4):
        // otherwise not even a blank record's 0 could be stored.
        if ((type == 'N' || type == 'F') && decimals > 0 && decimals > length - 2)
            refuse(name, "too many decimals for the length");
        break;
    default: refuse(name, std::string("unknown type ") + type);
    }
    // Both limits are checked before anything is stored, so a refused field leaves the builder
    // unchanged.
    if (m_fields.size() >= 2046)
        refuse(name, "too many fields");
    if (m_recordLength + full > 65535)
        refuse(name, "the record would be longer than 65535 bytes");
    m_recordLength += full;
    m_fields.push_back({name, type, lengthByte, decimalsByte});
}

std::string LGO_DBFBuild::emptyMemoFile() const
{
    std::string block(512, '\0');
    block[0] = 1;
    return block;
}

std::string LGO_DB4Build::emptyMemoFile() const
{
    std::string block(512, '\0');
    block[0] = 1;
    block[20] = 0x00;
    block[21] = 0x02; // 512
    return block;
}

std::string LGO_DBFoxBuild::emptyMemoFile() const
{
    std::string block(512, '\0');
    block[3] = 8;    // next free block after the 512-byte header in 64-byte blocks
    block[7] = 64;   // block size
    return block;
}

void LGO_DBFBuild::CreateFile()
{
    const size_t n = m_fields.size();
    // Bytes not set below, such as the record count, stay zero, so the table starts with no
    // records; headerLength counts the 0x0D terminator but not the trailing 0x1A.
    std::string bytes(32 + 32 * n + 2, '\0');
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const int headerLength = static_cast<int>(32 * n + 33);
    bytes[0] = static_cast<char>(m_hasMemo ? memoVersion() : 0x03);
    // In 2024 tm_year is 124, so the year byte is 24.
    bytes[1] = static_cast<char>(tm.tm_year % 100);
    bytes[2] = static_cast<char>(tm.tm_mon + 1);
    bytes[3] = static_cast<char>(tm.tm_mday);
    bytes[8] = static_cast<char>(headerLength & 0xFF);
    bytes[9] = static_cast<char>(headerLength >> 8);
    bytes[10] = static_cast<char>(m_recordLength & 0xFF);
    bytes[11] = static_cast<char>(m_recordLength >> 8);
    for (size_t i = 0; i < n; ++i) {
        char* d = &bytes[32 + 32 * i];
        const Pending& f = m_fields[i];
        f.name.copy(d, std::min<size_t>(f.name.size(), 10));
        d[11] = f.type;
        d[16] = static_cast<char>(f.lengthByte);
        d[17] = static_cast<char>(f.decimalsByte);
    }
    bytes[32 + 32 * n] = 0x0D;
    bytes[32 + 32 * n + 1] = 0x1A;

    LGO_DiskFile file(m_fileName, false, true);
    file.Create();
    file.Write(0, bytes.data(), bytes.size());
    file.Close();
    if (m_hasMemo) {
        // The memo file takes the table's name with its extension replaced by memoExtension().
        std::string memoName = m_fileName.substr(0, m_fileName.size() - extensionOf(m_fileName).size());
        memoName += memoExtension();
        LGO_DiskFile memo(memoName, false, true);
        memo.Create();
        const std::string block = emptyMemoFile();
        memo.Write(0, block.data(), block.size());
        memo.Close();
    }
}
