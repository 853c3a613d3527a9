// IniFile: one INI file opened for a handful of numeric reads and writes, then closed. Reads
// never fail (a bad file reads as empty); a close that writes replaces the file atomically.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace engine {

// Keys and sections are matched without regard to case. Values are numbers written in the
// C locale. Nothing here throws.
class IniFile {
 public:
  // A missing, unreadable or undecodable file opens as empty: every read gives its fallback.
  // A later close() that has something to write replaces such a file.
  static IniFile open(const std::filesystem::path& path);

  IniFile(IniFile&&) noexcept;
  IniFile& operator=(IniFile&&) noexcept;
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;
  // Closes if close() has not been called since the last write (a failure goes unreported).
  // A moved-from IniFile may only be destroyed or assigned to.
  ~IniFile();

  // The value as a number, or `fallback` when the key is absent or its value is not a finite
  // number (surrounding spaces and one pair of double quotes are allowed).
  double readReal(std::string_view section, std::string_view key, double fallback) const;
  bool hasKey(std::string_view section, std::string_view key) const;

  // Whole values are written without decimals ("1", "1366"); others with the fewest digits
  // that read back exactly. A value that is not finite is not stored.
  void writeReal(std::string_view section, std::string_view key, double value);

  // Saves when anything was written since opening or since the last successful close: the
  // text goes to a temporary file beside the target, is flushed to disk and then renamed over
  // it; missing parent directories are created. On failure the old file is left as it was,
  // the temporary is removed and false is returned. True when there was nothing to save.
  bool close();

  const std::filesystem::path& path() const;

 private:
  struct Impl;
  explicit IniFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
