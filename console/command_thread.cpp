/*
 * Runs console jobs from a polling worker thread that owns the device object and its drive, while
 * each job and its result step execute on the main thread through RunAndWait. The shared flags
 * carry the hand-over: the controller sets the request flag, and the worker reports idle and
 * clears the request after the job. Resume starts the body, and Terminate followed by WaitFor ends
 * it.
 */
#include "console/command_thread.h"

#include "platform/thread_name.h"
#include "platform/trace.h"

namespace brevan::console {

// Members are built in declaration order, so device_ exists before drive_ and runner_ are given
// it.
commandThread::commandThread(ConsoleFlags& flags, platform::MainLoop& mainLoop,
                             JobEnvironment environment, DriveTarget target, Hooks hooks)
    : flags_(flags),
      mainLoop_(mainLoop),
      target_(std::move(target)),
      hooks_(std::move(hooks)),
      memo_(environment.memo),
      drive_(device_),
      runner_(device_, std::move(environment)) {
  // Clearing these keeps a request left over from an earlier worker from being taken as a new job.
  flags_.consoleRunFlag = false;
  flags_.consoleJobRequested = false;
  flags_.consoleWorkerIdle = false;
}

commandThread::~commandThread() {
  // Terminate comes first so the next poll ends the loop; waiting alone would not stop the thread.
  Terminate();
  WaitFor();
}

void commandThread::Resume() {
  poller_.Resume([this] { Execute(); });
}

void commandThread::Terminate() {
  poller_.Terminate();
}

void commandThread::WaitFor() {
  poller_.WaitFor();
}

void commandThread::Execute() {
  platform::NameCurrentThread("commandThread");
  // The worker's own messages (open, close, access) reach the console memo.
  device_.SetMemoAndFlags(memo_, 1);
  // Ended is set before the notice is posted, so the handler sees an ended worker without its
  // drive.
  if (!drive_.Open(target_)) {
    driveOpen_ = false;
    ended_ = true;
    if (hooks_.onOpenFailed) mainLoop_.Post(hooks_.onOpenFailed);
    return;
  }
  driveOpen_ = true;
  platform::SendTrace("Console worker: drive open");
  while (poller_.Poll(kPollMilliseconds)) {
    if (!flags_.consoleJobRequested) {
      // Disconnect only ends the worker while this idle flag is set.
      flags_.consoleWorkerIdle = true;
      continue;
    }
    flags_.consoleWorkerIdle = false;
    mainLoop_.RunAndWait([this] {
      // A job handed over after Terminate is dropped instead of being run.
      if (poller_.Terminated()) return;
      if (hooks_.beforeJob) hooks_.beforeJob(job_);
      runner_.RunJob(job_, drive_.Handle());
    });
    // Cleared before the result step re-enables Execute, so the next request is never lost.
    flags_.consoleJobRequested = false;
    mainLoop_.RunAndWait([this] {
      if (poller_.Terminated()) return;
      const ResultStep step = runner_.RunResultStep(job_);
      if (hooks_.onResult) hooks_.onResult(step);
    });
  }
  // Reached only once Poll reports termination, so the drive closes on the worker's own thread.
  drive_.Close();
  platform::SendTrace("Console worker: drive closed");
  ended_ = true;
}

}  // namespace brevan::console
