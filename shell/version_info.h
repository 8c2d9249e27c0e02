// The version information a program file of ours carries, in a small record of our own making:
// the same strings and numbers a Windows version resource holds (the Windows build carries a real
// one). The record lives in its own ELF section so that it can be found from the file's headers
// without reading the rest.
//
// Record layout, little-endian:
//   0  8  magic "BRVNVER1"
//   8  2  language of the only translation (0x0404)
//  10  2  code page of the only translation (950)
//  12  8  file version, four 16-bit parts, most significant first
//  20  8  product version, likewise
//  28  4  size of the string table in bytes
//  32  -  string table: key NUL value NUL, repeated
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/version_values.h"

namespace brevan::shell {

inline constexpr std::string_view kVersionSectionName = ".brevan_version";
inline constexpr std::string_view kVersionMagic = "BRVNVER1";
inline constexpr std::size_t kVersionFixedSize = 32;
// A record larger than this is not ours.
inline constexpr std::size_t kVersionRecordMax = 64 * 1024;

// The text every program file of ours carries as its Comments value.
inline constexpr std::string_view kProgramTag = BREVAN_PROGRAM_TAG;

struct VersionString {
  std::string_view key;
  std::string_view value;
};

struct VersionFields {
  std::uint16_t language;
  std::uint16_t codePage;
  std::array<std::uint16_t, 4> fileVersion;
  std::array<std::uint16_t, 4> productVersion;
  std::span<const VersionString> strings;
};

constexpr std::size_t EncodedVersionSize(const VersionFields& fields) {
  std::size_t size = kVersionFixedSize;
  for (const auto& s : fields.strings) size += s.key.size() + 1 + s.value.size() + 1;
  return size;
}

// Writes the record to `out`, which holds EncodedVersionSize(fields) bytes. Usable at compile
// time, so the program's own record is a constant.
constexpr void EncodeVersionInto(const VersionFields& fields, char* out) {
  std::size_t at = 0;
  auto put16 = [&](std::uint16_t v) {
    out[at++] = static_cast<char>(v & 0xFF);
    out[at++] = static_cast<char>(v >> 8);
  };
  auto putText = [&](std::string_view text) {
    for (char c : text) out[at++] = c;
    out[at++] = '\0';
  };
  for (char c : kVersionMagic) out[at++] = c;
  put16(fields.language);
  put16(fields.codePage);
  for (auto part : fields.fileVersion) put16(part);
  for (auto part : fields.productVersion) put16(part);
  const auto table = static_cast<std::uint32_t>(EncodedVersionSize(fields) - kVersionFixedSize);
  for (int shift = 0; shift < 32; shift += 8)
    out[at++] = static_cast<char>((table >> shift) & 0xFF);
  for (const auto& s : fields.strings) {
    putText(s.key);
    putText(s.value);
  }
}

inline constexpr std::array<VersionString, 3> kOwnVersionStrings{{
    {"Comments", kProgramTag},
    {"FileVersion", BREVAN_FILE_VERSION_TEXT},
    {"ProductVersion", BREVAN_PRODUCT_VERSION_TEXT},
}};

inline constexpr VersionFields kOwnVersion{BREVAN_VERSION_LANGUAGE,
                                           BREVAN_VERSION_CODE_PAGE,
                                           {BREVAN_FILE_VERSION},
                                           {BREVAN_PRODUCT_VERSION},
                                           kOwnVersionStrings};

// A decoded record.
struct VersionInfo {
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
  std::array<std::uint16_t, 4> fileVersion{};
  std::array<std::uint16_t, 4> productVersion{};
  std::vector<std::pair<std::string, std::string>> strings;

  // "040403B6": language and code page as eight upper-case hex digits.
  std::string TranslationKey() const;
  // The value of a string key; empty when absent.
  std::string Value(std::string_view key) const;
};

// Nothing when the bytes are not a well-formed record.
std::optional<VersionInfo> DecodeVersionInfo(std::span<const std::uint8_t> bytes);

// The record as bytes, for tools and tests that build files carrying one.
std::vector<std::uint8_t> EncodeVersionInfo(const VersionFields& fields);

}  // namespace brevan::shell
