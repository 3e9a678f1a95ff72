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
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->name < b->name; });
    std::string text;
    for (const CliSubcommand* c : found)
        text += c->usage;
    return text;
}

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

// The usage of one subcommand, taken from its group's usage text: each line
// that names it (as "  SUB ..." or "folivo-cli GROUP SUB ...") and the
// deeper-indented lines that go on from it. Empty when no line names it.
std::string subcommandUsage(const std::string& group, const std::string& usage, const std::string& sub)
{
    std::string out;
    bool within = false;
    size_t start = 0;
    while (start < usage.size()) {
        const size_t end = usage.find('\n', start);
        const std::string line = usage.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? usage.size() : end + 1;
        const auto afterBlanks = [](const std::string& s, size_t from) {
            const size_t at = s.find_first_not_of(' ', from);
            return at == std::string::npos ? std::string() : s.substr(at);
        };
        std::string words = afterBlanks(line, 0);
        if (words.rfind("Usage:", 0) == 0)
            words = afterBlanks(words, 6);
        const std::string command = "folivo-cli " + group + " ";
        if (words.rfind(command, 0) == 0)
            words = afterBlanks(words, command.size());
        if (words.rfind(sub + " ", 0) == 0 || words == sub) {
            out += "Usage: folivo-cli " + group + " " + words + "\n";
            within = true;
        } else if (within && line.rfind("        ", 0) == 0 && line.find("folivo-cli") == std::string::npos) {
            out += line + "\n";
        } else {
            within = false;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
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
        if (!rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) {
            std::cout << c.usage << cliSubcommandUsage(c.name);
            return ExitOk;
        }
        // "GROUP SUB ... --help" (before any "--"): that subcommand's usage,
        // never a file named --help.
        const auto optionsEnd = std::find(rest.begin(), rest.end(), std::string("--"));
        if (rest.size() >= 2 && (std::find(rest.begin() + 1, optionsEnd, std::string("--help")) != optionsEnd ||
                                 std::find(rest.begin() + 1, optionsEnd, std::string("-h")) != optionsEnd)) {
            const std::string usage = c.usage + cliSubcommandUsage(c.name);
            const std::string one = subcommandUsage(c.name, usage, rest[0]);
            std::cout << (one.empty() ? usage : one);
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
