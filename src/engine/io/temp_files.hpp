// Temporaries of atomic saves: made new beside their target, never through a link, and named
// for their writer, so that those a killed save left can be told from those of a save running
// now and removed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct TempFile {
  int fd = -1;  // open for writing; the caller closes it
  std::filesystem::path path;
};

// A new file in `dir` named `prefix` + pid "-" count "-" random hex: the pid keeps running
// writers apart, the count the writes of one process, the random part writers that share a pid
// (two containers, one folder). O_EXCL with O_NOFOLLOW refuses anything already at the name, a
// leftover or a planted link alike. Nothing, with `error` set to the errno, when none can be
// made.
std::optional<TempFile> createTempFile(const std::filesystem::path& dir, const std::string& prefix,
                                       int& error);

// Removes the regular files of `dir` that `pidAt` takes for temporaries (it returns where the
// writer's pid begins in the name, or nothing) and that a killed write left: those of a pid
// that no longer runs, and any older than an hour. Returns how many were removed.
int removeStaleTempFiles(const std::filesystem::path& dir,
                         const std::function<std::optional<std::size_t>(std::string_view)>& pidAt);

// Saves `text` as `target` whole or not at all: written to a new temporary beside it (named
// `tempPrefix` + the parts createTempFile adds, so never through a link), flushed to disk and
// renamed over `target` (a link at that name is replaced, not followed). `mode` is the new
// file's permission bits, 0 for 0644 less the umask. Returns "" or why the save failed, as a
// phrase that follows the file's name ("cannot be saved (No space left on device)"); then no
// temporary is left and whatever was at `target` is untouched. The folder must exist.
std::string replaceFileAtomically(const std::filesystem::path& target, std::string_view text,
                                  const std::string& tempPrefix, unsigned mode = 0);

// Writes all `size` bytes to `fd`, again after an interrupted call; false once a write fails or
// writes nothing.
bool writeAll(int fd, const void* data, std::size_t size);

}  // namespace engine
