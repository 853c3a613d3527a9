// What the fuzz targets share. A scratch folder for one fuzzing process, for the readers that take
// a path: made on first use under /dev/shm when it exists (so the writes and syncs of a run cost no
// disk), named by the process so that parallel workers never share one, and removed when the
// process exits. A process that crashed cannot remove its own; the next one removes those of dead
// processes.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz_support {

inline const std::filesystem::path& scratchDir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    const std::string prefix = "ironmire-fuzz-";
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      char* end = nullptr;
      const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
      if (pid > 0 && *end == '\0' && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        std::filesystem::remove_all(entry.path(), ec);
    }
    std::filesystem::path made = base / (prefix + std::to_string(::getpid()));
    std::filesystem::remove_all(made, ec);
    std::filesystem::create_directories(made);
    return made;
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratchDir(), ec);
    });
    return true;
  }();
  (void)cleanup;
  return dir;
}

// Writes the input byte for byte to `name` in the scratch folder and returns its path.
inline std::filesystem::path writeScratch(const std::string& name, const std::uint8_t* data,
                                          std::size_t size) {
  const std::filesystem::path path = scratchDir() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// A fault or note the game prints is one line: a line break in it is a failure of the target.
inline void requireOneLine(const std::string& text) {
  if (text.find('\n') != std::string::npos) std::abort();
}

}  // namespace fuzz_support
