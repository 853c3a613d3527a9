// The [keys] section of ironmire.ini: bindings read at start, refused when they name no key or
// a key another binding holds, traded between two bindings, and rebound one at a time.
#include "shell/key_bindings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/key_map.hpp"
#include "engine/core/window.hpp"
#include "engine/io/ini.hpp"
#include "shell/settings.hpp"
#include "support/temp_dir.hpp"

namespace ironmire {
namespace {

using engine::Key;
using engine::KeyMap;
using testing_support::TempDir;

// A window whose keyboard has the keys the defaults name and a few more, and no "Foo".
class Keyboard final : public engine::Window {
 public:
  int displayWidth() const override { return 1280; }
  int displayHeight() const override { return 720; }
  int width() const override { return 1280; }
  int height() const override { return 720; }
  // The setters do nothing and the sizes are fixed; what varies here is the answer of
  // knowsKeyName.
  void setSize(int, int) override {}
  bool fullscreen() const override { return false; }
  void setFullscreen(bool) override {}
  int surfaceWidth() const override { return 1280; }
  int surfaceHeight() const override { return 720; }
  void setSurfaceSize(int, int) override {}
  bool isPhone() const override { return false; }
  // Any name but exactly "Foo" counts as a key, in either case of letters, so "q" gets as far as
  // the check for a key named twice.
  bool knowsKeyName(std::string_view name) const override { return name != "Foo"; }
};

struct Loaded {
  KeyMap map;
  std::vector<std::string> messages;
};

// Overwrites the whole settings file with one [keys] section, then loads it into a new map. The
// keys must be whole lines, and bindings they leave out keep their defaults.
Loaded loadFrom(const TempDir& dir, const std::string& keys) {
  dir.write(kSettingsFile, "[keys]\n" + keys);
  Loaded l;
  load_key_bindings(dir.path(), l.map, Keyboard(), l.messages);
  return l;
}

TEST(KeyBindings, TheFileBindsTradesAndRefusesWithOneLineEach) {
  TempDir dir;
  // Each row gives the file's lines, the game key whose binding is looked at, the key names it
  // must end up with and the refusal expected. S is refused to advance while Hold keeps it, but
  // allowed when the same file moves hold to W, so clashes are judged on the file as a whole and
  // not line by line.
  const struct {
    const char* keys;
    Key key;
    std::vector<std::string> names;
    const char* message;  // "" for none
  } cases[] = {
      {"advance = Q\n", Key::W, {"Q"}, ""},
      {"spawn1 = 1, Keypad 1, F1\n", Key::Num1, {"1", "Keypad 1", "F1"}, ""},
      {"advance = S\nhold = W\n", Key::W, {"S"}, ""},  // two bindings trade their keys
      {"advance = Space\n", Key::W, {"Space"}, ""},    // a key the game does not read is free
      {"pause = none\n", Key::P, {}, ""},
      {"advance = Foo\n", Key::W, {"W"}, "ironmire.ini: [keys] advance: \"Foo\" is no key; W kept"},
      {"advance = S\n",
       Key::W,
       {"W"},
       "ironmire.ini: [keys] advance: a key is already bound to Hold; W kept"},
      {"advance = Q, q\n",
       Key::W,
       {"W"},
       "ironmire.ini: [keys] advance: a key is named twice; W kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const Loaded l = loadFrom(dir, c.keys);
    EXPECT_EQ(l.map.names(c.key), c.names);
    if (*c.message) {
      ASSERT_EQ(l.messages.size(), 1u);
      EXPECT_EQ(l.messages[0], c.message);
    } else {
      EXPECT_TRUE(l.messages.empty()) << l.messages.front();
    }
  }
  const Loaded traded = loadFrom(dir, "advance = S\nhold = W\n");
  // find goes the other way, from the name of a pressed key to the game key it stands for: after
  // the trade, W acts as S.
  EXPECT_EQ(traded.map.find("W"), Key::S);
}

TEST(KeyBindings, ARebindingIsStoredAtOnceAndAKeyBoundTwiceIsRefused) {
  TempDir dir;
  Loaded l = loadFrom(dir, "");
  std::string refusal;
  ASSERT_TRUE(rebind_key(dir.path(), l.map, Key::W, "Up", refusal)) << refusal;
  EXPECT_EQ(l.map.find("Up"), Key::W);
  // substr(7) cuts off the leading "[keys]" line, six characters and the line break, because
  // loadFrom writes that line itself. This needs the section to come first in the stored file.
  EXPECT_EQ(loadFrom(dir, dir.read(kSettingsFile).substr(7)).map.find("Up"), Key::W)
      << dir.read(kSettingsFile);

  EXPECT_FALSE(rebind_key(dir.path(), l.map, Key::S, "Up", refusal));
  EXPECT_EQ(refusal, "Up is already bound to Advance");
  EXPECT_EQ(l.map.find("S"), Key::S) << "nothing changed";

  ASSERT_TRUE(reset_key_bindings(dir.path(), l.map));
  EXPECT_EQ(l.map.find("W"), Key::W);
  EXPECT_EQ(l.map.find("Up"), Key::None);
  // Loaded directly, since loadFrom would overwrite the very file that the reset has left.
  Loaded again;
  load_key_bindings(dir.path(), again.map, Keyboard(), again.messages);
  EXPECT_EQ(again.map.find("W"), Key::W) << dir.read(kSettingsFile);
  EXPECT_TRUE(again.messages.empty());
}

// A level's words name the game's keys in braces and read as the player has bound them.
TEST(KeyBindings, TextsNameTheKeysAsBound) {
  TempDir dir;
  Loaded l = loadFrom(dir, "advance = Up\nspawn2 = none\n");
  // An unbound key shows its label in square brackets. Unknown names, empty braces and a brace
  // that is never closed stay as written, and neighbouring names are joined without a space.
  const struct {
    const char* text;
    const char* read;
  } cases[] = {
      {"Press {spawn3} for a tank, {hold} to hold.", "Press 3 for a tank, S to hold."},
      {"Press {advance} to go", "Press Up to go"},                     // rebound
      {"Press {spawn2} for a sniper", "Press [Sniper] for a sniper"},  // unbound
      {"{scrollLeft}{scrollFast}", "LeftL Shift"},
      {"Odd {advnce} and {} stay", "Odd {advnce} and {} stay"},
      {"An open { brace {hold", "An open { brace {hold"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(with_key_names(c.text, l.map), c.read) << c.text;
  // The names come back without their braces and in the order of the text; {} counts as an unknown
  // empty name.
  EXPECT_EQ(unknown_key_names("{hold} {advnce} {}"), (std::vector<std::string>{"advnce", ""}));
}

TEST(KeyBindings, ATextValueCannotWriteALineOfItsOwn) {
  TempDir dir;
  auto ini = engine::IniFile::open(dir.path() / kSettingsFile);
  // Written as it stands, the line break would end the value and open a [progress] section in the
  // player's file. The whole value is refused, and the same open file still takes the plain one
  // after it.
  EXPECT_FALSE(ini.writeText(kKeysSection, "advance", "Q\n[progress]\n0 = 24"));
  EXPECT_TRUE(ini.writeText(kKeysSection, "advance", "Q"));
  // Closed before the file is opened again, so that the checks below read what was stored.
  ASSERT_TRUE(ini.close());
  EXPECT_EQ(engine::IniFile::open(dir.path() / kSettingsFile).readText(kKeysSection, "advance"),
            "Q");
  EXPECT_FALSE(engine::IniFile::open(dir.path() / kSettingsFile).hasKey("progress", "0"));
}

}  // namespace
}  // namespace ironmire
