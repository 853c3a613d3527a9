// Input script parsing.
#include "app/sim_script.hpp"

#include <algorithm>
#include <sstream>

namespace ironmire {
namespace {

bool readNumber(std::istringstream& in, double& out) {
  std::string word;
  if (!(in >> word)) return false;
  try {
    std::size_t used = 0;
    out = std::stod(word, &used);
    return used == word.size();
  } catch (...) {
    return false;
  }
}

bool readWhole(std::istringstream& in, long& out) {
  double v;
  if (!readNumber(in, v) || v != static_cast<double>(static_cast<long>(v))) return false;
  out = static_cast<long>(v);
  return true;
}

}  // namespace

std::optional<std::vector<ScriptEvent>> parseScript(std::istream& in, std::string& error) {
  std::vector<ScriptEvent> events;
  std::string text;
  int lineNo = 0;
  while (std::getline(in, text)) {
    ++lineNo;
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream line(text);
    ScriptEvent e;
    e.line = lineNo;
    std::string first;
    if (!(line >> first)) continue;  // blank or comment
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(lineNo) + ": " + what;
      return std::nullopt;
    };
    std::istringstream stepIn(first);
    if (!readWhole(stepIn, e.step) || e.step < 1) return fail("the step must be a whole number from 1");
    std::string event;
    if (!(line >> event)) return fail("an event is missing after the step");
    if (event == "key" || event == "hold") {
      std::string name;
      if (!(line >> name)) return fail("a key name is missing");
      e.key = engine::keyFromName(name);
      if (e.key == engine::Key::None) return fail("unknown key '" + name + "'");
      e.kind = event == "key" ? ScriptEvent::Kind::Key : ScriptEvent::Kind::Hold;
      if (e.kind == ScriptEvent::Kind::Hold && (!readWhole(line, e.holdSteps) || e.holdSteps < 1))
        return fail("hold needs a number of steps from 1");
    } else if (event == "click" || event == "press" || event == "release" || event == "move") {
      if (!readNumber(line, e.x) || !readNumber(line, e.y)) return fail(event + " needs X Y");
      e.kind = event == "click"     ? ScriptEvent::Kind::Click
               : event == "press"   ? ScriptEvent::Kind::Press
               : event == "release" ? ScriptEvent::Kind::Release
                                    : ScriptEvent::Kind::Move;
    } else if (event == "wheel") {
      std::string dir;
      line >> dir;
      if (dir == "up") e.kind = ScriptEvent::Kind::WheelUp;
      else if (dir == "down") e.kind = ScriptEvent::Kind::WheelDown;
      else return fail("wheel needs up or down");
    } else if (event == "trench") {
      long index;
      if (!readWhole(line, index) || index < 0) return fail("trench needs an index from 0");
      e.kind = ScriptEvent::Kind::Trench;
      e.trench = static_cast<int>(index);
    } else {
      return fail("unknown event '" + event + "'");
    }
    std::string extra;
    if (line >> extra) return fail("unexpected '" + extra + "'");
    events.push_back(e);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.step < b.step; });
  return events;
}

}  // namespace ironmire
