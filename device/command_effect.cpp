#include "device/command_effect.h"

#include <algorithm>
#include <cstdio>

#include "device/vendor_query.h"

namespace brevan::device {
namespace {

enum class Effect : std::uint8_t { kLeaves, kChanges };

struct KnownCommand {
  std::uint8_t opcode;
  Effect effect;
  const char* name;
};

// Commands that only ask, read, verify, seek or flush leave the medium as it is. Everything
// below marked kChanges, and everything not listed, changes it or may.
constexpr KnownCommand kKnownCommands[] = {
    {0x00, Effect::kLeaves, "TEST UNIT READY"},
    {0x01, Effect::kLeaves, "REZERO UNIT"},
    {0x03, Effect::kLeaves, "REQUEST SENSE"},
    {0x04, Effect::kChanges, "FORMAT UNIT"},
    {0x07, Effect::kChanges, "REASSIGN BLOCKS"},
    {0x08, Effect::kLeaves, "READ(6)"},
    {0x0A, Effect::kChanges, "WRITE(6)"},
    {0x0B, Effect::kLeaves, "SEEK(6)"},
    {0x12, Effect::kLeaves, "INQUIRY"},
    {0x15, Effect::kChanges, "MODE SELECT(6)"},
    {0x1A, Effect::kLeaves, "MODE SENSE(6)"},
    {0x1B, Effect::kLeaves, "START STOP UNIT"},  // with the eject bit: see below
    {0x1C, Effect::kLeaves, "RECEIVE DIAGNOSTIC RESULTS"},
    // Whether the button may eject says nothing about the data; the kernel sends it itself.
    {0x1E, Effect::kLeaves, "PREVENT ALLOW MEDIUM REMOVAL"},
    {0x23, Effect::kLeaves, "READ FORMAT CAPACITIES"},
    {0x25, Effect::kLeaves, "READ CAPACITY(10)"},
    {0x28, Effect::kLeaves, "READ(10)"},
    {0x2A, Effect::kChanges, "WRITE(10)"},
    {0x2B, Effect::kLeaves, "SEEK(10)"},
    {0x2E, Effect::kChanges, "WRITE AND VERIFY(10)"},
    {0x2F, Effect::kLeaves, "VERIFY(10)"},
    {0x34, Effect::kLeaves, "PRE-FETCH(10)"},
    {0x35, Effect::kLeaves, "SYNCHRONIZE CACHE(10)"},
    {0x37, Effect::kLeaves, "READ DEFECT DATA(10)"},
    {0x3B, Effect::kChanges, "WRITE BUFFER"},  // also loads firmware
    {0x3C, Effect::kLeaves, "READ BUFFER"},
    {0x3E, Effect::kLeaves, "READ LONG(10)"},
    {0x3F, Effect::kChanges, "WRITE LONG(10)"},
    {0x41, Effect::kChanges, "WRITE SAME(10)"},
    {0x42, Effect::kChanges, "UNMAP"},
    {0x48, Effect::kChanges, "SANITIZE"},
    {0x4D, Effect::kLeaves, "LOG SENSE"},
    {0x55, Effect::kChanges, "MODE SELECT(10)"},
    {0x5A, Effect::kLeaves, "MODE SENSE(10)"},
    {0x5E, Effect::kLeaves, "PERSISTENT RESERVE IN"},
    {0x5F, Effect::kChanges, "PERSISTENT RESERVE OUT"},
    {0x7F, Effect::kChanges, "variable-length command"},  // WRITE(32), WRITE SAME(32), ...
    {0x83, Effect::kChanges, "EXTENDED COPY"},
    {0x85, Effect::kChanges, "ATA PASS-THROUGH(16)"},
    {0x88, Effect::kLeaves, "READ(16)"},
    {0x89, Effect::kChanges, "COMPARE AND WRITE"},
    {0x8A, Effect::kChanges, "WRITE(16)"},
    {0x8E, Effect::kChanges, "WRITE AND VERIFY(16)"},
    {0x8F, Effect::kLeaves, "VERIFY(16)"},
    {0x90, Effect::kLeaves, "PRE-FETCH(16)"},
    {0x91, Effect::kLeaves, "SYNCHRONIZE CACHE(16)"},
    {0x93, Effect::kChanges, "WRITE SAME(16)"},
    {0x9E, Effect::kLeaves, "SERVICE ACTION IN(16)"},  // READ CAPACITY(16) and the like
    {0x9F, Effect::kChanges, "SERVICE ACTION OUT(16)"},
    {0xA0, Effect::kLeaves, "REPORT LUNS"},
    {0xA1, Effect::kChanges, "ATA PASS-THROUGH(12)"},
    {0xA3, Effect::kLeaves, "MAINTENANCE IN"},
    {0xA4, Effect::kChanges, "MAINTENANCE OUT"},
    {0xA8, Effect::kLeaves, "READ(12)"},
    {0xAA, Effect::kChanges, "WRITE(12)"},
    {0xAE, Effect::kChanges, "WRITE AND VERIFY(12)"},
    {0xAF, Effect::kLeaves, "VERIFY(12)"},
    {0xB5, Effect::kChanges, "SECURITY PROTOCOL OUT"},
    {0xB7, Effect::kLeaves, "READ DEFECT DATA(12)"},
};

constexpr std::uint8_t kOpStartStopUnit = 0x1B;
constexpr std::uint8_t kLoadEjectBit = 0x02;  // byte 4
// The controller's console commands: one operation code, the sub-operation in byte 1.
constexpr std::uint8_t kOpConsoleVendor = 0x06;
// Groups 6 and 7 of the operation codes belong to each maker.
constexpr std::uint8_t kFirstVendorGroupOpcode = 0xC0;

std::string Hex(std::uint8_t opcode) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", opcode);
  return text;
}

}  // namespace

CommandEffect EffectOfCommand(const std::uint8_t* cdb) {
  const std::uint8_t opcode = cdb[0];
  if (opcode == kOpConsoleVendor || opcode >= kFirstVendorGroupOpcode) {
    // The identification's query exactly as it sends it; any other block with its operation
    // code may do whatever the firmware makes of it.
    const auto query = VendorQueryCdb();
    if (std::equal(query.begin(), query.end(), cdb)) {
      return {false, "device-information query"};
    }
    return {true, "vendor command " + Hex(opcode)};
  }
  for (const KnownCommand& known : kKnownCommands) {
    if (known.opcode != opcode) continue;
    if (opcode == kOpStartStopUnit && (cdb[4] & kLoadEjectBit) != 0) {
      return {true, "START STOP UNIT with eject"};
    }
    return {known.effect == Effect::kChanges, known.name};
  }
  return {true, "command " + Hex(opcode)};
}

}  // namespace brevan::device
