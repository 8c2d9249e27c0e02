// brevan-inside-cli: the headless front end over the device and detection code.
#include <CLI/CLI.hpp>
#include <iostream>

#include "app/cli/cli_context.h"
#include "app/cli/device_commands.h"
#include "platform/linux/linux_backend.h"
#include "platform/sim/sim_backend.h"
#include "platform/trace.h"

using brevan::cli::CliContext;

namespace {

// Picks the backend once, before any command runs.
bool ChooseBackend(CliContext& ctx) {
  // An empty --sim value picks the Linux backend; any other value must name a simulator profile.
  if (ctx.simProfile.empty()) {
    ctx.backend = std::make_unique<brevan::platform::linux_sg::LinuxBackend>();
  } else {
    const auto* profile = brevan::platform::sim::FindSimProfile(ctx.simProfile);
    if (!profile) {
      // Fail prints the message and stores kExitUsage in ctx.exitCode, which the parse callback
      // then carries out in its exception.
      ctx.Fail(brevan::cli::kExitUsage,
               "unknown simulator profile '" + ctx.simProfile + "' (see the sims command)");
      return false;
    }
    auto sim = std::make_unique<brevan::platform::sim::SimBackend>();
    // The simulator gets one reader built from the profile; the drive name returned is not kept.
    sim->AddReader(*profile);
    ctx.backend = std::move(sim);
  }
  // Registered globally, while ctx keeps ownership of the backend.
  brevan::platform::SetCurrentBackend(ctx.backend.get());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CliContext ctx;
  CLI::App app{"Brevan Inside, headless: find cards and identify their controllers"};
  app.name("brevan-inside-cli");
  // Exactly one subcommand; none or several end parsing with a usage error.
  app.require_subcommand(1);
  app.add_option("--sim", ctx.simProfile, "use the simulated reader with this profile");
  app.add_flag("--trace", ctx.trace, "print trace lines on standard error");
  app.add_flag("--json", ctx.json, "print one JSON object per answer");
  // Commands run only after the backend is chosen.
  app.parse_complete_callback([&ctx] {
    brevan::platform::SetTraceEcho(ctx.trace);
    // Throwing here stops parsing before any subcommand callback runs; the code thrown is
    // ctx.exitCode, kExitUsage for an unknown profile.
    if (!ChooseBackend(ctx)) throw CLI::RuntimeError(ctx.exitCode);
  });
  brevan::cli::AddDeviceCommands(app, ctx);
  brevan::cli::AddRawCommand(app, ctx);

  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    // Kept ahead of the ParseError handler, since CLI11's RuntimeError is itself a ParseError.
    return e.get_exit_code();
  } catch (const CLI::ParseError& e) {
    // CLI11 signals --help as a ParseError with exit code 0; app.exit prints the help.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    std::cerr << "brevan-inside-cli: " << e.what() << "\n";
    return brevan::cli::kExitUsage;
  }
  // Unregistered before ctx, which owns the backend, is destroyed.
  brevan::platform::SetCurrentBackend(nullptr);
  // Whatever the command stored through ctx, kExitOk when nothing failed.
  return ctx.exitCode;
}
