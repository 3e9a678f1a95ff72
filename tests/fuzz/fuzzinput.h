#pragma once
// Writes a fuzz input to a file of this process (in memory, /dev/shm) for the
// parsers that read files; returns the path, or empty when it cannot be written.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline std::string writeFuzzInput(const uint8_t* data, size_t size, const char* extension)
{
    const std::string path = "/dev/shm/folivo-fuzz-" + std::to_string(getpid()) + extension;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return {};
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}
