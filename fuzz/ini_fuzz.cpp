// Fuzz target: the settings file ironmire.ini as IniFile and the settings read and write it.
// Any crash, sanitizer report or hang is a fault; so is a value that does not read back after
// a successful save, or a file that changes when saved a second time with nothing new in it (a
// malformed line may be kept or dropped, never multiplied). A file not read whole is kept aside
// by the first save; those copies are removed after each input.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/game_state.hpp"
#include "engine/io/ini.hpp"
#include "scratch.hpp"
#include "shell/settings.hpp"

namespace {

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The copies saves keep of files they could not read whole: one per input, so they go with it.
void removeKeptCopies(const std::filesystem::path& save) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(save, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("ironmire.ini.damaged-") || name.starts_with("ironmire.ini.unreadable-"))
      std::filesystem::remove_all(it->path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path save = fuzz_support::scratchDir() / "save";
  std::error_code ec;
  std::filesystem::create_directories(save, ec);
  const std::filesystem::path file = save / ironmire::kSettingsFile;
  fuzz_support::writeScratch("save/ironmire.ini", data, size);

  {
    engine::IniFile ini = engine::IniFile::open(file);
    for (const char* key : {"audioLevel", "musicOn", "fullscreen", "lighting", "skipIntro"})
      (void)ini.readReal("settings", key, 0);
    (void)ini.hasKey("unlock", "0");
    ini.writeReal("settings", "fuzzProbe", 3.25);
    if (ini.close()) {
      if (engine::IniFile::open(file).readReal("settings", "fuzzProbe", 0) != 3.25) std::abort();
      const std::string once = readAll(file);
      engine::IniFile again = engine::IniFile::open(file);
      again.writeReal("settings", "fuzzProbe", 3.25);
      if (again.close() && readAll(file) != once) std::abort();
    }
  }

  // The game's own reads and writes, on what the input left behind.
  removeKeptCopies(save);
  fuzz_support::writeScratch("save/ironmire.ini", data, size);
  ironmire::GameState state;
  (void)ironmire::load_settings(save, state, false);
  (void)ironmire::load_progress(save);
  (void)ironmire::save_progress(save, 1, 2);
  (void)ironmire::save_setting(save, "musicOn", 0);
  (void)ironmire::load_progress(save);
  removeKeptCopies(save);
  return 0;
}
