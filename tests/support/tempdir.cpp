/*
 * Implements the test helpers. TempDir makes a unique folder under TMPDIR (or /tmp) with mkdtemp
 * and removes it with its contents when destroyed. write() puts bytes into files in the folder and
 * readFileBytes() reads a file back. ScopedEnv saves whether a variable was set, and its value,
 * before changing it, and restores that state when destroyed. testDataDir finds the tests' data
 * folder.
 */
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the trailing XXXXXX in place, which is why
    // tmpl is changed through data().
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/folivo-test-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    // The error_code overloads keep the destructor from throwing; on failure the folder is left
    // behind.
    std::error_code ec;
    // Folders made read-only by a test are opened up again first.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    // The iterator visits only entries below m_path, so the folder itself is opened up separately
    // before remove_all.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    const std::string p = file(name);
    // Parent folders are created, so a name such as "a/b.txt" works.
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    // trunc replaces a file of the same name that exists already.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ScopedEnv::ScopedEnv(const std::string& name, const std::string& value)
    : m_name(name)
{
    // Whether the variable existed is kept apart from its value, so an unset variable is unset
    // again rather than set to "".
    if (const char* v = std::getenv(name.c_str())) {
        m_had = true;
        m_old = v;
    }
    setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnv::ScopedEnv(const std::string& name)
    : m_name(name)
{
    if (const char* v = std::getenv(name.c_str())) {
        m_had = true;
        m_old = v;
    }
    unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

std::string testDataDir()
{
    // A non-empty FOLIVO_TEST_DATA wins; otherwise the build's define is used, and last a path
    // relative to the current folder.
    if (const char* v = std::getenv("FOLIVO_TEST_DATA"); v && *v)
        return v;
#ifdef FOLIVO_TEST_DATA_DIR
    return FOLIVO_TEST_DATA_DIR;
#else
    return "tests/data";
#endif
}
