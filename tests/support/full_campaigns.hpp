// A stand-in for the full level file while the shipped one holds fewer than 25 levels a
// campaign: each shipped campaign's levels repeated, in their order, up to 25, each campaign's
// closing words on its 25th level only. Every level is a shipped level as it stands, so the
// stand-in keeps the shipped file's format; a test holds it to the file's check.
#pragma once

#include <filesystem>
#include <string>

#include "battlefield/level_file.hpp"
#include "engine/io/json.hpp"

namespace testing_support {

inline nlohmann::json fullCampaignsFromShipped() {
  const auto load =
      engine::loadJsonFile(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data/maps.json");
  nlohmann::json doc = {{"default", nlohmann::json::array()}};
  if (!load.value) return doc;
  for (const auto& shipped : (*load.value)["default"]) {
    nlohmann::json campaign = nlohmann::json::array();
    nlohmann::json closing;
    for (const auto& level : shipped)
      if (level.contains("closing")) closing = level["closing"];
    for (int i = 0; i < ironmire::kMaxCampaignLevels && !shipped.empty(); ++i) {
      nlohmann::json level = shipped[static_cast<std::size_t>(i) % shipped.size()];
      level.erase("closing");
      if (i > 0) level.erase("tutorial");  // the guided tutorial opens the first campaign only
      campaign.push_back(level);
    }
    if (!closing.is_null() && !campaign.empty()) campaign.back()["closing"] = closing;
    doc["default"].push_back(campaign);
  }
  return doc;
}

}  // namespace testing_support
