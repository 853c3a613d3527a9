// Reading the computer's profile, with its fallbacks.
#include "battle/ai_profile.hpp"

#include <optional>

#include "battlefield/ai_profiles_check.hpp"
#include "engine/io/json.hpp"
#include "units/unit_catalogue.hpp"

namespace ironmire {
namespace {

using nlohmann::json;

std::optional<AiProfile> fromJson(const json& doc, const std::string& name, const std::string& file,
                                  const Battle& gates, int campaign,
                                  std::vector<std::string>& notes) {
  const auto it = doc.find(name);
  if (it == doc.end()) {
    notes.push_back(file + ": no profile " + quotedForFault(name));
    return std::nullopt;
  }
  // Unknown keys are ignored and the seconds clamped by the commander; only what leaves no
  // number to play refuses the profile.
  const auto faults = aiProfileFaultsThatStopPlay(*it, file, name);
  if (!faults.empty()) {
    notes.push_back(faults.front().text());
    return std::nullopt;
  }
  AiProfile p;
  p.name = name;
  p.rallyWait = it->at("rallyWait").get<double>();
  p.timeout = it->at("timeout").get<double>();
  if (const auto first = it->find("firstRally"); first != it->end())
    p.firstRally = first->get<double>();
  // In the catalogue's order. A kind admitted only from a later campaign keeps its weight: the
  // commander buys a soldier for it.
  for (const UnitRow& row : kUnitCatalogue) {
    if (!row.factory || admitted(row, gates, campaign) == Admission::kBarred) continue;
    const int n = it->at(std::string(row.profileKey)).get<int>();
    for (int i = 0; i < n; ++i) p.unitWeights.push_back(row.code);
  }
  if (p.unitWeights.empty()) {
    notes.push_back(file + ": profile " + quotedForFault(name) + " admits no unit on this level");
    return std::nullopt;
  }
  return p;
}

}  // namespace

AiProfile choose_ai_profile(const std::filesystem::path& aiTypesJson, const std::string& name,
                            const Battle& gates, int campaign, std::vector<std::string>& notes) {
  const std::string file = engine::shownFileName(aiTypesJson.filename().string());
  const engine::JsonLoad load = engine::loadJsonFile(aiTypesJson);
  if (load.missing)
    notes.push_back(file + ": no such file");
  else if (load.error)
    notes.push_back(load.error->text());
  else if (!load.value->is_object())
    notes.push_back(file + ": must be an object of profiles");
  if (load.value && load.value->is_object()) {
    if (auto p = fromJson(*load.value, name, file, gates, campaign, notes)) return *p;
    if (name != "default") {
      if (auto p = fromJson(*load.value, "default", file, gates, campaign, notes)) {
        notes.push_back("the computer plays the \"default\" profile instead of " +
                        quotedForFault(name));
        return *p;
      }
    }
  }
  AiProfile soldiers;
  soldiers.name = "soldiers only";
  soldiers.unitWeights = {1};
  notes.push_back("the computer buys soldiers only");
  return soldiers;
}

}  // namespace ironmire
