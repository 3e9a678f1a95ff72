#pragma once
// TCreateLedgerDataSet: creates a new, empty table from a list of field
// lines "NAME;TYPE;LENGTH;DECIMALS" (the album's are "PK;N;8;0",
// "DATUM;D;8;0", "KEYWORDS;C;64;0", ...).
//
// A line is read as: trailing blanks and ";" removed; the name is the text
// before the first ";" (at most 10 characters kept); the type is the single
// character before the next ";"; the length the integer before the next ";";
// the decimals the integer of the next at most 3 characters. A line without
// these parts, with a type part that is not one character, with a length or
// decimals that are not whole numbers, or whose upper-cased name repeats an
// earlier one makes the list invalid ("Field list is invalid"), and nothing
// is written. The list is checked before anything else is asked or written.

#include "dbase/dbasedbf.h"

#include <string>
#include <vector>

enum class TlgDBFTypes { Clipper, DBaseIII, DBaseIV, FoxPro2 };

class TLedgerDataSet;

class TCreateLedgerDataSet
{
public:
    struct FieldLine
    {
        std::string name;
        char type = 'C';
        int length = 0;
        int decimals = 0;
    };

    std::vector<std::string> CreateFields;
    bool AutoOverwrite = false;
    TLedgerDataSet* DBFTable = nullptr;
    TlgDBFTypes DBFType = TlgDBFTypes::DBaseIII;

    // Creates the table of DBFTable (its directory and table name) and opens
    // the data set; true when the file was created.
    bool CreateTable();
    // Creates the table at path; false when the user declined to overwrite
    // an existing file.
    bool CreateTableFile(const std::string& path);

    // The field lines read; ELedgerError "Field list is invalid" when the
    // list is empty or a line does not read.
    static std::vector<FieldLine> ParseFieldLines(const std::vector<std::string>& lines);
};
