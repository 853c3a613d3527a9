// Every banner the game ships: the guided steps of the tutorial and the tip of every level of
// the shipped maps.json, as (kind, tip) pairs for creating a Tutorial.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/json.hpp"
#include "ui/tutorial.hpp"

namespace testing_support {

inline std::vector<std::pair<int, std::string>> shippedBanners() {
  std::vector<std::pair<int, std::string>> banners;
  for (int kind : {ironmire::Tutorial::kGuided, ironmire::Tutorial::kAdvance,
                   ironmire::Tutorial::kHold, ironmire::Tutorial::kWin})
    banners.emplace_back(kind, std::string());
  const auto load =
      engine::loadJsonFile(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data/maps.json");
  EXPECT_TRUE(load.value) << "the shipped maps.json";
  if (!load.value) return banners;
  const std::size_t guided = banners.size();
  for (const auto& campaign : (*load.value)["default"])
    for (const auto& lvl : campaign)
      if (lvl.contains("tip"))
        banners.emplace_back(ironmire::Tutorial::kTipBanner, lvl["tip"].get<std::string>());
  EXPECT_GT(banners.size(), guided) << "the shipped levels have tips";
  return banners;
}

}  // namespace testing_support
