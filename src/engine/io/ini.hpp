// IniFile: one INI file opened for a handful of numeric reads and writes, then closed. Reads
// never fail (a bad file reads as empty); a file that exists but cannot be read whole is never
// replaced unless the caller says so; a close that writes replaces the file atomically.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Keys and sections are matched without regard to case. Values are numbers written in the
// C locale. Nothing here throws.
class IniFile {
 public:
  // Larger files are not settings files; they are refused unread.
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

  // A missing file opens as empty: every read gives its fallback and a close() that has
  // something to write creates it. A file that exists but cannot be read whole (no permission,
  // not a regular file, a NUL byte, UTF-16 or UTF-32 text, more than kMaxBytes) opens as empty
  // too, with fault() saying why, and close() leaves it exactly as it is unless
  // replaceUnreadable() was called. Symbolic links are followed: a save replaces the link's
  // target and the link stays. Other bytes are taken as they are (text that is not UTF-8
  // included) and kept by a save; a section header without its "]" is dropped.
  static IniFile open(const std::filesystem::path& path);

  // The same reading as open() applied to bytes in memory (for checks and fuzzing). Such a
  // file has nowhere to save: close() returns false once anything was written.
  static IniFile fromText(std::string_view bytes);

  // Removes the temporaries left beside `path` (beside its final target when it is a link) by
  // saves that were killed part-way: those named for a process that no longer runs, and any
  // older than an hour. Others' files and the saves of running processes are left alone.
  // Returns how many were removed.
  static int removeStaleTemporaries(const std::filesystem::path& path);

  IniFile(IniFile&&) noexcept;
  IniFile& operator=(IniFile&&) noexcept;
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;
  // Closes if close() has not been called since the last write (a failure goes unreported).
  // A moved-from IniFile may only be destroyed or assigned to.
  ~IniFile();

  // Why an existing file could not be read whole, as a phrase that follows the file's name
  // ("holds a NUL byte at byte 12"); empty when it was read whole or does not exist.
  const std::string& fault() const;

  // The write about to be made is the player's own choice: close() may then replace a file
  // that could not be read (losing what it held). Without this such a file is never replaced.
  void replaceUnreadable();

  // The value as a number, or `fallback` when the key is absent or its value is not a finite
  // number (surrounding spaces and one pair of double quotes are allowed).
  double readReal(std::string_view section, std::string_view key, double fallback) const;
  bool hasKey(std::string_view section, std::string_view key) const;

  // Whole values are written without decimals ("1", "1366"); others with the fewest digits
  // that read back exactly. A value that is not finite is not stored.
  void writeReal(std::string_view section, std::string_view key, double value);

  // The text a save writes now. Reading it back gives the same entries, and later saves add
  // nothing to it (SimpleIni's blank lines around odd comments settle within two more).
  std::string text() const;

  // Saves when anything was written since opening or since the last successful close: the
  // text goes to a temporary file beside the target (named for this process, a count and a
  // random number, so no two writers share one), is flushed to disk and then renamed over it;
  // missing parent directories are created. On failure, or when the file could not be read
  // and replaceUnreadable() was not called, the old file is left as it was, no temporary is
  // left and false is returned. True when there was nothing to save.
  bool close();

  const std::filesystem::path& path() const;

 private:
  struct Impl;
  explicit IniFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
