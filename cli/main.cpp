// brevan-inside-cli: the headless front end over the device and detection code.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/device_commands.h"
#include "platform/trace.h"

using brevan::cli::CliContext;

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  CliContext ctx;
  CLI::App app{"Brevan Inside, headless: find cards and identify their controllers"};
  app.name("brevan-inside-cli");
  app.require_subcommand(1);
  app.add_option("--sim", ctx.deviceOptions.simProfile, brevan::shell::kSimProfileHelp);
  app.add_option("--sim-script", ctx.deviceOptions.simScript,
                 "cards coming and going in the simulated reader: \"2 insert brevan; 12 remove\"");
  app.add_option("--sim-fault", ctx.deviceOptions.simFault, brevan::shell::kSimFaultHelp);
  app.add_flag("--trace", ctx.trace, "print trace lines on standard error");
  app.add_flag("--json", ctx.json, "print one JSON object per answer");
  // Commands run only after the backend is chosen.
  app.parse_complete_callback([&ctx] {
    brevan::platform::SetTraceEcho(ctx.trace);
    if (!ChooseDevices(ctx)) throw CLI::RuntimeError(ctx.exitCode);
  });
  brevan::cli::AddDeviceCommands(app, ctx);
  brevan::cli::AddRawCommand(app, ctx);
  brevan::cli::AddDetectCommands(app, ctx);
  brevan::cli::AddConsoleCommands(app, ctx);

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
