// Start-up pieces shared by the window and the headless runs: finding the folders and loading
// the asset banks, with every fault reported on standard error.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/options.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "shell/ironmire.hpp"

namespace engine {
class ImageDecoder;
}

namespace ironmire {

// The data and save folders; on failure prints one line and returns nothing.
std::optional<Folders> resolveFolders(const AppOptions& options);

struct Assets {
  engine::SpriteBank sprites;
  engine::SoundBank sounds;
};

// The steady clock when the process began running its own code, just before main().
std::chrono::steady_clock::time_point processStart();
// With IRONMIRE_STARTUP_TRACE set in the environment, prints on standard error the time since
// processStart() at which a step of the start was reached (any thread): what stands between the
// process's start and its first frame, step by step. Prints nothing otherwise.
void startupMark(const char* step);
// The process's peak resident memory in kB (VmHWM), or -1 where the system does not say.
long peakRssKb();

// Loads sprites, sounds and music (the music's recipes only); a fault in one piece is printed
// and the rest loads. Sprites are rasterised when first used (a fault found then is printed
// then), and kept rasterised in the user's cache folder (engine::findCacheDir) for the next start;
// with `keepSounds` (a backend that plays them) so are the sounds rendered from their recipes.
Assets loadAssets(const std::filesystem::path& dataDir,
                  std::shared_ptr<const engine::ImageDecoder> decoder, bool keepSounds);

}  // namespace ironmire
