/*
 * Implements the case-insensitive name handling and directory lookups declared in paths.h. Case
 * mapping decodes UTF-8 to code points, maps each one through towlower_l or towupper_l in a locale
 * fixed to C.UTF-8, and comparison works on the lowered code points. resolvePath() walks a path
 * one component at a time, using lstat for the exact name and a directory scan for a
 * case-insensitive match. The directory helpers read $HOME, the XDG variables, the password
 * database and /proc/self/exe, and accept environment values only when they are absolute.
 */
#include "platform/paths.h"

#include "platform/textcodec.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwctype>
#include <dirent.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A locale whose character classes know every Unicode letter, whatever the
// process locale is.
locale_t unicodeLocale()
{
    // Built once on first use and kept for the life of the process; the plain "C" locale is used
    // where "C.UTF-8" cannot be loaded.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C", locale_t(0));
        return l;
    }();
    return loc;
}

// Each code point is lowered on its own, one to one, so "STRASSE" and "straße" stay different.
std::u32string folded(const std::string& s)
{
    std::u32string cps = utf8ToCodePoints(s);
    for (char32_t& c : cps)
        c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicodeLocale()));
    return cps;
}

// Empty components from leading, trailing or doubled slashes are dropped: "/a//b/" gives {"a",
// "b"}.
std::vector<std::string> splitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

// Unset, empty and relative values all give "", which makes callers use their defaults.
std::string envDirectory(const char* name)
{
    const char* v = std::getenv(name);
    if (v && v[0] == '/')
        return v;
    return {};
}

} // namespace

bool sameNameIgnoringCase(const std::string& a, const std::string& b)
{
    // Exact byte equality skips the decoding.
    if (a == b)
        return true;
    return folded(a) == folded(b);
}

std::string upperCaseText(const std::string& text)
{
    std::u32string cps = utf8ToCodePoints(text);
    for (char32_t& c : cps)
        c = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), unicodeLocale()));
    return codePointsToUtf8(cps);
}

std::string resolvePath(const std::string& path)
{
    if (path.empty())
        return path;
    const bool absolute = path[0] == '/';
    const bool trailing = path.size() > 1 && path.back() == '/';
    const std::vector<std::string> parts = splitComponents(path);

    std::string result = absolute ? "/" : "";
    bool searching = true; // stops at the first component that does not exist
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& want = parts[i];
        std::string found = want;
        // "." and ".." are kept as written and do not stop the search; later lookups are made
        // relative to the path built so far, so "a/../B" looks for B inside "a/..".
        if (searching && want != "." && want != "..") {
            const std::string dir = result.empty() ? "." : result;
            struct stat st;
            const std::string exact = (result.empty() || result.back() == '/' ? result : result + "/") + want;
            // lstat does not follow a final symbolic link, so a link counts as existing even when
            // its target is missing.
            if (lstat(exact.c_str(), &st) != 0) {
                std::vector<std::string> matches;
                // A directory that cannot be opened yields no matches, which ends the search just
                // as a missing name does.
                if (DIR* d = opendir(dir.c_str())) {
                    const std::u32string key = folded(want);
                    while (dirent* e = readdir(d)) {
                        const std::string name = e->d_name;
                        if (name == "." || name == "..")
                            continue;
                        if (folded(name) == key)
                            matches.push_back(name);
                    }
                    closedir(d);
                }
                // Once one component is missing no later one can exist, so the rest are copied as
                // written. When several names match, such as "Data" and "DATA", byte order picks
                // "DATA", since 'A' sorts before 'a'.
                if (matches.empty()) {
                    searching = false;
                } else {
                    std::sort(matches.begin(), matches.end());
                    found = matches.front();
                }
            }
        }
        if (!result.empty() && result.back() != '/')
            result += '/';
        result += found;
    }
    // The size check above keeps "/" alone from counting as trailing, since result already starts
    // as "/".
    if (trailing && (result.empty() || result.back() != '/'))
        result += '/';
    return result;
}

// An empty path gives "/".
std::string withTrailingSlash(const std::string& path)
{
    if (!path.empty() && path.back() == '/')
        return path;
    return path + '/';
}

// "a.txt" gives "", "/a" gives "/", and "/a/b/" gives "/a/b".
std::string directoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The dot is looked for in the last component only, so "dir.v2/file" gives "" and "archive.tar.gz"
// gives ".gz"; for ".profile" the whole name is the extension and baseNameOf gives "".
std::string extensionOf(const std::string& path)
{
    const std::string name = fileNameOf(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string baseNameOf(const std::string& path)
{
    const std::string name = fileNameOf(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// EEXIST is accepted at every level, even when a component exists as a file; the final
// directoryExists check then reports false.
bool makeDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    if (directoryExists(path))
        return true;
    std::string cur = path[0] == '/' ? "/" : "";
    for (const std::string& part : splitComponents(path)) {
        cur += part;
        if (mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        cur += '/';
    }
    return directoryExists(path);
}

// An absolute $HOME wins, then the password database entry for the real user ID, then "/tmp".
std::string homeDirectory()
{
    std::string home = envDirectory("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::string configDirectory()
{
    std::string base = envDirectory("XDG_CONFIG_HOME");
    if (base.empty())
        base = withTrailingSlash(homeDirectory()) + ".config";
    return withTrailingSlash(base) + "Folivo/";
}

// readlink does not add a terminator, so the length it returns sizes the string; an error or an
// empty result gives "", and executableDirectory() then gives "" too.
std::string executablePath()
{
    std::string buf(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
}

std::string executableDirectory()
{
    return directoryOf(executablePath());
}

// access(W_OK) checks writability with the real user and group IDs.
std::string programDirectory()
{
    const std::string exeDir = executableDirectory();
    if (!exeDir.empty() && access(exeDir.c_str(), W_OK) == 0)
        return withTrailingSlash(exeDir);
    std::string base = envDirectory("XDG_DATA_HOME");
    if (base.empty())
        base = withTrailingSlash(homeDirectory()) + ".local/share";
    return withTrailingSlash(base) + "Folivo/";
}
