// Where the game finds its shipped data and where it keeps the player's files.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace engine {

// The directory holding the running executable (symbolic links resolved); the current
// directory when that is unknown.
std::filesystem::path executableDir();

// Whether `dir` holds the game's data: its sprite manifest, assets/sprites.json.
bool holdsData(const std::filesystem::path& dir);

// The places searched for the data when no folder is named on the command line, in order: a
// non-empty $IRONMIRE_DATA, the executable's folder `exeDir` (a build tree, an unpacked
// folder), then `shareFromExe` taken from `exeDir` (an install: bin/ and share/ironmire/ under
// one prefix, wherever that prefix was moved). Nothing outside these is ever tried.
std::vector<std::filesystem::path> dataDirCandidates(const std::filesystem::path& exeDir,
                                                     const std::filesystem::path& shareFromExe);

// The data directory. A directory given on the command line is returned whenever it exists
// (the caller reports what it lacks) and, when given, nothing else is tried. Otherwise the
// first of `dataDirCandidates` that holds the data. Nothing found: nullopt.
std::optional<std::filesystem::path> findDataDir(const std::optional<std::filesystem::path>& cliDir,
                                                 const std::filesystem::path& exeDir,
                                                 const std::filesystem::path& shareFromExe);

// Where the game keeps what it can always make again (rasterised sprites): a non-empty
// $IRONMIRE_CACHE, else $XDG_CACHE_HOME/ironmire, else $HOME/.cache/ironmire. A relative
// $XDG_CACHE_HOME is ignored, as the XDG rules ask. Empty when there is no home to put it in:
// the game then keeps nothing between runs. The directory need not exist yet.
std::filesystem::path findCacheDir();

// Where settings and progress live: the command line's choice, else a non-empty
// $IRONMIRE_HOME, else `platformDefault`. The directory need not exist yet.
std::filesystem::path findSaveDir(const std::optional<std::filesystem::path>& cliDir,
                                  const std::filesystem::path& platformDefault);

}  // namespace engine
