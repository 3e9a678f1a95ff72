// folivo-cli's own options: version, help, and wrong command lines.
#include "tests/support/runtool.h"

#include <gtest/gtest.h>

namespace {

ToolResult cli(const std::string& args)
{
    return runTool(std::string(FOLIVO_CLI) + " " + args + " 2>&1");
}

TEST(CliTest, VersionComesFromTheExecutable)
{
    const ToolResult r = cli("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "folivo-cli 1.4.1.27\n");
}

TEST(CliTest, HelpListsTheCommandGroups)
{
    const ToolResult r = cli("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: folivo-cli COMMAND [ARGUMENTS...]\n", 0), 0u) << r.out;
    for (const char* group : {"\n  album ", "\n  exif ", "\n  table "})
        EXPECT_NE(r.out.find(group), std::string::npos) << group;
    const ToolResult table = cli("table --help");
    EXPECT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("Usage: folivo-cli table"), std::string::npos);
}

TEST(CliTest, WrongCommandLinesExitWithTwo)
{
    EXPECT_EQ(cli("").status, 2);
    const ToolResult r = cli("frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "folivo-cli: unknown command 'frobnicate'. Try folivo-cli --help.\n");
}

} // namespace
