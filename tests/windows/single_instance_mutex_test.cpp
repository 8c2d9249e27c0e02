// One instance per session: the named mutex, and the running instance brought forward.
#include "platform/windows/single_instance_mutex.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace brevan::platform::windows_os {
namespace {

TEST(SingleInstanceMutex, TheFirstTakesItAndTheNextFindsItUntilTheFirstEnds) {
  const std::string name = "Brevan_Inside_D020_test_" + std::to_string(::GetCurrentProcessId());
  {
    SingleInstanceMutex first;
    EXPECT_TRUE(first.TryTake(name));
    EXPECT_TRUE(first.Holds());
    SingleInstanceMutex second;
    EXPECT_FALSE(second.TryTake(name));
    EXPECT_FALSE(second.Holds());
    SingleInstanceMutex third;
    EXPECT_FALSE(third.TryTake(name));
  }
  // Every handle went with its object: the name is free again.
  SingleInstanceMutex later;
  EXPECT_TRUE(later.TryTake(name));
}

// A name the system will not make a mutex of is no sign of another instance: the program runs,
// and can tell that it holds nothing.
TEST(SingleInstanceMutex, ANameTheSystemRefusesCountsAsNoInstanceButIsNotHeld) {
  SingleInstanceMutex mutex;
  EXPECT_TRUE(mutex.TryTake("NoSuchNamespace\\Brevan_Inside_D020"));
  EXPECT_FALSE(mutex.Holds());
  EXPECT_NE(mutex.CreateError(), 0u);
}

TEST(SingleInstanceMutex, TheRunningInstancesWindowIsFoundByClassAndTitle) {
  const std::string title = "Brevan_Inside_D020 test " + std::to_string(::GetCurrentProcessId());
  EXPECT_FALSE(SingleInstanceMutex::BringRunningForward(title));
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ::DefWindowProcA;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kApplicationWindowClass;
  ::RegisterClassA(&windowClass);
  const HWND window =
      ::CreateWindowExA(0, kApplicationWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100,
                        100, nullptr, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(SingleInstanceMutex::BringRunningForward(title));
  // A window of another title is not the instance.
  EXPECT_FALSE(SingleInstanceMutex::BringRunningForward(title + " other"));
  // A minimised one comes back.
  ::ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(::IsIconic(window));
  EXPECT_TRUE(SingleInstanceMutex::BringRunningForward(title));
  EXPECT_FALSE(::IsIconic(window));
  ::DestroyWindow(window);
}

}  // namespace
}  // namespace brevan::platform::windows_os
