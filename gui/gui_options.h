// The desktop program's command line.
#pragma once

#include <optional>
#include <string>

namespace brevan::gui {

struct GuiOptions {
  std::string simProfile;    // --sim PROFILE (or "demo")
  std::string simScript;     // --sim-script "2 insert brevan; 12 remove"
  std::string simFault;      // --sim-fault KIND@N
  bool trace = false;        // --trace: trace lines on standard error too
  bool engineering = false;  // --engineering: show the main window and its tabs
};

// Parses argv. On --help prints the usage and gives exitCode 0; on a mistake prints one line on
// standard error and gives exitCode 2. Nothing comes back in both cases.
std::optional<GuiOptions> ParseGuiOptions(int argc, char** argv, int& exitCode);

// Why there is no display to show windows on, in a few words; empty when there is one: a Qt
// platform chosen explicitly, a Wayland display, or an X server that answers. A Windows session
// always has its desktop.
std::string DisplayProblem();

}  // namespace brevan::gui
