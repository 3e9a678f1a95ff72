#pragma once
// The album table's field lines and small helpers shared by the engine's tests.
#include "dbase/createledgerdataset.h"

#include <string>
#include <vector>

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
