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

// Whether a display is there to show windows on: a Qt platform chosen explicitly, or an X11 or
// Wayland display. A Windows session always has its desktop.
bool DisplayAvailable();

}  // namespace brevan::gui
