// The command line of the ironmire executable.
#pragma once

#include <optional>
#include <string>

namespace ironmire {

struct AppOptions {
  std::optional<std::string> saveDir;
  std::optional<std::string> dataDir;
  bool phone = false;
};

}  // namespace ironmire
