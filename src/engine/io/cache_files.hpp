// CacheFiles: what a start would otherwise have to make again (rasterised sprites, rendered
// sounds) kept on disk between runs, one file per entry in one folder. An entry is trusted only
// when its header (kind, key, the fields its owner checks), its length and the checksum of its
// payload all agree with what is asked for; anything else (absent, stale, truncated, foreign,
// damaged, a link) is a miss, and the owner makes the payload again and writes it over it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// A 64-bit hash of `bytes` continuing from `seed`, fast enough to check megabytes on every
// read. Not for secrets: it tells damage and change, not tampering.
std::uint64_t hashBytes(std::span<const std::uint8_t> bytes, std::uint64_t seed = 0);

class CacheFiles {
 public:
  // Four numbers of the owner's (sizes, a rate) kept in the header and checked on reading.
  using Fields = std::array<std::uint32_t, 4>;
  // Where a payload of `bytes` bytes under `fields` is read into: spans that together hold
  // exactly `bytes`, or none to refuse the entry.
  using Destination = std::function<std::vector<std::span<std::uint8_t>>(const Fields& fields,
                                                                         std::uint64_t bytes)>;

  // Entries of one kind: `magic` (8 characters) begins each file, named after its entry plus
  // `extension` (".px"); an entry whose name is no plain file name is named `hashedPrefix` and
  // the name's hash. Files go in `dir`, made when first written to; an empty `dir` holds nothing.
  CacheFiles(std::filesystem::path dir, std::string_view magic, std::string_view extension,
             std::string_view hashedPrefix);

  bool enabled() const { return !dir_.empty(); }
  const std::filesystem::path& dir() const { return dir_; }

  // Reads the entry of `name` stored under `key` into what `into` gives; false, with the
  // destination's contents unspecified, when there is no such entry or it fails a check.
  bool read(std::string_view name, std::uint64_t key, const Destination& into) const;
  // Stores `parts`, one run of bytes, under `key` and `fields`, replacing what was there, as a
  // temporary file made new in the folder and renamed into place, so a reader never sees half a
  // file and nothing is ever written through a link. Returns false when nothing could be
  // written (no folder, a full disk); the caller goes on without it. A link or anything else at
  // the entry's name is read as a miss and replaced by the file.
  bool write(std::string_view name, std::uint64_t key, const Fields& fields,
             std::span<const std::span<const std::uint8_t>> parts) const;

  // Removes the temporaries of this kind that writes killed part-way left in the folder (see
  // removeStaleTempFiles); run at start. Returns how many were removed.
  int removeStaleTemporaries() const;

  // The file that holds `name`: the name itself when it is a plain file name, else its hash,
  // so no entry's name reaches outside the folder.
  std::filesystem::path fileFor(std::string_view name) const;

 private:
  std::filesystem::path dir_;
  std::array<char, 8> magic_{};
  std::string extension_, hashedPrefix_;
};

}  // namespace engine
