// Sense data decoded by sg3-utils' library, which knows both formats and every code of the
// standard's tables.
#include <scsi/sg_lib.h>

#include <algorithm>
#include <string_view>

#include "platform/sense_text.h"

namespace brevan::platform {

std::optional<SenseFields> DecodeSense(const std::uint8_t* sense, std::size_t length) {
  if (sense == nullptr || length == 0) return std::nullopt;
  sg_scsi_sense_hdr header{};
  // The library reads at most the length it is given; more than an int holds is never sense.
  if (!sg_scsi_normalize_sense(sense, static_cast<int>(std::min<std::size_t>(length, 255)),
                               &header)) {
    return std::nullopt;
  }
  return SenseFields{header.sense_key, header.asc, header.ascq};
}

std::string SenseText(const SenseFields& sense) {
  char key[64];
  char code[160];
  sg_get_sense_key_str(sense.key, sizeof key, key);
  sg_get_asc_ascq_str(sense.asc, sense.ascq, sizeof code, code);
  // The library leads a code it knows with these words; the key before it says as much.
  constexpr std::string_view kLead = "Additional sense: ";
  std::string_view words = code;
  if (words.starts_with(kLead)) words.remove_prefix(kLead.size());
  return std::string(key) + ": " + std::string(words);
}

}  // namespace brevan::platform
