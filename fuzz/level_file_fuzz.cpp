// Fuzz target: the level file maps.json as the battle, the menu and check-data read it, and as
// a campaign of the player's own (a file of one campaign in levels/). Any
// crash, sanitizer report or hang is a fault; so is a fault line that is not one line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "battlefield/level_file.hpp"
#include "engine/io/json.hpp"
#include "scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const engine::JsonLoad load = engine::parseJson(text, "maps.json");
  if (!load.value) {
    if (load.error) fuzz_support::requireOneLine(load.error->text());
    return 0;
  }
  const nlohmann::json& doc = *load.value;
  // The battle's read of a few levels, including ones the file may lack.
  for (const auto& [campaign, level] : {std::pair{0, 0}, {0, 1}, {1, 2}, {4, 0}, {7, 3}}) {
    const ironmire::LevelLoad got = ironmire::levelFromDocument(doc, "maps.json", campaign, level);
    if (got.fault) fuzz_support::requireOneLine(got.fault->text());
  }
  (void)ironmire::campaignLevelCounts(doc);  // the menu
  for (const ironmire::DataFault& fault : ironmire::checkLevelDocument(doc, "maps.json"))
    fuzz_support::requireOneLine(fault.text());
  for (const ironmire::DataFault& fault :
       ironmire::checkLevelDocument(doc, "mine.json", ironmire::LevelFileKind::kOwnCampaign))
    fuzz_support::requireOneLine(fault.text());
  (void)ironmire::aiTypesNamedByLevels(doc);
  return 0;
}
