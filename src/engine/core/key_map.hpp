// KeyMap: which keys of the keyboard stand for each of the game's keys. The window backend
// names a keyboard key as the platform does ("Q", "Left Shift", "Keypad 1") and the map says
// which game key it is. Scripts, replays and the game itself speak only game keys, so a
// rebinding changes which finger presses a key and nothing that is played.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input.hpp"

namespace engine {

class KeyMap {
 public:
  // Longer names are no key's; a stored binding that long is refused.
  static constexpr std::size_t kMaxNameBytes = 32;

  // Every game key on the keyboard key of its own name, the digits on the keypad's too, Shift
  // on both shift keys and Enter on both enter keys.
  KeyMap();

  // The keyboard keys bound to `key` become `names` (compared without regard to case; empty
  // unbinds it). Refused, with nothing changed, when a name is bound to another game key (its
  // key in `*clash`, when given) or is not a key's name (empty, too long, or holding a control
  // character; `*clash` is then Key::None).
  bool bind(Key key, const std::vector<std::string>& names, Key* clash = nullptr);
  // The game key that keyboard key `name` stands for; Key::None when it stands for none.
  Key find(std::string_view name) const;
  const std::vector<std::string>& names(Key key) const { return names_[index(key)]; }
  // Rises at every change, so a backend can keep its own table of the platform's key codes.
  std::uint32_t version() const { return version_; }

  // What bind() refuses outright, whatever else is bound.
  static bool validName(std::string_view name);

 private:
  static constexpr std::size_t index(Key k) { return static_cast<std::size_t>(k); }
  std::array<std::vector<std::string>, static_cast<std::size_t>(Key::Count)> names_;
  std::uint32_t version_ = 0;
};

}  // namespace engine
