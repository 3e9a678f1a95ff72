#pragma once
// The file version of an executable, as the About box and the window title
// show it.
//
// Folivo's executables carry their version in an ELF note, written by
// versionnote.cpp from the build's project version:
//
//   offset  size  field
//   0       4     name size, 7
//   4       4     descriptor size, 8
//   8       4     note type, 0x46560001
//   12      8     name "Folivo" and a NUL, padded to 8 bytes
//   20      4     file version, most significant half: major << 16 | minor
//   24      4     file version, least significant half: release << 16 | build
//
// all in the file's byte order, in a section ".note.folivo.version". A file
// without that note (or anything that is not an ELF file) has no version.

#include <cstdint>
#include <string>

constexpr uint32_t FolivoVersionNoteType = 0x46560001;

class TrsFileVersion
{
public:
    std::string VersionString; // "Major.Minor.Release"
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t Release = 0;
    uint16_t Build = 0;

    // Reads the version of FileName. When the file has none, or cannot be
    // read, every field is cleared and the result is false.
    bool ReadVersion(const std::string& FileName);
};
