/*
 * Builds the desktop program's command-line parser with CLI11, fills a GuiOptions from argv and
 * turns each way parsing can end into an exit code for the caller.
 */
#include "gui/gui_options.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "shell/device_setup.h"
#include "shell/version_text.h"

namespace brevan::gui {

std::optional<GuiOptions> ParseGuiOptions(int argc, char** argv, int& exitCode) {
  GuiOptions options;
  CLI::App app{"Brevan Inside: tells whether a memory card is driven by a Brevan controller"};
  app.name("brevan-inside");
  // Every option that takes a value refuses an empty one through the shell's check; the empty
  // second argument adds no text to the help.
  const CLI::Validator nonEmpty(
      [](std::string& value) { return brevan::shell::RefuseEmptySimValue(value); }, "");
  app.add_option("--sim", options.simProfile, brevan::shell::kSimProfileHelp)->check(nonEmpty);
  app.add_option("--sim-script", options.simScript,
                 "cards inserted and removed over time in the simulated reader")
      ->check(nonEmpty);
  app.add_option("--sim-fault", options.simFault, brevan::shell::kSimFaultHelp)->check(nonEmpty);
  app.add_flag("--trace", options.trace, "print trace lines on standard error");
  app.add_flag("--engineering", options.engineering,
               "show the main window with its tabs, for a technician");
  app.set_version_flag("--version",
                       shell::VersionText("brevan-inside", "simulated readers with --sim"));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as a ParseError with exit code 0; app.exit prints the
    // usage or version text and returns that 0. Every other error prints one line and gives 2,
    // whatever code CLI11 itself carries.
    if (e.get_exit_code() == 0) {
      exitCode = app.exit(e);
    } else {
      std::cerr << "brevan-inside: " << e.what() << "\n";
      exitCode = 2;
    }
    return std::nullopt;
  }
  exitCode = 0;
  return options;
}

}  // namespace brevan::gui
