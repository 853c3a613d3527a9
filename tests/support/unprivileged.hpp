// Runs a piece of a test as a user whom a missing read or write permission binds: this process,
// or when it is root a child process that gives up root, as root reads and writes every file.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

namespace testing_support {

constexpr uid_t kNobody = 65534;

// Runs `session` in a child of this root process that has become nobody. Nothing when the child
// could not give up root or `stillAllowed` holds for nobody too, else what `session` returned.
inline std::optional<bool> runAsNobody(const std::function<bool()>& stillAllowed,
                                       const std::function<bool()>& session) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
        stillAllowed()) {
      ::_exit(77);
    }
    const bool ok = session();
    std::fflush(nullptr);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) == 77) {
    return std::nullopt;
  }
  return WEXITSTATUS(status) == 0;
}

// Runs `session` so that `file` (with its read permission taken away by the caller) cannot be
// read: in this process, or as root in a child that becomes nobody, to whom `file` and its
// folder are given. Nothing when neither can be arranged, else what `session` returned.
inline std::optional<bool> runUnableToRead(const std::filesystem::path& file,
                                           const std::function<bool()>& session) {
  const auto readable = [&] { return ::access(file.c_str(), R_OK) == 0; };
  if (::geteuid() != 0) return readable() ? std::nullopt : std::optional<bool>(session());
  if (::chown(file.parent_path().c_str(), kNobody, kNobody) != 0 ||
      ::lchown(file.c_str(), kNobody, kNobody) != 0) {
    return std::nullopt;
  }
  return runAsNobody(readable, session);
}

// Runs `session` so that the folder `dir` (with its write permission taken away by the caller)
// cannot be written: in this process, or as root in a child that becomes nobody. Nothing when
// neither can be arranged, else what `session` returned.
inline std::optional<bool> runUnableToWrite(const std::filesystem::path& dir,
                                            const std::function<bool()>& session) {
  const auto writable = [&] { return ::access(dir.c_str(), W_OK) == 0; };
  if (::geteuid() != 0) return writable() ? std::nullopt : std::optional<bool>(session());
  return runAsNobody(writable, session);
}

}  // namespace testing_support
