#pragma once
// File names as the program sees them: compared without regard to case, and
// the two directories the program keeps its own files in.
//
// Albums made on other systems name their folders and files in any case
// ("DataBase", "ALBUM.DBF"), while the program writes them in one case
// ("Database", "album.dbf"). resolvePath() bridges the two: every component
// of a path is looked up in its directory, the exact name first, then the
// first name (in byte order, so the choice is stable) that is equal without
// regard to case. Components that exist in neither form are kept as written,
// so a resolved path can also name a file that is about to be created.

#include <string>

// Case-insensitive equality of two UTF-8 names (simple case folding of every
// letter the C library knows, not only ASCII).
bool sameNameIgnoringCase(const std::string& a, const std::string& b);

// Upper-cases a UTF-8 text letter by letter.
std::string upperCaseText(const std::string& text);

// The path with every existing component replaced by its name on disk.
std::string resolvePath(const std::string& path);

// Adds a trailing "/" unless the path already ends with one.
std::string withTrailingSlash(const std::string& path);

// The parent folder of a path (without trailing "/"), its last component, and
// its last component without the extension.
std::string directoryOf(const std::string& path);
std::string fileNameOf(const std::string& path);
std::string baseNameOf(const std::string& path);
std::string extensionOf(const std::string& path); // with the dot, "" when none

bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);

// Creates the folder and its missing parents; false when that fails.
bool makeDirectories(const std::string& path);

// Where the settings file and the engine's alias file live:
// $XDG_CONFIG_HOME/Folivo/ (default ~/.config/Folivo/), with a trailing "/".
// The folder is not created here.
std::string configDirectory();

// The running executable's full path and its folder.
std::string executablePath();
std::string executableDirectory();

// Where the program keeps files of its own that users may change (the
// quick-start album): the executable's folder when it is writable, else
// $XDG_DATA_HOME/Folivo/ (default ~/.local/share/Folivo/). Trailing "/".
std::string programDirectory();

// The user's home folder, from $HOME or the password database.
std::string homeDirectory();
