// The device-layer commands of the headless front end: list, capacity, inquiry, tag, raw, sims.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"

namespace brevan::cli {

void AddDeviceCommands(CLI::App& app, CliContext& context);
void AddRawCommand(CLI::App& app, CliContext& context);
void AddDetectCommands(CLI::App& app, CliContext& context);

}  // namespace brevan::cli
