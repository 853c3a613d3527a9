// The state of a running game as one JSON object: what headless runs dump for tests, balance
// runs and bug reports. Fields are named as in the game; a field is present only once the game
// has it. Also the log of the messages shown since the previous dump.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace ironmire {

class Ironmire;

// `messages` and `sounds`: the texts shown and the sounds started since the previous dump.
nlohmann::json dumpState(const Ironmire& game, long step, const std::vector<std::string>& sounds,
                         const std::vector<std::string>& messages = {});

// The texts of the messages that appeared on screen (the mission title, announcements and
// floating texts), in order, gathered by looking at the scene after each step. Every message
// stays on screen for a second or more, so a look after every step sees each one; only one
// made in the very step that leaves the scene is never seen. Within one step, titles come
// first, then announcements, then floating texts, each kind in the order it was made.
class MessageLog {
 public:
  // After the scene's start and after every step.
  void observe(const engine::Scene& scene);
  // The texts seen since the last take, oldest first.
  std::vector<std::string> take();

 private:
  const engine::Scene* scene_ = nullptr;
  std::uint64_t sceneStep_ = 0;
  std::vector<std::uint64_t> live_;  // ids of the messages alive at the last look, sorted
  std::vector<std::uint64_t> next_;
  std::vector<std::string> texts_;
};

}  // namespace ironmire
