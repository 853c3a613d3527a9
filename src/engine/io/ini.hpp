// IniFile: one INI file opened for a handful of numeric reads and writes, then closed. Reads
// never fail: a damaged file gives what can be read of it, one that cannot be read at all
// reads as empty. A file not read whole is never replaced: a save first moves it aside. A close
// that writes replaces the file atomically, and only ever a regular file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Keys and sections are matched without regard to case. Values are numbers written in the
// C locale, or short texts. Nothing here throws.
class IniFile {
 public:
  // Larger files are not settings files; they are refused unread.
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;
  // A longer line holds no setting; it is skipped as damaged.
  static constexpr std::size_t kMaxLineBytes = 4096;

  // How the file stood when it was opened.
  enum class Reading {
    Whole,       // read whole, or missing
    Damaged,     // read line by line: some lines were skipped, or it was not UTF-8
    Unreadable,  // exists but nothing of it could be read
    Refused,     // a symbolic link to something other than a regular file: never written
  };

  // A missing file opens as empty: every read gives its fallback and a close() that has
  // something to write creates it. A damaged file (NUL bytes, bytes that are not UTF-8, lines
  // longer than kMaxLineBytes) is read line by line: what parses is kept, the rest skipped;
  // UTF-16 and UTF-32 text is read as such. A file that cannot be read at all (no permission,
  // a folder or FIFO in its place, more than kMaxBytes) opens as empty. Both say why in
  // fault(), and the first close() that writes moves the file aside before it writes the
  // new one (see close()). Symbolic links are followed to a regular file, whose place a save
  // takes while the link stays; a link to anything else, to nothing, or in a loop, is read as
  // empty and never written. A "[" line without its "]" is dropped.
  static IniFile open(const std::filesystem::path& path);

  // The same reading as open() applied to bytes in memory (for checks and fuzzing). Such a
  // file has nowhere to save: close() returns false once anything was written.
  static IniFile fromText(std::string_view bytes);

  // Removes the temporaries left beside `path` (beside its final target when it is a link to a
  // file) by saves that were killed part-way: those named for a process that no longer runs,
  // and any older than an hour. Others' files and the saves of running processes are left
  // alone. Returns how many were removed.
  static int removeStaleTemporaries(const std::filesystem::path& path);

  IniFile(IniFile&&) noexcept;
  IniFile& operator=(IniFile&&) noexcept;
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;
  // Closes if close() has not been called since the last write (a failure goes unreported).
  // A moved-from IniFile may only be destroyed or assigned to.
  ~IniFile();

  // Why an existing file could not be read whole, as a phrase that follows the file's name
  // ("has a line that cannot be read (line 4 holds a NUL byte)"); empty when it was read
  // whole or does not exist.
  const std::string& fault() const;
  Reading reading() const;

  // Why the last close() did not save, as a phrase that follows the file's name ("cannot be
  // saved in its folder (Permission denied)"); empty after a save.
  const std::string& saveFault() const;
  // Where a save moved the file that could not be read whole; empty when none was moved.
  const std::filesystem::path& keptAs() const;

  // The value as a number, or `fallback` when the key is absent or its value is not a finite
  // number (surrounding spaces and one pair of double quotes are allowed).
  double readReal(std::string_view section, std::string_view key, double fallback) const;
  bool hasKey(std::string_view section, std::string_view key) const;
  // The value as text, without surrounding spaces and one pair of double quotes; nullopt when
  // the key is absent.
  std::optional<std::string> readText(std::string_view section, std::string_view key) const;

  // Whole values are written without decimals ("1", "1366"); others with the fewest digits
  // that read back exactly. A value that is not finite is not stored.
  void writeReal(std::string_view section, std::string_view key, double value);
  // Stores text as it is; refused (false, nothing stored) when it holds a line break or NUL.
  bool writeText(std::string_view section, std::string_view key, std::string_view value);

  // The text a save writes now. Reading it back gives the same entries, and later saves add
  // nothing to it (SimpleIni's blank lines around odd comments settle within two more).
  std::string text() const;

  // Saves when anything was written since opening or since the last successful close: the
  // text goes to a temporary file beside the target (named for this process, a count and a
  // random number, so no two writers share one, and made new, never through a link), is
  // flushed to disk and then renamed over it; missing parent directories are created. A file
  // opened damaged or unreadable is first moved to "<name>.damaged-<n>" or
  // "<name>.unreadable-<n>" beside it, the first n free (keptAs()); the new file holds what
  // was read of it and the writes. On failure the old file is left where it was, no temporary
  // is left, saveFault() says why and false is returned. True when there was nothing to save.
  bool close();

  const std::filesystem::path& path() const;

 private:
  struct Impl;
  explicit IniFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
