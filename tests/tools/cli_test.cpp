// folivo-cli's own options: version, help, and wrong command lines.
#include "tests/support/runtool.h"

#include <gtest/gtest.h>

namespace {

// args are pasted in unquoted, so the shell splits them into words; 2>&1 merges standard error
// into out so that usage errors can be compared too.
ToolResult cli(const std::string& args)
{
    return runTool(std::string(FOLIVO_CLI) + " " + args + " 2>&1");
}

TEST(CliTest, VersionComesFromTheExecutable)
{
    const ToolResult r = cli("--version");
    EXPECT_EQ(r.status, 0);
    // The four parts are the executable's version note, 1.4.1, with build 27 added.
    EXPECT_EQ(r.out, "folivo-cli 1.4.1.27\n");
}

TEST(CliTest, HelpListsTheCommandGroups)
{
    const ToolResult r = cli("--help");
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 returns 0 only when the output starts with the text, which makes this
    // a starts-with check.
    EXPECT_EQ(r.out.rfind("Usage: folivo-cli COMMAND [ARGUMENTS...]\n", 0), 0u) << r.out;
    // The leading newline and two spaces match a group's line in the overview, so a mere mention
    // of the word elsewhere does not count.
    for (const char* group : {"\n  album ", "\n  exif ", "\n  table "})
        EXPECT_NE(r.out.find(group), std::string::npos) << group;
    const ToolResult table = cli("table --help");
    EXPECT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("Usage: folivo-cli table"), std::string::npos);
}

// "GROUP SUBCOMMAND --help" prints that subcommand's usage, whichever group
// it belongs to, and never looks for a file named --help.
TEST(CliTest, EverySubcommandHasItsOwnHelp)
{
    const struct { const char* args; const char* first; const char* other; } cases[] = {
        {"table list --help", "Usage: folivo-cli table list FILE", "append"},
        {"table edit x.dbf 2 --help", "Usage: folivo-cli table edit FILE RECNO", "pack"},
        {"album info --help", "Usage: folivo-cli album info ALBUM.fvb", "reindex"},
        {"image convert -h", "Usage: folivo-cli image convert IN OUT", "rotate"},
    };
    for (const auto& c : cases) {
        const ToolResult r = cli(c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out.rfind(c.first, 0), 0u) << c.args << ":\n" << r.out;
        // other names a sibling subcommand; finding it would mean that the whole group's help was
        // printed instead of this subcommand's.
        EXPECT_EQ(r.out.find(c.other), std::string::npos) << c.args << ":\n" << r.out;
        // "--help.dbf" would appear if "--help" had been taken as a table's file name.
        EXPECT_EQ(r.out.find("--help.dbf"), std::string::npos) << r.out;
    }
}

TEST(CliTest, WrongCommandLinesExitWithTwo)
{
    // An empty command line is a usage error, just as an unknown command is.
    EXPECT_EQ(cli("").status, 2);
    const ToolResult r = cli("frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "folivo-cli: unknown command 'frobnicate'. Try folivo-cli --help.\n");
}

} // namespace
