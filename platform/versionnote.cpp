// The version note of an executable (layout in rsfileversion.h). Compiled into
// each executable with the version numbers of the build.
#include <cstdint>

namespace {

struct VersionNote
{
    uint32_t nameSize;
    uint32_t descSize;
    uint32_t type;
    char name[8];
    uint32_t versionMS;
    uint32_t versionLS;
};

[[gnu::section(".note.folivo.version"), gnu::used, gnu::aligned(4)]]
const VersionNote folivoVersionNote = {
    7, 8, 0x46560001, {'F', 'o', 'l', 'i', 'v', 'o', 0, 0},
    (uint32_t(FOLIVO_VERSION_MAJOR) << 16) | uint32_t(FOLIVO_VERSION_MINOR),
    (uint32_t(FOLIVO_VERSION_RELEASE) << 16) | uint32_t(FOLIVO_VERSION_BUILD),
};

} // namespace
