// Replay files: read whole within bounds, written as head and script.
#include "app/replay_file.hpp"

#include <fstream>
#include <sstream>

#include "engine/io/json.hpp"

namespace ironmire {
namespace fs = std::filesystem;

// Turns a replay's text into a head and events, and back. The head is read first and parseScript
// takes the rest of the same stream; a fault in either gives nothing.
std::optional<Replay> parseReplay(std::istream& in, std::string& error) {
  Replay replay;
  int line = 0;
  auto head = read_replay_head(in, line, error);
  if (!head) return std::nullopt;
  replay.head = std::move(*head);
  auto events = parseScript(in, error, line + 1);
  if (!events) return std::nullopt;
  replay.events = std::move(*events);
  return replay;
}

std::optional<Replay> readReplayFile(const fs::path& file, std::string& error) {
  const std::string shown = engine::shownFileName(file.string());
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (!fs::exists(status)) {
    error = shown + ": file not found";
    return std::nullopt;
  }
  // Tested before the open, which could block on a pipe.
  if (!fs::is_regular_file(status)) {
    error = shown + ": not a file";
    return std::nullopt;
  }
  // A failed size call returns the largest value, so it is refused here too.
  if (fs::file_size(file, ec) > kReplayMaxBytes) {
    error = shown + ": too large to be a replay";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = shown + ": cannot be read";
    return std::nullopt;
  }
  auto replay = parseReplay(in, error);
  if (!replay) error = shown + ": " + error;
  return replay;
}

std::string formatReplay(const Replay& replay) {
  return format_replay_head(replay.head) + formatScript(replay.events);
}

}  // namespace ironmire
