// SoundBank: every named sound of the game, from recipe files (assets/sounds.json and
// assets/music.json: { "sounds": { "click": RECIPE, ... } }). A sound is synthesised at load, or
// keeps its recipe for the backend to synthesise when it first plays (a backend that only
// counts time, like the headless one, never renders it: lengths come from the recipes).
// Owns the PCM and the recipes; plays nothing.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/sound_cache.hpp"
#include "engine/audio/synth.hpp"

namespace engine {

class SoundBank {
 public:
  // kOnFirstPlay (effects): the recipe is kept, rendered when the sound first plays and kept
  // rendered from then on; nothing is rendered at load, so nothing holds up the start.
  // kOnDemand (music, long): rendered when a piece plays, released once no voice plays it.
  enum class Synthesis { kAtLoad, kOnFirstPlay, kOnDemand };

  // Reads every recipe of the file. A bad recipe is left out with one error line naming the
  // file and the sound; a missing or malformed file gives an empty bank and an error line.
  static SoundBank load(const std::filesystem::path& soundsJson, std::vector<std::string>& errors,
                        Synthesis when = Synthesis::kAtLoad);
  // The same from a document already read; `fileLabel` begins each error line.
  static SoundBank fromJson(const nlohmann::json& doc, std::string_view fileLabel,
                            std::vector<std::string>& errors, Synthesis when = Synthesis::kAtLoad);

  // The PCM of a sound synthesised at load; null when there is no such sound, and for one the
  // bank keeps as a recipe (onDemand()).
  const Pcm* find(std::string_view name) const;
  // The recipe of a sound rendered when it plays (kOnFirstPlay or kOnDemand); null for any
  // other name.
  const synth::Recipe* onDemand(std::string_view name) const;
  // Whether a sound rendered when it plays is released again once silent (kOnDemand).
  bool releasedWhenSilent(std::string_view name) const;
  bool contains(std::string_view name) const;
  // A sound's length, known for both kinds without rendering; -1 when there is no such sound.
  int durationMs(std::string_view name) const;
  std::vector<std::string> names() const;  // sorted, both kinds
  std::size_t size() const { return sounds_.size(); }
  bool empty() const { return sounds_.empty(); }

  void add(std::string name, Pcm pcm);  // replaces a sound of that name
  void addOnDemand(std::string name, synth::Recipe recipe,
                   Synthesis when = Synthesis::kOnDemand);  // likewise
  void merge(SoundBank other);  // e.g. the music bank into the sound bank; `other` wins

  // Keeps the sounds a backend renders from this bank's recipes in `dir` between runs (see
  // SoundCache), so a later start reads them instead; without it every render synthesises.
  void keepRenderedIn(std::filesystem::path dir);
  // Renders a recipe of this bank's (onDemand), through the kept sounds when there are any.
  // Shared, so a backend's worker threads may go on using it.
  const std::shared_ptr<const SoundCache>& renderer() const { return renderer_; }

 private:
  struct Entry {
    Pcm pcm;                              // empty while `recipe` is set
    std::optional<synth::Recipe> recipe;  // set: synthesised when it plays
    bool releasedWhenSilent = false;      // with a recipe: kOnDemand
  };
  std::map<std::string, Entry, std::less<>> sounds_;
  std::shared_ptr<const SoundCache> renderer_ = std::make_shared<SoundCache>();
};

}  // namespace engine
