// folivo-cli album repair: mends what a crash, a full disk or another program
// left behind in an album, says what it did, and checks the album afterwards.
#include "tools/cli.h"
#include "tools/cliqt.h"

#include "album/albumrepair.h"

#include <QGuiApplication>

#include <iostream>
#include <memory>

namespace {

const char* const RepairUsage =
    "  repair ALBUM.fvb [--drop-orphans]\n"
    "                      mend what check finds where that needs no guessing: the table's\n"
    "                      record count, the index, missing or damaged page copies, counters\n"
    "                      behind the numbers in use, photo names the table cut to 12\n"
    "                      characters (\"00000001.jpe\" for the file 00000001.jpeg: the\n"
    "                      file is renamed to a name that fits); records whose photo is\n"
    "                      missing or whose store name is unsafe are reported (deleted with\n"
    "                      --drop-orphans); stray files are listed, never deleted. album.dbf\n"
    "                      and PAGES.NDX are copied to *.bak beside them before the first\n"
    "                      change\n";

int repair(const std::vector<std::string>& args)
{
    std::string file;
    TAlbumRepairOptions options;
    // --drop-orphans may appear anywhere. The first word that is not empty and does not start with
    // '-' is the album. A second album, an empty word or any other dash word is a usage error.
    for (const std::string& a : args) {
        if (a == "--drop-orphans") {
            options.DropOrphans = true;
        } else if (file.empty() && !a.empty() && a[0] != '-') {
            file = a;
        } else {
            std::cerr << "folivo-cli album repair: ALBUM.fvb [--drop-orphans]\n";
            return ExitUsage;
        }
    }
    if (file.empty()) {
        std::cerr << "folivo-cli album repair: ALBUM.fvb [--drop-orphans]\n";
        return ExitUsage;
    }
    // Caption page copies are rendered with Qt's fonts.
    std::unique_ptr<QGuiApplication> qt;
    // Qt is started lazily, only if the repair reaches caption rendering, and at most once. qt
    // lives in this function, so the application outlives RepairAlbum.
    options.BeforeCaptionRendering = [&qt] {
        if (!qt)
            qt = startOffscreenQt();
    };
    TAlbumRepairResult result;
    // Only RepairAlbum's exceptions are turned into a message and ExitFailure here.
    try {
        result = RepairAlbum(file, options);
    } catch (const std::exception& e) {
        std::cerr << "folivo-cli album repair: " << e.what() << "\n";
        return ExitFailure;
    }
    for (const std::string& b : result.Backups)
        std::cout << "backup: " << b << "\n";
    for (const std::string& d : result.Done)
        std::cout << "repaired: " << d << "\n";
    for (const std::string& l : result.LeftAlone)
        std::cout << "left alone: " << l << "\n";
    for (const std::string& s : result.Stray)
        std::cout << "stray file (not deleted): " << s << "\n";
    // Backups and stray files do not count as repairs for this message.
    if (result.Done.empty() && result.LeftAlone.empty())
        std::cout << "nothing to repair\n";

    // The exit status comes from this fresh check, not from the repair result. A repair that
    // leaves problems behind still exits with failure.
    const TAlbumCheck after = CheckAlbum(file);
    for (const std::string& p : after.Problems)
        std::cout << "problem: " << p << "\n";
    if (after.Sound())
        std::cout << "sound: " << after.Records << " records, index, stored files and counters\n";
    return after.Sound() ? ExitOk : ExitFailure;
}

const CliSubRegistrar registrar({"album", "repair", RepairUsage, repair});

} // namespace
