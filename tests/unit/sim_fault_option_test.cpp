/*
 * Checks ParseSimFaultOption, which reads "KIND@N" or "simN:KIND@N" into a SimFaultOption holding
 * a kind, a count and an optional drive. On bad text it returns nothing and fills a one-line
 * error. Also checks ApplySimFaultOption, which arms an existing SimBackend drive and returns
 * false for a drive the backend lacks. An open fault refuses the Nth opening, while a command
 * fault strikes the Nth command the reader receives.
 */
#include "platform/sim/sim_fault_option.h"

#include <gtest/gtest.h>

namespace brevan::platform::sim {
namespace {

// N is accepted from 1 to 1000000000 and must be plain digits. The kind must match a lowercase
// name exactly, and at most one "simN:" prefix may precede it.
TEST(ParseSimFaultOption, KindAtCountOrOneLineSayingWhatIsWrong) {
  struct Good {
    const char* text;
    SimFaultOptionKind kind;
    std::uint32_t at;
    // Defaults to empty, which is what a fault without a drive prefix parses to.
    const char* drive = "";
  } goods[] = {{"fail@1", SimFaultOptionKind::kFail, 1},
               {"timeout@12", SimFaultOptionKind::kTimeout, 12},
               {"vanish@3", SimFaultOptionKind::kVanish, 3},
               {"open@2", SimFaultOptionKind::kOpen, 2},
               {"fail@1000000000", SimFaultOptionKind::kFail, 1000000000},
               {"sim2:vanish@4", SimFaultOptionKind::kVanish, 4, "sim2"},
               {"sim31:open@1", SimFaultOptionKind::kOpen, 1, "sim31"}};
  for (const auto& g : goods) {
    std::string error;
    const auto fault = ParseSimFaultOption(g.text, &error);
    ASSERT_TRUE(fault) << g.text << ": " << error;
    EXPECT_EQ(fault->kind, g.kind) << g.text;
    EXPECT_EQ(fault->at, g.at) << g.text;
    EXPECT_EQ(fault->drive, g.drive) << g.text;
  }
  // Each error must contain the fragment in mentions. A control character such as the newline is
  // quoted as \x0A, which keeps the message on a single line. A second "sim3:" prefix is reported
  // as a bad kind.
  struct Bad {
    const char* text;
    const char* mentions;
  } bads[] = {
      {"", "KIND@N"},
      {"timeout", "KIND@N"},
      {"boom@2", "kind"},
      {"FAIL@1", "kind"},
      {"@3", "kind"},
      {"fail@", "N must"},
      {"fail@0", "N must"},
      {"fail@-1", "N must"},
      {"fail@+1", "N must"},
      {"fail@ 1", "N must"},
      {"fail@1x", "N must"},
      {"fail@1@2", "N must"},
      {"fail@1000000001", "N must"},
      {"fail@99999999999", "N must"},
      {"fail@\n1", "\\x0A"},
      {"sdb:fail@1", "simN"},
      {":fail@1", "simN"},
      {"sim:fail@1", "simN"},
      {"sim2:", "KIND@N"},
      {"sim2:sim3:fail@1", "kind"},
  };
  for (const auto& b : bads) {
    std::string error;
    EXPECT_FALSE(ParseSimFaultOption(b.text, &error)) << b.text;
    EXPECT_NE(error.find(b.mentions), std::string::npos) << b.text << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << b.text;
  }
}

// open@2 lets the first opening through, refuses the second, and every later opening succeeds.
TEST(ApplySimFaultOption, OpenRefusesOnlyTheNthOpening) {
  SimBackend sim;
  const std::string drive = sim.AddReader(*FindSimProfile("brevan"));
  ASSERT_TRUE(ApplySimFaultOption(sim, drive, {SimFaultOptionKind::kOpen, 2, ""}));
  // sim5 was never added, so arming it fails.
  EXPECT_FALSE(ApplySimFaultOption(sim, "sim5", {SimFaultOptionKind::kOpen, 2, ""}));
  std::vector<bool> opened;
  for (int i = 0; i < 4; ++i) {
    const DriveHandle h = sim.Open(sim.DrivePath(drive));
    opened.push_back(h != kInvalidHandle);
    if (h != kInvalidHandle) sim.Close(h);
  }
  EXPECT_EQ(opened, (std::vector<bool>{true, false, true, true}));
}

// With the fault at 2, the first READ CAPACITY still succeeds. A fail fault then answers with
// CHECK CONDITION as a sent command, while timeout and vanish never reach the reader.
TEST(ApplySimFaultOption, CommandFaultsArmTheReader) {
  struct Case {
    SimFaultOptionKind option;
    ErrorKind error;
    bool sent;
  } cases[] = {{SimFaultOptionKind::kFail, ErrorKind::kNone, true},
               {SimFaultOptionKind::kTimeout, ErrorKind::kTimeout, false},
               {SimFaultOptionKind::kVanish, ErrorKind::kNotConnected, false}};
  for (const auto& c : cases) {
    SimBackend sim;
    const std::string drive = sim.AddReader(*FindSimProfile("brevan"));
    ASSERT_TRUE(ApplySimFaultOption(sim, drive, {c.option, 2, ""}));
    ScsiRequest capacity;
    std::uint8_t data[8] = {};
    // 0x25 is READ CAPACITY(10), whose reply is 8 bytes.
    capacity.cdb[0] = 0x25;
    capacity.direction = DataDirection::kIn;
    capacity.buffer = data;
    capacity.length = sizeof data;
    capacity.handle = sim.Open(sim.DrivePath(drive));
    EXPECT_EQ(sim.Execute(capacity).scsiStatus, 0);
    const ScsiOutcome hit = sim.Execute(capacity);
    EXPECT_EQ(hit.sent, c.sent);
    EXPECT_EQ(hit.error.kind, c.error);
    if (hit.sent) {
      EXPECT_EQ(hit.scsiStatus, 2);
    }
    sim.Close(capacity.handle);
  }
}

}  // namespace
}  // namespace brevan::platform::sim
