/*
 * Writes and reads the probe journal file: a header of magic, run nonce, announced block count,
 * identity-block count and the card's first blocks, followed by fixed-size records of block
 * number, checksum and old data. Start writes the header durably before it returns a writer, and
 * Keep adds the records of each call in one durable append. LoadProbeJournal stops at the first
 * record that fails its checksum. JournalFitsCard compares a loaded header with the card in the
 * reader now.
 */
#include "console/probe_journal.h"

#include <cstdio>
#include <cstring>

#include "platform/regular_file.h"

namespace brevan::console {
namespace {

constexpr char kMagic[8] = {'B', 'V', 'P', 'J', 'N', 'L', '0', '1'};
constexpr char kSuffix[] = ".probe-journal";
// With 8 identity blocks of 512 bytes, the header is 32 + 4096 = 4128 bytes, and each record is
// 520 bytes.
constexpr std::size_t kHeaderBytes = 8 + 8 + 8 + 8 + kIdentityBlocks * kProbeBlockBytes;
constexpr std::size_t kRecordBytes = 4 + 4 + kProbeBlockBytes;  // block, checksum, data
// A journal of the largest card the probe handles stays well below this.
constexpr std::size_t kMaxJournalBytes = std::size_t{256} << 20;

// Integers are stored little-endian: byte i holds bits 8i to 8i+7.
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint64_t Get64(const std::uint8_t* p) {
  return Get32(p) | std::uint64_t{Get32(p + 4)} << 32;
}

// The block number is mixed into the seed, so a record whose data is intact but whose number was
// damaged still fails the check.
std::uint32_t RecordChecksum(std::uint32_t block, const std::uint8_t* data) {
  std::uint32_t h = 0x811c9dc5u ^ block;  // FNV-1a over the block number and the data
  for (std::uint32_t i = 0; i < kProbeBlockBytes; ++i) {
    h ^= data[i];
    h *= 0x01000193u;
  }
  return h;
}

}  // namespace

std::unique_ptr<ProbeJournalWriter> ProbeJournalWriter::Start(const std::string& folder,
                                                              std::uint64_t nonce,
                                                              const ProbeCardIdentity& card,
                                                              std::string& why) {
  if (card.firstBlocks.size() != kIdentityBlocks * kProbeBlockBytes) {
    why = "the card's first blocks were not read";
    return nullptr;
  }
  char name[40];
  // The file name is the nonce as 16 hex digits, which gives one file per nonce.
  std::snprintf(name, sizeof name, "/%016llx", static_cast<unsigned long long>(nonce));
  const std::string path = folder + name + kSuffix;
  auto file = platform::DurableFile::Create(path, why);
  if (!file) return nullptr;
  std::vector<std::uint8_t> header(kHeaderBytes);
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  Put64(&header[8], nonce);
  Put64(&header[16], card.announcedBlocks);
  Put64(&header[24], kIdentityBlocks);
  std::memcpy(&header[32], card.firstBlocks.data(), card.firstBlocks.size());
  // Any failure returns null with why set, so a writer never exists without its header written.
  if (!file->AppendDurably(header.data(), header.size())) {
    why = "cannot write " + path;
    return nullptr;
  }
  return std::unique_ptr<ProbeJournalWriter>(new ProbeJournalWriter(std::move(file), path));
}

bool ProbeJournalWriter::Keep(const KeptBlock* blocks, std::size_t count) {
  std::vector<std::uint8_t> records(count * kRecordBytes);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* r = &records[i * kRecordBytes];
    Put32(r, blocks[i].block);
    Put32(r + 4, RecordChecksum(blocks[i].block, blocks[i].data.data()));
    std::memcpy(r + 8, blocks[i].data.data(), kProbeBlockBytes);
  }
  // An empty call succeeds without touching the file.
  return count == 0 || file_->AppendDurably(records.data(), records.size());
}

std::vector<std::string> ProbeJournalPaths(const std::string& folder) {
  return platform::FilesEndingWith(folder, kSuffix);
}

bool LoadProbeJournal(const std::string& path, ProbeJournal& journal, std::string& why) {
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadRegularFile(path, kMaxJournalBytes, bytes, why)) return false;
  // Only the length, the magic and the identity-block count are checked here.
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
      Get64(&bytes[24]) != kIdentityBlocks) {
    why = path + " is not a probe journal";
    return false;
  }
  journal = {};
  journal.path = path;
  journal.nonce = Get64(&bytes[8]);
  journal.card.announcedBlocks = Get64(&bytes[16]);
  journal.card.firstBlocks.assign(bytes.begin() + 32, bytes.begin() + kHeaderBytes);
  // A trailing fragment shorter than a record is ignored by this bound.
  for (std::size_t at = kHeaderBytes; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    const std::uint8_t* r = &bytes[at];
    KeptBlock kept;
    kept.block = Get32(r);
    // The first bad record ends the read, so every record after it is dropped as well.
    if (Get32(r + 4) != RecordChecksum(kept.block, r + 8)) break;  // cut short
    std::memcpy(kept.data.data(), r + 8, kProbeBlockBytes);
    journal.kept.push_back(kept);
  }
  return true;
}

bool JournalFitsCard(const ProbeJournal& journal, std::uint64_t announcedBlocks,
                     const std::vector<std::uint8_t>& firstBlocksNow) {
  if (journal.card.announcedBlocks != announcedBlocks ||
      firstBlocksNow.size() != journal.card.firstBlocks.size()) {
    return false;
  }
  for (std::size_t at = 0; at < firstBlocksNow.size(); at += kProbeBlockBytes) {
    const std::uint8_t* now = &firstBlocksNow[at];
    // A block that differs still passes when it reads as a whole tag of the journal's run, because
    // the probe may have written one there.
    if (std::memcmp(now, &journal.card.firstBlocks[at], kProbeBlockBytes) != 0 &&
        !ReadProbeTag(journal.nonce, now)) {
      return false;
    }
  }
  return true;
}

}  // namespace brevan::console
