// SoundBank: every named sound as PCM, synthesised once at start-up from a recipe file
// (assets/sounds.json: { "sounds": { "click": RECIPE, ... } }). Owns the PCM; plays nothing.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/synth.hpp"

namespace engine {

class SoundBank {
 public:
  // Synthesises every recipe of the file. A bad recipe is left out with one error line naming
  // the file and the sound; a missing or malformed file gives an empty bank and an error line.
  static SoundBank load(const std::filesystem::path& soundsJson, std::vector<std::string>& errors);
  // The same from a document already read; `fileLabel` begins each error line.
  static SoundBank fromJson(const nlohmann::json& doc, std::string_view fileLabel,
                            std::vector<std::string>& errors);

  const Pcm* find(std::string_view name) const;  // null when there is no such sound
  std::vector<std::string> names() const;        // sorted
  std::size_t size() const { return sounds_.size(); }
  bool empty() const { return sounds_.empty(); }

  void add(std::string name, Pcm pcm);  // replaces a sound of that name
  void merge(SoundBank other);          // e.g. the music bank into the sound bank

 private:
  std::map<std::string, Pcm, std::less<>> sounds_;
};

}  // namespace engine
