// The commands of the headless front end: the device layer's (list, capacity, inquiry, tag, raw,
// sims), detection's (detect, watch) and the engineering console's (read, write, copylist, fill,
// sense, checksum).
#pragma once

#include <CLI/CLI.hpp>
#include <string_view>

#include "cli/cli_context.h"

namespace brevan::cli {

// Which commands a group sets up: only the one of that name, or all of them for an empty name.
// Setting a command up costs about as much as a short command's own work, and a run needs only
// its own.
struct CommandFilter {
  std::string_view name;
  bool operator()(std::string_view command) const { return name.empty() || name == command; }
};

void AddDeviceCommands(CLI::App& app, CliContext& context, CommandFilter wanted = {});
void AddRawCommand(CLI::App& app, CliContext& context, CommandFilter wanted = {});
void AddDetectCommands(CLI::App& app, CliContext& context, CommandFilter wanted = {});
void AddConsoleCommands(CLI::App& app, CliContext& context, CommandFilter wanted = {});
void AddProbeCommand(CLI::App& app, CliContext& context, CommandFilter wanted = {});

}  // namespace brevan::cli
