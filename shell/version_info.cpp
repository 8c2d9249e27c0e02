#include "shell/version_info.h"

#include <cstdio>

namespace brevan::shell {
namespace {

std::uint16_t Read16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

std::string VersionInfo::TranslationKey() const {
  char text[9];
  std::snprintf(text, sizeof text, "%04X%04X", language, codePage);
  return text;
}

std::string VersionInfo::Value(std::string_view key) const {
  for (const auto& [k, v] : strings) {
    if (k == key) return v;
  }
  return {};
}

std::optional<VersionInfo> DecodeVersionInfo(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kVersionFixedSize || bytes.size() > kVersionRecordMax) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(bytes.data()), kVersionMagic.size()) !=
      kVersionMagic) {
    return std::nullopt;
  }
  VersionInfo info;
  info.language = Read16(bytes, 8);
  info.codePage = Read16(bytes, 10);
  for (std::size_t i = 0; i < 4; ++i) {
    info.fileVersion[i] = Read16(bytes, 12 + 2 * i);
    info.productVersion[i] = Read16(bytes, 20 + 2 * i);
  }
  const std::uint32_t tableSize = Read16(bytes, 28) | (std::uint32_t{Read16(bytes, 30)} << 16);
  if (tableSize > bytes.size() - kVersionFixedSize) return std::nullopt;
  // Sections are often padded after the record; only the announced table counts.
  const auto table = bytes.subspan(kVersionFixedSize, tableSize);
  std::vector<std::string> texts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] != 0) continue;
    texts.emplace_back(reinterpret_cast<const char*>(table.data() + start), i - start);
    start = i + 1;
  }
  if (start != table.size() || texts.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < texts.size(); i += 2) {
    info.strings.emplace_back(std::move(texts[i]), std::move(texts[i + 1]));
  }
  return info;
}

std::vector<std::uint8_t> EncodeVersionInfo(const VersionFields& fields) {
  std::vector<char> text(EncodedVersionSize(fields));
  EncodeVersionInto(fields, text.data());
  return {text.begin(), text.end()};
}

}  // namespace brevan::shell
