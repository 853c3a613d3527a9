// SoundCache: sounds rendered from their recipes kept on disk between runs (see CacheFiles), one
// file per sound, so a start after the first reads samples instead of synthesising them. An
// entry is keyed by everything the samples are made from: every value of the recipe, and the
// synthesiser's own build (its sources and the compiler), so a changed recipe or synthesiser
// never plays an old sound.
#pragma once

#include <filesystem>
#include <string_view>

#include "engine/audio/synth.hpp"
#include "engine/io/cache_files.hpp"

namespace engine {

class SoundCache {
 public:
  // Files go in `dir`, made when first written to. An empty `dir` keeps nothing: every render
  // synthesises.
  explicit SoundCache(std::filesystem::path dir = {});

  // The samples of sound `name` made from `recipe`: read from the folder when it holds them,
  // else synthesised and stored. The same samples either way. Safe on several threads at once.
  Pcm render(std::string_view name, const synth::Recipe& recipe) const;

  // The key of the samples `recipe` makes with this build of the synthesiser.
  static std::uint64_t keyOf(const synth::Recipe& recipe);

  // Removes the temporaries that writes killed part-way left; run at start.
  int removeStaleTemporaries() const { return files_.removeStaleTemporaries(); }
  const CacheFiles& files() const { return files_; }

 private:
  CacheFiles files_;
};

}  // namespace engine
