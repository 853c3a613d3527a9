// SpawnUrlOpener: the desktop's opener (xdg-open on Linux, open on macOS) started directly
// with the address as its one argument: no shell reads the address, so nothing in it is run.
#pragma once

#include <string>

#include "engine/io/url_opener.hpp"

namespace engine {

class SpawnUrlOpener final : public UrlOpener {
 public:
  // `program` is looked up on PATH; the default is the platform's opener.
  explicit SpawnUrlOpener(std::string program = defaultProgram());

  // Starts `program url`; the child is reaped in the background. False when the program could
  // not be started (not found, not runnable).
  bool open(const std::string& url) override;

  static std::string defaultProgram();

 private:
  std::string program_;
};

}  // namespace engine
