#pragma once
// The album table's field lines and small helpers shared by the engine's tests.
#include "dbase/createledgerdataset.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

// The message of what f throws, or "(no error)".
inline std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Little-endian integers of a file's bytes.
inline uint32_t le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
inline uint16_t le16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

inline std::vector<std::string> albumFieldLines()
{
    return {"PK;N;8;0",      "PAGE;N;8;0",    "DATUM;D;8;0",    "KEYWORDS;C;64;0", "LEFT;N;10;2",
            "TOP;N;10;2",    "WIDTH;N;10;2",  "HEIGHT;N;10;2",  "OWIDTH;N;10;2",   "OHEIGHT;N;10;2",
            "ZORDER;N;4;0",  "IMAGE;C;12;0",  "THUMB;C;12;0"};
}

// Creates path as an empty album table.
inline void createAlbumTable(const std::string& path)
{
    TCreateLedgerDataSet c;
    c.CreateFields = albumFieldLines();
    c.AutoOverwrite = true;
    c.CreateTableFile(path);
}
