// ironmire: the command line. With no command, the game in a window.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/options.hpp"
#include "app/run_window.hpp"

int main(int argc, char** argv) {
  ironmire::AppOptions options;
  CLI::App app{"Ironmire: a side-view strategy game of the First World War."};
  app.set_version_flag("--version", std::string("ironmire ") + IRONMIRE_VERSION);
  app.add_option("--save-dir", options.saveDir, "Folder for config.ini and ironmire.ini");
  app.add_option("--data-dir", options.dataDir, "Folder holding the game's data/ and assets/");
  app.add_flag("--phone", options.phone, "Behave as on a phone (view rule, touch controls)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", app.help().c_str());
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("ironmire %s\n", IRONMIRE_VERSION);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "ironmire: %s (see ironmire --help)\n", e.what());
    return 2;
  }
  return ironmire::runWindowed(options);
}
