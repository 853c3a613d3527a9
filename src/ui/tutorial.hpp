// Tutorial: the guided tutorial (kind 0) or the level's tip banner (kind 7), placed by the
// level builder. The banner's text is the level's tip; "#" breaks its lines.
#pragma once

#include <string>

#include "engine/core/instance.hpp"

namespace ironmire {

class Tutorial final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"Tutorial"};
  enum Kind { kGuided = 0, kTipBanner = 7 };

  Tutorial(int tutorialKind, std::string bannerText)
      : kind(tutorialKind), text(std::move(bannerText)) {}

  int kind;
  std::string text;
};

}  // namespace ironmire
