// Where the game finds its shipped data and where it keeps the player's files.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace engine {

// The directory holding the running executable; the current directory when that is unknown.
std::filesystem::path executableDir();

// The data directory. A directory given on the command line is returned whenever it exists
// (the caller reports what it lacks) and, when given, nothing else is tried. Otherwise the
// first of $IRONMIRE_DATA, the executable's directory, its parent and `extraCandidates` that
// contains assets/sprites.json. Nothing found: nullopt.
std::optional<std::filesystem::path> findDataDir(
    const std::optional<std::filesystem::path>& cliDir,
    const std::vector<std::filesystem::path>& extraCandidates);

// Where settings and progress live: the command line's choice, else a non-empty
// $IRONMIRE_HOME, else `platformDefault`. The directory need not exist yet.
std::filesystem::path findSaveDir(const std::optional<std::filesystem::path>& cliDir,
                                  const std::filesystem::path& platformDefault);

}  // namespace engine
