// ironmire: the command line. With no command, the game in a window; `sim` runs a battle
// headless; `check-data` validates the level and profile files.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/run_window.hpp"
#include "app/sim.hpp"
#include "app/sim_script.hpp"
#include "app/startup.hpp"
#include "battlefield/check_data.hpp"
#include "engine/io/json.hpp"

namespace {

// Binds the command line to AppOptions, SimOptions and a DirectChoice, then runs the command it
// asks for: a headless battle, a data check or the window game. CLI11 keeps references to the
// bound fields and fills them during the parse, so main declares those objects beside the parser
// and reads them only afterwards. The folder options are added to the app and to both subcommands,
// so they may stand before or after the command's name and end in the same two fields.
void addFolders(CLI::App& cmd, ironmire::AppOptions& options) {
  cmd.add_option("--save-dir", options.saveDir, "Folder for config.ini and ironmire.ini");
  cmd.add_option("--data-dir", options.dataDir, "Folder holding the game's data/ and assets/");
}

// The window game's own options; a direct battle's campaign, level and difficulty.
struct DirectChoice {
  // Optional, so that main can tell an option left out from one given as 0: giving one of the
  // three is enough to start a direct battle.
  std::optional<int> campaign, level, difficulty;
};

// Only binds references into `direct`; its fields stay empty until main has parsed.
void addWindowOptions(CLI::App& app, ironmire::AppOptions& options, DirectChoice& direct) {
  auto& campaign = direct.campaign;
  auto& level = direct.level;
  auto& difficulty = direct.difficulty;
  app.add_flag("--phone", options.phone, "Behave as on a phone (view rule, touch controls)");
  app.add_flag("--print-startup", options.printStartup,
               "Print the time to the first frame, and the peak memory at exit, on standard error");
  app.add_flag("--print-frames", options.printFrames,
               "Print the frames drawn and the battle steps run each second on standard error");
  app.add_option("--seed", options.seed,
                 "Seed of the random generator: the same battle every time (measurements)");
  app.add_option("--replay", options.replay,
                 "Play a replay file in the window: pause, speed (up to 8x) and seek are yours");
  // Both bounds are allowed; 9 is a parse error, which ends the program with 2.
  app.add_option("--speed", options.replaySpeed, "With --replay: the speed it starts at")
      ->check(CLI::Range(0.5, 8.0));
  app.add_option("--dump", options.replayDump,
                 "With --replay: when it ends, write the battle's state as `sim --dump` does, "
                 "and quit");
  app.add_option("--campaign", campaign, "Start this campaign's battle at once (0-4)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--level", level, "Level within the campaign (from 0)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--difficulty", difficulty, "0 Easy, 1 Normal, 2 Hard, 3 Extreme")
      ->check(CLI::Range(0, 3));
}

// Returns the subcommand so that main can ask after the parse whether it was given.
CLI::App* addSimCommand(CLI::App& app, ironmire::SimOptions& sim, ironmire::AppOptions& options) {
  CLI::App* simCmd = app.add_subcommand("sim", "Run a battle with no window or sound");
  simCmd->add_option("--maps", sim.maps, "The level file");
  simCmd->add_option("--ai", sim.ai, "The opponent profile file");
  simCmd->add_flag("--no-maps", sim.noMaps, "Start as if no level file existed");
  simCmd->add_option("--campaign", sim.campaign, "Campaign index");
  simCmd->add_option("--level", sim.level, "Level index within the campaign");
  simCmd->add_option("--difficulty", sim.difficulty, "0 Easy, 1 Normal, 2 Hard, 3 Extreme");
  simCmd->add_option("--view", sim.view, "View size WxH");
  simCmd->add_flag("--phone", sim.phone, "Behave as on a phone");
  simCmd->add_option("--lighting", sim.lighting, "Lighting setting, 0 or 1");
  simCmd->add_option("--seed", sim.seed, "Seed of the random generator");
  // The limit shown is built from the constant, so the help text follows it when it changes.
  simCmd->add_option("--steps", sim.steps,
                     "Battle steps to run (0 to " + std::to_string(ironmire::kScriptMaxStep) + ")");
  simCmd->add_option("--input", sim.input, "Input script (- for standard input)");
  simCmd->add_option("--dump", sim.dump, "Write the state as JSON (- for standard output)");
  simCmd->add_option("--dump-every", sim.dumpEvery, "Dump every N steps (JSON Lines)");
  simCmd->add_option("--screenshot-every", sim.screenshotEvery, "Render every Nth step to PNG");
  simCmd->add_option("--screenshot-dir", sim.screenshotDir, "Folder for the screenshots");
  simCmd->add_flag("--stats", sim.stats, "Print timing figures on standard error");
  simCmd->add_flag("--autoplay", sim.autoplay, "The player's side is played by a built-in player");
  simCmd->add_flag("--menu", sim.menu,
                   "Start on the main menu, as the game does, instead of in a battle");
  simCmd->add_option("--record", sim.record,
                     "Write the battle's replay to FILE: its level, settings, seed and input");
  auto* replayOpt = simCmd->add_option(
      "--replay", sim.replay,
      "Play the battle a replay file recorded (its settings and input; --steps, --dump and "
      "screenshots as for any battle); refused when the level or profile file or the version "
      "differs");
  // CLI11 looks up each name at once and throws when it is not yet an option of this subcommand,
  // so the loop must stay below the options it lists. `sim --replay x --seed 5` is then a parse
  // error, while `--steps` and `--dump` still combine with a replay.
  for (const char* other :
       {"--input", "--menu", "--record", "--campaign", "--level", "--difficulty", "--seed",
        "--view", "--phone", "--lighting", "--autoplay", "--no-maps"})
    replayOpt->excludes(other);
  addFolders(*simCmd, options);

  return simCmd;
}

}  // namespace

int main(int argc, char** argv) {
  ironmire::startupMark("main");
  // Stays in force through the parse and for runSim; the other commands start after
  // releaseStopSignals.
  ironmire::catchStopSignals();
  ironmire::AppOptions options;
  CLI::App app{"Ironmire: a side-view strategy game of the First World War."};
  app.set_version_flag("--version", std::string("ironmire ") + IRONMIRE_VERSION);
  addFolders(app, options);
  DirectChoice direct;
  addWindowOptions(app, options, direct);
  ironmire::SimOptions sim;
  CLI::App* simCmd = addSimCommand(app, sim, options);

  // Stays empty when no file is named, and is passed on that way.
  std::vector<std::string> checkFiles;
  CLI::App* checkCmd = app.add_subcommand(
      "check-data", "List the faults of the data files: the first 100 and a count of all");
  checkCmd->add_option("files", checkFiles, "maps.json or ai_types.json files (default: shipped)");
  addFolders(*checkCmd, options);

  try {
    // CLI11 reports help and version requests as exceptions derived from ParseError, so their
    // handlers must stand before that one; after it, `--help` would print as an error and return
    // 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CLI11 hands the call on to the subcommand that was given, so `sim --help` lists the options
    // of `sim`.
    std::printf("%s", app.help().c_str());
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::printf("%s", app.help("", CLI::AppFormatMode::All).c_str());
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("ironmire %s\n", IRONMIRE_VERSION);
    return 0;
  } catch (const CLI::ParseError& e) {
    // CLI11's text may echo an argument, a path as often as not: shown as every file name is.
    std::fprintf(stderr, "ironmire: %s (see ironmire --help)\n",
                 engine::shownFileName(e.what()).c_str());
    return 2;
  }
  // A subcommand converts to true when the command line named it.
  if (*simCmd) return ironmire::runSim(sim, options);
  ironmire::releaseStopSignals();
  if (*checkCmd) {
    auto folders = ironmire::resolveFolders(options);
    // The same exit code as a bad command line.
    if (!folders) return 2;
    return ironmire::runCheckData(checkFiles, folders->data, std::cout);
  }
  // What was left out gets its default here: `--level 3` alone starts campaign 0, level 3,
  // difficulty 1.
  if (direct.campaign || direct.level || direct.difficulty) {
    options.directBattle = ironmire::DirectBattle{
        direct.campaign.value_or(0), direct.level.value_or(0), direct.difficulty.value_or(1)};
  }
  return ironmire::runWindowed(options);
}
