// The menu's web links: reading data/links.json and opening an address safely.
#include "shell/links.hpp"

#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "engine/core/game.hpp"
#include "engine/io/json.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {
namespace {

// Reads the links file into a Links value and opens addresses from it, with is_web_address as the
// test on both paths. read_links goes through the table of keys and stores each good address
// through that row's member pointer, going on after a fault. load_links supplies the path and the
// warning, and open_link tests the address again because it takes one from any caller.
struct LinkKey {
  const char* key;
  std::string Links::*field;
};

// The order decides which fault is reported when several links are bad. A new link needs a row
// here and a field in Links.
constexpr std::array<LinkKey, 4> kLinkKeys = {{{"website", &Links::website},
                                               {"facebook", &Links::facebook},
                                               {"twitter", &Links::twitter},
                                               {"rate", &Links::rate}}};

// Just the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_web_address(std::string_view url) {
  // Index of the first character after the scheme, where the host must begin.
  std::size_t rest = 0;
  if (startsWithNoCase(url, "https://")) {
    rest = 8;
  } else if (startsWithNoCase(url, "http://")) {
    rest = 7;
  } else {
    return false;
  }
  // A host is needed: "http://" alone or "http:///etc/passwd" opens no web page.
  if (url.size() == rest || url[rest] == '/') return false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // 0x20 is the space and 0x7f is delete; the bytes above are not ASCII.
    if (byte <= 0x20 || byte >= 0x7f) return false;
  }
  return true;
}

LinksLoad read_links(const std::filesystem::path& file) {
  LinksLoad out;
  const std::string name = engine::shownFileName(file.filename().string());
  auto load = engine::loadJsonFile(file);
  if (load.missing) {
    out.fault = name + ": missing";
    return out;
  }
  if (load.error) {
    out.fault = load.error->text();
    return out;
  }
  const nlohmann::json& doc = *load.value;
  if (!doc.is_object()) {
    out.fault = name + ": must be an object of addresses";
    return out;
  }
  // Walks the table rather than the document, so other keys in the file are ignored.
  for (const LinkKey& link : kLinkKeys) {
    const auto it = doc.find(link.key);
    if (it == doc.end()) continue;
    std::string fault;
    if (!it->is_string()) {
      fault = "must be a text";
    } else {
      const auto& url = it->get_ref<const std::string&>();
      if (url.empty() || is_web_address(url)) {
        out.links.*link.field = url;
        continue;
      }
      fault = engine::quotedForMessage(url) + " is not an http or https address";
    }
    // Keeps the first fault, while the loop goes on to store the remaining good addresses.
    if (out.fault.empty()) out.fault = name + ": \"" + link.key + "\": " + fault;
  }
  return out;
}

Links load_links(Ironmire& game) {
  LinksLoad load = read_links(game.folders().data / "data" / kLinksFile);
  if (!load.fault.empty()) game.warnOnce(load.fault + "; the links at fault are hidden");
  // The move is spelled out because a member of a local is not moved by a plain return.
  return std::move(load.links);
}

bool open_link(engine::Game& game, std::string_view url) {
  if (!is_web_address(url)) return false;
  return game.urlOpener().open(std::string(url));
}

}  // namespace ironmire
