// Simulated readers answer side by side: a reader busy with a slow command holds up no other.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/backend.h"
#include "platform/scsi_opcodes.h"
#include "platform/sim/sim_backend.h"

namespace brevan::platform::sim {
namespace {

// True when READ CAPACITY came back with GOOD status.
bool ReadCapacity(SimBackend& sim, DriveHandle handle) {
  std::array<std::uint8_t, 8> data{};
  ScsiRequest request;
  request.handle = handle;
  request.cdb[0] = kOpReadCapacity10;
  request.cdbLength = 10;
  request.direction = DataDirection::kIn;
  request.buffer = data.data();
  request.length = data.size();
  request.timeoutSeconds = 1;
  const ScsiOutcome out = sim.Execute(request);
  return out.sent && out.scsiStatus == 0;
}

TEST(SimReaders, ASlowCommandInOneReaderHoldsUpNoOther) {
  SimBackend sim;
  SimProfile slow = *FindSimProfile("brevan");
  slow.commandMilliseconds = 3000;
  const DriveHandle busy = sim.Open(sim.DrivePath(sim.AddReader(slow)));
  const DriveHandle free = sim.Open(sim.DrivePath(sim.AddReader(*FindSimProfile("qj"))));
  auto slowAnswer = std::async(std::launch::async, [&] { return ReadCapacity(sim, busy); });
  // Wait until the slow command is under way: the record shows it.
  while (sim.Commands().empty()) std::this_thread::yield();
  EXPECT_TRUE(ReadCapacity(sim, free));
  // The other reader answered while the slow one was still at work.
  EXPECT_EQ(slowAnswer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_TRUE(slowAnswer.get());
}

}  // namespace
}  // namespace brevan::platform::sim
