#pragma once
// Runs a command line through the shell and captures its standard output,
// standard error and exit status (for peer tools and folivo-cli).
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ToolResult
{
    int status = -1;
    std::string out;
};

inline ToolResult runTool(const std::string& command)
{
    ToolResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}
