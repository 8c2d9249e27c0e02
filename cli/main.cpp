// brevan-inside-cli: the headless front end over the device and detection code.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/device_commands.h"
#include "platform/error_dialogs.h"
#include "platform/standard_streams.h"
#include "platform/trace.h"
#include "shell/version_text.h"

using brevan::cli::CliContext;

namespace {

constexpr char kSimNote[] = "simulated readers with --sim";

// Picks the devices once, before any command runs.
bool ChooseDevices(CliContext& ctx) {
  std::string error;
  ctx.devices = brevan::shell::DeviceSetup::Create(ctx.deviceOptions, &error);
  if (!ctx.devices) {
    ctx.Fail(brevan::cli::kExitUsage, error);
    return false;
  }
  brevan::platform::SetCurrentBackend(&ctx.Backend());
  return true;
}

// The command's drive as the backend names it: "/dev/sdb" and "/dev/disk/by-id/..." become
// "sdb", which every command then checks as it checks a name typed as such.
bool ResolveDrive(CliContext& ctx) {
  if (ctx.drive.empty()) return true;
  std::string why;
  const std::string name = ctx.Backend().DriveNameFor(ctx.drive, why);
  if (name.empty()) {
    ctx.Fail(brevan::cli::kExitUsage, why);
    return false;
  }
  ctx.drive = name;
  return true;
}

// The first word that is neither an option of the front end itself nor an option's value: the
// command, when one is named. Which options take a value is read from the options themselves.
std::string NamedCommand(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (const CLI::Option* option = app.get_option_no_throw(arg)) {
      if (option->get_expected_min() > 0) ++i;  // its value
    } else if (arg.empty() || arg[0] != '-') {
      return arg;
    }
  }
  return {};
}

// Sets up only the named command: a run needs only its own, and setting up all the others is a
// good part of the start-up that every command a script runs pays. Without a known name (help,
// a mistake) every command is there, as always.
void AddCommands(CLI::App& app, CliContext& ctx, const std::string& named) {
  using AddGroup = void (*)(CLI::App&, CliContext&, brevan::cli::CommandFilter);
  constexpr AddGroup kGroups[] = {brevan::cli::AddDeviceCommands, brevan::cli::AddRawCommand,
                                  brevan::cli::AddDetectCommands, brevan::cli::AddConsoleCommands,
                                  brevan::cli::AddProbeCommand};
  if (!named.empty()) {
    for (const AddGroup add : kGroups) add(app, ctx, {named});
    if (!app.get_subcommands({}).empty()) return;
  }
  for (const AddGroup add : kGroups) add(app, ctx, {});
}

}  // namespace

int main(int argc, char** argv) {
  if (!brevan::platform::OpenClosedStandardStreams()) return brevan::cli::kExitDeviceFailed;
  brevan::platform::ReturnCriticalErrorsToTheProgram();
  CliContext ctx;
  CLI::App app{"Brevan Inside, headless: find cards and identify their controllers"};
  app.name("brevan-inside-cli");
  app.require_subcommand(1);
  // The front end's own options may come after the command too ("detect sdb --json"): what a
  // command does not know falls through to them.
  app.fallthrough();
  const CLI::Validator nonEmpty(
      [](std::string& value) { return brevan::shell::RefuseEmptySimValue(value); }, "");
  app.add_option("--sim", ctx.deviceOptions.simProfile, brevan::shell::kSimProfileHelp)
      ->check(nonEmpty);
  app.add_option("--sim-script", ctx.deviceOptions.simScript,
                 "cards coming and going in the simulated reader: \"2 insert brevan; 12 remove\"")
      ->check(nonEmpty);
  app.add_option("--sim-fault", ctx.deviceOptions.simFault, brevan::shell::kSimFaultHelp)
      ->check(nonEmpty);
  app.add_flag("--trace", ctx.trace, "print trace lines on standard error");
  app.add_flag("--json", ctx.json, "print one JSON object per answer");
  app.set_version_flag("--version", brevan::shell::VersionText("brevan-inside-cli", kSimNote));
  // Commands run only after the backend is chosen.
  app.parse_complete_callback([&ctx] {
    brevan::platform::SetTraceEcho(ctx.trace);
    if (!ChooseDevices(ctx) || !ResolveDrive(ctx)) throw CLI::RuntimeError(ctx.exitCode);
  });
  AddCommands(app, ctx, NamedCommand(app, argc, argv));

  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    std::cerr << "brevan-inside-cli: " << e.what() << "\n";
    return brevan::cli::kExitUsage;
  }
  brevan::platform::SetCurrentBackend(nullptr);
  // An answer that could not be written (a full disk, a closed pipe) is no success.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "brevan-inside-cli: could not write the answer to standard output" << std::endl;
    return ctx.exitCode != 0 ? ctx.exitCode : brevan::cli::kExitDeviceFailed;
  }
  return ctx.exitCode;
}
