// Sense data in words: the sense key and the additional sense code of a command that ended in
// CHECK CONDITION, or of a REQUEST SENSE reply. On Linux sg3-utils' library (libsgutils2), which
// knows every code of the standard, gives the words; where it is missing (the Windows build) a
// short table names the common ones in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace brevan::platform {

struct SenseFields {
  std::uint8_t key = 0;
  std::uint8_t asc = 0;
  std::uint8_t ascq = 0;
};

// The fields of sense data in either format, fixed (response code 0x70 or 0x71) or descriptor
// (0x72 or 0x73); a field the bytes are too short to hold reads 0. Nothing when the bytes are not
// sense data at all (empty, or another response code).
std::optional<SenseFields> DecodeSense(const std::uint8_t* sense, std::size_t length);

// "Not Ready: Medium not present", "Illegal Request: Invalid command operation code", ... in
// the words of the SCSI standard's tables.
std::string SenseText(const SenseFields& sense);

}  // namespace brevan::platform
