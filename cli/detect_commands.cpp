// `detect` and `watch`: the tool's main job without a window.
#include <cmath>
#include <memory>

#include "cli/all_drives_commands.h"
#include "cli/command_drive.h"
#include "cli/device_commands.h"
#include "cli/verdict_output.h"
#include "cli/watch_loop.h"
#include "detection/ctrl_service_thread.h"
#include "detection/device_change.h"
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
  detection::DriveVerdict verdict;
  verdict.drive = drive;
  detection::GetBrevanInsideTag(host.fields, drive, &verdict.report);
  verdict.state = host.State();
  verdict.capacityText = host.fields.edAutoCap;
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
  detection::DetectShared shared;
  platform::StringList deviceList;
  RunWatchLoop(
      ctx, forSeconds,
      [&shared](const platform::DeviceEvent& e) { detection::OnDeviceChange(e, shared); },
      [&](platform::HeadlessLoop& loop) {
        host.SetStateListener([&ctx, &host, &loop](detection::ResultState state) {
          // A stop cuts the sequence's pauses short; a verdict reached that way is not reported.
          if (loop.QuitRequested()) return;
          const std::string time = Timestamp();
          const std::string drive = host.fields.edAutoDev;
          ctx.Emit({{"time", time},
                    {"state", state},
                    {"verdict", detection::ResultStateName(state)},
                    {"drive", drive}},
                   time + "  " + detection::ResultStateName(state) +
                       (drive.empty() ? "" : "  " + drive) + "\n");
        });
        detection::nyxThreadCtrlService service(true, host.fields, shared, deviceList, loop);
        service.Resume();
        loop.Run();
        // The thread may be waiting for a step: closing the loop releases it, then it is joined
        // before the host, the list and the lock it uses go away.
        service.Terminate();
        loop.Close();
        service.WaitFor();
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
