// The headless battle command as tools use it: exit codes, one-line faults, scripted input,
// and the same dump for the same seed and script.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

struct CommandRun {
  int status;
  std::string out;
};

// Runs the ironmire binary with `args` (standard error folded into the output).
CommandRun ironmire(const std::string& args) {
  const std::string cmd = std::string(IRONMIRE_BINARY) + " " + args + " 2>&1";
  CommandRun r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::filesystem::path scratch(const std::string& name, const std::string& text) {
  auto path = std::filesystem::temp_directory_path() / ("ironmire-sim-" + name);
  std::ofstream(path) << text;
  return path;
}

TEST(SimCommand, FaultsExitTwoWithOneLine) {
  const auto maps = scratch("one.json", R"({"default": [[{"name": "A", "width": 40, "trenches": []}]]})");
  const auto bad = scratch("bad.json", "{\"default\": [[{\"name\": ");
  struct Case {
    std::string args, says;
  };
  for (const Case& c : {Case{"--maps " + maps.string() + " --level 7", "campaign 0 has 1 level, level 7 asked"},
                        Case{"--maps " + bad.string(), "bad.json"},
                        Case{"--maps /no/such/maps.json", "file not found"},
                        Case{"--difficulty 9", "--difficulty"},
                        Case{"--view 12x", "--view"},
                        Case{"--frobnicate", "frobnicate"}}) {
    const CommandRun r = ironmire("sim " + c.args + " --save-dir /tmp/ironmire-sim-save");
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
}

TEST(SimCommand, StepsZeroDumpsTheStartedBattle) {
  const CommandRun r = ironmire("sim --steps 0 --dump - --save-dir /tmp/ironmire-sim-save");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto state = nlohmann::json::parse(r.out);
  EXPECT_EQ(state["scene"], "battle");
  EXPECT_EQ(state["step"], 0);
  EXPECT_EQ(state["PGold"], 500);
  EXPECT_EQ(state["trenches"].front()["x"], -132);
}

TEST(SimCommand, ScriptedScrollAndTheSameDumpForTheSameSeed) {
  const auto script = scratch("script.txt", "# scroll right, then back a little\n"
                                            "40 wheel up\n10 hold RIGHT 20\n");
  const std::string args = "sim --campaign 1 --level 2 --steps 60 --seed 5 --dump - --input " +
                           script.string() + " --save-dir /tmp/ironmire-sim-save";
  const CommandRun a = ironmire(args);
  const CommandRun b = ironmire(args);
  ASSERT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(nlohmann::json::parse(a.out)["viewX"], 20 * 10 - 25);

  const auto broken = scratch("broken.txt", "10 jump\n");
  const CommandRun c = ironmire("sim --input " + broken.string());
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
}

}  // namespace

// The first battle as a new player fights it, against the computer: a soldier a second or so
// and the advance order every ten seconds. Every step's change of the player's money is
// accounted for: soldiers bought, 200 for each trench taken, 2.5 for each kill (multiplier 1),
// 75 of income every 150 steps once the battle is live.
TEST(SimCommand, TheFirstBattleIsFoughtAndWonWithTheMoneyExactAtEveryStep) {
  std::string script;
  for (int step = 30; step <= 6000; step += 60) script += std::to_string(step) + " key 1\n";
  for (int step = 400; step <= 20000; step += 300) script += std::to_string(step) + " key W\n";
  const auto input = scratch("first-battle.txt", script);
  const auto dump = std::filesystem::temp_directory_path() / "ironmire-sim-first-battle.jsonl";
  const CommandRun r = ironmire("sim --campaign 0 --level 0 --seed 1 --input " + input.string() +
                                " --dump-every 1 --dump " + dump.string() +
                                " --save-dir /tmp/ironmire-sim-save");
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream lines(dump);
  std::string line;
  nlohmann::json prev, last;
  int checked = 0;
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
      const int bought = players(d) - players(prev) + (d["deaths"].get<int>() - prev["deaths"].get<int>());
      const int kills = d["kills"].get<int>() - prev["kills"].get<int>();
      const bool income = step % 150 == 0 && prev["CanSpawn"] == 1;
      const double expected = prev["PGold"].get<double>() - 50.0 * bought + 200.0 * taken +
                              2.5 * kills + (income ? 75 : 0);
      EXPECT_DOUBLE_EQ(d["PGold"].get<double>(), expected) << "step " << step;
      ++checked;
    }
    prev = d;
    last = d;
  }
  EXPECT_GT(checked, 100);
  EXPECT_EQ(last["gameOver"], 1);
  EXPECT_EQ(last["winner"], 1);
  EXPECT_GT(last["kills"].get<int>(), 0);
}

// The built-in player decides a battle, and the same seed gives the same battle.
TEST(SimCommand, AutoplayDecidesTheBattleTheSameWayForTheSameSeed) {
  const std::string args = "sim --campaign 0 --level 2 --seed 3 --autoplay --dump - "
                           "--save-dir /tmp/ironmire-sim-save";
  const CommandRun first = ironmire(args), second = ironmire(args);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(first.out, second.out);
  const auto d = nlohmann::json::parse(first.out);
  EXPECT_EQ(d["gameOver"], 1);
  EXPECT_LT(d["step"].get<int>(), 108000);
  EXPECT_GT(d["kills"].get<int>() + d["deaths"].get<int>(), 0);
}
