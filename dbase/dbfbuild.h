#pragma once
// The builders that write a new, empty table: header, descriptors, the 0x0D
// terminator and the 0x1A end byte (layout in dbasedbf.h), and an empty memo
// file when the table has memo fields.
//
//   builder          version byte   with memo fields   memo file
//   LGO_DBFBuild     0x03           0x83               ".dbt", dBase III
//   LGO_DB4Build     0x03           0x8B               ".dbt", dBase IV
//   LGO_DBFoxBuild   0x03           0xF5               ".fpt", FoxPro
//
// Empty memo files: dBase III ".dbt" is one 512-byte block whose first four
// bytes hold the next free block (1, little-endian); dBase IV adds the block
// size 512 at offset 20 (16-bit); FoxPro ".fpt" holds the next free block
// (8) big-endian at offset 0 and the block size 64 big-endian at offset 6.
//
// AddField refuses what would make an unusable file (ELedgerError): a name
// that is not a letter followed by letters, digits or "_", an unknown type
// letter, a length of 0, a length or decimals of 256 or more for a non-C
// field (65536 for C), N and F decimals that leave no room for "0." and the
// digits, a record longer than 65535 bytes, more than 2046 fields.

#include <string>
#include <vector>

class LGO_DBFBuild
{
public:
    explicit LGO_DBFBuild(const std::string& fileName);
    virtual ~LGO_DBFBuild() = default;

    void AddField(const std::string& name, char type, int length, int decimals);
    // Writes the file, exclusive and read-write, replacing any file there.
    void CreateFile();

    const std::string& FileName() const { return m_fileName; }
    int RecordLength() const { return m_recordLength; }
    bool HasMemo() const { return m_hasMemo; }

protected:
    virtual unsigned char memoVersion() const { return 0x83; }
    virtual std::string memoExtension() const { return ".dbt"; }
    virtual std::string emptyMemoFile() const;

private:
    struct Pending
    {
        std::string name;
        char type;
        int lengthByte;
        int decimalsByte;
    };
    std::string m_fileName;
    std::vector<Pending> m_fields;
    int m_recordLength = 1;
    bool m_hasMemo = false;
};

class LGO_DB4Build : public LGO_DBFBuild
{
public:
    using LGO_DBFBuild::LGO_DBFBuild;

protected:
    unsigned char memoVersion() const override { return 0x8B; }
    std::string emptyMemoFile() const override;
};

class LGO_DBFoxBuild : public LGO_DBFBuild
{
public:
    using LGO_DBFBuild::LGO_DBFBuild;

protected:
    unsigned char memoVersion() const override { return 0xF5; }
    std::string memoExtension() const override { return ".fpt"; }
    std::string emptyMemoFile() const override;
};
