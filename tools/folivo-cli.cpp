// folivo-cli: Folivo's command-line companion for users and for checks from
// outside (table inspection and repair, images, EXIF summaries, albums).
#include "tools/cli.h"

#include "platform/paths.h"
#include "platform/rsfileversion.h"

#include <algorithm>
#include <iostream>

std::vector<CliCommand>& cliCommands()
{
    static std::vector<CliCommand> commands;
    return commands;
}

std::vector<CliSubcommand>& cliSubcommands()
{
    static std::vector<CliSubcommand> commands;
    return commands;
}

// Linear scan that returns the first entry matching both group and name, so a duplicate registered
// later is never found; the pointer refers into the registry vector and stays valid only while
// that vector is not grown.
const CliSubcommand* findCliSubcommand(const std::string& group, const std::string& name)
{
    for (const CliSubcommand& c : cliSubcommands())
        if (c.group == group && c.name == name)
            return &c;
    return nullptr;
}

std::string cliSubcommandUsage(const std::string& group)
{
    std::vector<const CliSubcommand*> found;
    for (const CliSubcommand& c : cliSubcommands())
        if (c.group == group)
            found.push_back(&c);
    // Sorting by name makes the help text independent of registration order; the usage strings are
    // then joined exactly as stored, with nothing added between them.
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->name < b->name; });
    std::string text;
    for (const CliSubcommand* c : found)
        text += c->usage;
    return text;
}

// The first argument selects the action by exact name, with the first match winning, and the
// remaining arguments go to it; only CliUsageError is caught here, printing the group's usage and
// returning ExitUsage, while other exceptions reach the caller.
int runCliActions(const std::string& group, const char* usage, const std::vector<std::string>& args,
                  std::initializer_list<CliAction> actions)
{
    try {
        if (args.empty())
            throw CliUsageError("which " + group + " command?");
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        for (const CliAction& a : actions)
            if (args[0] == a.name)
                return a.run(rest);
        throw CliUsageError("unknown " + group + " command '" + args[0] + "'");
    } catch (const CliUsageError& e) {
        std::cerr << "folivo-cli " << group << ": " << e.what() << "\n" << usage;
        return ExitUsage;
    }
}

namespace {

std::string versionText()
{
    TrsFileVersion v;
    // If the version cannot be read from the running executable, the text is "unknown" rather than
    // an error.
    if (!v.ReadVersion(executablePath()))
        return "unknown";
    return v.VersionString + "." + std::to_string(v.Build);
}

void printHelp(std::ostream& out)
{
    out << "Usage: folivo-cli COMMAND [ARGUMENTS...]\n"
           "       folivo-cli COMMAND --help\n"
           "       folivo-cli --version | --help\n\n"
           "Folivo's command-line companion.\n\n";
    // Sorts a copy, so the registry's own order is left unchanged.
    std::vector<CliCommand> commands = cliCommands();
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand& a, const CliCommand& b) { return a.name < b.name; });
    if (commands.empty()) {
        out << "No commands are available in this build.\n";
    } else {
        out << "Commands:\n";
        for (const CliCommand& c : commands)
            out << "  " << c.name << std::string(c.name.size() < 10 ? 10 - c.name.size() : 1, ' ') << c.summary
                << "\n";
    }
    out << "\nExit status: 0 on success, 1 when the operation failed, 2 for a wrong command line.\n";
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // With no arguments, help goes to stderr with ExitUsage, unlike an explicit --help, which
    // prints to stdout and returns ExitOk.
    if (args.empty()) {
        printHelp(std::cerr);
        return ExitUsage;
    }
    const std::string& first = args[0];
    if (first == "--version" || first == "-V") {
        std::cout << "folivo-cli " << versionText() << "\n";
        return ExitOk;
    }
    if (first == "--help" || first == "-h" || first == "help") {
        printHelp(std::cout);
        return ExitOk;
    }
    for (const CliCommand& c : cliCommands()) {
        if (c.name != first)
            continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        // Help is recognised only directly after the command name; it prints the command's usage
        // followed by every subcommand usage registered under that command's name as group.
        if (!rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) {
            std::cout << c.usage << cliSubcommandUsage(c.name);
            return ExitOk;
        }
        try {
            return c.run(rest);
        } catch (const std::exception& e) {
            std::cerr << "folivo-cli " << c.name << ": " << e.what() << "\n";
            return ExitFailure;
        }
    }
    std::cerr << "folivo-cli: unknown command '" << first << "'. Try folivo-cli --help.\n";
    return ExitUsage;
}
