// Folivo installed as a desktop program: `cmake --install` into a scratch
// prefix, then the installed files checked by the desktop's own tools — the
// desktop-entry and AppStream validators, the MIME database with xdg-mime
// and gio, and groff for the manual pages.
#include "tests/support/runtool.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The application id names the installed desktop entry, metainfo and MIME package files, and
// xdg-mime must report it as the album handler.
constexpr const char* AppId = "org.example.folivo.Folivo";

class InstallTest : public ::testing::Test
{
protected:
    // Installation runs once for the whole suite into a scratch prefix. Its result is kept and
    // checked in SetUp, so every test stops with the install output when it failed; 2>&1 puts
    // error text into that output.
    static void SetUpTestSuite()
    {
        root = std::make_unique<TempDir>();
        installed = runTool("cmake --install " + shellQuote(FOLIVO_BUILD_DIR) + " --prefix "
                            + shellQuote(root->path()) + " 2>&1");
    }
    static void TearDownTestSuite() { root.reset(); }

    void SetUp() override { ASSERT_EQ(installed.status, 0) << installed.out; }

    // Maps a path relative to the install prefix to its place under the scratch root.
    static std::string prefix(const std::string& path) { return root->file(path); }

    // Both members are static, so the single install made in SetUpTestSuite serves every test of
    // the suite.
    static std::unique_ptr<TempDir> root;
    static ToolResult installed;
};

std::unique_ptr<TempDir> InstallTest::root;
ToolResult InstallTest::installed;

TEST_F(InstallTest, ProgramsHelpAndDesktopFilesAreInPlace)
{
    const std::string files[] = {
        "bin/folivo",
        "bin/folivo-cli",
        "share/folivo/help/index.html",
        "share/folivo/help/search.html",
        "share/folivo/screenshots/welcome.png",
        std::string("share/applications/") + AppId + ".desktop",
        std::string("share/metainfo/") + AppId + ".metainfo.xml",
        std::string("share/mime/packages/") + AppId + ".xml",
        "share/icons/hicolor/scalable/apps/folivo.svg",
        "share/icons/hicolor/16x16/apps/folivo.png",
        "share/icons/hicolor/48x48/apps/folivo.png",
        "share/icons/hicolor/256x256/apps/folivo.png",
        "share/man/man1/folivo.1",
        "share/man/man1/folivo-cli.1",
    };
    for (const std::string& f : files)
        EXPECT_TRUE(fs::is_regular_file(prefix(f))) << f;
    // Masking the permissions with owner_exec and comparing with perms::none tests only the
    // owner's execute bit.
    for (const char* program : {"bin/folivo", "bin/folivo-cli"})
        EXPECT_NE(fs::status(prefix(program)).permissions() & fs::perms::owner_exec, fs::perms::none) << program;

    // Every PNG size is the size its folder names (read by file(1), not by us).
    for (const auto& entry : fs::directory_iterator(prefix("share/icons/hicolor"))) {
        // Each folder other than "scalable" is named like "48x48", which becomes "48 x 48" to
        // match the wording "PNG image data, 48 x 48," from file.
        const std::string size = entry.path().filename().string();
        if (size == "scalable")
            continue;
        const std::string dims = size.substr(0, size.find('x')) + " x " + size.substr(size.find('x') + 1);
        const ToolResult r = runTool("file -b " + shellQuote(entry.path().string() + "/apps/folivo.png"));
        EXPECT_NE(r.out.find("PNG image data, " + dims + ","), std::string::npos) << size << ": " << r.out;
    }
}

TEST_F(InstallTest, InstalledCliRunsFromItsNewPlace)
{
    const ToolResult r = runTool(shellQuote(prefix("bin/folivo-cli")) + " --version 2>&1");
    EXPECT_EQ(r.status, 0);
    // The whole output is compared, trailing newline included, and 2>&1 merges any error text into
    // it, so a warning also fails the check.
    EXPECT_EQ(r.out, "folivo-cli 1.4.1.27\n");
}

TEST_F(InstallTest, DesktopEntryAndMetainfoPassTheirValidators)
{
    const ToolResult desktop =
        runTool("desktop-file-validate " + shellQuote(prefix(std::string("share/applications/") + AppId + ".desktop")) + " 2>&1");
    EXPECT_EQ(desktop.status, 0) << desktop.out;
    // The validator can exit with 0 while still printing hints, so empty output is required as
    // well.
    EXPECT_EQ(desktop.out, "") << "no warnings either";

    const ToolResult metainfo = runTool("appstreamcli validate --no-net --no-color "
                                        + shellQuote(prefix(std::string("share/metainfo/") + AppId + ".metainfo.xml")) + " 2>&1");
    EXPECT_EQ(metainfo.status, 0) << metainfo.out;
    // appstreamcli marks warnings with "W:". --no-net keeps the check offline, and --no-color
    // keeps escape codes out of the text.
    EXPECT_EQ(metainfo.out.find("W:"), std::string::npos) << metainfo.out;
}

// Registered in a scratch data folder as a desktop's package manager would
// register it, an album file is recognised by its name and opens in Folivo.
TEST_F(InstallTest, AlbumFilesOpenWithFolivoOnceRegistered)
{
    // XDG_DATA_HOME and XDG_CONFIG_HOME in env point xdg-mime and gio at this scratch folder
    // instead of the user's own data and settings.
    TempDir xdg;
    fs::create_directories(xdg.file("data/mime/packages"));
    fs::create_directories(xdg.file("data/applications"));
    fs::create_directories(xdg.file("config"));
    fs::copy_file(prefix(std::string("share/mime/packages/") + AppId + ".xml"),
                  xdg.file(std::string("data/mime/packages/") + AppId + ".xml"));
    fs::copy_file(prefix(std::string("share/applications/") + AppId + ".desktop"),
                  xdg.file(std::string("data/applications/") + AppId + ".desktop"));
    const std::string env = "XDG_DATA_HOME=" + shellQuote(xdg.file("data")) + " XDG_CONFIG_HOME="
                            + shellQuote(xdg.file("config")) + " ";

    // These commands build the caches that xdg-mime and gio read from the copied package and
    // desktop files.
    ASSERT_EQ(runTool("update-mime-database " + shellQuote(xdg.file("data/mime")) + " 2>&1").status, 0);
    ASSERT_EQ(runTool("update-desktop-database " + shellQuote(xdg.file("data/applications")) + " 2>&1").status, 0);

    const ToolResult handler = runTool(env + "xdg-mime query default application/x-folivo-album 2>&1");
    EXPECT_EQ(handler.status, 0) << handler.out;
    EXPECT_EQ(handler.out, std::string(AppId) + ".desktop\n");

    // An album file as Folivo writes it: the length of its name, then the name.
    std::string album(33, '\0');
    // Byte 0 holds the name length, 11 for "Holiday.fvb", and the name starts at byte 1. The other
    // bytes of the 33 stay zero, and this content together with the name is what the MIME package
    // must recognise.
    album[0] = 11;
    album.replace(1, 11, "Holiday.fvb");
    const std::string file = xdg.write("Holiday/Holiday.fvb", album);
    const ToolResult type = runTool(env + "gio info -a standard::content-type " + shellQuote(file) + " 2>&1");
    EXPECT_NE(type.out.find("standard::content-type: application/x-folivo-album"), std::string::npos) << type.out;
}

// The command groups folivo-cli lists today, and each group's commands.
std::set<std::string> cliCommands()
{
    std::set<std::string> commands;
    const ToolResult help = runTool(std::string(FOLIVO_CLI) + " --help");
    // A group line is two spaces, a lower-case name, then two more spaces. A name followed by only
    // one space does not match.
    const std::regex groupLine(R"(^  ([a-z][a-z-]*)  )");
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, groupLine))
            continue;
        const std::string group = m[1];
        commands.insert(group);
        const ToolResult usage = runTool(std::string(FOLIVO_CLI) + " " + group + " --help");
        // "  create FILE ..." rows and "folivo-cli image convert IN OUT" lines.
        const std::regex row("(?:^  |folivo-cli " + group + " )([a-z][a-z-]*) ");
        std::istringstream usageLines(usage.out);
        for (std::string u; std::getline(usageLines, u);) {
            std::smatch s;
            if (std::regex_search(u, s, row) && s[1] != "COMMAND")
                commands.insert(group + " " + std::string(s[1]));
        }
    }
    return commands;
}

TEST_F(InstallTest, ManualPagesFormatCleanlyAndCoverEveryCliCommand)
{
    for (const char* page : {"folivo.1", "folivo-cli.1"}) {
        // -ww turns on all warnings and -z discards the formatted page, so the output holds only
        // warnings and must be empty.
        const ToolResult warnings =
            runTool("groff -man -Tutf8 -ww -z " + shellQuote(prefix(std::string("share/man/man1/") + page)) + " 2>&1");
        EXPECT_EQ(warnings.status, 0) << page;
        EXPECT_EQ(warnings.out, "") << page;
    }
    // The page as man shows it, one long line per paragraph, formatting off.
    const ToolResult text = runTool("MANWIDTH=400 MAN_KEEP_FORMATTING= man -P cat -l "
                                    + shellQuote(prefix("share/man/man1/folivo-cli.1")) + " 2>/dev/null | col -b");
    ASSERT_EQ(text.status, 0);
    const std::set<std::string> commands = cliCommands();
    // At least five entries are required so that a help format the regexes no longer match fails
    // here, instead of the coverage loop passing with nothing checked.
    ASSERT_GE(commands.size(), 5u) << "folivo-cli --help lists its groups";
    for (const std::string& command : commands)
        EXPECT_NE(text.out.find("       " + command + " "), std::string::npos)
            << "the manual page has no entry for \"folivo-cli " << command << "\"";
}

} // namespace
