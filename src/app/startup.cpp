// Folder resolution and asset loading for start-up.
#include "app/startup.hpp"

#include <cstdio>
#include <system_error>

#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/io/paths.hpp"

namespace ironmire {

std::optional<Folders> resolveFolders(const AppOptions& options) {
  std::optional<std::filesystem::path> cliData;
  if (options.dataDir) cliData = *options.dataDir;
  auto data = engine::findDataDir(cliData, {IRONMIRE_SOURCE_DIR, IRONMIRE_INSTALL_SHARE});
  if (!data || !std::filesystem::exists(*data / "assets" / "sprites.json")) {
    std::fprintf(stderr, "ironmire: the game's data (assets/sprites.json) was not found%s%s\n",
                 options.dataDir ? " in " : "", options.dataDir ? options.dataDir->c_str() : "");
    return std::nullopt;
  }
  std::optional<std::filesystem::path> cliSave;
  if (options.saveDir) cliSave = *options.saveDir;
  std::filesystem::path save = engine::findSaveDir(cliSave, engine::SdlLibrary::prefPath());
  if (save.empty()) save = std::filesystem::current_path();
  std::error_code ec;
  std::filesystem::create_directories(save, ec);
  if (ec) {
    std::fprintf(stderr, "ironmire: the save folder %s cannot be made: %s\n", save.c_str(),
                 ec.message().c_str());
    return std::nullopt;
  }
  return defaultFolders(*data, save);
}

Assets loadAssets(const std::filesystem::path& dataDir, engine::ImageDecoder& decoder) {
  Assets a;
  std::vector<std::string> errors;
  a.sprites = engine::SpriteBank::load(dataDir / "assets" / "sprites.json", decoder, errors);
  a.sounds = engine::SoundBank::load(dataDir / "assets" / "sounds.json", errors);
  for (const auto& e : errors) std::fprintf(stderr, "ironmire: %s\n", e.c_str());
  return a;
}

}  // namespace ironmire
