#pragma once
// The working folder of one benchmark program, /tmp/folivo-bench-NAME-PID/:
// made when the folder is first asked for, removed with all it holds when
// the program ends.
#include "platform/paths.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class BenchWorkFolder
{
public:
    explicit BenchWorkFolder(const std::string& name)
        : m_path("/tmp/folivo-bench-" + name + "-" + std::to_string(getpid()) + "/")
    {
        makeDirectories(m_path);
    }
    ~BenchWorkFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    BenchWorkFolder(const BenchWorkFolder&) = delete;
    BenchWorkFolder& operator=(const BenchWorkFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};
