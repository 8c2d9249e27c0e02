// The program's own version record, placed in its section. Linked into a program as an object
// (never through an archive) so the linker cannot leave it out.
#include <array>

#include "shell/version_info.h"

namespace brevan::shell {
namespace {

constexpr std::size_t kOwnVersionSize = EncodedVersionSize(kOwnVersion);

constexpr std::array<char, kOwnVersionSize> EncodeOwnVersion() {
  std::array<char, kOwnVersionSize> bytes{};
  EncodeVersionInto(kOwnVersion, bytes.data());
  return bytes;
}

// The section name must match kVersionSectionName; "used" keeps the unreferenced constant.
[[gnu::section(".brevan_version"), gnu::used]] const std::array<char, kOwnVersionSize>
    kOwnVersionRecord = EncodeOwnVersion();

}  // namespace

}  // namespace brevan::shell
