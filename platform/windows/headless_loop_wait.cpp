// Windows: the loop waits on its task event and on the thread's window messages together, so
// device-change messages reach their window while the loop idles or pauses.
#include "platform/headless_loop_wait.h"

#include <windows.h>

namespace brevan::platform {
namespace {

class MessageWait : public HeadlessLoopWait {
 public:
  MessageWait() : event_(::CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
  ~MessageWait() override {
    if (event_) ::CloseHandle(event_);
  }
  MessageWait(const MessageWait&) = delete;
  MessageWait& operator=(const MessageWait&) = delete;

  void Wake() override { ::SetEvent(event_); }

  void Wait(std::uint32_t timeoutMs, const std::vector<EventWatch>& watched) override {
    // MWMO_INPUTAVAILABLE: messages already in the queue but not yet looked at end the wait too.
    const DWORD result = ::MsgWaitForMultipleObjectsEx(event_ ? 1 : 0, &event_, timeoutMs,
                                                       QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_TIMEOUT || result == WAIT_FAILED) return;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    // The sources collect what their windows were sent. A device change is sent, not posted: it
    // reaches the window inside PeekMessage without ever being returned, so every source is read
    // after every round.
    for (const EventWatch& w : watched) w.onReady();
  }

 private:
  HANDLE event_;
};

}  // namespace

std::unique_ptr<HeadlessLoopWait> MakeHeadlessLoopWait() {
  return std::make_unique<MessageWait>();
}

}  // namespace brevan::platform
