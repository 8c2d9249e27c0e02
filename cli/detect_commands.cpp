// `detect` and `watch`: the tool's main job without a window.
#include <cmath>
#include <memory>

#include "cli/all_drives_commands.h"
#include "cli/command_drive.h"
#include "cli/device_commands.h"
#include "cli/verdict_output.h"
#include "cli/watch_loop.h"
#include "detection/detection_cycle.h"
#include "detection/drive_scan.h"
#include "detection/headless_host.h"
#include "detection/inside_detection.h"

namespace brevan::cli {
namespace {

void RunDetect(CliContext& ctx) {
  detection::HeadlessHost host;
  std::string drive = ctx.drive;
  if (drive.empty()) {
    platform::StringList deviceList;
    if (detection::PreScanDevice(host.fields, deviceList) == 0) {
      ctx.Emit({{"drive", nullptr},
                {"state", nullptr},
                {"verdict", "no card"},
                {"index", nullptr},
                {"capacityText", nullptr},
                {"tagResult", nullptr},
                {"reason", "no card found in any removable drive"}},
               "no card found in any removable drive\n");
      ctx.exitCode = kExitNoCard;
      return;
    }
    drive = host.fields.edAutoDev;
  } else if (!CheckDriveName(ctx, drive)) {
    return;
  }
  const detection::DriveVerdict verdict = detection::IdentifyDrive(host, drive);
  const VerdictOutput output = DescribeVerdict(verdict);
  ctx.exitCode = output.exitCode;
  ctx.Emit(output.object, output.line);
  // A verdict, or no card, is an answer; a drive that would not open or a card that could not
  // be read is a failure, said once more where failures go.
  if (output.exitCode == kExitCannotOpen || output.exitCode == kExitUnreadable) {
    ctx.Fail(output.exitCode, drive + ": " + output.object["reason"].get<std::string>());
  }
}

void RunWatch(CliContext& ctx, double forSeconds) {
  detection::HeadlessHost host;
  std::unique_ptr<detection::DetectionCycle> cycle;
  RunWatchLoop(
      ctx, forSeconds,
      [&cycle](const platform::DeviceEvent& e) {
        if (cycle) cycle->OnDeviceChange(e);
      },
      [&](platform::HeadlessLoop& loop) {
        cycle = std::make_unique<detection::DetectionCycle>(host.fields, loop);
        cycle->Subscribe([&ctx, &loop](const detection::CycleChange& change) {
          if (change.kind != detection::CycleChange::Kind::kResultState || !change.newState) {
            return;
          }
          // A stop cuts the sequence's pauses short; a verdict reached that way is not reported.
          if (loop.QuitRequested()) return;
          const std::string time = Timestamp();
          const char* verdict = detection::ResultStateName(change.state);
          ctx.Emit(
              {{"time", time},
               {"state", change.state},
               {"verdict", verdict},
               {"drive", change.drive}},
              time + "  " + verdict + (change.drive.empty() ? "" : "  " + change.drive) + "\n");
        });
        cycle->Start();
        loop.Run();
        // The thread may be waiting for a step: closing the loop releases it, then it is joined
        // before the host and the loop it uses go away.
        cycle->RequestStop();
        loop.Close();
        cycle->Join();
        cycle.reset();
      });
}

void AddDetect(CLI::App& app, CliContext& ctx) {
  auto all = std::make_shared<bool>(false);
  auto* detect = app.add_subcommand(
      "detect", "Identify the controller of a card (scan the removable drives when no drive)");
  detect->add_option("DRIVE", ctx.drive, kDriveHelp);
  auto* detectAll = detect->add_flag(
      "--all", *all,
      "identify the card in every removable drive at once, one line per drive as its verdict "
      "arrives, then a summary line");
  detect->get_option("DRIVE")->excludes(detectAll);
  detect->callback([&ctx, all] {
    if (*all) {
      RunDetectAll(ctx);
    } else {
      RunDetect(ctx);
    }
  });
}

void AddWatch(CLI::App& app, CliContext& ctx) {
  auto forSeconds = std::make_shared<double>(0);
  auto watchAll = std::make_shared<bool>(false);
  auto* watch = app.add_subcommand(
      "watch", "Run the detection cycle and print every change of the verdict window's state");
  watch->add_option("--for", *forSeconds, "stop after this many seconds (default: until a signal)")
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            // The loop's timers count milliseconds in 32 bits: about 49 days at most.
            constexpr double kMaxSeconds = 4294967.0;
            double seconds = 0;
            if (!CLI::detail::lexical_cast(text, seconds) || !std::isfinite(seconds) ||
                seconds <= 0 || seconds > kMaxSeconds) {
              return "must be a number of seconds above 0 and at most 4294967";
            }
            return {};
          },
          "SECONDS"));
  watch->add_flag("--all", *watchAll,
                  "run a cycle for every removable drive at once and print every change of any "
                  "drive's state, drive name first");
  watch->callback([&ctx, forSeconds, watchAll] {
    if (*watchAll) {
      RunWatchAll(ctx, *forSeconds);
    } else {
      RunWatch(ctx, *forSeconds);
    }
  });
}

}  // namespace

void AddDetectCommands(CLI::App& app, CliContext& ctx, CommandFilter wanted) {
  if (wanted("detect")) AddDetect(app, ctx);
  if (wanted("watch")) AddWatch(app, ctx);
}

}  // namespace brevan::cli
