// ImageDecoder: reading an art file whole before it is decoded.
#include "engine/gfx/image_decoder.hpp"

#include <fstream>

#include "engine/io/json.hpp"

namespace engine {

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& file) {
  // A folder opens as a stream too, and reports a size that is no size at all.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0 &&
      !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return std::nullopt;
  return bytes;
}

std::optional<Image> ImageDecoder::load(const std::filesystem::path& file, int width, int height,
                                        std::string& error) const {
  auto bytes = readFileBytes(file);
  if (!bytes) {
    error = shownFileName(file.filename().string()) + ": cannot be read";
    return std::nullopt;
  }
  return decode(*bytes, file, width, height, error);
}

}  // namespace engine
