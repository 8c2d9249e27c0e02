// Builds minimal ELF files (file header, section name table, one optional extra section and the
// section header table) so the version-record reader can be tried on either class and byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevan::shell::testing {

struct ElfShape {
  bool is64 = true;
  bool bigEndian = false;
  std::string sectionName = ".brevan_version";
  std::optional<std::vector<std::uint8_t>> section;  // no extra section when empty
};

// put writes the low width bytes of v at offset at, growing the image first if it is too short;
// with bigEndian the most significant byte comes first, so v=0x0102 at width 2 gives 01 02, else
// 02 01.
inline std::vector<std::uint8_t> BuildElf(const ElfShape& shape) {
  std::vector<std::uint8_t> f;
  auto put = [&](std::size_t at, std::uint64_t v, int width) {
    if (f.size() < at + width) f.resize(at + width);
    for (int i = 0; i < width; ++i) {
      const int shift = shape.bigEndian ? 8 * (width - 1 - i) : 8 * i;
      f[at + i] = static_cast<std::uint8_t>(v >> shift);
    }
  };
  const std::size_t headerSize = shape.is64 ? 64 : 52;
  const std::size_t entrySize = shape.is64 ? 64 : 40;
  f.resize(headerSize);
  f[0] = 0x7F;
  f[1] = 'E';
  f[2] = 'L';
  f[3] = 'F';
  f[4] = shape.is64 ? 2 : 1;
  f[5] = shape.bigEndian ? 2 : 1;
  f[6] = 1;

  // The name table is an empty name at 0, ".shstrtab" at 1 and the extra section's name at 11 (1 +
  // 9 letters + 1 terminator), which is why the two section entries below use name offsets 1 and
  // 11.
  const std::string names = std::string("\0.shstrtab\0", 11) + shape.sectionName + '\0';
  const std::size_t namesOffset = f.size();
  f.insert(f.end(), names.begin(), names.end());
  const std::size_t sectionOffset = f.size();
  if (shape.section) f.insert(f.end(), shape.section->begin(), shape.section->end());
  while (f.size() % 8) f.push_back(0);

  // Entry 0 is left all zero as the null section, entry 1 describes the name table and entry 2,
  // only when a section is given, the extra data.
  const std::size_t count = shape.section ? 3 : 2;
  const std::size_t table = f.size();
  f.resize(table + count * entrySize);
  // Offset and size sit at 24 and 32 in a 64-bit section header and at 16 and 20 in a 32-bit one,
  // with widths 8 and 4; name and type are 4 bytes in both.
  auto section = [&](std::size_t index, std::uint64_t name, std::uint64_t type,
                     std::uint64_t offset, std::uint64_t size) {
    const std::size_t at = table + index * entrySize;
    put(at + 0, name, 4);
    put(at + 4, type, 4);
    put(at + (shape.is64 ? 24 : 16), offset, shape.is64 ? 8 : 4);
    put(at + (shape.is64 ? 32 : 20), size, shape.is64 ? 8 : 4);
  };
  section(1, 1, 3 /* SHT_STRTAB */, namesOffset, names.size());
  if (shape.section) section(2, 11, 1 /* SHT_PROGBITS */, sectionOffset, shape.section->size());

  // base is where the 2-byte section header entry size lies, followed by the entry count and the
  // name table index 1; the table offset itself goes at 40 or 32.
  const std::size_t base = shape.is64 ? 58 : 46;
  put(shape.is64 ? 40 : 32, table, shape.is64 ? 8 : 4);
  put(base, entrySize, 2);
  put(base + 2, count, 2);
  put(base + 4, 1, 2);
  return f;
}

}  // namespace brevan::shell::testing
