#pragma once
// The command groups of folivo-cli. Each group lives in a file of its own
// (cmd_<group>.cpp) and registers itself with a static CliRegistrar, so adding
// a group touches nothing else.

#include <initializer_list>
#include <iosfwd>
#include <stdexcept>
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

// A wrong command line: runCliActions prints it with the group's usage.
class CliUsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One command of a group ("render" of "caption") and what runs it with the
// arguments after its name.
struct CliAction
{
    const char* name;
    int (*run)(const std::vector<std::string>& args);
};

// Runs the action args[0] names. No action, an unknown one or a
// CliUsageError prints the reason and the usage to standard error and gives
// ExitUsage; other errors pass on to main, which prints them.
int runCliActions(const std::string& group, const char* usage, const std::vector<std::string>& args,
                  std::initializer_list<CliAction> actions);

// Exit statuses shared by every group.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1; // the operation failed (message on standard error)
constexpr int ExitUsage = 2;   // the command line was wrong
