// Data, save and cache directory lookup: command line, environment, then places relative to the
// running executable. No absolute path is built in, so an install can be moved whole.
#include "engine/io/paths.hpp"

#include <cstdlib>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;
namespace {

// The text is copied into the path, so the result stays valid if the environment changes later.
std::optional<fs::path> envPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

}  // namespace

fs::path executableDir() {
  std::error_code ec;
  // The link exists only where a Linux-style /proc is mounted; elsewhere the read sets ec and the
  // current directory is used.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return exe.parent_path();
  const fs::path cwd = fs::current_path(ec);
  return ec ? fs::path(".") : cwd;
}

bool holdsData(const fs::path& dir) {
  std::error_code ec;
  // With the error_code overload, a folder that is missing or cannot be searched counts as holding
  // no data instead of throwing.
  return fs::is_regular_file(dir / "assets" / "sprites.json", ec);
}

std::vector<fs::path> dataDirCandidates(const fs::path& exeDir, const fs::path& shareFromExe) {
  std::vector<fs::path> places;
  if (auto env = envPath("IRONMIRE_DATA")) places.push_back(*env);
  places.push_back(exeDir);
  // Folds ".." by text alone, without touching the disk: /opt/g/bin with ../share/ironmire gives
  // /opt/g/share/ironmire. An absolute shareFromExe would replace exeDir entirely.
  places.push_back((exeDir / shareFromExe).lexically_normal());
  return places;
}

std::optional<fs::path> findDataDir(const std::optional<fs::path>& cliDir, const fs::path& exeDir,
                                    const fs::path& shareFromExe) {
  if (cliDir) {
    std::error_code ec;
    // Only existence is tested, not holdsData(), so a folder without the manifest still comes
    // back.
    if (fs::is_directory(*cliDir, ec)) return *cliDir;
    return std::nullopt;
  }
  for (const auto& place : dataDirCandidates(exeDir, shareFromExe)) {
    if (holdsData(place)) return place;
  }
  return std::nullopt;
}

fs::path findCacheDir() {
  if (auto env = envPath("IRONMIRE_CACHE")) return *env;
  if (auto xdg = envPath("XDG_CACHE_HOME"); xdg && xdg->is_absolute()) return *xdg / "ironmire";
  // A relative HOME is passed over too, so the cache never depends on the current directory
  // through it.
  if (auto home = envPath("HOME"); home && home->is_absolute())
    return *home / ".cache" / "ironmire";
  return {};
}

fs::path findSaveDir(const std::optional<fs::path>& cliDir, const fs::path& platformDefault) {
  if (cliDir) return *cliDir;
  if (auto env = envPath("IRONMIRE_HOME")) return *env;
  return platformDefault;
}

}  // namespace engine
