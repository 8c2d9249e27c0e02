// The console worker: opens its drive, then polls every 100 ms for a console job and runs it,
// and then the result step, on the main thread through a synchronous call while it waits.
// "Disconnect" ends it; it closes the drive on its way out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "console/console_flags.h"
#include "console/console_job.h"
#include "console/job_runner.h"
#include "console/worker_drive.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/main_loop.h"
#include "platform/polling_thread.h"

namespace brevan::console {

class commandThread {  // NOLINT(readability-identifier-naming)
 public:
  static constexpr std::uint32_t kPollMilliseconds = 100;

  struct Hooks {
    // On the main thread right before each job runs: binds what the job works on now.
    std::function<void(ConsoleJob&)> beforeJob;
    // On the main thread after each job's result step.
    std::function<void(const ResultStep&)> onResult;
    // Posted to the main thread when the drive could not be opened and the worker has ended.
    std::function<void()> onOpenFailed;
  };

  // Created suspended; clears the shared flags. The flags, the loop and the environment's memo
  // must outlive the worker; the destructor ends and joins it.
  commandThread(ConsoleFlags& flags, platform::MainLoop& mainLoop, JobEnvironment environment,
                DriveTarget target, Hooks hooks);
  ~commandThread();
  commandThread(const commandThread&) = delete;
  commandThread& operator=(const commandThread&) = delete;

  void Resume();
  // Asks the worker to end at its next poll (a job already handed to the main thread is then
  // skipped); returns at once.
  void Terminate();
  void WaitFor();

  // The drive-open flag: set after a successful open.
  bool DriveOpen() const { return driveOpen_; }
  // The body has returned (after a failed open, or after Terminate).
  bool Ended() const { return ended_; }

  // The job record; written by Execute on the main thread while no job is requested.
  ConsoleJob& Job() { return job_; }

 private:
  void Execute();

  ConsoleFlags& flags_;
  platform::MainLoop& mainLoop_;
  DriveTarget target_;
  Hooks hooks_;
  device::MpProcessCtrlSys device_;
  platform::Memo* memo_;
  WorkerDrive drive_;
  JobRunner runner_;
  ConsoleJob job_;

  std::atomic<bool> driveOpen_{false};
  std::atomic<bool> ended_{false};
  // Last: the body it runs uses everything above.
  platform::PollingThread poller_;
};

}  // namespace brevan::console
