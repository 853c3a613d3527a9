// Input script parsing. Numbers are read in the C locale whatever the process's locale, and
// checked against the script's bounds before they are converted to whole numbers.
#include "app/sim_script.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <sstream>

#include "engine/io/json.hpp"

namespace ironmire {
namespace {

// Turns script text into a list of events ordered by step, and writes such a list back as text.
// parseScript takes each line word by word from one stream, and the number readers draw on that
// same stream, so each word read moves the line on to its next argument. The first fault ends the
// parse with a message and no events. formatScript has to spell each kind and its arguments the
// way parseScript reads them, so a change to one needs its match in the other.
enum class Number { kOk, kMissing, kBad };

// One word as a finite real number ("12", "-3.5", "1e3"); "inf", "nan" and values beyond a
// double are bad.
Number readReal(std::istringstream& in, double& out) {
  std::string word;
  if (!(in >> word)) return Number::kMissing;
  const char* first = word.data();
  const char* last = word.data() + word.size();
  // A lone "+" leaves nothing to read and comes out as kBad.
  if (first != last && *first == '+') ++first;  // from_chars takes no plus sign
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // from_chars stops at the first character it cannot use, so "12px" yields 12 with `end` short of
  // `last` and is refused. It also accepts "inf" and "nan", which only the isfinite test turns
  // away.
  if (ec != std::errc{} || end != last || first == last || !std::isfinite(value))
    return Number::kBad;
  // Written on success only, so a missing or bad word leaves the caller's default in place.
  out = value;
  return Number::kOk;
}

// A whole number from `low` to `high`; the range is checked on the real value, so the
// conversion below never sees a value a long cannot hold.
Number readWhole(std::istringstream& in, long low, long high, long& out) {
  double v = 0;
  if (const Number n = readReal(in, v); n != Number::kOk) return n;
  // "1e3" passes as 1000, while "2.5" differs from its floor and fails.
  if (v != std::floor(v) || v < static_cast<double>(low) || v > static_cast<double>(high))
    return Number::kBad;
  out = static_cast<long>(v);
  return Number::kOk;
}

// The characters of a word of the script that a fault quotes.
constexpr std::size_t kShownWordChars = 32;

}  // namespace

std::optional<std::vector<ScriptEvent>> parseScript(std::istream& in, std::string& error,
                                                    int firstLine) {
  std::vector<ScriptEvent> events;
  std::string text;
  // One below the first number, because the loop counts up before using it: a firstLine of 5
  // starts at 4 and the first line read becomes 5. Anything under 1 counts as 1.
  int lineNo = std::max(firstLine, 1) - 1;
  while (std::getline(in, text)) {
    // Tested before the increment, since overflowing a signed int is undefined.
    if (lineNo == INT_MAX) {
      error = "the script has more lines than can be counted";
      return std::nullopt;
    }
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
    // The first word has already left `line` in the test for a blank one, so it gets a stream of
    // its own for readWhole.
    std::istringstream stepIn(first);
    if (readWhole(stepIn, 1, kScriptMaxStep, e.step) != Number::kOk)
      return fail("the step must be a whole number from 1 to " + std::to_string(kScriptMaxStep));
    std::string event;
    if (!(line >> event)) return fail("an event is missing after the step");
    if (event == "key" || event == "hold" || event == "down" || event == "up") {
      std::string name;
      if (!(line >> name)) return fail("a key name is missing");
      e.key = engine::keyFromName(name);
      if (e.key == engine::Key::None)
        return fail("unknown key " + engine::quotedForMessage(name, kShownWordChars));
      e.kind = event == "key"    ? ScriptEvent::Kind::Key
               : event == "hold" ? ScriptEvent::Kind::Hold
               : event == "down" ? ScriptEvent::Kind::Down
                                 : ScriptEvent::Kind::Up;
      // Only a hold reads a length; after the other key events a number is left over and refused
      // as an unexpected word.
      if (e.kind == ScriptEvent::Kind::Hold &&
          readWhole(line, 1, kScriptMaxStep, e.holdSteps) != Number::kOk)
        return fail("hold needs a number of steps from 1 to " + std::to_string(kScriptMaxStep));
    } else if (event == "click" || event == "press" || event == "release" || event == "move") {
      // X alone may be absent, and then Y is not looked for. "click 5" has its X but no Y, so it
      // fails.
      for (double* coord : {&e.x, &e.y}) {
        const Number n = readReal(line, *coord);
        // A button's part alone acts where the pointer is; a move needs its place.
        if (n == Number::kMissing && coord == &e.x && event != "move") {
          e.placed = false;
          break;
        }
        if (n == Number::kMissing) return fail(event + " needs X Y");
        if (n == Number::kBad || std::fabs(*coord) > kScriptMaxCoordPx)
          return fail(event + ": X and Y must be numbers from -100000 to 100000");
      }
      e.kind = event == "click"     ? ScriptEvent::Kind::Click
               : event == "press"   ? ScriptEvent::Kind::Press
               : event == "release" ? ScriptEvent::Kind::Release
                                    : ScriptEvent::Kind::Move;
    } else if (event == "wheel") {
      std::string dir;
      line >> dir;
      if (dir == "up")
        e.kind = ScriptEvent::Kind::WheelUp;
      else if (dir == "down")
        e.kind = ScriptEvent::Kind::WheelDown;
      else
        return fail("wheel needs up or down");
    } else if (event == "padstep") {
      // Zero lies inside the range readWhole accepts, so it is refused separately.
      if (readWhole(line, -kScriptMaxPadSteps, kScriptMaxPadSteps, e.holdSteps) != Number::kOk ||
          e.holdSteps == 0)
        return fail("padstep needs a number of steps from -1000 to 1000, not 0");
      e.kind = ScriptEvent::Kind::PadStep;
    } else if (event == "padback") {
      if (readWhole(line, 1, kScriptMaxPadSteps, e.holdSteps) != Number::kOk)
        return fail("padback needs a number of presses from 1 to 1000");
      e.kind = ScriptEvent::Kind::PadBack;
    } else if (event == "trench") {
      // Read as a long and narrowed below; the INT_MAX limit keeps that cast exact.
      long index = 0;
      if (readWhole(line, 0, INT_MAX, index) != Number::kOk)
        return fail("trench needs an index from 0 to " + std::to_string(INT_MAX));
      e.kind = ScriptEvent::Kind::Trench;
      e.trench = static_cast<int>(index);
    } else {
      return fail("unknown event " + engine::quotedForMessage(event, kShownWordChars));
    }
    std::string extra;
    // Whatever the event did not consume is a fault: "10 click 5 6 7" stops at the 7.
    if (line >> extra)
      return fail("unexpected " + engine::quotedForMessage(extra, kShownWordChars));
    events.push_back(e);
  }
  // Lines may come in any order of steps. A plain sort could swap a "down" and an "up" given for
  // the same step, which changes what the input does.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.step < b.step; });
  return events;
}

std::string formatScript(const std::vector<ScriptEvent>& events) {
  std::string out;
  // The shortest form of a double takes at most 24 characters, so 32 hold any value.
  char number[32];
  auto real = [&](double v) {
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // in any locale. It adds no terminating zero, hence the append by length.
    const auto r = std::to_chars(number, number + sizeof number, v);
    out.append(number, r.ptr);
  };
  using K = ScriptEvent::Kind;
  for (const ScriptEvent& e : events) {
    out += std::to_string(e.step);
    switch (e.kind) {
      case K::Key:
      case K::Hold:
      case K::Down:
      case K::Up:
        out += e.kind == K::Key    ? " key "
               : e.kind == K::Hold ? " hold "
               : e.kind == K::Down ? " down "
                                   : " up ";
        out += engine::keyName(e.key);
        if (e.kind == K::Hold) out += " " + std::to_string(e.holdSteps);
        break;
      case K::Click:
      case K::Press:
      case K::Release:
      case K::Move:
        out += e.kind == K::Click     ? " click"
               : e.kind == K::Press   ? " press"
               : e.kind == K::Release ? " release"
                                      : " move";
        // An unplaced click becomes just "30 click", which the parser reads back as unplaced. A
        // move keeps its point whatever `placed` says, because the parser refuses one without it.
        if (!e.placed && e.kind != K::Move) break;
        out += " ";
        real(e.x);
        out += " ";
        real(e.y);
        break;
      case K::WheelUp:
        out += " wheel up";
        break;
      case K::WheelDown:
        out += " wheel down";
        break;
      case K::Trench:
        out += " trench " + std::to_string(e.trench);
        break;
      case K::PadStep:
        out += " padstep " + std::to_string(e.holdSteps);
        break;
      case K::PadBack:
        out += " padback " + std::to_string(e.holdSteps);
        break;
    }
    out += "\n";
  }
  return out;
}

}  // namespace ironmire
