// JSON loading on nlohmann-json: a file or a text becomes a value or an error that names the
// file, the line and the column. Nothing here throws. Also the one way a message echoes text or
// a value from a file: quoted, escaped and shortened.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Arrays and objects nested deeper than this are a fault of the text. Nothing the game reads
// comes near it (the level file nests five deep), and it keeps every walk over a value shallow.
inline constexpr int kMaxJsonDepth = 64;

// About how many characters of a name or value a message shows.
inline constexpr std::size_t kShownChars = 40;
// About how many characters of a path a message shows: any path a person types or a folder
// the system gives is whole, and one made to flood the terminal still is one line.
inline constexpr std::size_t kShownPathChars = 240;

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

// Errors name the file by its base name. Every fault of the text, nesting beyond
// kMaxJsonDepth and numbers beyond a double's range included, carries its line and column.
JsonLoad loadJsonFile(const std::filesystem::path& path);
// As loadJsonFile, for a file handed in from outside the game's own data: only a regular file
// is read, never through a symbolic link, and none longer than `maxBytes` (each refused with
// one line saying so).
JsonLoad loadJsonRegularFile(const std::filesystem::path& path, std::size_t maxBytes);
JsonLoad parseJson(std::string_view text, std::string_view fileName);

// `text` in double quotes as a message may show it: quotes, backslashes, control characters
// and line or direction marks escaped, bytes that are not UTF-8 replaced, and when longer than
// `maxChars` characters cut in the middle with "...", so both ends stay readable. Whatever a
// file holds, the message stays one short line of plain text.
std::string quotedForMessage(std::string_view text, std::size_t maxChars = kShownChars);

// A file's name or path at the head of a message ("maps.json: ...", "maps.json:3:14: ..."): as
// it is when it is plain text quotedForMessage would leave alone, else quotedForMessage's form.
// Every name or path that reaches a message from outside (command line, environment, save,
// data and cache folders) goes through this or, within the words of a message, through
// quotedForMessage with kShownPathChars.
std::string shownFileName(std::string_view name, std::size_t maxChars = kShownPathChars);

// `value` as compact JSON text, its strings and keys quoted as above, cut after `maxChars`
// characters with "...". Walks the value with a stack of its own, however deep it is.
std::string shownForMessage(const nlohmann::json& value, std::size_t maxChars = kShownChars);

}  // namespace engine
