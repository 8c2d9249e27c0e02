// The data guard's table: which command blocks count as changing the medium, whatever the
// direction typed for them, and the guard's line for each.
#include "device/command_effect.h"

#include <gtest/gtest.h>

#include <array>

#include "device/data_out_guard.h"
#include "device/vendor_query.h"
#include "tests/support/scripted_backend.h"

namespace brevan::device {
namespace {

using Block = std::array<std::uint8_t, 16>;

TEST(EffectOfCommand, WritesFormatsErasesEjectsAndVendorBlocksChangeTheMedium) {
  Block query = VendorQueryCdb();
  Block otherQuery = query;
  otherQuery[2] = 0x01;  // the query's operation code with other bytes: not the fixed block
  struct Case {
    Block cdb;
    bool changes;
    const char* name;
  } cases[] = {
      {{0x00}, false, "TEST UNIT READY"},
      {{0x03, 0, 0, 0, 18}, false, "REQUEST SENSE"},
      {{0x12, 0, 0, 0, 36}, false, "INQUIRY"},
      {{0x25}, false, "READ CAPACITY(10)"},
      {{0x28, 0, 0, 0, 0, 5, 0, 0, 1}, false, "READ(10)"},
      {{0x9E, 0x10}, false, "SERVICE ACTION IN(16)"},
      {{0x1E, 0, 0, 0, 1}, false, "PREVENT ALLOW MEDIUM REMOVAL"},
      {{0x1B, 0, 0, 0, 0x01}, false, "START STOP UNIT"},
      {{0x1B, 0, 0, 0, 0x02}, true, "START STOP UNIT with eject"},
      {{0x1B, 0, 0, 0, 0x03}, true, "START STOP UNIT with eject"},
      {{0x04}, true, "FORMAT UNIT"},
      {{0x07}, true, "REASSIGN BLOCKS"},
      {{0x0A, 0, 0, 5, 1}, true, "WRITE(6)"},
      {{0x2A, 0, 0, 0, 0, 5, 0, 0, 1}, true, "WRITE(10)"},
      {{0xAA}, true, "WRITE(12)"},
      {{0x8A}, true, "WRITE(16)"},
      {{0x2E}, true, "WRITE AND VERIFY(10)"},
      {{0x41}, true, "WRITE SAME(10)"},
      {{0x93, 0x01}, true, "WRITE SAME(16)"},  // NDOB: no data, zeros written
      {{0x42}, true, "UNMAP"},
      {{0x48, 0x01}, true, "SANITIZE"},
      {{0x3B}, true, "WRITE BUFFER"},
      {{0x85}, true, "ATA PASS-THROUGH(16)"},
      {{0x06, 0xFF, 0x0A, 0x0A}, true, "vendor command 0x06"},  // the console's Remap
      {{0x06, 0xFD}, true, "vendor command 0x06"},              // even its read-back presets
      {{0xC0}, true, "vendor command 0xC0"},
      {{0xFF}, true, "vendor command 0xFF"},
      {query, false, "device-information query"},
      {otherQuery, true, "vendor command 0xCA"},
      {{0x02}, true, "command 0x02"},  // no meaning this program knows
      {{0x5C}, true, "command 0x5C"},
  };
  for (const auto& c : cases) {
    const CommandEffect effect = EffectOfCommand(c.cdb.data());
    EXPECT_EQ(effect.changesMedium, c.changes) << c.name;
    EXPECT_EQ(effect.name, c.name);
  }
}

TEST(CommandAllowed, AsksTheGuardForBlocksThatChangeTheMediumOrSendData) {
  testing::ScriptedBackend backend;
  backend.writeRefusal = "sdb1 is mounted on /media/card";
  struct Case {
    Block cdb;
    std::uint8_t direction;
    std::uint32_t length;
    const char* line;  // empty: the block may go
  } cases[] = {
      {{0x12, 0, 0, 0, 36}, kDataIn, 36, ""},
      {{0x00}, kNoData, 0, ""},
      {VendorQueryCdb(), kDataIn, 32, ""},
      // Data out is refused whatever the block is.
      {{0x12}, kDataOut, 8, "Data Out refused: sdb1 is mounted on /media/card; nothing was sent."},
      // A direction of data out with nothing to send decides nothing either way.
      {{0x00}, kDataOut, 0, ""},
      {{0x04},
       kNoData,
       0,
       "FORMAT UNIT refused: sdb1 is mounted on /media/card; nothing was sent."},
      {{0x04},
       kDataOut,
       0,
       "FORMAT UNIT refused: sdb1 is mounted on /media/card; nothing was sent."},
      {{0x2A, 0, 0, 0, 0, 0, 0, 0, 1},
       kDataIn,
       512,
       "WRITE(10) refused: sdb1 is mounted on /media/card; nothing was sent."},
      {{0x06, 0xFD},
       kDataIn,
       528,
       "vendor command 0x06 refused: sdb1 is mounted on /media/card; nothing was sent."},
  };
  for (const auto& c : cases) {
    std::string line;
    EXPECT_EQ(CommandAllowed(0x40, c.cdb.data(), c.direction, c.length, &line),
              std::string(c.line).empty())
        << c.line;
    EXPECT_EQ(line, c.line);
  }
  // Where the disk may receive data, every block may go.
  backend.writeRefusal.clear();
  std::string line;
  const Block format{0x04};
  EXPECT_TRUE(CommandAllowed(0x40, format.data(), kNoData, 0, &line));
  EXPECT_TRUE(line.empty());
  EXPECT_TRUE(backend.executed.empty());
}

}  // namespace
}  // namespace brevan::device
