// What both forms of the trace viewer share: the command line, and printing a received line.
#pragma once

#include <string_view>

namespace brevan::tools {

// Anybody who can reach the viewer could send escape sequences: they are shown, never obeyed.
void PrintTraceLine(std::string_view text);

// The viewer takes no arguments: --help prints the usage (which says that `stopHow` ends it) and
// --version the version, each giving 0; anything else prints the usage on standard error and
// gives 2; -1 when there is nothing given.
int CheckViewerArguments(int argc, char** argv, const char* stopHow);

}  // namespace brevan::tools
