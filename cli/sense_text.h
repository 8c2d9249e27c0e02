// REQUEST SENSE data in words: the sense key and the additional sense code a technician meets
// with card readers.
#pragma once

#include <cstdint>
#include <string>

namespace brevan::cli {

struct SenseFields {
  std::uint8_t key = 0;
  std::uint8_t asc = 0;
  std::uint8_t ascq = 0;
};

// The fields of fixed-format sense data (18 bytes or more).
SenseFields DecodeSense(const std::uint8_t* sense);

// "not ready: medium not present", "illegal request: invalid command operation code", ...; an
// unknown code is given by its numbers.
std::string SenseText(const SenseFields& sense);

}  // namespace brevan::cli
