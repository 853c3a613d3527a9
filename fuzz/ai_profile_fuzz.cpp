// Fuzz target: the opponent profile file ai_types.json as the battle reads it (a profile with
// its fallbacks, under the level's gates) and as check-data reads it. Any crash, sanitizer
// report or hang is a fault; so is a chosen profile that leaves the computer nothing to buy,
// or a fault or note that is not one line.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "battle/ai_profile.hpp"
#include "battlefield/ai_profiles_check.hpp"
#include "battlefield/check_data.hpp"
#include "core/battle.hpp"
#include "engine/io/json.hpp"
#include "scratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto path = fuzz_support::writeScratch("ai_types.json", data, size);

  // The names the battle asks for: "default", the shipped levels' kind, and the file's first.
  std::vector<std::string> names = {"default", "infantry"};
  const engine::JsonLoad load = engine::parseJson(text, "ai_types.json");
  if (load.value && load.value->is_object() && !load.value->empty())
    names.push_back(load.value->begin().key());

  ironmire::Battle open, barred;
  barred.allowSniper = barred.allowTank = barred.allowArt = barred.allowElite = 0;
  for (const std::string& name : names)
    for (const ironmire::Battle* gates : {&open, &barred}) {
      std::vector<std::string> notes;
      const ironmire::AiProfile p = ironmire::choose_ai_profile(path, name, *gates, 3, notes);
      if (p.unitWeights.empty()) std::abort();
      for (const std::string& note : notes) fuzz_support::requireOneLine(note);
    }

  if (load.value)
    for (const ironmire::DataFault& f :
         ironmire::checkAiProfileDocument(*load.value, "ai_types.json", names))
      fuzz_support::requireOneLine(f.text());
  // check-data as the command runs it on this one file (the scratch folder as the data
  // folder: no shipped level file to take profile names from).
  std::ostringstream out;
  (void)ironmire::runCheckData({path.string()}, fuzz_support::scratchDir(), out);
  return 0;
}
