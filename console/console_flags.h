// The console's flags shared by the page and its worker: each is written by one side and read by
// the other, so each is atomic and every write is seen.
#pragma once

#include <atomic>

namespace brevan::console {

struct ConsoleFlags {
  // Set by Execute, cleared by "Stop": the long jobs go on while it is set.
  std::atomic<bool> consoleRunFlag{false};
  // Set by Execute, cleared by the worker once the job has run: a console job waits.
  std::atomic<bool> consoleJobRequested{false};
  // Set by the worker on each poll with nothing to do, cleared when it takes a job: only then
  // may "Disconnect" end it.
  std::atomic<bool> consoleWorkerIdle{false};
};

}  // namespace brevan::console
