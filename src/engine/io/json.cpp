// JSON loading: reads the file, parses with exceptions caught at this boundary and turns
// nlohmann's byte offset into a line and column.
#include "engine/io/json.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;
namespace {

// The offending character's 0-based index; an error at the end of input points just past it.
JsonError errorAt(std::string_view text, std::size_t index, std::string_view fileName,
                  std::string message) {
  if (index > text.size()) index = text.size();
  const std::string_view before = text.substr(0, index);
  int line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  int column = 1;
  for (std::size_t i = lineStart; i < index; ++i) {
    // UTF-8 continuation bytes do not start a new character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return JsonError{std::string(fileName), line, column, std::move(message)};
}

// nlohmann's what() repeats its own position and a prefix; keep only the fault itself.
std::string faultOf(const char* what) {
  std::string_view text = what;
  if (const auto at = text.find("column "); at != std::string_view::npos) {
    if (const auto colon = text.find(": ", at); colon != std::string_view::npos) {
      text.remove_prefix(colon + 2);
    }
  }
  constexpr std::string_view kSyntax = "syntax error while parsing ";
  if (text.substr(0, kSyntax.size()) == kSyntax) {
    if (const auto dash = text.find(" - "); dash != std::string_view::npos) {
      text.remove_prefix(dash + 3);
    }
  }
  return std::string(text);
}

}  // namespace

std::string JsonError::text() const {
  if (line <= 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

JsonLoad parseJson(std::string_view text, std::string_view fileName) {
  JsonLoad load;
  try {
    load.value = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    load.error = errorAt(text, e.byte > 0 ? e.byte - 1 : 0, fileName, faultOf(e.what()));
  } catch (const std::exception& e) {
    load.error = JsonError{std::string(fileName), 0, 0, e.what()};
  }
  return load;
}

JsonLoad loadJsonFile(const fs::path& path) {
  const std::string name = path.filename().string();
  JsonLoad load;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    load.missing = true;
    return load;
  }
  if (ec) {
    load.error = JsonError{name, 0, 0, "cannot read the file (" + ec.message() + ")"};
    return load;
  }
  if (fs::is_directory(status)) {
    load.error = JsonError{name, 0, 0, "cannot read the file (it is a directory)"};
    return load;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    load.error =
        JsonError{name, 0, 0, std::string("cannot read the file (") + std::strerror(errno) + ")"};
    return load;
  }
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    load.error = JsonError{name, 0, 0, "cannot read the file (read error)"};
    return load;
  }
  return parseJson(text, name);
}

}  // namespace engine
