// Level file reading and checking. One table of the level keys drives both the battle's reader,
// which stops at the first fault it cannot build past, and the check, which lists every fault.
#include "battlefield/level_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <variant>

#include "engine/io/json.hpp"
#include "shell/key_bindings.hpp"

namespace ironmire {
namespace {

using nlohmann::json;

// Used only in readBonus, as the floor for a negative bonus. The message there spells out 500 in
// its text, so a change here needs the same change in that string.
constexpr double kStartingMoney = 500;  // each side's money before the level's bonus
// Larger positions are slips of the pen, and would not survive the step to pixels.
constexpr long long kMaxBlockIndex = 1'000'000'000;

// Fatal faults stop a battle from starting; rule faults only show in the check.
enum class Severity { kFatal, kRule };

// The severity stays inside this file. The battle's loaders pick out the first fatal finding with
// firstFatal, while checkLevelDocument returns the faults of both severities and drops the grade.
struct Finding {
  Severity severity;
  DataFault fault;
};

// Where findings go, and the place in the file they are about.
struct Sink {
  std::string file;
  // Borrowed, not owned: the vector must outlive this sink and the copies that at() makes, which
  // all append to the same list. The order of the calls to add() is therefore the order of the
  // report.
  std::vector<Finding>* findings;
  // -1 means no campaign or level is named; DataFault::text() leaves a negative index out of the
  // message.
  int campaign = -1;
  int level = -1;

  // Const because it writes through the pointer and leaves the sink itself alone, so readers can
  // take a const Sink& and still report.
  void add(Severity severity, std::string_view key, std::string message) const {
    DataFault fault;
    fault.file = file;
    fault.campaign = campaign;
    fault.level = level;
    fault.key = std::string(key);
    fault.message = std::move(message);
    findings->push_back({severity, std::move(fault)});
  }
  Sink at(int campaignIndex, int levelIndex) const {
    Sink inner = *this;
    inner.campaign = campaignIndex;
    inner.level = levelIndex;
    return inner;
  }
};

// The kind picks the reader in readValue, and each reader takes one fixed member type out of the
// Field variant. A row of kLevelKeys must therefore pair its kind with a member of that type.
enum class Kind { kName, kText, kProfile, kWidth, kBlocks, kFlag, kChance, kRain, kBool, kBonus };

// What a block array places, for the layout rules.
enum class Role {
  kNone,
  kGround,      // takes its blocks out of the ground line: trenches, broken trenches, water
  kOverWater,   // bridges
  kScenery,     // cornfields, farmhouses
  kBuilding,    // camps and roosts: no two on one block
  kLeftToRight  // a building whose list must run from left to right
};

using Field = std::variant<std::string LevelData::*, std::optional<std::string> LevelData::*,
                           int LevelData::*, double LevelData::*, bool LevelData::*,
                           std::optional<double> LevelData::*, std::vector<int> LevelData::*>;

// One row of the key table. If kind and field disagree, for instance kWidth with a double member,
// the code still compiles, but std::get throws std::bad_variant_access when the key is read. A
// kBlocks row also needs piece for its messages, and a role if layout rules beyond the field's
// edges apply to it.
struct LevelKey {
  std::string_view name;
  Kind kind;
  bool required;
  Field field;
  int spanBlocks = 1;        // block arrays only
  std::string_view piece{};  // "trench": how a message names one entry
  Role role = Role::kNone;
};

// Every key of a level object, in the order the reader takes them.
const LevelKey kLevelKeys[] = {
    {"name", Kind::kName, true, &LevelData::name},
    {"desc", Kind::kText, false, &LevelData::desc},
    {"description", Kind::kText, false, &LevelData::description},
    {"closing", Kind::kText, false, &LevelData::closing},
    {"width", Kind::kWidth, true, &LevelData::widthBlocks},
    {"trenches", Kind::kBlocks, true, &LevelData::trenches, 2, "trench", Role::kGround},
    {"allowSniper", Kind::kFlag, false, &LevelData::allowSniper},
    {"allowTank", Kind::kFlag, false, &LevelData::allowTank},
    {"allowArtillary", Kind::kFlag, false, &LevelData::allowArt},
    {"allowElite", Kind::kFlag, false, &LevelData::allowElite},
    {"treeChance", Kind::kChance, false, &LevelData::treeChance},
    {"rockChance", Kind::kChance, false, &LevelData::rockChance},
    {"flowersChance", Kind::kChance, false, &LevelData::flowersChance},
    {"rain", Kind::kRain, false, &LevelData::rainChance},
    {"aiType", Kind::kProfile, false, &LevelData::aiType},
    {"tip", Kind::kText, false, &LevelData::tip},
    {"tutorial", Kind::kBool, false, &LevelData::tutorial},
    {"pResourceBonus", Kind::kBonus, false, &LevelData::pResourceBonus},
    {"eResourceBonus", Kind::kBonus, false, &LevelData::eResourceBonus},
    {"water", Kind::kBlocks, false, &LevelData::water, 1, "river block", Role::kGround},
    {"bridge", Kind::kBlocks, false, &LevelData::bridge, 1, "bridge", Role::kOverWater},
    {"tallGrass", Kind::kBlocks, false, &LevelData::tallGrass, 1, "cornfield", Role::kScenery},
    {"farmhouse", Kind::kBlocks, false, &LevelData::farmhouse, 1, "farmhouse", Role::kScenery},
    {"barracks", Kind::kBlocks, false, &LevelData::barracks, 1, "barracks", Role::kLeftToRight},
    {"factory", Kind::kBlocks, false, &LevelData::factory, 1, "factory", Role::kLeftToRight},
    {"farm", Kind::kBlocks, false, &LevelData::farm, 1, "farm", Role::kBuilding},
    {"mortarRoost", Kind::kBlocks, false, &LevelData::mortarRoost, 1, "mortar roost",
     Role::kBuilding},
    {"gunRoost", Kind::kBlocks, false, &LevelData::gunRoost, 1, "gun roost", Role::kBuilding},
    {"brokentrenches", Kind::kBlocks, false, &LevelData::brokentrenches, 2, "broken trench",
     Role::kGround},
};

// An exact, case-sensitive match; null when no key has the name. The pointer is into the static
// table, so it stays valid for the whole run.
const LevelKey* findLevelKey(std::string_view name) {
  for (const LevelKey& key : kLevelKeys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

std::vector<std::string_view> levelKeyNames() {
  std::vector<std::string_view> names;
  for (const LevelKey& key : kLevelKeys) names.push_back(key.name);
  return names;
}

// Accepts integers and reals alike. A JSON true or false is not a number here, so it yields
// nothing, as does a value that is not finite.
std::optional<double> numberOf(const json& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// A whole number within ±limit, written as an integer or as a real without a fraction.
std::optional<long long> wholeNumberOf(const json& value, long long limit) {
  // The unsigned case must come first, because is_number_integer() is true for unsigned values
  // too. Read as a signed number, 18446744073709551615 would turn into -1 and pass the limit.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(limit)) return std::nullopt;
    return static_cast<long long>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < -limit || number > limit) return std::nullopt;
    return static_cast<long long>(number);
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // The range is tested before the cast, since casting a double that long long cannot hold is
    // undefined. 12.0 and 1.2e1 give 12; 12.5 gives nothing.
    if (!std::isfinite(number) || std::trunc(number) != number ||
        std::fabs(number) > static_cast<double>(limit)) {
      return std::nullopt;
    }
    return static_cast<long long>(number);
  }
  return std::nullopt;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A string that must not be empty: the name, a profile key.
void readName(const LevelKey& key, const json& value, LevelData& parsed, const Sink& sink) {
  if (!value.is_string()) {
    sink.add(Severity::kFatal, key.name, "must be a string");
    return;
  }
  // An empty string is stored all the same: it is a rule fault, so the check lists it but a battle
  // can still start with it.
  parsed.*std::get<std::string LevelData::*>(key.field) = value.get<std::string>();
  if (value.get_ref<const std::string&>().empty()) {
    sink.add(Severity::kRule, key.name, "must not be empty");
  }
}

// An optional text: a description, a tip.
void readText(const LevelKey& key, const json& value, LevelData& parsed, const Sink& sink) {
  if (!value.is_string()) {
    sink.add(Severity::kFatal, key.name, "must be a string");
    return;
  }
  // "{hold}" names a key the player may rebind; any other name in braces is a slip.
  for (const std::string& name : unknown_key_names(value.get_ref<const std::string&>())) {
    std::vector<std::string_view> known;
    for (const KeyAction& action : key_actions()) known.push_back(action.iniKey);
    // A wrong name in braces is only a rule fault, and the text is stored below with its braces
    // unchanged. The known names are gathered afresh for each slip, to offer a near match.
    sink.add(Severity::kRule, key.name, "{" + name + "}: " + unknownKeyMessage(name, known));
  }
  parsed.*std::get<std::optional<std::string> LevelData::*>(key.field) = value.get<std::string>();
}

// The field's width in blocks.
void readWidth(const LevelKey& key, const json& value, LevelData& parsed, const Sink& sink) {
  const auto width = wholeNumberOf(value, kMaxBlockIndex);
  // Values beyond kMaxBlockIndex come back empty from wholeNumberOf and so get this message, not
  // the one about the widest field. On either fatal path widthBlocks keeps its default.
  if (!width || *width < 1) {
    sink.add(Severity::kFatal, key.name, "must be a whole number above 0");
    return;
  }
  if (*width > kMaxLevelWidthBlocks) {
    sink.add(Severity::kFatal, key.name,
             "must be at most " + std::to_string(kMaxLevelWidthBlocks) + " blocks");
    return;
  }
  parsed.*std::get<int LevelData::*>(key.field) = static_cast<int>(*width);
  // Too narrow is a rule fault and the width is already stored, so checkLayout can still measure
  // the blocks against it.
  if (*width < kMinLevelWidthBlocks) {
    sink.add(Severity::kRule, key.name,
             "must be at least " + std::to_string(kMinLevelWidthBlocks) +
                 " blocks, or the control points at the two ends overlap");
  }
}

// A list of block indexes.
void readBlocks(const LevelKey& key, const json& value, LevelData& parsed, const Sink& sink) {
  if (!value.is_array()) {
    sink.add(Severity::kFatal, key.name, "must be an array of block indexes");
    return;
  }
  // Tested before the loop, so an oversized array gives one fault instead of one for each bad
  // entry. None of its entries are read.
  if (value.size() > kMaxLevelEntries) {
    sink.add(Severity::kFatal, key.name,
             "holds " + std::to_string(value.size()) + " entries; at most " +
                 std::to_string(kMaxLevelEntries) + " fit, one a block of the widest field");
    return;
  }
  // A position listed again is built once: the builder never stacks two pieces.
  auto& blocks = parsed.*std::get<std::vector<int> LevelData::*>(key.field);
  // Counts how often each position occurs. For [4, 9, 4] the list becomes 4, 9 and the count of 4
  // is 2, which gives one fault, "4 is listed twice", however many repeats there are.
  std::unordered_map<int, std::size_t> listed;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto block = wholeNumberOf(value[i], kMaxBlockIndex);
    if (!block) {
      sink.add(Severity::kFatal, key.name,
               "entry " + std::to_string(i) + " must be a whole block index, not " +
                   engine::shownForMessage(value[i]));
      // Goes on after a bad entry so that the check can list every one of them; the battle's
      // loader still refuses the level, as the finding is fatal.
      continue;
    }
    // First appearances keep the file's order, which the left-to-right rule in checkLayout depends
    // on. Sorting here would hide its faults. The cast is sound because kMaxBlockIndex fits in an
    // int.
    if (++listed[static_cast<int>(*block)] == 1) blocks.push_back(static_cast<int>(*block));
  }
  // Walks the list and not the map, whose order is unspecified, so the repeats are reported in the
  // order of the file.
  for (const int block : blocks) {
    const std::size_t times = listed[block];
    if (times < 2) continue;
    sink.add(Severity::kRule, key.name,
             std::to_string(block) + " is listed " +
                 (times == 2 ? std::string("twice") : std::to_string(times) + " times"));
  }
}

// A 0-or-1 flag of the kinds the level admits.
void readFlag(const LevelKey& key, const json& value, LevelData& parsed, const Sink& sink) {
  const auto flag = numberOf(value);
  if (!flag) {
    sink.add(Severity::kFatal, key.name, "must be 0 or 1");
    return;
  }
  // Any number other than 0 counts as 1: a 2 or a 0.5 switches the flag on and also earns a rule
  // fault. A JSON true has already failed above, as it is not a number.
  parsed.*std::get<int LevelData::*>(key.field) = *flag != 0 ? 1 : 0;
  if (*flag != 0 && *flag != 1) sink.add(Severity::kRule, key.name, "must be 0 or 1");
}

// A scenery chance above 0 and at most 1.
void readChance(const LevelKey& key, const json& value, LevelData& parsed, const Sink& sink) {
  // The scenery roll divides by the chance, so 0 cannot be built.
  const auto chance = numberOf(value);
  const std::string message = "must be a number above 0 and at most 1";
  if (!chance || *chance <= 0) {
    sink.add(Severity::kFatal, key.name, message);
    return;
  }
  parsed.*std::get<double LevelData::*>(key.field) = *chance;
  // A chance above 1 is stored as written, 1.5 as 1.5, unlike the rain chance, which is clamped.
  if (*chance > 1) sink.add(Severity::kRule, key.name, message);
}

// The rain chance, from 0 to 1.
void readRain(const LevelKey& key, const json& value, LevelData& parsed, const Sink& sink) {
  const auto rain = numberOf(value);
  const std::string message = "must be a number from 0 to 1";
  if (!rain) {
    sink.add(Severity::kFatal, key.name, message);
    return;
  }
  // Clamped first and judged after on the raw number: 1.4 is stored as 1 and still shows in the
  // check.
  parsed.*std::get<double LevelData::*>(key.field) = std::clamp(*rain, 0.0, 1.0);
  if (*rain < 0 || *rain > 1) sink.add(Severity::kRule, key.name, message);
}

// A true-or-false key.
void readBool(const LevelKey& key, const json& value, LevelData& parsed, const Sink& sink) {
  // Strict the other way round from the flags: 0 and 1 are refused here, and only a JSON boolean
  // will do.
  if (!value.is_boolean()) {
    sink.add(Severity::kFatal, key.name, "must be true or false");
    return;
  }
  parsed.*std::get<bool LevelData::*>(key.field) = value.get<bool>();
}

// A side's money bonus.
void readBonus(const LevelKey& key, const json& value, LevelData& parsed, const Sink& sink) {
  const auto bonus = numberOf(value);
  if (!bonus) {
    sink.add(Severity::kFatal, key.name, "must be a number");
    return;
  }
  // The bound holds in both directions and is fatal, so a bonus beyond it is not stored.
  if (std::fabs(*bonus) > kMaxResourceBonus) {
    sink.add(Severity::kFatal, key.name,
             "must be a number from " + std::to_string(-kMaxResourceBonus) + " to " +
                 std::to_string(kMaxResourceBonus));
    return;
  }
  parsed.*std::get<std::optional<double> LevelData::*>(key.field) = *bonus;
  // Only negative bonuses can break this rule. -500 leaves exactly 0 and passes; -600 would leave
  // 500 - 600 = -100 and is reported, though the bonus is stored and the level still loads.
  if (*bonus < -kStartingMoney) {
    sink.add(Severity::kRule, key.name, "must not take the starting money of 500 below 0");
  }
}

// Reads one key's value into the level by the key's kind; every fault goes to the sink.
void readValue(const LevelKey& key, const json& value, LevelData& parsed, const Sink& sink) {
  // There is no default case, so a compiler that warns about unhandled enumerators points out a
  // new Kind without a reader.
  switch (key.kind) {
    case Kind::kName:
    case Kind::kProfile:
      return readName(key, value, parsed, sink);
    case Kind::kText:
      return readText(key, value, parsed, sink);
    case Kind::kWidth:
      return readWidth(key, value, parsed, sink);
    case Kind::kBlocks:
      return readBlocks(key, value, parsed, sink);
    case Kind::kFlag:
      return readFlag(key, value, parsed, sink);
    case Kind::kChance:
      return readChance(key, value, parsed, sink);
    case Kind::kRain:
      return readRain(key, value, parsed, sink);
    case Kind::kBool:
      return readBool(key, value, parsed, sink);
    case Kind::kBonus:
      return readBonus(key, value, parsed, sink);
  }
}

// Returns whatever could be read, even after a fatal fault, with defaults in the places that
// failed. The caller has to look at the findings before it builds from the result;
// levelFromDocument does so through firstFatal.
LevelData readLevel(const json& object, const Sink& sink) {
  LevelData parsed;
  if (!object.is_object()) {
    sink.add(Severity::kFatal, "", "must be an object (one level)");
    return parsed;
  }
  // Goes by the table and not by the file, so faults come in table order and firstFatal names the
  // same one however the keys are arranged in the file.
  for (const LevelKey& key : kLevelKeys) {
    const auto it = object.find(key.name);
    if (it == object.end()) {
      if (key.required) sink.add(Severity::kFatal, key.name, "missing: every level needs it");
      continue;
    }
    readValue(key, *it, parsed, sink);
  }
  // The loop above asks only for keys it knows, so a misspelt optional key would be passed over in
  // silence without this second pass. It is a rule fault: the level still loads, without that
  // setting.
  for (const auto& item : object.items()) {
    if (!findLevelKey(item.key())) {
      sink.add(Severity::kRule, item.key(), unknownKeyMessage(item.key(), levelKeyNames()));
    }
  }
  return parsed;
}

// Reads like "the trench at 12". Only block-array rows have a piece name, so other keys must not
// be passed here.
std::string pieceAt(const LevelKey& key, int block) {
  return "the " + std::string(key.piece) + " at " + std::to_string(block);
}

// The block is a piece's left end. On a field 40 wide, a trench of two blocks fits at 0 to 38, the
// last covering 38 and 39, while a one-block piece may stand at 39.
bool insideField(const LevelKey& key, int block, int widthBlocks) {
  return block >= 0 && block <= widthBlocks - key.spanBlocks;
}

// The rules of the data that a builder would survive; run on the valid entries only.
void checkLayout(const LevelData& parsed, const Sink& sink) {
  const int width = parsed.widthBlocks;
  if (width < 1) return;  // no field to measure against; the width has its own fault

  // A separate first pass over all the arrays reports what lies outside the field. The second pass
  // skips those entries silently, so they are neither reported twice nor able to clash with other
  // pieces.
  for (const LevelKey& key : kLevelKeys) {
    if (key.kind != Kind::kBlocks) continue;
    for (const int block : parsed.*std::get<std::vector<int> LevelData::*>(key.field)) {
      if (insideField(key, block, width)) continue;
      const std::string range = "0 to " + std::to_string(width - key.spanBlocks);
      sink.add(Severity::kRule, key.name,
               std::to_string(block) + " lies outside the field: " +
                   (key.spanBlocks == 2 ? "a two-block piece fits at " : "positions run from ") +
                   range);
    }
  }

  // Blocks taken out of the ground line: block -> (key, position of the piece holding it).
  std::map<int, std::pair<const LevelKey*, int>> ground;
  // Both maps live across all keys, so pieces from different arrays are compared with each other,
  // such as a farm with a barracks on its block. Ground and buildings are separate maps: a
  // building over a trench is not a fault here.
  std::map<int, std::pair<const LevelKey*, int>> buildings;
  const std::set<int> water(parsed.water.begin(), parsed.water.end());
  for (const LevelKey& key : kLevelKeys) {
    if (key.kind != Kind::kBlocks) continue;
    // Each array holds every position once: the reader drops and reports repeats.
    const auto& blocks = parsed.*std::get<std::vector<int> LevelData::*>(key.field);
    // Starts empty for each array, so the order is judged within one list: a factory may stand
    // left of the last barracks.
    std::optional<int> previous;
    for (const int block : blocks) {
      if (!insideField(key, block, width)) continue;
      switch (key.role) {
        case Role::kNone:
        case Role::kScenery:
          break;
        case Role::kGround:
          // Looks for a clash before claiming any block, or the piece would collide with itself.
          // The break leaves this inner loop only, so a piece gets one fault at most and still
          // goes on to claim its blocks.
          for (int b = block; b < block + key.spanBlocks; ++b) {
            const auto taken = ground.find(b);
            if (taken == ground.end()) continue;
            sink.add(Severity::kRule, key.name,
                     pieceAt(key, block) + " shares block " + std::to_string(b) + " with " +
                         pieceAt(*taken->second.first, taken->second.second));
            break;
          }
          // try_emplace leaves a block with its first holder. With trenches at 10 and 11, blocks
          // 10 and 11 belong to the first and 12 to the second, so water at 12 is reported against
          // the trench at 11.
          for (int b = block; b < block + key.spanBlocks; ++b) ground.try_emplace(b, &key, block);
          break;
        case Role::kOverWater:
          // Bridges are looked up against the water and not entered in the ground map, where each
          // would clash with the river block it is meant to span.
          if (!water.count(block)) {
            sink.add(Severity::kRule, key.name,
                     pieceAt(key, block) + " stands over no water block");
          }
          break;
        case Role::kLeftToRight:
        case Role::kBuilding:
          // Compares with the entry just before, not with the furthest so far. In 5, 20, 8, 12
          // only the 8 is reported, as 12 does come after 8. Entries outside the field were
          // skipped and do not count.
          if (key.role == Role::kLeftToRight && previous && block < *previous) {
            sink.add(Severity::kRule, key.name,
                     std::to_string(block) + " comes after " + std::to_string(*previous) +
                         ": list the positions from left to right");
          }
          previous = block;
          if (const auto taken = buildings.find(block); taken != buildings.end()) {
            sink.add(Severity::kRule, key.name,
                     pieceAt(key, block) + " stands on the same block as " +
                         pieceAt(*taken->second.first, taken->second.second));
          } else {
            // The first building keeps the block; later ones on it are each reported against that
            // one.
            buildings.emplace(block, std::make_pair(&key, block));
          }
          break;
      }
    }
  }
}

// The campaigns array of a decoded level file, or none with a fatal finding.
const json* findCampaigns(const json& doc, const Sink& sink) {
  if (!doc.is_object()) {
    sink.add(Severity::kFatal, "", "must be an object holding \"default\", the array of campaigns");
    return nullptr;
  }
  // Extra keys beside "default" are rule faults, so a battle can still be loaded from such a file.
  for (const auto& item : doc.items()) {
    if (item.key() != "default") {
      sink.add(Severity::kRule, item.key(), unknownKeyMessage(item.key(), {"default"}));
    }
  }
  const auto it = doc.find("default");
  if (it == doc.end()) {
    sink.add(Severity::kFatal, "default", "missing: it holds the array of campaigns");
    return nullptr;
  }
  if (!it->is_array()) {
    sink.add(Severity::kFatal, "default", "must be an array of campaigns");
    return nullptr;
  }
  // Points into the caller's document, which must stay alive and unchanged while the array is in
  // use.
  return &*it;
}

// Takes findings in the order they were added and steps over rule faults, so an empty result means
// the data can be built, not that it breaks no rule.
std::optional<DataFault> firstFatal(const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    if (finding.severity == Severity::kFatal) return finding.fault;
  }
  return std::nullopt;
}

// Levenshtein distance: the fewest single letters to change, add or drop, with ASCII case ignored.
// It keeps one row of the table instead of all of it. "widht" is 2 from "width", since a swap
// counts as two changes, and "Width" is 0 from it.
std::size_t editDistance(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  };
  std::vector<std::size_t> row(b.size() + 1);
  // Row zero: reaching the first j letters of b from nothing takes j additions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's value one column to the left, which writing into row destroys;
    // above saves the next one before it is overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      // The three choices are to drop a letter of a, to add a letter of b, or to keep or change
      // one. At this point row[j] is still the previous row's value and row[j - 1] is already this
      // row's.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// Carries the line and column over, which makes DataFault::text() point at the place in the file
// and leave out campaign, level and key.
DataFault json_fault(const engine::JsonError& error) {
  DataFault fault;
  fault.file = error.file;
  fault.message = error.message;
  fault.line = error.line;
  fault.column = error.column;
  return fault;
}

std::string quotedForFault(std::string_view text) {
  return engine::quotedForMessage(text);
}

bool isLevelKey(std::string_view name) {
  return findLevelKey(name) != nullptr;
}

std::string unknownKeyMessage(std::string_view key, const std::vector<std::string_view>& known) {
  constexpr std::size_t kMaxSlip = 2;  // letters wrong, missing or extra
  std::string_view best;
  // Starting one past the limit means a candidate must be within two letters to be taken. The
  // comparison below is strict, so on a tie the earlier name in known wins.
  std::size_t bestDistance = kMaxSlip + 1;
  for (const std::string_view candidate : known) {
    // Lengths further apart than a slip cannot be one; this also spares a huge key the table.
    const std::size_t apart = key.size() > candidate.size() ? key.size() - candidate.size()
                                                            : candidate.size() - key.size();
    // The distance is at least the difference in length, so this skips no candidate that could
    // have qualified.
    if (apart > kMaxSlip) continue;
    const std::size_t distance = editDistance(key, candidate);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  // Empty when nothing came close enough. "allowArtillery" is one letter from the key
  // "allowArtillary" and gets the hint. So does a key wrong only in its case: its distance is 0,
  // yet the lookup is case-sensitive.
  if (best.empty()) return "unknown key";
  return "unknown key (did you mean " + quotedForFault(best) + "?)";
}

std::string DataFault::text() const {
  std::string out;
  // A line above 0 marks a fault in the JSON text itself, shown as file:line:column. Other faults
  // name the campaign, level and key as far as they are set, such as: campaign 1, level 3:
  // "width": must be a whole number above 0.
  if (line > 0) {
    out = file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
  } else {
    out = file + ": ";
    if (campaign >= 0) {
      out += "campaign " + std::to_string(campaign);
      if (level >= 0) out += ", level " + std::to_string(level);
      out += ": ";
    } else if (level >= 0) {
      out += "level " + std::to_string(level) + ": ";
    }
    if (!key.empty()) out += quotedForFault(key) + ": ";
    out += message;
  }
  // Line breaks can come in with text from the file, such as a key; as spaces they leave each
  // fault on one line.
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return out;
}

LevelLoad levelFromDocument(const json& doc, std::string_view fileName, int campaign, int level) {
  LevelLoad load;
  std::vector<Finding> findings;
  const Sink sink{std::string(fileName), &findings};
  // Each step down needs the one before it to have held, so every failure returns at once with its
  // fault. On return either fault or level is set, not both.
  const json* campaigns = findCampaigns(doc, sink);
  if (!campaigns) {
    load.fault = firstFatal(findings);
    return load;
  }
  // The negative test comes first: cast to size_t, -1 would become a huge number and the message
  // would depend on that wrap.
  if (campaign < 0 || static_cast<std::size_t>(campaign) >= campaigns->size()) {
    sink.add(Severity::kFatal, "",
             "the file has " + plural(campaigns->size(), "campaign", "campaigns") + ", campaign " +
                 std::to_string(campaign) + " asked");
    load.fault = firstFatal(findings);
    return load;
  }
  const json& levels = (*campaigns)[static_cast<std::size_t>(campaign)];
  if (!levels.is_array()) {
    // Names the campaign but no level, as there is no level to point at yet.
    sink.at(campaign, -1).add(Severity::kFatal, "", "must be an array of level objects");
    load.fault = firstFatal(findings);
    return load;
  }
  if (level < 0 || static_cast<std::size_t>(level) >= levels.size()) {
    sink.add(Severity::kFatal, "",
             "campaign " + std::to_string(campaign) + " has " +
                 plural(levels.size(), "level", "levels") + ", level " + std::to_string(level) +
                 " asked");
    load.fault = firstFatal(findings);
    return load;
  }
  LevelData parsed = readLevel(levels[static_cast<std::size_t>(level)], sink.at(campaign, level));
  // Rule findings are dropped here, and checkLayout is not run on this path. A level with
  // overlapping trenches therefore loads, and only the check reports them.
  if (auto fault = firstFatal(findings)) {
    load.fault = std::move(fault);
  } else {
    load.level = std::move(parsed);
  }
  return load;
}

LevelLoad loadLevel(const std::filesystem::path& mapsJson, int campaign, int level) {
  engine::JsonLoad file = engine::loadJsonFile(mapsJson);
  LevelLoad load;
  // A missing file is flagged apart from a faulty one, so the caller can tell the two cases from
  // each other.
  if (file.missing) {
    load.missingFile = true;
    return load;
  }
  if (file.error) {
    load.fault = json_fault(*file.error);
    return load;
  }
  // The value is read without a test, which relies on the missing and error cases having returned
  // above.
  return levelFromDocument(*file.value, engine::shownFileName(mapsJson.filename().string()),
                           campaign, level);
}

std::vector<DataFault> checkLevelDocument(const json& doc, std::string_view fileName,
                                          LevelFileKind kind) {
  std::vector<Finding> findings;
  const Sink sink{std::string(fileName), &findings};
  if (const json* campaigns = findCampaigns(doc, sink)) {
    const bool own = kind == LevelFileKind::kOwnCampaign;
    // The expected number of campaigns depends on the kind of file: exactly one for a player's
    // own, kCampaignCount for the game's. A wrong number is a rule fault, and the campaigns
    // present are checked all the same.
    if (own && campaigns->size() != 1) {
      sink.add(Severity::kRule, "default",
               "holds " + plural(campaigns->size(), "campaign", "campaigns") +
                   "; a campaign of your own is a file of one");
    } else if (!own && campaigns->size() != kCampaignCount) {
      sink.add(Severity::kRule, "default",
               "holds " + plural(campaigns->size(), "campaign", "campaigns") + "; the game has " +
                   std::to_string(kCampaignCount) + " (0 to " + std::to_string(kCampaignCount - 1) +
                   ")");
    }
    for (std::size_t c = 0; c < campaigns->size(); ++c) {
      const json& levels = (*campaigns)[c];
      const Sink campaignSink = sink.at(static_cast<int>(c), -1);
      if (!levels.is_array()) {
        campaignSink.add(Severity::kFatal, "", "must be an array of level objects");
        // Leaves this campaign and goes on with the next, so one bad entry does not hide the
        // faults of the others.
        continue;
      }
      if (levels.empty()) campaignSink.add(Severity::kRule, "", "holds no levels");
      if (levels.size() > kMaxCampaignLevels) {
        campaignSink.add(Severity::kRule, "",
                         "holds " + plural(levels.size(), "level", "levels") + "; a campaign has " +
                             std::to_string(kMaxCampaignLevels) + " at most");
      }
      for (std::size_t l = 0; l < levels.size(); ++l) {
        const Sink levelSink = sink.at(static_cast<int>(c), static_cast<int>(l));
        const LevelData parsed = readLevel(levels[l], levelSink);
        // Runs even when readLevel found fatal faults, on the entries that did pass, so one check
        // lists as much as it can.
        checkLayout(parsed, levelSink);
        // Shown when the campaign is won, so a closing anywhere else would never be read.
        const std::size_t last = std::min(levels.size(), std::size_t{kMaxCampaignLevels}) - 1;
        // Inside this loop there is at least one level, so the subtraction above cannot wrap. In a
        // campaign of 5 levels, last is 4; in one over the limit, it is the last level within
        // kMaxCampaignLevels.
        if (parsed.closing && l != last) {
          levelSink.add(Severity::kRule, "closing",
                        "only the campaign's last level (" + std::to_string(last) +
                            ") has one: it is shown when that level is won");
        }
      }
    }
  }
  std::vector<DataFault> faults;
  for (Finding& finding : findings) faults.push_back(std::move(finding.fault));
  return faults;
}

std::vector<DataFault> checkLevelFile(const std::filesystem::path& mapsJson) {
  const engine::JsonLoad file = engine::loadJsonFile(mapsJson);
  const std::string name = engine::shownFileName(mapsJson.filename().string());
  // A missing file is an ordinary fault here, with -1 for campaign and level so that the text
  // shows just the file name and the message.
  if (file.missing) return {DataFault{name, -1, -1, "", "no such file"}};
  if (file.error) return {json_fault(*file.error)};
  return checkLevelDocument(*file.value, name);
}

std::vector<int> campaignLevelCounts(const json& doc) {
  std::vector<int> counts;
  if (!doc.is_object()) return counts;
  const auto it = doc.find("default");
  if (it == doc.end() || !it->is_array()) return counts;
  for (const json& levels : *it) {
    // A campaign that is not an array counts as 0 instead of being left out, so that the index in
    // the result stays the campaign's number.
    counts.push_back(levels.is_array() ? static_cast<int>(levels.size()) : 0);
  }
  return counts;
}

LevelCounts loadCampaignLevelCounts(const std::filesystem::path& mapsJson) {
  return campaignLevelCounts(engine::loadJsonFile(mapsJson), mapsJson);
}

LevelCounts campaignLevelCounts(const engine::JsonLoad& file,
                                const std::filesystem::path& mapsJson) {
  LevelCounts counts;
  if (file.missing) {
    counts.missingFile = true;
    return counts;
  }
  if (file.error) {
    counts.fault = json_fault(*file.error);
    return counts;
  }
  std::vector<Finding> findings;
  // Run for its verdict alone: it explains why a document has no campaigns, which the plain count
  // below would show as an empty list. Rule findings are not passed on, and faults inside the
  // levels are not looked for.
  if (!findCampaigns(*file.value,
                     Sink{engine::shownFileName(mapsJson.filename().string()), &findings})) {
    counts.fault = firstFatal(findings);
    return counts;
  }
  counts.levelsPerCampaign = campaignLevelCounts(*file.value);
  return counts;
}

// Works on the raw document and passes over anything of the wrong type without a report; the
// faults are for the check to list. Names come out once each, in order of first appearance,
// compared exactly, so two spellings that differ in case are two names.
std::vector<std::string> aiTypesNamedByLevels(const json& doc) {
  std::vector<std::string> names;
  if (!doc.is_object()) return names;
  const auto campaigns = doc.find("default");
  if (campaigns == doc.end() || !campaigns->is_array()) return names;
  for (const json& levels : *campaigns) {
    if (!levels.is_array()) continue;
    for (const json& level : levels) {
      if (!level.is_object()) continue;
      const auto aiType = level.find("aiType");
      if (aiType == level.end() || !aiType->is_string()) continue;
      const std::string& name = aiType->get_ref<const std::string&>();
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  return names;
}

}  // namespace ironmire
