// The commands of the headless front end: the device layer's (list, capacity, inquiry, tag, raw,
// sims), detection's (detect, watch) and the engineering console's (read, write, copylist, fill,
// sense, checksum).
#pragma once

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"

namespace brevan::cli {

void AddDeviceCommands(CLI::App& app, CliContext& context);
void AddRawCommand(CLI::App& app, CliContext& context);
void AddDetectCommands(CLI::App& app, CliContext& context);
void AddConsoleCommands(CLI::App& app, CliContext& context);

}  // namespace brevan::cli
