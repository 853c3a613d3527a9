// The player's keys: which keyboard keys press each of the game's keys, kept in the [keys]
// section of ironmire.ini ("advance = W", "scrollLeft = Left", "spawn1 = 1, Keypad 1"). Read
// once at start into the input's key map; the Keys pane changes one binding at a time and
// writes it at once. Scripts and replays speak the game's keys, so they play the same whatever
// the bindings.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input.hpp"

namespace engine {
class KeyMap;
class Window;
}  // namespace engine

namespace ironmire {

inline constexpr char kKeysSection[] = "keys";

// One game key the player may rebind: its key in the [keys] section, and its label on the
// Keys pane.
struct KeyAction {
  engine::Key key;
  std::string_view iniKey;
  std::string_view label;
};

// Every rebindable key, in the Keys pane's order.
std::span<const KeyAction> key_actions();
const KeyAction* key_action(engine::Key key);

// The keyboard keys of a binding as the file writes them: "1, Keypad 1"; "none" for none.
std::string binding_text(const std::vector<std::string>& names);

// A keyboard key's name as a small label has room for it: "Keypad 1" as "Kp 1", "Left Shift"
// as "L Shift", "Return" as "Enter".
std::string short_key_name(const std::string& name);
// What a control shows for game key `key`: its first keyboard key, shortened ("Q", "Kp 1");
// empty when no keyboard key presses it.
std::string key_label(const engine::KeyMap& map, engine::Key key);

// A text of the game's own (a level's tip or line) with every "{advance}", "{spawn2}", ... put
// as the keyboard key the player has bound to that game key now ("Press {spawn2} for a sniper"
// reads "Press 2 for a sniper", or "Press Q ..." after a rebinding); a game key no keyboard key
// presses reads as its Keys pane label in brackets ("[Sniper]"). Braces naming no rebindable key
// are left as they stand.
std::string with_key_names(std::string_view text, const engine::KeyMap& map);

// The names in braces of `text` that name no rebindable key ("{advnce}"), for the data check.
std::vector<std::string> unknown_key_names(std::string_view text);

// Applies the [keys] section to `map` (which starts at its defaults). A binding that names a
// key the window does not know, or a key another binding holds, is refused and its default
// kept where that is free; each refusal gives one line in `messages`, naming the binding.
void load_key_bindings(const std::filesystem::path& saveDir, engine::KeyMap& map,
                       const engine::Window& window, std::vector<std::string>& messages);

// Binds `key` to the one keyboard key `name` and stores it. Refused, with nothing changed, when
// another game key holds that keyboard key: `refusal` then says which ("S is already bound to
// Hold"). False also when the file cannot be written (the binding still applies this run).
bool rebind_key(const std::filesystem::path& saveDir, engine::KeyMap& map, engine::Key key,
                std::string_view name, std::string& refusal);

// Every binding back to its default, and stored so.
bool reset_key_bindings(const std::filesystem::path& saveDir, engine::KeyMap& map);

}  // namespace ironmire
