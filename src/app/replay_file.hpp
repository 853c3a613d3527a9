// A replay file: the head (shell/replays.hpp) and the battle's input as an input script
// (app/sim_script.hpp), one format for what `sim --input` reads and what a battle recorded.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "app/sim_script.hpp"
#include "shell/replays.hpp"

namespace ironmire {

struct Replay {
  ReplayHead head;
  std::vector<ScriptEvent> events;
};

// Reads a replay. Nothing on a fault, with `error` one line naming the line and the fault.
std::optional<Replay> parseReplay(std::istream& in, std::string& error);
// The same from a file: too large, unreadable or not a regular file are faults too. `error`
// begins with the file's shown name ("x.replay: line 3: ...").
std::optional<Replay> readReplayFile(const std::filesystem::path& file, std::string& error);
std::string formatReplay(const Replay& replay);

}  // namespace ironmire
