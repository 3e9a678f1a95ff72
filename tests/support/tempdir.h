#pragma once
// A temporary folder removed with everything in it at the end of a test,
// and a scoped environment variable.

#include <string>

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + name
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Writes bytes to a file in the folder (creating parent folders) and
    // returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

// Reads a whole file; empty when it cannot be read.
std::string readFileBytes(const std::string& path);

// Sets (or with unset, removes) an environment variable until the end of scope.
class ScopedEnv
{
public:
    ScopedEnv(const std::string& name, const std::string& value);
    explicit ScopedEnv(const std::string& name); // unsets
    ~ScopedEnv();

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

// The folder of the tests' data files (tests/data).
std::string testDataDir();
