#pragma once
// The command groups of folivo-cli. Each group lives in a file of its own
// (cmd_<group>.cpp) and registers itself with a static CliRegistrar, so adding
// a group touches nothing else.

#include <iosfwd>
#include <string>
#include <vector>

struct CliCommand
{
    std::string name;     // "table", "image", ...
    std::string summary;  // one line for the overview
    std::string usage;    // the group's own help text
    // Runs the group with the arguments after its name; returns the exit
    // status. Errors go to standard error.
    int (*run)(const std::vector<std::string>& args);
};

std::vector<CliCommand>& cliCommands();

struct CliRegistrar
{
    explicit CliRegistrar(CliCommand command) { cliCommands().push_back(std::move(command)); }
};

// Exit statuses shared by every group.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1; // the operation failed (message on standard error)
constexpr int ExitUsage = 2;   // the command line was wrong
