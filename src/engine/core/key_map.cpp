// The keyboard keys behind each game key, and the defaults.
#include "engine/core/key_map.hpp"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

// Keeps a list of keyboard key names for each game key and finds the game key by searching those
// lists, ignoring case. The constructor fills in the defaults; bind() checks a whole new list
// through validName() and find() before it replaces the old one. That order keeps a refused
// binding from leaving a half-changed map.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

KeyMap::KeyMap() {
  // The names are those the window backend reports for the keys.
  for (std::size_t i = 1; i < names_.size(); ++i) {
    const Key key = static_cast<Key>(i);
    std::string name(keyName(key));
    if (name.size() > 1) {  // "LEFT" is reported as "Left"
      std::transform(name.begin() + 1, name.end(), name.begin() + 1,
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    names_[i] = {name};
  }
  // Appends, so the digit keeps the name the loop gave it; the assignments below replace theirs
  // instead. Relies on the ten digit keys having consecutive values from Num0.
  for (int d = 0; d <= 9; ++d)
    names_[index(static_cast<Key>(static_cast<int>(Key::Num0) + d))].push_back("Keypad " +
                                                                               std::to_string(d));
  names_[index(Key::Shift)] = {"Left Shift", "Right Shift"};
  names_[index(Key::Enter)] = {"Return", "Keypad Enter"};
  names_[index(Key::Minus)] = {"-", "Keypad -"};
  names_[index(Key::Equals)] = {"=", "+", "Keypad +"};
}

bool KeyMap::validName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  // The cast keeps bytes of 0x80 and above, as in UTF-8 names, from counting as negative and so as
  // control characters.
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool KeyMap::bind(Key key, const std::vector<std::string>& names, Key* clash) {
  if (clash) *clash = Key::None;
  if (key == Key::None || key == Key::Count) return false;
  for (std::size_t n = 0; n < names.size(); ++n) {
    if (!validName(names[n])) return false;
    // A list may not repeat itself either: {"Q", "q"} is refused, with no clash reported.
    for (std::size_t m = 0; m < n; ++m)
      if (sameName(names[m], names[n])) return false;
    const Key holder = find(names[n]);
    // A name this key already holds is no conflict, so a new list may keep some of the old names.
    if (holder != Key::None && holder != key) {
      if (clash) *clash = holder;
      return false;
    }
  }
  names_[index(key)] = names;
  ++version_;
  return true;
}

Key KeyMap::find(std::string_view name) const {
  for (std::size_t i = 1; i < names_.size(); ++i)
    for (const std::string& bound : names_[i])
      if (sameName(bound, name)) return static_cast<Key>(i);
  return Key::None;
}

}  // namespace engine
