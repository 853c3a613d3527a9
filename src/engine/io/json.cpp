// JSON loading: reads the file, builds the value through nlohmann's event parser (which never
// recurses) with a depth bound of our own, and turns byte offsets into lines and columns. Also
// the escaping and shortening every message uses when it echoes text from a file.
#include "engine/io/json.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/io/utf8.hpp"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;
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

// Characters a terminal may act on or that would break or reorder a line: C0 and C1 controls,
// DEL, line and paragraph separators, direction marks, embeddings and isolates, the BOM.
bool actsOnTheTerminal(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

void appendEscaped(std::string& out, const CodePoint& c, std::string_view raw) {
  switch (c.value) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (!c.wellFormed) {
    out += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
  } else if (actsOnTheTerminal(c.value)) {
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c.value));
    out += code;
  } else {
    out += raw;
  }
}

// The body of quotedForMessage, without the quotes.
std::string escapedAndShortened(std::string_view text, std::size_t maxChars) {
  constexpr std::string_view kCut = "...";
  if (maxChars < 8) maxChars = 8;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += decodeUtf8At(text, i).bytes) ++count;
  const bool cut = count > maxChars;
  const std::size_t tail = cut ? maxChars / 4 : 0;
  const std::size_t head = cut ? maxChars - kCut.size() - tail : count;
  std::string out;
  std::size_t index = 0;
  for (std::size_t i = 0; i < text.size(); ++index) {
    const CodePoint c = decodeUtf8At(text, i);
    if (index < head || index >= count - tail) {
      appendEscaped(out, c, text.substr(i, c.bytes));
    } else if (index == head) {
      out += kCut;
    }
    i += c.bytes;
  }
  return out;
}

// nlohmann's message with its id and position prefixes dropped and the token it quotes from
// the file shortened and escaped.
std::string faultOf(std::string_view what, const std::string& token) {
  std::string_view text = what;
  if (text.substr(0, 1) == "[") {
    if (const auto close = text.find("] "); close != std::string_view::npos)
      text.remove_prefix(close + 2);
  }
  constexpr std::string_view kAt = "parse error at line ";
  if (text.substr(0, kAt.size()) == kAt) {
    if (const auto colon = text.find(": "); colon != std::string_view::npos)
      text.remove_prefix(colon + 2);
  }
  constexpr std::string_view kSyntax = "syntax error while parsing ";
  if (text.substr(0, kSyntax.size()) == kSyntax) {
    if (const auto dash = text.find(" - "); dash != std::string_view::npos)
      text.remove_prefix(dash + 3);
  }
  std::string message(text);
  if (!token.empty()) {
    const std::string quoted = "'" + token + "'";
    if (const auto at = message.find(quoted); at != std::string::npos)
      message.replace(at, quoted.size(), "'" + escapedAndShortened(token, kShownChars) + "'");
  }
  return message;
}

// Where the text first opens more than kMaxJsonDepth arrays and objects; text.size() if never.
std::size_t firstTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// Builds the value from the parser's events. `open_` holds the arrays and objects not yet
// closed, innermost last; only the innermost grows, so the pointers to the outer ones hold.
class Builder {
 public:
  explicit Builder(json& root) : root_(root) {}

  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(json::number_integer_t v) { return value(v); }
  bool number_unsigned(json::number_unsigned_t v) { return value(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return value(v); }
  bool string(json::string_t& v) { return value(std::move(v)); }
  bool binary(json::binary_t& v) { return value(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool key(json::string_t& name) {
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string& token, const json::exception& e) {
    // A number beyond a double's range is reported after it is read: point at its start.
    const bool outOfRange = dynamic_cast<const json::out_of_range*>(&e) != nullptr;
    const std::size_t start = outOfRange && position >= token.size() ? position - token.size()
                              : position > 0                         ? position - 1
                                                                     : 0;
    fault = Fault{start, faultOf(e.what(), token)};
    return false;
  }

  struct Fault {
    std::size_t index;
    std::string message;
  };
  std::optional<Fault> fault;
  bool tooDeep = false;

 private:
  bool value(json v) {
    put(std::move(v));
    return true;
  }
  json* put(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    json& slot = container[key_];  // a repeated key keeps the last value, as nlohmann's own
    slot = std::move(value);
    return &slot;
  }
  bool open(json empty) {
    if (open_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
      tooDeep = true;
      return false;
    }
    open_.push_back(put(std::move(empty)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  std::vector<json*> open_;
  std::string key_;
};

}  // namespace

std::string JsonError::text() const {
  if (line <= 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

JsonLoad parseJson(std::string_view text, std::string_view fileName) {
  JsonLoad load;
  try {
    json value;
    Builder builder(value);
    const bool done = json::sax_parse(text.begin(), text.end(), &builder);
    if (builder.fault) {
      load.error = errorAt(text, builder.fault->index, fileName, builder.fault->message);
    } else if (builder.tooDeep) {
      load.error = errorAt(text, firstTooDeep(text), fileName,
                           "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    } else if (!done) {
      load.error = JsonError{std::string(fileName), 0, 0, "the text could not be read as JSON"};
    } else {
      load.value = std::move(value);
    }
  } catch (const std::exception& e) {
    load.error = JsonError{std::string(fileName), 0, 0, e.what()};
  }
  return load;
}

JsonLoad loadJsonRegularFile(const fs::path& path, std::size_t maxBytes) {
  const std::string name = shownFileName(path.filename().string());
  JsonLoad load;
  const auto fail = [&](std::string why) {
    load.error = JsonError{name, 0, 0, std::move(why)};
    return load;
  };
  // The link is refused at the open itself, so nothing swapped in after a look is followed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      load.missing = true;
      return load;
    }
    if (error == ELOOP) return fail("is a link: only a file of the folder itself is read");
    return fail(std::string("cannot read the file (") + std::strerror(error) + ")");
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return fail("cannot read the file (" + std::string(std::strerror(errno)) + ")");
  if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
    return fail("is larger than " + std::to_string(maxBytes) + " bytes");
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail("cannot read the file (read error)");
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // A file that grows while read is held to the same bound.
    if (text.size() > maxBytes)
      return fail("is larger than " + std::to_string(maxBytes) + " bytes");
  }
  return parseJson(text, name);
}

JsonLoad loadJsonFile(const fs::path& path) {
  const std::string name = shownFileName(path.filename().string());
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

std::string quotedForMessage(std::string_view text, std::size_t maxChars) {
  return "\"" + escapedAndShortened(text, maxChars) + "\"";
}

std::string shownFileName(std::string_view name, std::size_t maxChars) {
  std::string quoted = quotedForMessage(name, maxChars);
  const bool plain = !name.empty() && quoted.size() == name.size() + 2 &&
                     std::string_view(quoted).substr(1, name.size()) == name;
  return plain ? std::string(name) : quoted;
}

std::string shownForMessage(const json& value, std::size_t maxChars) {
  std::string out;
  struct Open {
    const json* node;
    json::const_iterator next;
  };
  std::vector<Open> open;
  const auto begin = [&](const json& v) {
    if (v.is_object() || v.is_array()) {
      out += v.is_object() ? '{' : '[';
      open.push_back({&v, v.cbegin()});
    } else if (v.is_string()) {
      out += quotedForMessage(v.get_ref<const std::string&>(), maxChars);
    } else {
      out += v.dump(-1, ' ', false, json::error_handler_t::replace);  // a number, bool or null
    }
  };
  begin(value);
  while (!open.empty() && out.size() <= maxChars) {
    Open& top = open.back();
    if (top.next == top.node->cend()) {
      out += top.node->is_object() ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (top.next != top.node->cbegin()) out += ',';
    if (top.node->is_object()) out += quotedForMessage(top.next.key(), maxChars) + ":";
    const json& child = *top.next;
    ++top.next;  // before begin(), which may grow `open` and move `top`
    begin(child);
  }
  if (out.size() > maxChars) {
    std::size_t keep = maxChars > 3 ? maxChars - 3 : 0;
    while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80) --keep;
    out.resize(keep);
    out += "...";
  }
  return out;
}

}  // namespace engine
