// JSON loading on nlohmann-json: a file or a text becomes a value or an error that names the
// file, the line and the column. Nothing here throws.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

struct JsonError {
  std::string file;  // as the caller named it, usually a base name such as "maps.json"
  int line = 0;      // 1-based; 0 when the fault is the file as a whole (e.g. unreadable)
  int column = 0;    // 1-based, counted in UTF-8 characters
  std::string message;

  // "maps.json:3:14: unexpected '}'; ...", or "maps.json: cannot read ..." without a line.
  std::string text() const;
};

// Exactly one of: a value, an error, or missing (the file does not exist; not an error in
// itself, since callers decide whether the file is optional).
struct JsonLoad {
  std::optional<nlohmann::json> value;
  std::optional<JsonError> error;
  bool missing = false;
};

// Errors name the file by its base name.
JsonLoad loadJsonFile(const std::filesystem::path& path);
JsonLoad parseJson(std::string_view text, std::string_view fileName);

}  // namespace engine
