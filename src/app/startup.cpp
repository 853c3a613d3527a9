// Folder resolution and asset loading for start-up.
#include "app/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <system_error>

#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"

namespace ironmire {
namespace {

// Initialised with the other globals, before main() runs.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

}  // namespace

std::chrono::steady_clock::time_point processStart() {
  return kProcessStart;
}

void startupMark(const char* step) {
  static const bool on = [] {
    const char* v = std::getenv("IRONMIRE_STARTUP_TRACE");
    return v && *v;
  }();
  if (!on) return;
  const auto at = std::chrono::steady_clock::now() - kProcessStart;
  std::fprintf(stderr, "startup: %.1f ms %s\n",
               std::chrono::duration<double, std::milli>(at).count(), step);
}

// Reads Linux's own process report. Where the file does not exist the stream fails to open, the
// loop never runs and the answer is -1.
long peakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The label is six characters long, so parsing starts at offset 6; strtol skips the blanks and
  // stops at the unit, so "VmHWM:   51200 kB" gives 51200.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

std::optional<Folders> resolveFolders(const AppOptions& options) {
  std::optional<std::filesystem::path> cliData;
  if (options.dataDir) cliData = *options.dataDir;
  // IRONMIRE_SHARE_FROM_BIN is the install's data folder relative to its bin/ folder (set by
  // the build from the install layout), so a moved install still finds its data.
  const std::filesystem::path exeDir = engine::executableDir();
  auto data = engine::findDataDir(cliData, exeDir, IRONMIRE_SHARE_FROM_BIN);
  if (cliData && (!data || !engine::holdsData(*data))) {
    std::fprintf(stderr, "ironmire: the game's data (assets/sprites.json) was not found in %s\n",
                 engine::quotedForMessage(cliData->string(), engine::kShownPathChars).c_str());
    return std::nullopt;
  }
  if (!data) {
    std::string tried;
    for (const auto& place : engine::dataDirCandidates(exeDir, IRONMIRE_SHARE_FROM_BIN)) {
      tried += (tried.empty() ? "" : ", ") +
               engine::quotedForMessage(place.string(), engine::kShownPathChars);
    }
    std::fprintf(stderr,
                 "ironmire: the game's data (assets/sprites.json) was not found in %s; "
                 "name its folder with --data-dir\n",
                 tried.c_str());
    return std::nullopt;
  }
  std::optional<std::filesystem::path> cliSave;
  if (options.saveDir) cliSave = *options.saveDir;
  std::filesystem::path save = engine::findSaveDir(cliSave, engine::SdlLibrary::prefPath());
  if (save.empty()) save = std::filesystem::current_path();
  std::error_code ec;
  std::filesystem::create_directories(save, ec);
  if (ec) {
    std::fprintf(stderr, "ironmire: the save folder %s cannot be made: %s\n",
                 engine::quotedForMessage(save.string(), engine::kShownPathChars).c_str(),
                 ec.message().c_str());
    return std::nullopt;
  }
  return defaultFolders(*data, save);
}

Assets loadAssets(const std::filesystem::path& dataDir,
                  std::shared_ptr<const engine::ImageDecoder> decoder, bool keepSounds) {
  Assets a;
  const auto cache = engine::findCacheDir();
  // The three files are read side by side (each alone on its own thread, with its own list of
  // faults), and the faults printed in the files' order.
  std::vector<std::string> spriteErrors, soundErrors, musicErrors;
  auto sounds = std::async(std::launch::async | std::launch::deferred, [&] {
    return engine::SoundBank::load(dataDir / "assets" / "sounds.json", soundErrors,
                                   engine::SoundBank::Synthesis::kOnFirstPlay);
  });
  auto music = std::async(std::launch::async | std::launch::deferred, [&] {
    return engine::SoundBank::load(dataDir / "assets" / "music.json", musicErrors,
                                   engine::SoundBank::Synthesis::kOnDemand);
  });
  engine::SpriteBankOptions options;
  if (!cache.empty()) options.cacheDir = cache / "sprites";
  options.onFault = [](const std::string& e) { std::fprintf(stderr, "ironmire: %s\n", e.c_str()); };
  startupMark("reading manifests");
  a.sprites = engine::SpriteBank::load(dataDir / "assets" / "sprites.json", std::move(decoder),
                                       spriteErrors, std::move(options));
  // Nothing is synthesised here: an effect is rendered when it first plays and kept (the
  // headless backend takes only the lengths, from the recipes), a piece of music whenever it
  // plays. Rendering them here would hold up every start. What is rendered is kept beside the
  // sprites, so a later start reads it instead.
  startupMark("sprite manifest read");
  a.sounds = sounds.get();
  a.sounds.merge(music.get());
  startupMark("sound manifests read");
  if (keepSounds && !cache.empty()) a.sounds.keepRenderedIn(cache / "sounds");
  for (const auto* errors : {&spriteErrors, &soundErrors, &musicErrors})
    for (const auto& e : *errors) std::fprintf(stderr, "ironmire: %s\n", e.c_str());
  return a;
}

}  // namespace ironmire
