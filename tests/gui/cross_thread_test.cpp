// Work handed between threads and the Qt main thread: the main loop the service thread uses,
// memo lines written from a worker, and the service thread's shutdown.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <thread>

#include "gui/main_form.h"
#include "gui/qt_main_loop.h"
#include "tests/gui/gui_fixture.h"
#include "ui_bv_link_form.h"
#include "ui_main_form.h"

namespace brevan::testing {
namespace {

class CrossThreadTest : public MainWindowFixture {};

TEST_F(CrossThreadTest, MemoLinesFromAnotherThreadArriveOnTheMainThread) {
  std::thread worker([this] { form->Detection().memo1->AppendLine("from the worker"); });
  worker.join();
  EXPECT_TRUE(ui().Memo1->toPlainText().isEmpty());  // queued, not written from the worker
  QCoreApplication::processEvents();
  EXPECT_EQ(ui().Memo1->toPlainText(), "from the worker");
}

// The main loop as the service thread uses it, with the Qt event loop really running.
TEST(QtMainLoopTest, RunAndWaitRunsOnTheMainThreadAndReturnsOnceClosed) {
  QObject context;
  gui::QtMainLoop loop(&context);
  std::thread::id ranOn;
  // Set by the worker while the main thread polls it: an atomic, or the poll is a data race
  // (and a compiler may read the flag once and loop for ever).
  std::atomic<bool> waited{false};
  std::thread worker([&] {
    loop.RunAndWait([&] { ranOn = std::this_thread::get_id(); });
    waited = true;
  });
  while (!waited) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());

  // Closed: a waiting caller returns although the main thread never runs its task.
  bool ran = false;
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loop.RunAndWait([&] { ran = true; });
  });
  loop.Close();
  late.join();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

class ServiceLifecycleTest : public GuiFixture {};

// The service thread runs real one-second passes here; the close must stop and join it even
// while it waits for a step on the main thread, and only then free the lock and the list.
TEST_F(ServiceLifecycleTest, CloseStopsTheServiceThreadBeforeFreeingItsState) {
  Add("brevan");
  CreateWindows(/*startService=*/true);
  ASSERT_TRUE(form->ServiceRunning());
  // Let the cycle scan and identify (one-second passes; up to 15 s on a loaded machine).
  for (int i = 0; i < 1500 && !bvLink->ui().nyxGbIsBv->isVisible(); ++i) QTest::qWait(10);
  EXPECT_TRUE(bvLink->ui().nyxGbIsBv->isVisible());
  form->close();
  EXPECT_FALSE(form->ServiceRunning());
  EXPECT_EQ(form->Shared(), nullptr);
  EXPECT_EQ(form->DeviceList(), nullptr);
}

}  // namespace
}  // namespace brevan::testing
