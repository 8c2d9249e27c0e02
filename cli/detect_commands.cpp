// `detect` and `watch`: the tool's main job without a window.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <sstream>

#include "cli/command_drive.h"
#include "cli/device_commands.h"
#include "cli/headless_host.h"
#include "detection/ctrl_service_thread.h"
#include "detection/device_change.h"
#include "detection/drive_scan.h"
#include "detection/inside_detection.h"
#include "platform/headless_loop.h"
#include "platform/local_time.h"
#include "platform/stop_request.h"
#include "platform/trace.h"

namespace brevan::cli {
namespace {

using detection::DetectionOutcome;
using nlohmann::json;

// Exit statuses of `detect`: the verdict as its result state, or why there is none.
constexpr int kExitNotBrevan = 1;
constexpr int kExitQj = 3;
constexpr int kExitNoCard = 4;
constexpr int kExitCannotOpen = 5;
// The card answered nothing readable: the window says "not Brevan", but nothing was learnt.
constexpr int kExitUnreadable = 7;

// Why the verdict is what it is, in a few words for people and scripts.
std::string Reason(const detection::DetectionReport& report) {
  switch (report.outcome) {
    case DetectionOutcome::kOpenFailed:
    case DetectionOutcome::kReopenFailed:
      return "the drive could not be opened";
    case DetectionOutcome::kNoCapacity:
      return "no medium: the capacity could not be read";
    case DetectionOutcome::kEmptyReader:
      return "no medium: the reader reports 121 MB";
    case DetectionOutcome::kReaderIsMakers:
      return "the reader's controller answered the vendor query";
    case DetectionOutcome::kSecondBrand:
      return "the card presented a second-brand controller code";
    case DetectionOutcome::kBrevanController:
      return "the card presented a Brevan controller code";
    case DetectionOutcome::kTagFailed:
      break;
  }
  return report.tagResult == device::kTagNotIdentified
             ? "the card answered but presented no controller code"
             : "the card's reads failed";
}

bool CardUnreadable(const detection::DetectionReport& report) {
  return report.outcome == DetectionOutcome::kTagFailed &&
         report.tagResult != device::kTagNotIdentified;
}

void RunDetect(CliContext& ctx) {
  HeadlessHost host;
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
  detection::DetectionReport report;
  detection::GetBrevanInsideTag(host.fields, drive, &report);

  std::string verdict;
  json state = nullptr;
  json index = nullptr;
  switch (report.outcome) {
    case DetectionOutcome::kOpenFailed:
    case DetectionOutcome::kReopenFailed:
      verdict = "cannot open";
      ctx.exitCode = kExitCannotOpen;
      break;
    case DetectionOutcome::kNoCapacity:
    case DetectionOutcome::kEmptyReader:
      verdict = "no card";
      ctx.exitCode = kExitNoCard;
      break;
    case DetectionOutcome::kReaderIsMakers:
    case DetectionOutcome::kBrevanController:
    case DetectionOutcome::kSecondBrand:
    case DetectionOutcome::kTagFailed:
      state = host.State();
      verdict = detection::ResultStateName(host.State());
      if (report.outcome != DetectionOutcome::kReaderIsMakers &&
          report.outcome != DetectionOutcome::kTagFailed) {
        index = report.index;
      }
      ctx.exitCode = host.State() == detection::kResultBrevan ? kExitOk
                     : host.State() == detection::kResultQj   ? kExitQj
                     : CardUnreadable(report)                 ? kExitUnreadable
                                                              : kExitNotBrevan;
      break;
  }
  const std::string reason = Reason(report);
  std::ostringstream text;
  text << drive << ": " << verdict;
  if (report.outcome == DetectionOutcome::kReaderIsMakers) text << " (the reader's controller)";
  if (!index.is_null()) text << " (controller index " << int{report.index} << ")";
  if (!host.fields.edAutoCap.empty()) text << ", " << host.fields.edAutoCap;
  if (CardUnreadable(report)) text << " (" << reason << ")";
  text << "\n";
  ctx.Emit({{"drive", drive},
            {"state", state},
            {"verdict", verdict},
            {"index", index},
            {"capacityText", host.fields.edAutoCap},
            {"tagResult", report.tagResult < 0 ? json(nullptr) : json(report.tagResult)},
            {"reason", reason}},
           text.str());
}

std::atomic<platform::HeadlessLoop*> signalLoop{nullptr};
void OnStopRequest() {
  if (platform::HeadlessLoop* loop = signalLoop.load()) loop->Quit();
}

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  const std::tm local = platform::LocalTime(seconds);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  std::snprintf(text + n, sizeof text - n, ".%03d", ms);
  return text;
}

void RunWatch(CliContext& ctx, double forSeconds) {
  platform::HeadlessLoop loop;
  platform::SetCurrentMainLoop(&loop);
  signalLoop = &loop;
  const platform::StopRequestHandler stop(platform::StopRequests::kInterruptAndTermination,
                                          OnStopRequest);

  HeadlessHost host;
  host.SetStateListener([&ctx, &host, &loop](detection::ResultState state) {
    // A stop cuts the sequence's pauses short; a verdict reached that way is not reported.
    if (loop.QuitRequested()) return;
    const std::string time = Timestamp();
    const std::string drive = host.fields.edAutoDev;
    ctx.Emit({{"time", time},
              {"state", state},
              {"verdict", detection::ResultStateName(state)},
              {"drive", drive}},
             time + "  " + detection::ResultStateName(state) + (drive.empty() ? "" : "  " + drive) +
                 "\n");
  });
  detection::DetectShared shared;
  platform::StringList deviceList;
  const std::string source = ctx.devices->StartEvents(
      {[&loop](platform::DeviceEventSource& source, std::function<void()> fn) {
         loop.WatchEvents(source, std::move(fn));
       },
       [&loop](std::uint32_t ms, std::function<void()> fn) { loop.AddTimer(ms, std::move(fn)); },
       [&shared](const platform::DeviceEvent& e) { detection::OnDeviceChange(e, shared); }});
  platform::SendTrace(source);
  if (forSeconds > 0) {
    loop.AddTimer(static_cast<std::uint32_t>(forSeconds * 1000), [&loop] { loop.Quit(); });
  }
  {
    detection::nyxThreadCtrlService service(true, host.fields, shared, deviceList, loop);
    service.Resume();
    loop.Run();
    // The thread may be waiting for a step: closing the loop releases it, then it is joined
    // before the host, the list and the lock it uses go away.
    service.Terminate();
    loop.Close();
    service.WaitFor();
  }
  signalLoop = nullptr;
  platform::SetCurrentMainLoop(nullptr);
}

}  // namespace

void AddDetectCommands(CLI::App& app, CliContext& ctx) {
  auto* detect = app.add_subcommand(
      "detect", "Identify the controller of a card (scan the removable drives when no drive)");
  detect->add_option("DRIVE", ctx.drive, "drive name (sdb, sim0)");
  detect->callback([&ctx] { RunDetect(ctx); });

  auto forSeconds = std::make_shared<double>(0);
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
  watch->callback([&ctx, forSeconds] { RunWatch(ctx, *forSeconds); });
}

}  // namespace brevan::cli
