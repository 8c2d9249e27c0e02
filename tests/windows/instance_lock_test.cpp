// The single-instance lock as start-up takes it: the first start holds the name and can be
// brought forward, the next hands over, and a name the lock cannot have lets the program run.
#include "platform/windows/instance_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace brevan::platform::windows_os {
namespace {

using Outcome = InstanceLock::Outcome;

std::string Name(const char* what) {
  return std::string("Brevan_Inside_D020_") + what + "_" + std::to_string(::GetCurrentProcessId());
}

TEST(InstanceLock, TheFirstHoldsAndIsBroughtForwardTheNextHandsOverUntilTheFirstEnds) {
  const std::string name = Name("lock");
  {
    int broughtForward = 0;
    InstanceLock first;
    EXPECT_EQ(first.Take(name, [&] { ++broughtForward; }), Outcome::kHolding);
    EXPECT_TRUE(first.Holding());
    EXPECT_EQ(first.Take(name, nullptr), Outcome::kHolding);

    InstanceLock second;
    EXPECT_EQ(second.Take(name, nullptr), Outcome::kHeldByInstance);
    EXPECT_FALSE(second.Holding());
    // What the second start does next; the first is told from its loop.
    EXPECT_TRUE(SingleInstanceMutex::BringRunningForward(name));
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    EXPECT_GE(broughtForward, 1);
  }
  // The first went, and with it the mutex and the window.
  EXPECT_FALSE(SingleInstanceMutex::BringRunningForward(name));
  InstanceLock later;
  EXPECT_EQ(later.Take(name, nullptr), Outcome::kHolding);
}

TEST(InstanceLock, ANameTheLockCannotHaveLetsTheProgramRunAndSaysWhy) {
  const std::string taken = Name("event");
  // The session's name is used by another kind of object.
  const HANDLE event = ::CreateEventA(nullptr, FALSE, FALSE, taken.c_str());
  ASSERT_NE(event, nullptr);
  struct Case {
    const char* what;
    std::string name;
  } const cases[] = {
      {"empty", ""},
      {"another namespace", "Global\\" + Name("global")},
      {"an event's name", taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstanceLock lock;
    EXPECT_EQ(lock.Take(c.name, nullptr), Outcome::kUnavailable);
    EXPECT_FALSE(lock.Holding());
    EXPECT_NE(lock.Error().find("\"" + c.name + "\""), std::string::npos) << lock.Error();
    // Nothing for a second start to find.
    if (!c.name.empty()) {
      EXPECT_EQ(::FindWindowA(kApplicationWindowClass, c.name.c_str()), nullptr);
    }
  }
  EXPECT_FALSE(InstanceLock::RefusedName("Global\\x").empty());
  EXPECT_TRUE(InstanceLock::RefusedName("Brevan_Inside_D020").empty());
  ::CloseHandle(event);
}

}  // namespace
}  // namespace brevan::platform::windows_os
