// UrlOpener: hands a web address to whatever the desktop opens such addresses with. The game
// decides which addresses are allowed; an opener only starts the program. The default opener
// opens nothing, so headless runs and tests never start a browser.
#pragma once

#include <string>

namespace engine {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Starts the opener on `url` without waiting for it. False when nothing could be started.
  virtual bool open(const std::string& url) = 0;
};

// Opens nothing and says so.
class NoUrlOpener final : public UrlOpener {
 public:
  bool open(const std::string&) override { return false; }
};

}  // namespace engine
