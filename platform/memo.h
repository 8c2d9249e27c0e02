// A multi-line log target: the log memo of the windows, or a plain line list headless.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace brevan::platform {

class Memo {
 public:
  virtual ~Memo() = default;
  virtual void AppendLine(const std::string& line) = 0;
  virtual void Clear() = 0;
};

// Keeps its lines in memory; safe to append from any thread.
class LineMemo : public Memo {
 public:
  void AppendLine(const std::string& line) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }
  void Clear() override {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace brevan::platform
