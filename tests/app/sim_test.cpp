// The headless battle command as tools use it: exit codes, one-line faults, scripted input,
// and the same dump for the same seed and script.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_run.hpp"
#include "support/temp_dir.hpp"
#include "units/unit_catalogue.hpp"

namespace {

using testing_support::TempDir;

using testing_support::CommandRun;
using testing_support::ironmire;
using testing_support::shell;

// A scratch folder for a test's files, with its own save folder for the runs.
struct Scratch {
  TempDir dir{"ironmire-sim"};
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    return dir.write(name, text);
  }
  std::string saveDir() const { return " --save-dir " + (dir.path() / "save").string(); }
};

TEST(SimCommand, FaultsExitTwoWithOneLine) {
  const Scratch tmp;
  const auto maps =
      tmp.write("one.json", R"({"default": [[{"name": "A", "width": 40, "trenches": []}]]})");
  const auto bad = tmp.write("bad.json", "{\"default\": [[{\"name\": ");
  struct Case {
    std::string args, says;
  };
  for (const Case& c :
       {Case{"--maps " + maps.string() + " --level 7", "campaign 0 has 1 level, level 7 asked"},
        Case{"--maps " + bad.string(), "bad.json"},
        Case{"--maps /no/such/maps.json", "file not found"}, Case{"--difficulty 9", "--difficulty"},
        // (a missing level file behind it, so that a run that took the steps ends at once)
        Case{"--steps 1000000001 --maps /no/such/maps.json",
             "--steps must be a whole number from 0 to 1000000000"},
        Case{"--steps -1", "--steps must be a whole number from 0 to 1000000000"},
        Case{"--view 12x", "--view"}, Case{"--frobnicate", "frobnicate"}}) {
    const CommandRun r = ironmire("sim " + c.args + tmp.saveDir());
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
}

// `--view` is the window: under the default "auto" its view is zoomed to at least 720 px high,
// in battle and in the menu, and the dump says the view and its scale.
TEST(SimCommand, TheViewOfAWindowAndItsScaleAreInTheDump) {
  struct Case {
    std::string args;
    int w, h;
    double scale;
  };
  for (const Case& c :
       {Case{"--view 1920x1080", 1280, 720, 1.5}, Case{"--view 2560x1440 --menu", 1280, 720, 2},
        Case{"--view 1366x768", 1366, 768, 1}}) {
    const Scratch tmp;
    const CommandRun r = ironmire("sim --steps 0 --dump - " + c.args + tmp.saveDir());
    ASSERT_EQ(r.status, 0) << r.out;
    const auto state = nlohmann::json::parse(r.out);
    EXPECT_EQ(state["view"]["w"], c.w) << c.args;
    EXPECT_EQ(state["view"]["h"], c.h) << c.args;
    EXPECT_EQ(state["view"]["scale"], c.scale) << c.args;
  }
}

TEST(SimCommand, StepsZeroDumpsTheStartedBattle) {
  const Scratch tmp;
  const CommandRun r = ironmire("sim --steps 0 --dump -" + tmp.saveDir());
  ASSERT_EQ(r.status, 0) << r.out;
  const auto state = nlohmann::json::parse(r.out);
  EXPECT_EQ(state["scene"], "battle");
  EXPECT_EQ(state["step"], 0);
  EXPECT_EQ(state["PGold"], 250) << "500, less the drill ground's 250";
  EXPECT_EQ(state["trenches"].front()["x"], -132);
  EXPECT_EQ(state["DifName"], "Normal");
  // The level's title is the first message, shown as the battle opens.
  ASSERT_EQ(state["messages"].size(), 1u) << state["messages"];
  EXPECT_EQ(state["messages"][0], state["levelName"]);
  // Labels as the buttons draw them, the prices the catalogue's from the battle's start on,
  // before any step has run and any frame been drawn.
  std::map<std::string, std::string> labels;
  for (const auto& b : state["buttons"])
    labels[b["purpose"].is_string() ? b["purpose"].get<std::string>() : b["purpose"].dump()] =
        b["label"].get<std::string>();
  int priced = 0;
  for (const ironmire::UnitRow& row : ironmire::kUnitCatalogue) {
    const auto at = labels.find(std::to_string(row.code));
    if (at == labels.end()) continue;
    ++priced;
    EXPECT_EQ(at->second, "$" + std::to_string(static_cast<long long>(row.price))) << row.unit;
  }
  EXPECT_GE(priced, 2) << "the first level's wide row has its unit buttons";
  EXPECT_EQ(labels["1"], "$50");
  EXPECT_EQ(labels["advance"], "");
  EXPECT_EQ(labels["resume"], "Resume");
  EXPECT_EQ(labels["quit"], "Quit");
  EXPECT_EQ(labels["finishGame"], "Menu");
  EXPECT_EQ(labels["nextLevel"], "Restart") << "undecided, so not yet a win";
  EXPECT_EQ(labels["sfx"], "Sound: ");
}

TEST(SimCommand, DumpsListTheCampsAndSitesWhereTheLevelPlacedThem) {
  // The last snow level has every kind; a roost facing left still reports its level block.
  const Scratch tmp;
  const CommandRun r = ironmire("sim --campaign 4 --level 24 --steps 1 --dump -" + tmp.saveDir());
  ASSERT_EQ(r.status, 0) << r.out;
  const auto state = nlohmann::json::parse(r.out);
  std::map<std::string, std::vector<double>> camps, sites;
  for (const auto& c : state["camps"]) {
    EXPECT_EQ(c["owner"], 0);
    camps[c["type"].get<std::string>()].push_back(c["x"].get<double>() / 32);
  }
  for (const auto& b : state["buildables"]) {
    EXPECT_EQ(b["const"], 0);
    EXPECT_EQ(b["built"], 0);
    EXPECT_EQ(b["owner"], 0);
    sites[b["type"].get<std::string>()].push_back(b["x"].get<double>() / 32);
  }
  using Blocks = std::vector<double>;
  EXPECT_EQ(camps["Barracks"], (Blocks{19, 53, 146, 180}));
  EXPECT_EQ(camps["Factory"], (Blocks{29, 170}));
  EXPECT_EQ(camps["Farm"], (Blocks{43, 156}));
  EXPECT_EQ(sites["MortarRoost"], (Blocks{63, 136}));
  EXPECT_EQ(sites["GunRoost"], (Blocks{78, 121}));
  EXPECT_EQ(sites["BrokenTrench"], (Blocks{76, 122}));
}

// The script refuses what it cannot mean, naming the line, and exits 2 with one line; numbers
// at the bounds are taken.
TEST(SimCommand, ScriptRefusesNumbersOutOfBoundsInsteadOfWrapping) {
  const Scratch tmp;
  struct Case {
    std::string line;
    int status;
    std::string says;  // in the fault; empty for a run that goes ahead
  };
  const std::string longWord(100000, 'z');
  for (const Case& c : {
           Case{"10 click nan 5", 2, "X and Y must be numbers"},
           Case{"10 click 5 inf", 2, "X and Y must be numbers"},
           Case{"10 move -inf 0", 2, "X and Y must be numbers"},
           Case{"10 press 1e300 0", 2, "X and Y must be numbers"},
           Case{"10 release 1e400 0", 2, "X and Y must be numbers"},
           Case{"10 move 0 -100000.5", 2, "X and Y must be numbers"},
           Case{"10 click 5", 2, "click needs X Y"},
           Case{"10 trench 4294967297", 2, "trench needs an index from 0 to 2147483647"},
           Case{"10 trench 2147483648", 2, "trench needs an index"},
           Case{"10 trench -1", 2, "trench needs an index"},
           Case{"10 trench 1e30", 2, "trench needs an index"},
           Case{"10 trench nan", 2, "trench needs an index"},
           Case{"10 trench 1.5", 2, "trench needs an index"},
           Case{"1e300 key 1", 2, "the step must be a whole number"},
           Case{"nan key 1", 2, "the step must be a whole number"},
           Case{"-9223372036854775809 key 1", 2, "the step must be a whole number"},
           Case{"10 hold RIGHT 1e19", 2, "hold needs a number of steps"},
           Case{"10 hold RIGHT inf", 2, "hold needs a number of steps"},
           Case{"10 " + longWord, 2, "unknown event \"zzzz"},
           Case{"10 click 100000 -100000", 0, ""},
           Case{"10 move +3.5 1e2", 0, ""},
           Case{"10 trench 2147483647", 0, ""},
           Case{"1000000000 hold LEFT 1000000000", 0, ""},
       }) {
    const auto script = tmp.write("script.txt", "# a comment\n" + c.line + "\n");
    const CommandRun r = ironmire("sim --steps 0 --input " + script.string() + tmp.saveDir());
    EXPECT_EQ(r.status, c.status) << c.line.substr(0, 40) << "\n" << r.out.substr(0, 200);
    if (c.status == 2) {
      EXPECT_NE(r.out.find("line 2: "), std::string::npos) << r.out.substr(0, 200);
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out.substr(0, 200);
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out.substr(0, 200);
      EXPECT_LT(r.out.size(), 200u) << "a word of the script is quoted shortened";
    }
  }
  // Control characters of a word are shown escaped, never sent to the terminal.
  const auto escape = tmp.write("escape.txt", "10 key \x1b[2J\x07\n");
  const CommandRun r = ironmire("sim --steps 0 --input " + escape.string() + tmp.saveDir());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("unknown key \"\\u001b[2J\\u0007\""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

// A path from the command line is echoed with its control characters escaped: a name cannot
// clear the terminal or forge a line of its own. Each fault stays one line of plain text.
TEST(SimCommand, PathsInFaultsAreShownEscaped) {
  const Scratch tmp;
  const auto inTheWay = tmp.write("in-the-way", "a file where a folder would be");
  // The shell makes the path: "<dir>/<what>" with an escape sequence and a line break in it.
  const auto hostile = [&](const std::string& dir, const std::string& what) {
    return "\"$(printf '%s/" + what + "\\033[2J\\nforged' '" + dir + "')\"";
  };
  const std::string dir = tmp.dir.path().string();
  struct Case {
    std::string args, says;
  };
  for (const Case& c : {
           Case{"--input " + hostile(dir, "script"),
                "/script\\u001b[2J\\nforged\": cannot be read"},
           Case{"--maps " + hostile(dir, "maps"), "/maps\\u001b[2J\\nforged\": file not found"},
           Case{"--dump " + hostile(inTheWay.string(), "dump"),
                "/dump\\u001b[2J\\nforged\": cannot be written"},
           Case{"--screenshot-every 1 --screenshot-dir " + hostile(inTheWay.string(), "shots"),
                "/shots\\u001b[2J\\nforged\": "},
           Case{"--data-dir " + hostile(dir, "data"),
                "was not found in \"" + dir + "/data\\u001b[2J\\nforged\""},
       }) {
    const CommandRun r = ironmire("sim --steps 0" + tmp.saveDir() + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  }
  const CommandRun save =
      ironmire("sim --steps 0 --save-dir " + hostile(inTheWay.string(), "save"));
  EXPECT_EQ(save.status, 2);
  EXPECT_NE(save.out.find("the save folder \"" + inTheWay.string() + "/save\\u001b[2J\\nforged\""),
            std::string::npos)
      << save.out;
  EXPECT_EQ(std::count(save.out.begin(), save.out.end(), '\n'), 1) << save.out;
}

// `timeout` can stop a run: SIGTERM or SIGINT ends it between two steps, the state of the last
// whole step is still dumped, and the exit status is 128 + the signal, as a shell reports it.
TEST(SimCommand, StopsOnTermAndIntWithTheDumpWritten) {
  const Scratch tmp;
  struct Case {
    std::string signal;
    int status;
  };
  for (const Case& c : {Case{"TERM", 143}, Case{"INT", 130}}) {
    const auto dump = tmp.dir.path() / ("stopped-" + c.signal + ".json");
    // Far more steps than the run has time for: only the signal ends it (or, should the run
    // ignore it, the KILL that timeout sends 10 s later, failing the test rather than hanging).
    const CommandRun r = shell("timeout --preserve-status -k 10 -s " + c.signal + " 2 " +
                               std::string(IRONMIRE_BINARY) + " sim --steps 1000000000 --dump " +
                               dump.string() + tmp.saveDir());
    EXPECT_EQ(r.status, c.status) << c.signal << ": " << r.out;
    std::ifstream in(dump);
    ASSERT_TRUE(in) << c.signal << ": no dump";
    const auto state = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(state.is_discarded()) << c.signal << ": the dump is not one JSON object";
    EXPECT_EQ(state["scene"], "battle");
    EXPECT_LT(state["step"].get<long>(), 1000000000L);
  }
}

// A stop that comes before the command line is read still ends the run with its dump. The
// signal is made pending at the start: sent while blocked, and the block kept through exec.
TEST(SimCommand, AStopSentAsTheRunStartsEndsItWithTheDump) {
  const Scratch tmp;
  const std::string dump = (tmp.dir.path() / "early.json").string();
  const std::string save = (tmp.dir.path() / "save").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    raise(SIGTERM);
    const char* args[] = {IRONMIRE_BINARY, "sim",        "--steps",    "300",  "--dump",
                          dump.c_str(),    "--save-dir", save.c_str(), nullptr};
    execv(IRONMIRE_BINARY, const_cast<char* const*>(args));
    _exit(127);
  }
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself, without a dump";
  EXPECT_EQ(WEXITSTATUS(raw), 143);
  std::ifstream in(dump);
  ASSERT_TRUE(in) << "no dump";
  const auto state = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(state.is_discarded());
  EXPECT_EQ(state["scene"], "battle");
  EXPECT_EQ(state["step"], 0) << "stopped before its first step";
}

TEST(SimCommand, ScriptedScrollAndTheSameDumpForTheSameSeed) {
  const Scratch tmp;
  const auto script = tmp.write("script.txt",
                                "# scroll right, then back a little\n"
                                "40 wheel up\n10 hold RIGHT 20\n");
  const std::string args = "sim --campaign 1 --level 2 --steps 60 --seed 5 --dump - --input " +
                           script.string() + tmp.saveDir();
  const CommandRun a = ironmire(args);
  const CommandRun b = ironmire(args);
  ASSERT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(nlohmann::json::parse(a.out)["viewX"], 20 * 10 - 25);

  const auto broken = tmp.write("broken.txt", "10 jump\n");
  const CommandRun c = ironmire("sim --input " + broken.string() + tmp.saveDir());
  EXPECT_EQ(c.status, 2);
  EXPECT_NE(c.out.find("line 1"), std::string::npos) << c.out;
}

TEST(CommandLine, HelpVersionAndUnknownOptions) {
  EXPECT_EQ(ironmire("--help").status, 0);
  const CommandRun v = ironmire("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("ironmire ", 0), 0u);
  const CommandRun bad = ironmire("--no-such-option");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(std::count(bad.out.begin(), bad.out.end(), '\n'), 1) << bad.out;
  // An argument the parser echoes keeps its control characters off the terminal.
  const CommandRun echoed = ironmire("sim --maps a.json \"$(printf 'b\\033[2J\\nforged')\"");
  EXPECT_EQ(echoed.status, 2);
  EXPECT_NE(echoed.out.find("b\\u001b[2J\\nforged"), std::string::npos) << echoed.out;
  EXPECT_EQ(std::count(echoed.out.begin(), echoed.out.end(), '\n'), 1) << echoed.out;
  EXPECT_EQ(echoed.out.find('\x1b'), std::string::npos) << echoed.out;
}

// The first battle as a new player fights it, against the computer: a soldier a second or so
// and the advance order every ten seconds. Every step's change of the player's money is
// accounted for: soldiers bought, 200 for each trench taken, 2.5 times the multiplier for each
// kill, 75 of income every 150 steps once the battle is live, 150 for each crate the player
// takes (its pop reads "+$150"; the computer's, on Normal, "+$75").
TEST(SimCommand, TheFirstBattleIsFoughtAndWonWithTheMoneyExactAtEveryStep) {
  std::string script;
  for (int step = 30; step <= 6000; step += 60) script += std::to_string(step) + " key 1\n";
  for (int step = 400; step <= 20000; step += 300) script += std::to_string(step) + " key W\n";
  const Scratch tmp;
  const auto input = tmp.write("first-battle.txt", script);
  const auto dump = tmp.dir.path() / "first-battle.jsonl";
  const CommandRun r = ironmire("sim --campaign 0 --level 0 --seed 1 --input " + input.string() +
                                " --dump-every 1 --dump " + dump.string() + tmp.saveDir());
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream lines(dump);
  std::string line;
  nlohmann::json prev, last;
  int checked = 0, seenCrates = 0, bestMultiplier = 1;
  auto players = [](const nlohmann::json& d) {
    int n = 0;
    for (const auto& u : d["units"]) n += u["type"].get<std::string>()[0] == 'P' ? 1 : 0;
    return n;
  };
  while (std::getline(lines, line)) {
    const auto d = nlohmann::json::parse(line);
    if (!prev.is_null() && d["step"].get<int>() > 1) {
      const int step = d["step"];
      int taken = 0;
      for (std::size_t i = 0; i < d["trenches"].size(); ++i)
        taken += d["trenches"][i]["owner"] == 1 && prev["trenches"][i]["owner"] != 1 ? 1 : 0;
      const int bought =
          players(d) - players(prev) + (d["deaths"].get<int>() - prev["deaths"].get<int>());
      const int kills = d["kills"].get<int>() - prev["kills"].get<int>();
      const bool income = step % 150 == 0 && prev["CanSpawn"] == 1;
      // Crates taken by either side: those there were, and the one dropped in this step, less
      // those left.
      const bool dropped = step % 600 == 30 && prev["CanSpawn"] == 1;
      const int cratesTaken = static_cast<int>(prev["crates"].size()) + (dropped ? 1 : 0) -
                              static_cast<int>(d["crates"].size());
      // Each message once, in the step it appeared: a trench taken says so, and every death
      // on either side and every crate taken pops its money.
      int won = 0, rewards = 0, playerCrates = 0;
      for (const auto& m : d["messages"]) {
        const std::string text = m;
        won += text == "Trench won!" ? 1 : 0;
        rewards += text.rfind("+$", 0) == 0 ? 1 : 0;
        playerCrates += text == "+$150" ? 1 : 0;
      }
      EXPECT_LE(playerCrates, cratesTaken) << "step " << step;
      const double expected = prev["PGold"].get<double>() - 50.0 * bought + 200.0 * taken +
                              2.5 * d["PMultiplier"].get<int>() * kills + (income ? 75 : 0) +
                              150.0 * playerCrates;
      EXPECT_DOUBLE_EQ(d["PGold"].get<double>(), expected) << "step " << step;
      EXPECT_EQ(won, taken) << "step " << step;
      EXPECT_EQ(rewards, kills + d["deaths"].get<int>() - prev["deaths"].get<int>() + cratesTaken)
          << "step " << step;
      seenCrates += cratesTaken;
      bestMultiplier = std::max(bestMultiplier, d["PMultiplier"].get<int>());
      ++checked;
    }
    prev = d;
    last = d;
  }
  EXPECT_GT(checked, 100);
  EXPECT_EQ(last["gameOver"], 1);
  EXPECT_EQ(last["winner"], 1);
  EXPECT_GT(last["kills"].get<int>(), 0);
  EXPECT_GT(seenCrates, 0) << "a battle this long sees crates taken";
  EXPECT_GT(bestMultiplier, 1) << "its kills raise the multiplier";
}

// The built-in player decides a battle, and the same seed gives the same battle.
TEST(SimCommand, AutoplayDecidesTheBattleTheSameWayForTheSameSeed) {
  const Scratch tmp;
  const std::string args =
      "sim --campaign 0 --level 2 --seed 3 --autoplay --dump -" + tmp.saveDir();
  const CommandRun first = ironmire(args), second = ironmire(args);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(first.out, second.out);
  const auto d = nlohmann::json::parse(first.out);
  EXPECT_EQ(d["gameOver"], 1);
  EXPECT_LT(d["step"].get<int>(), 108000);
  EXPECT_GT(d["kills"].get<int>() + d["deaths"].get<int>(), 0);
}

// `--lighting` decides over the settings file, in a direct battle and in the menu: the dump
// of a battle shows the lighting controller only with lighting on.
TEST(SimCommand, TheLightingOptionDecidesOverTheSettingsFile) {
  struct Case {
    const char* ini;  // ironmire.ini's "lighting", or none
    const char* option;
    int want;
  };
  for (const Case& c : {Case{nullptr, "", 0}, Case{nullptr, " --lighting 1", 1},
                        Case{"1", " --lighting 0", 0}, Case{"0", " --lighting 1", 1}}) {
    const Scratch tmp;
    std::filesystem::create_directories(tmp.dir.path() / "save");
    if (c.ini) tmp.write("save/ironmire.ini", std::string("[settings]\nlighting=") + c.ini + "\n");
    const std::string label = std::string(c.ini ? c.ini : "-") + c.option;
    const CommandRun battle =
        ironmire("sim --steps 0 --dump -" + std::string(c.option) + tmp.saveDir());
    ASSERT_EQ(battle.status, 0) << battle.out;
    const auto d = nlohmann::json::parse(battle.out);
    EXPECT_EQ(d["counts"].value("LightingController", 0), c.want) << label;
    const CommandRun menu =
        ironmire("sim --menu --steps 0 --dump -" + std::string(c.option) + tmp.saveDir());
    ASSERT_EQ(menu.status, 0) << menu.out;
    EXPECT_EQ(nlohmann::json::parse(menu.out)["settings"]["LightingOn"], c.want) << label;
  }
}

// Lighting draws nothing from the battle's random stream and moves no unit: the same seed
// fights the same battle with lighting on as off, whether its coin fell on day or night. Only
// the lighting's own instance (one more id taken) and the night flag tell them apart.
TEST(SimCommand, LightingChangesNoBattle) {
  auto strip = [](nlohmann::json d) {
    d.erase("night");
    d["counts"].erase("LightingController");
    for (auto& u : d["units"]) u.erase("id");
    return d;
  };
  std::set<int> nights;
  for (const char* seed : {"1", "2"}) {
    const Scratch tmp;
    const std::string args =
        std::string("sim --campaign 2 --level 0 --autoplay --steps 2400 --seed ") + seed +
        " --dump -" + tmp.saveDir();
    const CommandRun off = ironmire(args + " --lighting 0"), on = ironmire(args + " --lighting 1");
    ASSERT_EQ(off.status, 0) << off.out;
    ASSERT_EQ(on.status, 0) << on.out;
    const auto lit = nlohmann::json::parse(on.out);
    nights.insert(lit["night"].get<int>());
    EXPECT_EQ(strip(lit), strip(nlohmann::json::parse(off.out))) << "seed " << seed;
  }
  EXPECT_EQ(nights, (std::set<int>{0, 1})) << "one seed by day and one by night";
}

// Sprites kept rasterised between runs change nothing: a run with an empty cache, one with the
// cache it left and one with no cache to write give the same battle (the trees' masks come
// from their pixels) and the same screenshots, byte for byte.
TEST(SimCommand, TheSpriteCacheChangesNeitherTheBattleNorItsScreenshots) {
  const Scratch tmp;
  const auto blocked = tmp.write("in-the-way", "a file where the cache folder would be");
  auto run = [&](const std::filesystem::path& cache, const std::string& shots) {
    return shell("IRONMIRE_CACHE=" + cache.string() + " " + IRONMIRE_BINARY +
                 " sim --campaign 2 --level 3 --seed 3 --autoplay --steps 900"
                 " --screenshot-every 450 --screenshot-dir " +
                 (tmp.dir.path() / shots).string() + " --dump -" + tmp.saveDir());
  };
  const std::filesystem::path cache = tmp.dir.path() / "cache";
  const CommandRun cold = run(cache, "cold"), warm = run(cache, "warm"),
                   none = run(blocked / "cache", "none");
  ASSERT_EQ(cold.status, 0) << cold.out;
  EXPECT_TRUE(std::filesystem::is_regular_file(cache / "sprites" / "spr_tree_swamp.px") ||
              std::filesystem::is_regular_file(cache / "sprites" / "spr_tree_snow.px"))
      << "the level's trees were kept";
  EXPECT_EQ(warm.out, cold.out);
  EXPECT_EQ(none.out, cold.out);
  for (const char* shot : {"step-000450.png", "step-000900.png"}) {
    const std::string want = tmp.dir.read(std::string("cold/") + shot);
    EXPECT_GT(want.size(), 10000u) << shot;
    EXPECT_TRUE(tmp.dir.read(std::string("warm/") + shot) == want) << shot;
    EXPECT_TRUE(tmp.dir.read(std::string("none/") + shot) == want) << shot;
  }
}

// Particles decide nothing: a run that steps them (as one taking pictures does, here with a
// picture interval longer than the battle) fights the widest level to the same final state as
// a run that steps none.
TEST(SimCommand, ParticlesSteppedOrNotFightTheSameBattle) {
  const Scratch tmp;
  for (const char* seed : {"1", "2"}) {
    const std::string args = std::string("sim --campaign 4 --level 24 --autoplay --seed ") + seed +
                             " --dump -" + tmp.saveDir();
    const CommandRun none = ironmire(args);
    const CommandRun stepped = ironmire(args + " --screenshot-every 1000000 --screenshot-dir " +
                                        (tmp.dir.path() / "shots").string());
    ASSERT_EQ(none.status, 0) << none.out;
    ASSERT_EQ(stepped.status, 0) << stepped.out;
    EXPECT_EQ(nlohmann::json::parse(none.out)["gameOver"], 1) << "seed " << seed;
    EXPECT_TRUE(stepped.out == none.out) << "seed " << seed;
  }
}

// From the menu, a script plays as a player: it reads the controls from the dump, clicks its
// way to the Missions pane, picks "Hard" and the third campaign, and starts the battle.
// Escape and P in a script pause the battle and resume it, the pause menu's controls shown
// while paused; the battle clock stands meanwhile.
TEST(SimCommand, ScriptedEscapeAndPPauseAndResume) {
  const Scratch tmp;
  const auto script =
      tmp.write("pause.txt", "31 key ESCAPE\n121 key P\n151 key P\n181 key ESCAPE\n");
  const CommandRun r = ironmire("sim --steps 200 --dump - --dump-every 30 --input " +
                                script.string() + tmp.saveDir());
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<long, nlohmann::json> at;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const auto d = nlohmann::json::parse(line);
    at[d["step"].get<long>()] = d;
  }
  const auto resumeShown = [](const nlohmann::json& d) {
    for (const auto& b : d["buttons"])
      if (b["purpose"] == "resume") return b["active"] == 1;
    return false;
  };
  struct Case {
    long step;
    int paused;
  };
  for (const Case& c : {Case{30, 0}, Case{60, 1}, Case{120, 1}, Case{150, 0}, Case{180, 1}}) {
    ASSERT_EQ(at.count(c.step), 1u) << c.step;
    EXPECT_EQ(at[c.step]["paused"], c.paused) << c.step;
    EXPECT_EQ(resumeShown(at[c.step]), c.paused == 1) << c.step;
  }
  EXPECT_EQ(at[60]["clock"], at[120]["clock"]) << "the clock stands while paused";
  EXPECT_EQ(at[200]["paused"], 0) << "Escape closes the pause menu";
}

TEST(SimMenu, AScriptPlaysFromTheMenuIntoTheChosenBattle) {
  const Scratch tmp;
  const CommandRun first = ironmire("sim --menu --steps 1 --view 800x600 --dump -" + tmp.saveDir());
  ASSERT_EQ(first.status, 0) << first.out;
  const nlohmann::json menu = nlohmann::json::parse(first.out);
  EXPECT_EQ(menu["scene"], "menu");
  EXPECT_EQ(menu["menu"]["difficultyLabel"], "Normal");
  nlohmann::json firstOpen = nlohmann::json::array({0});
  for (int level = 1; level < 25; ++level) firstOpen.push_back(1);
  EXPECT_EQ(menu["menu"]["locked"][2], firstOpen);
  // What the Missions pane tells of the chosen level: the shipped first level, not yet won.
  const nlohmann::json& info = menu["menu"]["levelInfo"];
  EXPECT_EQ(info["campaign"], 0);
  EXPECT_EQ(info["level"], 0);
  EXPECT_EQ(info["name"], "Marrowby Drill Ground");
  EXPECT_EQ(info["kinds"], nlohmann::json::array({"soldier"}));
  EXPECT_EQ(info["best"], "");
  EXPECT_EQ(menu["music"], "mus_menu_theme");
  // The main pane's own controls are active; a pane out of view is not.
  std::map<std::string, nlohmann::json> shown, all;
  for (const auto& b : menu["buttons"]) {
    all.emplace(b["purpose"], b);
    if (b["active"] == 1) shown.emplace(b["purpose"], b);
  }
  for (const char* p : {"newGame", "about", "options", "quitGame"})
    EXPECT_EQ(shown.count(p), 1u) << p;
  for (const char* p : {"startGame", "hard", "campaign2", "level0", "sfx", "resolution"}) {
    EXPECT_EQ(all.count(p), 1u) << p;
    EXPECT_EQ(shown.count(p), 0u) << p;
  }

  // Screen points: the main pane's as dumped, the Missions pane's from a view at the scene's
  // left edge.
  const double viewX = menu["viewX"];
  auto inside = [&](const std::string& p, double atViewX) {
    const auto& b = all.at(p);
    return std::to_string(static_cast<int>(b["x"].get<double>() + viewX - atViewX + 20)) + " " +
           std::to_string(static_cast<int>(b["y"].get<double>() + 20));
  };
  const auto script =
      tmp.write("menu.txt", "2 click " + inside("newGame", viewX) + "\n40 click " +
                                inside("hard", 0) + "\n41 click " + inside("campaign2", 0) +
                                "\n42 click " + inside("startGame", 0) + "\n");
  const CommandRun r = ironmire("sim --menu --steps 45 --view 800x600 --dump - --input " +
                                script.string() + tmp.saveDir());
  ASSERT_EQ(r.status, 0) << r.out;
  const nlohmann::json battle = nlohmann::json::parse(r.out);
  EXPECT_EQ(battle["scene"], "battle");
  EXPECT_EQ(battle["campaign"], 2);
  EXPECT_EQ(battle["map"], 0);
  EXPECT_EQ(battle["difficulty"], 2);
  EXPECT_EQ(battle["DifName"], "Hard");
}

}  // namespace
