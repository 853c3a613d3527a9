// RasterCache: a sprite's rasterised frames kept on disk between runs (see CacheFiles), one file
// per sprite, so a start after the first reads pixels instead of rasterising SVG. A file is trusted
// only when its header, its length and the checksum of its pixels all agree with what is asked for;
// anything else (absent, stale, truncated, foreign, damaged) is a miss, and the caller makes
// the pixels again and writes them over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/gfx/image.hpp"
#include "engine/io/cache_files.hpp"

namespace engine {

class RasterCache {
 public:
  // Files go in `dir`, made when first written to. An empty `dir` holds nothing.
  explicit RasterCache(std::filesystem::path dir = {});

  bool enabled() const { return files_.enabled(); }
  const std::filesystem::path& dir() const { return files_.dir(); }

  // The `frames` frames of width x height stored for sprite `name` under `key` (the hash of
  // everything the pixels were made from), or nothing.
  std::optional<std::vector<Image>> read(std::string_view name, std::uint64_t key, int width,
                                         int height, int frames) const;
  // Stores the frames (all of one size) for `name` under `key`, replacing what was there, as a
  // temporary file made new in the folder and renamed into place, so a reader never sees half a
  // file and nothing is ever written through a link. Returns false when nothing could be
  // written (no folder, a full disk); the game goes on without it. A link or anything else at
  // the entry's name is read as a miss and replaced by the file.
  bool write(std::string_view name, std::uint64_t key, const std::vector<Image>& frames) const;

  // Removes the temporaries that writes killed part-way left in the folder (see
  // removeStaleTempFiles); run at start. Returns how many were removed.
  int removeStaleTemporaries() const;

  // The file that holds `name`: the name itself when it is a plain file name, else its hash,
  // so no sprite name reaches outside the folder.
  std::filesystem::path fileFor(std::string_view name) const;

 private:
  CacheFiles files_;
};

}  // namespace engine
