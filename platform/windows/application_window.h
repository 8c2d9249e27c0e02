// The window a second start finds the running instance by: a top-level window of the class
// "TApplication" whose text is the instance's title, never shown. A second start moves it to the
// top of the windows (SingleInstanceMutex::BringRunningForward); that is the running instance's
// cue to bring its own windows forward.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace brevan::platform::windows_os {

class ApplicationWindow {
 public:
  // Null when the window cannot be made. `broughtForward` runs on the calling thread, from its
  // message loop, each time a second start has brought the window forward. Made and destroyed
  // on one thread.
  static std::unique_ptr<ApplicationWindow> Open(const std::string& title,
                                                 std::function<void()> broughtForward);
  ~ApplicationWindow();
  ApplicationWindow(const ApplicationWindow&) = delete;
  ApplicationWindow& operator=(const ApplicationWindow&) = delete;

 private:
  explicit ApplicationWindow(std::function<void()> broughtForward)
      : broughtForward_(std::move(broughtForward)) {}

  void* window_ = nullptr;
  // The window reaches it through its user data: the object stays where Open made it.
  std::function<void()> broughtForward_;
};

}  // namespace brevan::platform::windows_os
