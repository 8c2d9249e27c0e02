/*
 * Reads the bytes of one named section from an ELF file, for either class and either byte order.
 * File records the size once fstat shows a regular file, and every read is checked against that
 * size first. The header gives the section table's offset, entry size and count; the table is read
 * whole, Layout and ByteOrder decode each entry, and names are matched through the section-name
 * table that the header's index points to.
 */
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/elf_section.h"

namespace brevan::platform {
namespace {

// Large enough for any real program; a header claiming more is malformed.
constexpr std::size_t kMaxSectionHeaders = 0x10000;
// 1 << 20 bytes, 1 MiB: the largest section-name table that is read.
constexpr std::size_t kMaxNameTable = 1 << 20;

class File {
 public:
  explicit File(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Must run before any read: until it succeeds size_ stays 0, so Holds refuses every non-empty
  // range.
  bool IsRegular() {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
  }

  bool Holds(std::uint64_t offset, std::uint64_t size) const {
    // Written without adding offset and size, which could wrap: in a 100-byte file, offset 90 with
    // size 20 fails because 20 exceeds the 10 bytes left.
    return offset <= size_ && size <= size_ - offset;
  }

  // Exactly `size` bytes at `offset`, or false when they are not all inside the file.
  bool ReadAt(std::uint64_t offset, void* out, std::size_t size) const {
    if (!Holds(offset, size)) return false;
    auto* p = static_cast<char*>(out);
    while (size > 0) {
      const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
      // A zero return means end of file before all bytes arrived; it fails the read just as an
      // error does.
      if (n <= 0) return false;
      p += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

// Field reader for the file's byte order.
struct ByteOrder {
  bool big;
  std::uint64_t Get(const std::uint8_t* p, std::size_t width) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
      // Big-endian takes the bytes first to last, little-endian last to first: bytes 01 02 at
      // width 2 give 0x0102 or 0x0201.
      const std::size_t at = big ? i : width - 1 - i;
      v = (v << 8) | p[at];
    }
    return v;
  }
};

// The fields we use from a section header, in the layout of either class.
struct SectionHeader {
  std::uint64_t name;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t type;
};

struct Layout {
  bool is64;
  SectionHeader Decode(const std::uint8_t* p, const ByteOrder& order) const {
    if (is64) {
      return {order.Get(p + 0, 4), order.Get(p + 24, 8), order.Get(p + 32, 8), order.Get(p + 4, 4)};
    }
    return {order.Get(p + 0, 4), order.Get(p + 16, 4), order.Get(p + 20, 4), order.Get(p + 4, 4)};
  }
  std::size_t HeaderEntrySize() const { return is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr); }
};

std::optional<std::vector<std::uint8_t>> ReadBytes(const File& file, std::uint64_t offset,
                                                   std::uint64_t size) {
  // Checked before allocating, so a lying header cannot ask for gigabytes.
  if (!file.Holds(offset, size)) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!file.ReadAt(offset, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadElfSection(const std::string& path,
                                                        std::string_view name,
                                                        std::size_t maxSize) {
  File file(path);
  if (!file.IsRegular()) return std::nullopt;

  std::uint8_t header[sizeof(Elf64_Ehdr)] = {};
  // Only the identification bytes first: the class they name decides whether the full header is 64
  // or 52 bytes long.
  if (!file.ReadAt(0, header, EI_NIDENT)) return std::nullopt;
  if (std::memcmp(header, ELFMAG, SELFMAG) != 0) return std::nullopt;
  const std::uint8_t elfClass = header[EI_CLASS];
  const std::uint8_t data = header[EI_DATA];
  if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) ||
      (data != ELFDATA2LSB && data != ELFDATA2MSB)) {
    return std::nullopt;
  }
  const Layout layout{elfClass == ELFCLASS64};
  const ByteOrder order{data == ELFDATA2MSB};
  const std::size_t headerSize = layout.is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  if (!file.ReadAt(0, header, headerSize)) return std::nullopt;

  const std::uint64_t tableOffset =
      layout.is64 ? order.Get(header + 40, 8) : order.Get(header + 32, 4);
  const std::size_t base = layout.is64 ? 58 : 46;  // e_shentsize, e_shnum, e_shstrndx follow
  const std::uint64_t entrySize = order.Get(header + base, 2);
  const std::uint64_t count = order.Get(header + base + 2, 2);
  const std::uint64_t namesIndex = order.Get(header + base + 4, 2);
  // entrySize must be at least the class's own entry size so Decode stays inside each entry; at
  // most 0x10000 entries of at most 0xFFFF bytes keep entrySize * count below 2^32, so the product
  // cannot wrap.
  if (tableOffset == 0 || count == 0 || count > kMaxSectionHeaders ||
      entrySize < layout.HeaderEntrySize() || namesIndex >= count) {
    return std::nullopt;
  }
  const auto table = ReadBytes(file, tableOffset, entrySize * count);
  if (!table) return std::nullopt;
  auto section = [&](std::uint64_t i) {
    return layout.Decode(table->data() + i * entrySize, order);
  };

  const SectionHeader names = section(namesIndex);
  if (names.size > kMaxNameTable) return std::nullopt;
  const auto nameTable = ReadBytes(file, names.offset, names.size);
  if (!nameTable) return std::nullopt;

  for (std::uint64_t i = 0; i < count; ++i) {
    const SectionHeader s = section(i);
    // SHT_NOBITS sections occupy no bytes in the file, and a name offset past the table would
    // point outside it; both are passed over.
    if (s.name >= nameTable->size() || s.type == SHT_NOBITS) continue;
    const char* text = reinterpret_cast<const char*>(nameTable->data() + s.name);
    // Bounding strnlen by the bytes left makes a name without a terminating zero stop at the
    // table's end.
    const std::size_t room = nameTable->size() - s.name;
    if (std::string_view(text, strnlen(text, room)) != name) continue;
    // The first section with the name decides: one too large gives no result rather than a search
    // for another.
    if (s.size > maxSize) return std::nullopt;
    return ReadBytes(file, s.offset, s.size);
  }
  return std::nullopt;
}

}  // namespace brevan::platform
