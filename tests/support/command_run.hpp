// Runs a command line as a shell would and keeps what it printed (standard error folded into
// the output) and how it ended; for the tests that start the game's own binary.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testing_support {

struct CommandRun {
  int status;  // the exit status; -1 when it did not exit
  std::string out;
};

inline CommandRun shell(const std::string& line) {
  CommandRun r{-1, {}};
  FILE* p = popen((line + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// The game's binary with `args`.
inline CommandRun ironmire(const std::string& args) {
  return shell(std::string(IRONMIRE_BINARY) + " " + args);
}

}  // namespace testing_support
