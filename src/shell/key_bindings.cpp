// The [keys] section of ironmire.ini and the table of rebindable keys.
#include "shell/key_bindings.hpp"

#include <algorithm>

#include "engine/core/key_map.hpp"
#include "engine/core/window.hpp"
#include "engine/io/ini.hpp"
#include "engine/io/json.hpp"
#include "shell/settings.hpp"

namespace ironmire {
namespace {

using engine::Key;

// Turns the [keys] section of the settings file into bindings in the engine's key map, and turns
// changed bindings back into text. This table drives it all: loading, resetting and the lookups
// walk its rows, so a game key without a row cannot be rebound and is left unbound. A keyboard key
// serves one game key at a time, which is why loading and resetting first clear bindings and then
// set them. Rebinding and resetting change the map before the file, so a failed write still leaves
// the new keys working for this run.
constexpr KeyAction kActions[] = {
    // The digits buy by the wide spawn row's order (0 buys nothing, so it is no binding).
    {Key::Num1, "spawn1", "Soldier"},
    {Key::Num2, "spawn2", "Sniper"},
    {Key::Num3, "spawn3", "Tank"},
    {Key::Num4, "spawn4", "Artillery"},
    {Key::Num5, "spawn5", "Gun tank"},
    {Key::Num6, "spawn6", "Biplane"},
    {Key::Num7, "spawn7", "Bomber"},
    {Key::Num8, "spawn8", "Flamethrower"},
    {Key::Num9, "spawn9", "Engineer"},
    {Key::W, "advance", "Advance"},
    {Key::S, "hold", "Hold"},
    {Key::Left, "scrollLeft", "Scroll left"},
    {Key::A, "scrollLeft2", "Scroll left, 2nd key"},
    {Key::Right, "scrollRight", "Scroll right"},
    {Key::D, "scrollRight2", "Scroll right, 2nd key"},
    {Key::Shift, "scrollFast", "Scroll faster"},
    {Key::P, "pause", "Pause"},
    {Key::Escape, "back", "Back, pause"},
    {Key::Minus, "slower", "Battle slower"},
    {Key::Equals, "faster", "Battle faster"},
    {Key::Enter, "scores", "Scores (menu)"},
};

// "1, Keypad 1" -> {"1", "Keypad 1"}; "none" or nothing -> {}.
std::vector<std::string> namesOf(std::string_view text) {
  // Empty parts are dropped, so "1,, Keypad 1" gives the same two names as "1, Keypad 1". Spaces
  // are trimmed around a name but kept inside it, as "Keypad 1" needs.
  std::vector<std::string> names;
  while (!text.empty()) {
    const auto comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) names.emplace_back(part);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // The word counts as "no key" in any case, but just when it stands alone: "none, W" keeps both
  // names and leaves them to the caller's checks.
  if (names.size() == 1 && engine::KeyMap::validName(names[0])) {
    std::string lower = names[0];
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "none") names.clear();
  }
  return names;
}

// Keys the game does not read are bound to nothing, so a binding may take their keyboard keys.
void unbindUnused(engine::KeyMap& map) {
  for (std::size_t i = 1; i < static_cast<std::size_t>(Key::Count); ++i)
    if (!key_action(static_cast<Key>(i))) map.bind(static_cast<Key>(i), {});
}

// Falls back to the engine's name for a key without a row, so a refusal can name whichever key
// holds the clash.
std::string labelOf(Key key) {
  const KeyAction* action = key_action(key);
  return action ? std::string(action->label) : std::string(engine::keyName(key));
}

}  // namespace

std::span<const KeyAction> key_actions() {
  return kActions;
}

// Null means the key is not rebindable; unbindUnused and rebind_key both decide by that. The
// pointer is into the static table, so it stays good for the whole run.
const KeyAction* key_action(Key key) {
  for (const KeyAction& a : kActions)
    if (a.key == key) return &a;
  return nullptr;
}

// An empty list is written as a word, so that a binding cleared on purpose differs in the file
// from one with no entry.
std::string binding_text(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

std::string short_key_name(const std::string& name) {
  // The first three entries end in a space, so they shorten "Left Shift" to "L Shift" while the
  // arrow keys "Left" and "Right" keep their full names.
  static const std::pair<const char*, const char*> kShort[] = {
      {"Keypad ", "Kp "}, {"Left ", "L "}, {"Right ", "R "}, {"Return", "Enter"}};
  std::string out = name;
  for (const auto& [from, to] : kShort)
    if (out.rfind(from, 0) == 0 && out != "Left" && out != "Right")
      out = to + out.substr(std::string_view(from).size());
  return out;
}

std::string key_label(const engine::KeyMap& map, engine::Key key) {
  const std::vector<std::string>& names = map.names(key);
  return names.empty() ? std::string() : short_key_name(names.front());
}

namespace {

// The match is exact, case included: "{Advance}" does not find "advance".
const KeyAction* action_named(std::string_view iniKey) {
  for (const KeyAction& a : kActions)
    if (a.iniKey == iniKey) return &a;
  return nullptr;
}

// Calls `onName` with each name in braces of `text` and `onText` with the text between them, in
// order; an unclosed brace is text.
template <typename OnText, typename OnName>
void walk_braces(std::string_view text, OnText onText, OnName onName) {
  while (!text.empty()) {
    const std::size_t open = text.find('{');
    // The closing brace is looked for from the opening one on, so a stray "}" before it stays
    // text. With no opening brace, both positions are npos and the rest goes out as text.
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) {
      onText(text);
      return;
    }
    onText(text.substr(0, open));
    // For "Press {spawn2} now" the calls are the text "Press ", the name "spawn2", then the text "
    // now". "{}" gives an empty name.
    onName(text.substr(open + 1, close - open - 1));
    text.remove_prefix(close + 1);
  }
}

}  // namespace

std::string with_key_names(std::string_view text, const engine::KeyMap& map) {
  std::string out;
  walk_braces(
      text, [&](std::string_view plain) { out += plain; },
      [&](std::string_view name) {
        const KeyAction* action = action_named(name);
        if (!action) {
          // The braces were cut off by walk_braces, so they are put back here to leave an unknown
          // name as it was written.
          out += "{" + std::string(name) + "}";
          return;
        }
        const std::string label = key_label(map, action->key);
        out += label.empty() ? "[" + std::string(action->label) + "]" : label;
      });
  return out;
}

std::vector<std::string> unknown_key_names(std::string_view text) {
  std::vector<std::string> unknown;
  walk_braces(
      text, [](std::string_view) {},
      [&](std::string_view name) {
        if (!action_named(name)) unknown.emplace_back(name);
      });
  return unknown;
}

void load_key_bindings(const std::filesystem::path& saveDir, engine::KeyMap& map,
                       const engine::Window& window, std::vector<std::string>& messages) {
  const auto ini = open_save_file(saveDir / kSettingsFile);
  const engine::KeyMap defaults;
  struct Wanted {
    const KeyAction* action;
    std::vector<std::string> names;
  };
  unbindUnused(map);
  // Entries are gathered in table order, not file order, so when two of them want the same
  // keyboard key the earlier row gets it.
  std::vector<Wanted> wanted;
  for (const KeyAction& a : kActions) {
    if (auto text = ini.readText(kKeysSection, a.iniKey)) wanted.push_back({&a, namesOf(*text)});
  }
  // Every key the file names is let go first, so two bindings may trade their keys.
  for (const Wanted& w : wanted) map.bind(w.action->key, {});
  // The default may itself be taken by now, by an earlier row or by a key the file does not
  // mention. Then the game key stays unbound and the message says "none kept".
  auto refuse = [&](const Wanted& w, const std::string& why) {
    std::string kept = "none kept";
    if (map.bind(w.action->key, defaults.names(w.action->key)))
      kept = binding_text(defaults.names(w.action->key)) + " kept";
    messages.push_back(engine::shownFileName(kSettingsFile) + ": [keys] " +
                       std::string(w.action->iniKey) + ": " + why + "; " + kept);
  };
  // Game keys absent from the file still hold their keys here. So "advance = S" is refused while
  // hold has S and no entry of its own, but goes through when the file also says "hold = W".
  for (const Wanted& w : wanted) {
    // Names are checked before binding so the message can quote the bad one. An empty list passes
    // and binds the game key to nothing.
    const auto unknown = std::find_if(w.names.begin(), w.names.end(), [&](const std::string& n) {
      return !engine::KeyMap::validName(n) || !window.knowsKeyName(n);
    });
    if (unknown != w.names.end()) {
      refuse(w, engine::quotedForMessage(*unknown) + " is no key");
      continue;
    }
    // It stays None when bind fails without another game key being in the way, which is how the
    // two messages are told apart.
    Key clash = Key::None;
    if (!map.bind(w.action->key, w.names, &clash))
      refuse(w, clash == Key::None ? "a key is named twice"
                                   : "a key is already bound to " + labelOf(clash));
  }
}

bool rebind_key(const std::filesystem::path& saveDir, engine::KeyMap& map, Key key,
                std::string_view name, std::string& refusal) {
  refusal.clear();
  const KeyAction* action = key_action(key);
  if (!action) return false;
  Key clash = Key::None;
  // The new name replaces the whole list: a key bound to "1, Keypad 1" answers to just the new key
  // afterwards.
  if (!map.bind(key, {std::string(name)}, &clash)) {
    refusal = clash == Key::None ? std::string(name) + " cannot be bound"
                                 : std::string(name) + " is already bound to " + labelOf(clash);
    return false;
  }
  auto ini = open_save_file(saveDir / kSettingsFile);
  ini.writeText(kKeysSection, action->iniKey, binding_text(map.names(key)));
  return close_save_file(ini);
}

bool reset_key_bindings(const std::filesystem::path& saveDir, engine::KeyMap& map) {
  const engine::KeyMap defaults;
  unbindUnused(map);
  // All are cleared before any default is set. Otherwise, with advance moved to S, hold could not
  // take S back while advance still held it.
  for (const KeyAction& a : kActions) map.bind(a.key, {});
  for (const KeyAction& a : kActions) map.bind(a.key, defaults.names(a.key));
  auto ini = open_save_file(saveDir / kSettingsFile);
  // Entries missing from the file already mean the default, so they are not added.
  for (const KeyAction& a : kActions)
    if (ini.hasKey(kKeysSection, a.iniKey))
      ini.writeText(kKeysSection, a.iniKey, binding_text(defaults.names(a.key)));
  return close_save_file(ini);
}

}  // namespace ironmire
