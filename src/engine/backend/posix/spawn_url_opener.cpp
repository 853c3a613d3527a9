// The desktop opener through posix_spawnp, with a fixed argument list.
#include "engine/backend/posix/spawn_url_opener.hpp"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;

namespace engine {

SpawnUrlOpener::SpawnUrlOpener(std::string program) : program_(std::move(program)) {}

std::string SpawnUrlOpener::defaultProgram() {
#ifdef __APPLE__
  return "open";
#else
  return "xdg-open";
#endif
}

bool SpawnUrlOpener::open(const std::string& url) {
  if (program_.empty()) return false;
  // The address is one argument of its own; the game only passes http and https addresses, so
  // it never reads as an option of the opener.
  std::string program = program_, address = url;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // The opener hands the address on and exits soon; reap it off the game's thread so the
  // frame is not held up and no zombie is left.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace engine
