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

// A subcommand that another file adds to a group ("album export-html" beside
// the album group's own commands), so that each area keeps its commands in a
// file of its own (cmd_<group>_<area>.cpp). The group's run() hands every
// subcommand it does not know itself to runCliSubcommand.
struct CliSubcommand
{
    std::string group;   // "album"
    std::string name;    // "export-html"
    std::string usage;   // its usage lines, shown in the group's help too
    // Runs with the arguments after the subcommand's name.
    int (*run)(const std::vector<std::string>& args);
};

std::vector<CliSubcommand>& cliSubcommands();

struct CliSubRegistrar
{
    explicit CliSubRegistrar(CliSubcommand command) { cliSubcommands().push_back(std::move(command)); }
};

// The subcommand of group named args[0], or null.
const CliSubcommand* findCliSubcommand(const std::string& group, const std::string& name);

// The usage lines of every added subcommand of a group, in name order.
std::string cliSubcommandUsage(const std::string& group);

struct CliRegistrar
{
    explicit CliRegistrar(CliCommand command) { cliCommands().push_back(std::move(command)); }
};

// Exit statuses shared by every group.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1; // the operation failed (message on standard error)
constexpr int ExitUsage = 2;   // the command line was wrong
