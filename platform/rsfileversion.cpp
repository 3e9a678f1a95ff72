/*
 * Finds the version note in an ELF executable and turns it into TrsFileVersion's fields.
 * readElfVersion checks the identification bytes and sets ElfReader's word size and byte order
 * from them. It then reads the section header table and hands each note section to findNote. Only
 * when no section yields the note are the program headers' note segments tried, which covers files
 * without sections. ElfReader refuses any read past the end of the file, so a truncated or damaged
 * file ends the search with no version instead of reading out of range.
 */
#include "platform/rsfileversion.h"

#include "platform/osfile.h"

#include <cstring>
#include <vector>

namespace {

// Reads integers of the file's byte order from an open ELF file. Every read is
// bounds-checked against the file; a failed read ends the search.
class ElfReader
{
public:
    // The size is taken once, at construction; a negative size from a failed query makes every
    // later read fail.
    explicit ElfReader(OsFile& file) : m_file(file), m_size(file.size()) {}

    // These default to a 64-bit little-endian file and must be set from the identification bytes
    // before any word or multi-byte integer is read.
    bool m_is64 = true;
    bool m_bigEndian = false;

    bool bytes(uint64_t offset, void* out, size_t n)
    {
        // n is compared with the room left after offset instead of adding offset + n, so huge
        // values from a damaged header cannot wrap round and pass the check.
        if (m_size < 0 || offset > uint64_t(m_size) || n > uint64_t(m_size) - offset)
            return false;
        // A short read counts as failure, so callers never take a partly filled buffer as a
        // result.
        return m_file.read(offset, out, n) == static_cast<long long>(n);
    }
    bool u16(uint64_t offset, uint64_t* v) { return integer(offset, 2, v); }
    bool u32(uint64_t offset, uint64_t* v) { return integer(offset, 4, v); }
    bool word(uint64_t offset, uint64_t* v) { return integer(offset, m_is64 ? 8 : 4, v); }

private:
    bool integer(uint64_t offset, size_t n, uint64_t* v)
    {
        unsigned char b[8];
        if (!bytes(offset, b, n))
            return false;
        uint64_t r = 0;
        for (size_t i = 0; i < n; ++i) {
            // Big-endian files give their most significant byte first; little-endian ones are
            // walked from the last byte back. Example: bytes 01 02 read as a little-endian u16
            // give 0x0201.
            const size_t k = m_bigEndian ? i : n - 1 - i;
            r = (r << 8) | b[k];
        }
        *v = r;
        return true;
    }

    OsFile& m_file;
    long long m_size;
};

// Walks the notes in [offset, offset + size) looking for Folivo's.
bool findNote(ElfReader& elf, uint64_t offset, uint64_t size, uint32_t* ms, uint32_t* ls)
{
    const uint64_t end = offset + size;
    // end wraps round when offset + size overflows, and such a range is rejected.
    if (end < offset)
        return false;
    uint64_t pos = offset;
    // Each note starts with a 12-byte header: name size, descriptor size and type.
    while (pos + 12 <= end) {
        uint64_t nameSize, descSize, type;
        if (!elf.u32(pos, &nameSize) || !elf.u32(pos + 4, &descSize) || !elf.u32(pos + 8, &type))
            return false;
        const uint64_t nameAt = pos + 12;
        // Name and descriptor are each padded to a multiple of 4. For the version note, nameSize 7
        // pads to 8, so descAt is pos + 20 and next is pos + 28.
        const uint64_t descAt = nameAt + ((nameSize + 3) & ~uint64_t(3));
        const uint64_t next = descAt + ((descSize + 3) & ~uint64_t(3));
        // next <= pos catches sizes so large that the sum wrapped round, which would otherwise
        // walk backwards or never end.
        if (next > end || next <= pos)
            return false;
        if (type == FolivoVersionNoteType && nameSize == 7 && descSize == 8) {
            char name[7];
            uint64_t hi, lo;
            // The 7 compared bytes include the name's terminating NUL; a note with the right type
            // and sizes but another name is skipped.
            if (elf.bytes(nameAt, name, 7) && std::memcmp(name, "Folivo", 7) == 0
                && elf.u32(descAt, &hi) && elf.u32(descAt + 4, &lo)) {
                *ms = static_cast<uint32_t>(hi);
                *ls = static_cast<uint32_t>(lo);
                return true;
            }
        }
        pos = next;
    }
    return false;
}

bool readElfVersion(const std::string& fileName, uint32_t* ms, uint32_t* ls)
{
    OsFile file;
    if (!file.open(fileName, OsFile::ReadOnly, OsFile::DenyNone, OsFile::OpenExisting))
        return false;
    ElfReader elf(file);
    unsigned char ident[16];
    if (!elf.bytes(0, ident, sizeof ident) || std::memcmp(ident, "\x7f" "ELF", 4) != 0)
        return false;
    // Byte 4 is the ELF class (1 for 32-bit, 2 for 64-bit) and byte 5 the data encoding (1
    // little-endian, 2 big-endian); any other value is not a file this reader handles.
    if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
        return false;
    elf.m_is64 = ident[4] == 2;
    elf.m_bigEndian = ident[5] == 2;

    // Section headers first, then program headers (for files without sections).
    uint64_t shoff, shentsize, shnum, phoff, phentsize, phnum;
    const uint64_t base = elf.m_is64 ? 0x28 : 0x20; // e_shoff
    if (!elf.word(base, &shoff))
        return false;
    const uint64_t half = elf.m_is64 ? 0x3A : 0x2E; // e_shentsize
    // The entry count follows the entry size directly, for program headers as for section headers.
    if (!elf.u16(half, &shentsize) || !elf.u16(half + 2, &shnum))
        return false;
    const uint64_t phBase = elf.m_is64 ? 0x20 : 0x1C; // e_phoff
    const uint64_t phHalf = elf.m_is64 ? 0x36 : 0x2A; // e_phentsize
    if (!elf.word(phBase, &phoff) || !elf.u16(phHalf, &phentsize) || !elf.u16(phHalf + 2, &phnum))
        return false;

    const uint64_t minSh = elf.m_is64 ? 64 : 40;
    // An entry size below the standard header size would make the field offsets below reach into
    // the next entry, so such a table is ignored; a zero offset means the file has no section
    // headers.
    if (shoff != 0 && shentsize >= minSh) {
        for (uint64_t i = 0; i < shnum; ++i) {
            const uint64_t sh = shoff + i * shentsize;
            uint64_t type, offset, size;
            // A header that cannot be read ends the section search, and the program headers are
            // tried next.
            if (!elf.u32(sh + 4, &type))
                break;
            if (type != 7) // SHT_NOTE
                continue;
            const uint64_t offAt = elf.m_is64 ? sh + 0x18 : sh + 0x10;
            const uint64_t sizeAt = elf.m_is64 ? sh + 0x20 : sh + 0x14;
            // A note section that does not hold the version, or cannot be read, does not end the
            // search; the next section is tried.
            if (elf.word(offAt, &offset) && elf.word(sizeAt, &size) && findNote(elf, offset, size, ms, ls))
                return true;
        }
    }
    const uint64_t minPh = elf.m_is64 ? 56 : 32;
    if (phoff != 0 && phentsize >= minPh) {
        for (uint64_t i = 0; i < phnum; ++i) {
            const uint64_t ph = phoff + i * phentsize;
            uint64_t type, offset, size;
            if (!elf.u32(ph, &type))
                break;
            if (type != 4) // PT_NOTE
                continue;
            const uint64_t offAt = elf.m_is64 ? ph + 0x08 : ph + 0x04;
            const uint64_t sizeAt = elf.m_is64 ? ph + 0x20 : ph + 0x10;
            if (elf.word(offAt, &offset) && elf.word(sizeAt, &size) && findNote(elf, offset, size, ms, ls))
                return true;
        }
    }
    return false;
}

} // namespace

bool TrsFileVersion::ReadVersion(const std::string& FileName)
{
    uint32_t ms = 0, ls = 0;
    if (!readElfVersion(FileName, &ms, &ls)) {
        VersionString.clear();
        Major = Minor = Release = Build = 0;
        return false;
    }
    // Example: ms 0x00020003 and ls 0x00040005 give Major 2, Minor 3, Release 4 and Build 5, and
    // VersionString "2.3.4"; Build is kept but not shown in the string.
    Major = static_cast<uint16_t>(ms >> 16);
    Minor = static_cast<uint16_t>(ms & 0xFFFF);
    Release = static_cast<uint16_t>(ls >> 16);
    Build = static_cast<uint16_t>(ls & 0xFFFF);
    VersionString = std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Release);
    return true;
}
