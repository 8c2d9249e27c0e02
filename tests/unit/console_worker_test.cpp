// The console as its page drives it: scan, connect, jobs through the worker and the main loop,
// disconnect, and a worker whose drive does not open.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "console/console_controller.h"
#include "platform/byte_order.h"
#include "platform/headless_loop.h"
#include "platform/sim/sim_backend.h"
#include "tests/support/scratch_path.h"
#include "tests/support/system_texts.h"
#include "tests/support/trace_lines.h"

namespace brevan::console {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ConsoleWorker : public ::testing::Test {
 protected:
  ConsoleWorker() : previous(fs::current_path()) {
    platform::SetCurrentBackend(&sim);
    dir = testing::MakeScratchFolder("brevan-worker");
    fs::current_path(dir);
    console.emplace(memo, loop);
    console->SetChangeListener([this] { ++changes; });
  }
  ~ConsoleWorker() override {
    console.reset();  // ends the worker while the backend is still there
    platform::SetCurrentBackend(nullptr);
    fs::current_path(previous);
    fs::remove_all(dir);
  }

  // Runs the main loop until done() holds; gives up after about ten seconds.
  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) loop.ProcessEventsFor(25);
    return done();
  }
  // Executes a job and waits for its result step.
  bool Job(int commandIndex) {
    settings.commandIndex = commandIndex;
    const int before = changes;
    if (!console->Execute(settings)) return false;
    EXPECT_FALSE(console->View().executeEnabled);
    return Until([&] { return changes > before; });
  }
  bool ConnectTo(const std::string& drive) {
    console->ScanDevices(true);
    return console->Connect(drive, true) &&
           Until([&] { return Has(memo.Lines(), "sim:" + drive + " :: Open Drive success."); });
  }

  fs::path previous;
  fs::path dir;
  platform::sim::SimBackend sim;
  platform::HeadlessLoop loop;
  platform::LineMemo memo;
  std::optional<ConsoleController> console;
  ConsoleSettings settings;
  int changes = 0;
};

TEST_F(ConsoleWorker, TheScanListsReadersByNameOrIdentifiedDrivesByNumber) {
  sim.AddReader(*platform::sim::FindSimProfile("usb-brevan"));
  sim.AddReader(*platform::sim::FindSimProfile("brevan"));
  sim.AddReader(*platform::sim::FindSimProfile("empty"));
  sim.AddReader(*platform::sim::FindSimProfile("fixed"));
  memo.AppendLine("earlier line");
  EXPECT_EQ(console->ScanDevices(true), (Lines{"sim0", "sim1", "sim2"}));
  EXPECT_TRUE(memo.Lines().empty());
  // Physical drive 1 is the first reader; only a reader that names its model is listed.
  EXPECT_EQ(console->ScanDevices(false), Lines{"2302<=>PY1"});
  EXPECT_EQ(console->DeviceItems(), Lines{"2302<=>PY1"});
}

TEST_F(ConsoleWorker, ConnectedJobsRunOnTheMainLoopAndDisconnectClosesTheDrive) {
  sim.AddReader(*platform::sim::FindSimProfile("brevan"));
  const ConsoleView start = console->View();
  EXPECT_EQ(start.connectCaption, "Connect");
  EXPECT_FALSE(start.executeEnabled);
  ASSERT_TRUE(ConnectTo("sim0"));
  EXPECT_EQ(console->View().connectCaption, "Disconnect");
  EXPECT_FALSE(console->View().deviceControlsEnabled);
  EXPECT_TRUE(console->View().executeEnabled);
  EXPECT_FALSE(console->Connect("sim0", true));  // one worker at a time

  settings.data = DataChoice::kIn;
  ASSERT_TRUE(Job(kReadCapacity));
  EXPECT_EQ(console->View().sizeText, "FFFFFF");
  EXPECT_EQ(console->View().sizeCaption, "Capacity: 8.00 GB");
  EXPECT_TRUE(console->View().executeEnabled);

  settings.cardAddress = 0x800;
  settings.sectorLength = 2;
  ASSERT_TRUE(Job(kRead));
  EXPECT_EQ(memo.Lines().back(), "Read mode Pass.");
  const auto commands = sim.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back().cdb[0], 0x28);
  EXPECT_EQ(platform::LoadBe32(&commands.back().cdb[2]), 0x800u);  // a card that counts blocks
  EXPECT_TRUE(fs::exists("R_Data.bin"));

  ASSERT_TRUE(Until([&] { return console->Flags().consoleWorkerIdle.load(); }));
  EXPECT_EQ(console->Disconnect(), DisconnectResult::kDisconnected);
  EXPECT_EQ(memo.Lines().back(), "Close Drive success.");
  EXPECT_EQ(console->View().connectCaption, "Connect");
  EXPECT_FALSE(console->View().groupsEnabled);
  EXPECT_FALSE(console->View().executeEnabled);
  EXPECT_TRUE(console->View().deviceControlsEnabled);
  EXPECT_EQ(console->Disconnect(), DisconnectResult::kNotConnected);
}

TEST_F(ConsoleWorker, DisconnectIsRefusedWhileAJobWaitsOrRuns) {
  sim.AddReader(*platform::sim::FindSimProfile("brevan"));
  ASSERT_TRUE(ConnectTo("sim0"));
  ASSERT_TRUE(Until([&] { return console->Flags().consoleWorkerIdle.load(); }));
  settings.commandIndex = kInquiry;
  ASSERT_TRUE(console->Execute(settings));
  EXPECT_FALSE(console->Execute(settings));  // one job at a time
  // The worker has not taken the job yet and still reads as idle: the job counts as running.
  EXPECT_EQ(console->Disconnect(), DisconnectResult::kStillRunning);
  EXPECT_EQ(console->View().connectCaption, "Disconnect");
  const int before = changes;
  ASSERT_TRUE(Until([&] { return changes > before; }));
  EXPECT_EQ(memo.Lines().back(), "Product : Card Reader");
  ASSERT_TRUE(Until([&] { return console->Flags().consoleWorkerIdle.load(); }));
  EXPECT_EQ(console->Disconnect(), DisconnectResult::kDisconnected);
}

TEST_F(ConsoleWorker, AWorkerWhoseDriveDoesNotOpenDisconnectsTheConsole) {
  sim.AddReader(*platform::sim::FindSimProfile("brevan"));
  sim.FailOpens("sim0", 2, 1);  // the scan's open works, the worker's fails
  console->ScanDevices(true);
  ASSERT_TRUE(console->Connect("sim0", true));
  ASSERT_TRUE(Until([&] { return changes > 0; }));
  EXPECT_FALSE(console->Connected());
  EXPECT_EQ(console->View().connectCaption, "Connect");
  EXPECT_TRUE(console->View().deviceControlsEnabled);
  const Lines lines = memo.Lines();
  EXPECT_TRUE(Has(lines, "sim:sim0 :: Open Drive fail."));
  EXPECT_EQ(lines.back(), "The device could not be opened; the console is disconnected.");
  EXPECT_FALSE(console->Execute(settings));
  EXPECT_FALSE(console->Flags().consoleJobRequested);
  EXPECT_TRUE(sim.Commands().empty());
  // And the console connects again once the drive opens.
  ASSERT_TRUE(ConnectTo("sim0"));
}

// One close per open attempt in the scan, a failed open included (closing its invalid value
// only logs); the worker, whose failed open ends it, closes nothing.
TEST_F(ConsoleWorker, TheScanClosesEveryDriveItTriedAndAWorkerNothingItCouldNotOpen) {
  sim.AddReader(*platform::sim::FindSimProfile("usb-brevan"));
  sim.AddReader(*platform::sim::FindSimProfile("usb-brevan"));
  sim.FailOpens("sim1", 1, 1);
  // The open and close lines among the trace lines.
  const auto slotLines = [](const Lines& lines) {
    Lines out;
    for (const std::string& line : lines) {
      if (line.find(" Drive ") != std::string::npos || line == "First open error") {
        out.push_back(line);
      }
    }
    return out;
  };
  const auto count = [](const Lines& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  };
  {
    testing::TraceLines trace;
    EXPECT_EQ(console->ScanDevices(true), Lines{"sim0"});
    EXPECT_EQ(slotLines(trace.lines),
              (Lines{"sim:sim0 :: Open Drive success.", "Close Drive success.",
                     "sim:sim1 :: Open Drive fail.", "First open error", "Close Drive fail."}));
  }
  {
    // By number: drives 1 and 2 are the readers, 3 to 127 open nothing.
    testing::TraceLines trace;
    EXPECT_EQ(console->ScanDevices(false), (Lines{"2302<=>PY1", "2302<=>PY2"}));
    const Lines lines = slotLines(trace.lines);
    EXPECT_EQ(count(lines, "Close Drive success."), 2);
    EXPECT_EQ(count(lines, "First open error"), 125);
    EXPECT_EQ(count(lines, "Close Drive fail."), 125);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Close Drive fail.");
  }
  sim.FailOpens("sim0", 3, 1);  // the worker's open
  ASSERT_TRUE(console->Connect("sim0", true));
  ASSERT_TRUE(Until([&] { return changes > 0; }));
  EXPECT_FALSE(console->Connected());
  const Lines lines = memo.Lines();
  EXPECT_EQ(count(lines, "sim:sim0 :: Open Drive fail."), 1);
  EXPECT_EQ(count(lines, "Close Drive fail."), 0);
  EXPECT_EQ(count(lines, "Close Drive success."), 0);
}

TEST_F(ConsoleWorker, AnEndedWorkerIsNeverHandedAJobEvenBeforeItsNoticeArrives) {
  sim.AddReader(*platform::sim::FindSimProfile("brevan"));
  sim.FailOpens("sim0", 2, 1);
  console->ScanDevices(true);
  ASSERT_TRUE(console->Connect("sim0", true));
  // The main loop is not run, so the worker's notice waits in its queue.
  for (int i = 0; i < 2000 && !console->Worker()->Ended(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(console->Worker()->Ended());
  EXPECT_FALSE(console->Worker()->DriveOpen());
  EXPECT_FALSE(console->Execute(settings));
  EXPECT_FALSE(console->Flags().consoleJobRequested);
  EXPECT_FALSE(console->Connected());
  EXPECT_EQ(console->View().connectCaption, "Connect");
  // The notice that comes late finds nothing more to do.
  loop.ProcessEventsFor(50);
  const Lines lines = memo.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "The device could not be opened; the console is disconnected."),
            1);
}

TEST_F(ConsoleWorker, AMissingCopyListEndsTheJobAndLeavesTheConsoleAbleToDisconnect) {
  sim.AddReader(*platform::sim::FindSimProfile("brevan"));
  ASSERT_TRUE(ConnectTo("sim0"));
  ASSERT_TRUE(Job(kReadCapacity));
  sim.ClearCommands();
  ASSERT_TRUE(Job(kCopyFile));
  const std::string list = (std::filesystem::current_path() / kCopyListFile).string();
  EXPECT_EQ(memo.Lines().back(), "Cannot read " + list + " (" + brevan::test::kNoSuchFileText +
                                     "); the copy-list test did not run.");
  EXPECT_TRUE(console->View().executeEnabled);
  EXPECT_TRUE(sim.Commands().empty());
  ASSERT_TRUE(Until([&] { return console->Flags().consoleWorkerIdle.load(); }));
  EXPECT_EQ(console->Disconnect(), DisconnectResult::kDisconnected);
}

TEST_F(ConsoleWorker, AJobUsesTheBufferThereIsWhenItRuns) {
  sim.AddReader(*platform::sim::FindSimProfile("brevan"));
  ASSERT_TRUE(ConnectTo("sim0"));
  ASSERT_TRUE(Job(kReadCapacity));
  // Execute sets up 1024 bytes for the read; a file is loaded before the worker takes the job,
  // which replaces them with 512.
  settings.commandIndex = kRead;
  settings.data = DataChoice::kIn;
  settings.sectorLength = 2;
  ASSERT_TRUE(console->Execute(settings));
  std::ofstream("half.bin", std::ios::binary) << std::string(512, 'h');
  ConsoleSettings fileSettings;
  console->LoadFile(fileSettings, "half.bin");
  const int before = changes;
  ASSERT_TRUE(Until([&] { return changes > before; }));
  const Lines lines = memo.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "A transfer of 1024 bytes is longer than the data buffer of 512 bytes; nothing was "
            "sent.");
  EXPECT_EQ(lines.back(), "Read mode Fail.");
}

TEST_F(ConsoleWorker, ConnectNeedsAScannedDeviceAndATextThatNamesADrive) {
  sim.AddReader(*platform::sim::FindSimProfile("usb-brevan"));
  EXPECT_FALSE(console->Connect("sim0", true));  // nothing scanned yet
  EXPECT_FALSE(console->Execute(settings));      // no worker: nothing handed over
  EXPECT_FALSE(console->Flags().consoleJobRequested);
  ASSERT_EQ(console->ScanDevices(false), Lines{"2302<=>PY1"});
  EXPECT_FALSE(console->Connect("2302<=>PYx", false));
  EXPECT_EQ(memo.Lines().back(),
            "\"2302<=>PYx\" names no physical drive; the console is not "
            "connected.");
  EXPECT_EQ(console->View().connectCaption, "Connect");
  ASSERT_TRUE(console->Connect("2302<=>PY1", false));
  EXPECT_TRUE(Until([&] { return Has(memo.Lines(), "sim:sim0 :: Open Drive success."); }));
}

}  // namespace
}  // namespace brevan::console
