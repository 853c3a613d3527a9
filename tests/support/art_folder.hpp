// A data folder of small SVG sprites with their manifest, and the game's decoder counting its
// calls, for tests of the sprite bank and of drawing sprites that are made when first used.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "engine/backend/sdl/sdl_system.hpp"
#include "support/temp_dir.hpp"

namespace testing_support {

// The game's decoder, counting its calls; a suffix on its version stands for another rasteriser.
class CountingDecoder final : public engine::ImageDecoder {
 public:
  explicit CountingDecoder(std::string versionSuffix = "") : suffix_(std::move(versionSuffix)) {}
  std::optional<engine::Image> decode(std::span<const std::uint8_t> bytes,
                                      const std::filesystem::path& file, int w, int h,
                                      std::string& error) const override {
    ++calls;
    return real_.decode(bytes, file, w, h, error);
  }
  std::string version() const override { return real_.version() + suffix_; }
  void threadEnds() const override { real_.threadEnds(); }
  mutable std::atomic<int> calls{0};

 private:
  engine::SdlImageDecoder real_;
  std::string suffix_;
};

// An SVG of w x h with its left `solidW` columns filled with `colour`.
inline std::string svg(int w, int h, int solidW, const char* colour) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\"><rect width=\"" + std::to_string(solidW) + "\" height=\"" +
         std::to_string(h) + "\" fill=\"" + colour + "\"/></svg>";
}

// Three sprites over two pictures: one file per frame, a strip, each mask kind.
inline constexpr const char* kManifest = R"({"sprites": {
  "spr_box": {"size": [8, 4], "files": ["half.svg"]},
  "spr_alpha": {"size": [8, 4], "origin": [1, 2], "mask": "alpha",
                "files": ["half.svg", "quarter.svg"]},
  "spr_strip": {"size": [4, 4], "strip": "half.svg", "frames": 2, "mask": "alpha", "speed": 0.5}
}})";

// A data folder with the manifest and its art.
class ArtFolder {
 public:
  ArtFolder() {
    std::filesystem::create_directories(dir_.path() / "sprites");
    art("half.svg", svg(8, 4, 4, "#ff0000"));
    art("quarter.svg", svg(8, 4, 2, "#00ff00"));
    manifest(kManifest);
  }
  void art(const std::string& name, const std::string& text) const {
    dir_.write("sprites/" + name, text);
  }
  void manifest(const std::string& text) const { dir_.write("sprites.json", text); }
  std::filesystem::path manifestPath() const { return dir_.path() / "sprites.json"; }
  std::filesystem::path cache() const { return dir_.path() / "cache"; }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  testing_support::TempDir dir_{"ironmire-sprite-bank"};
};

}  // namespace testing_support
