// The web addresses behind the menu's links ("Our Website", the social icons, "Rate Us!"),
// read from data/links.json, and the one way a link is opened. A link without an address hides
// its control. Only http and https addresses are ever opened: the data file cannot make the
// game run a program or open a local path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {
class Game;
}

namespace ironmire {

class Ironmire;

inline constexpr char kLinksFile[] = "links.json";

// Empty: no address, the control is hidden.
struct Links {
  std::string website;   // "Our Website" on the About pane
  std::string facebook;  // social icon kind 0
  std::string twitter;   // social icon kind 1
  std::string rate;      // "Rate Us!": the game's store page (phones)
};

struct LinksLoad {
  Links links;
  // One line naming the file and its first fault ("links.json:2:14: ..."); empty when the file
  // was read whole. The addresses read before the fault, and the good ones, are kept.
  std::string fault;
};

// Reads a links file: one object of string addresses under "website", "facebook", "twitter"
// and "rate"; a key that is absent or empty has no address. A missing or malformed file, a
// value that is not a string and an address that is not http or https are faults; the link at
// fault has no address.
LinksLoad read_links(const std::filesystem::path& file);

// The game's links from data/links.json in its data folder; a fault is printed once in a run.
Links load_links(Ironmire& game);

// True for an address the game may open: "http://" or "https://" (either case) followed by a
// host, and no spaces, control characters or bytes outside printable ASCII.
bool is_web_address(std::string_view url);

// Opens a web address through the game's opener. False, with nothing started, for an empty
// address, one that is not a web address, or when the opener could not start.
bool open_link(engine::Game& game, std::string_view url);

}  // namespace ironmire
