// Data and save directory lookup: command line, environment, then places near the binary.
#include "engine/io/paths.hpp"

#include <cstdlib>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> envPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

bool holdsData(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "assets" / "sprites.json", ec);
}

}  // namespace

fs::path executableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return exe.parent_path();
  const fs::path cwd = fs::current_path(ec);
  return ec ? fs::path(".") : cwd;
}

std::optional<fs::path> findDataDir(const std::optional<fs::path>& cliDir,
                                    const std::vector<fs::path>& extraCandidates) {
  if (cliDir) {
    std::error_code ec;
    if (fs::is_directory(*cliDir, ec)) return *cliDir;
    return std::nullopt;
  }
  if (auto env = envPath("IRONMIRE_DATA"); env && holdsData(*env)) return *env;
  const fs::path exeDir = executableDir();
  if (holdsData(exeDir)) return exeDir;
  if (exeDir.has_parent_path() && holdsData(exeDir.parent_path())) return exeDir.parent_path();
  for (const auto& candidate : extraCandidates) {
    if (holdsData(candidate)) return candidate;
  }
  return std::nullopt;
}

fs::path findSaveDir(const std::optional<fs::path>& cliDir, const fs::path& platformDefault) {
  if (cliDir) return *cliDir;
  if (auto env = envPath("IRONMIRE_HOME")) return *env;
  return platformDefault;
}

}  // namespace engine
