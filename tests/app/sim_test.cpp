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

// The first battle as a new player fights it: three soldiers, then the advance order whenever
// they hold; the money is exact at every turn and the battle is won on the computer's point.
TEST(SimCommand, ThreeSoldiersTakeTheTrenchesAndWinTheFirstBattle) {
  std::string script = "30 key 1\n60 key 1\n90 key 1\n";
  for (int step = 400; step <= 3000; step += 300) script += std::to_string(step) + " key W\n";
  const auto input = scratch("first-battle.txt", script);
  const auto dump = std::filesystem::temp_directory_path() / "ironmire-sim-first-battle.jsonl";
  const CommandRun r = ironmire("sim --campaign 0 --level 0 --input " + input.string() +
                                " --dump-every 150 --dump " + dump.string() +
                                " --save-dir /tmp/ironmire-sim-save");
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream lines(dump);
  std::string line;
  nlohmann::json last;
  int trenchesWon = 0;
  while (std::getline(lines, line)) {
    const auto d = nlohmann::json::parse(line);
    const int step = d["step"];
    int owned = 0;
    for (const auto& t : d["trenches"]) owned += t["owner"] == 1 ? 1 : 0;
    trenchesWon = std::max(trenchesWon, owned - 1);
    if (d["gameOver"] == 0) {
      // 500, the edge trench's 200, three soldiers at 50, 200 for each trench taken, and 75 of
      // income every 150 steps once the first soldier stands (step 30).
      const double expected = 500 + 200 - 150 + 200.0 * (owned - 1) + 75.0 * (step / 150);
      EXPECT_DOUBLE_EQ(d["PGold"].get<double>(), expected) << "step " << step;
    }
    last = d;
  }
  EXPECT_EQ(last["winner"], 1);
  EXPECT_EQ(last["gameOver"], 1);
  EXPECT_GE(trenchesWon, 1);
  EXPECT_EQ(last["units"].size(), 3u);
}
