// What a console job reads and writes besides its record: the output memo, an optional progress
// display, the run flag that "Stop" clears, and the millisecond timer of its transfer timing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/memo.h"

namespace brevan::console {

// A front end's display of how far a long job has come.
class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  // percent from 0 to 100; `lines` describe the step (for the whole-card fill, the lines the
  // memo would otherwise show).
  virtual void OnProgress(double percent, const std::vector<std::string>& lines) = 0;
  // False while nothing is shown (a listener may show nothing at all, as on a pipe): the jobs
  // then make no lines for it.
  virtual bool Showing() const { return true; }
};

struct JobEnvironment {
  platform::Memo* memo = nullptr;  // the console's output memo; null: lines go nowhere
  // Null: the jobs report no progress besides their memo lines.
  ProgressListener* progress = nullptr;
  // `consoleRunFlag`; null: nothing stops a job.
  const std::atomic<bool>* runFlag = nullptr;
  // Milliseconds; empty: the steady clock.
  std::function<std::uint64_t()> clock;
  // Where the console's files (dumps, the copy-list test's list and failures) are written and
  // looked for; empty: the current directory.
  std::string filesFolder;
  // Whether the whole-card fill writes its two lines on the memo (cleared before each chunk)
  // besides reporting progress. Off where the memo cannot be cleared and every line stays (a
  // terminal), so a card's worth of lines would scroll past.
  bool fillLinesOnMemo = true;
};

}  // namespace brevan::console
