#include "console/capacity_probe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <unordered_set>
#include <vector>

#include "console/card_addressing.h"
#include "console/probe_block_io.h"
#include "console/probe_journal.h"
#include "console/probe_restore.h"
#include "console/probe_tag.h"
#include "device/data_out_guard.h"
#include "platform/state_file.h"

namespace brevan::console {
namespace {

// Tagged blocks spread over the card in the first round, one every `stride` blocks. A wrapping
// card puts the first tag past its real size within a stride of block 0, where a read of the
// first stride finds it. Each tag costs five commands (keep, write, read back, put back, check),
// the read of the first stride one command a transfer: the stride balances the two, and is kept
// to 64 MiB on large cards (which then get more tags instead).
constexpr std::uint32_t kMaxStride = 131072;
constexpr std::uint32_t kMinStride = 64;
constexpr std::uint32_t kCommandsPerTag = 5;
// Tags per round when the real end is narrowed down between two tagged blocks: one (a binary
// search) when nothing has to be passed through a cache between writing and reading back, else
// many, so that the cache is passed once for all of them.
constexpr std::uint32_t kRefineTagsBehindCache = 63;
constexpr std::uint32_t kSmallestCard = 2 * kMinStride;

enum class Seen { kOwn, kOther, kNotTag, kReadFails, kWriteFails };

struct Sample {
  std::uint32_t block = 0;
  Seen seen = Seen::kOwn;
  std::uint32_t other = 0;  // for kOther: the block whose tag was read here
};

// Why the measurement ended early: stopped, the card gone, the journal not written.
struct Abort {
  ProbeEnd end;
  std::string message;
};

std::uint64_t RandomNonce() {
  std::random_device device;
  std::uint64_t nonce = 0;
  while (nonce == 0) nonce = (std::uint64_t{device()} << 32) ^ device();
  return nonce;
}

class Probe {
 public:
  Probe(device::MpProcessCtrlSys& device, device::DriveHandle handle, const ProbeSetup& setup)
      : device_(device),
        handle_(handle),
        setup_(setup),
        io_(device, handle),
        nonce_(setup.nonce ? setup.nonce : RandomNonce()) {}

  ProbeReport Run();

 private:
  bool Stopped() const { return setup_.run && !setup_.run->load(); }
  void Progress(double percent, const std::string& step) {
    if (setup_.progress && setup_.progress->Showing()) setup_.progress->OnProgress(percent, {step});
  }
  // After a failed transfer: false (the measurement ends) when it was not a block the card
  // cannot keep but the card (or the reader) that has gone.
  bool CardStillAnswers() {
    if (io_.CardAnswers()) return true;
    abort_ = Abort{ProbeEnd::kDeviceFailed, "the card stopped answering"};
    return false;
  }
  // False when the run flag asks the measurement to end.
  bool GoOn() {
    if (!Stopped()) return true;
    abort_ = Abort{ProbeEnd::kStopped, "stopped before a verdict"};
    return false;
  }

  // Each step below returns false when the measurement ends early, with abort_ saying why.
  std::optional<Abort> Open();
  bool Measure();
  bool TagRound(const std::vector<std::uint32_t>& blocks, std::uint32_t flush, double from,
                double to, std::vector<Sample>& samples);
  bool Keep(std::vector<KeptBlock>& batch);
  bool Flush(std::uint32_t count);
  bool ScanLowBlocks(std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);
  bool MeasureCache(std::uint32_t block, std::optional<std::uint32_t> alias);
  bool NarrowEnd(std::int64_t lastGood, std::int64_t firstBad);

  device::MpProcessCtrlSys& device_;
  device::DriveHandle handle_;
  const ProbeSetup& setup_;
  ProbeBlockIo io_;
  const std::uint64_t nonce_;
  ProbeReport report_;
  std::uint32_t blocks_ = 0;  // announced
  std::uint32_t stride_ = 0;
  std::uint32_t flushDone_ = 0;  // where the next rewrite for the cache starts in its region
  std::uint32_t refineFlush_ = 0;
  std::unique_ptr<ProbeJournalWriter> journal_;
  std::vector<KeptBlock> kept_;
  std::vector<bool> tagRefused_;  // by index in kept_
  std::unordered_set<std::uint32_t> tagged_;
  Abort abort_{ProbeEnd::kAnswered, {}};
};

std::optional<Abort> Probe::Open() {
  std::string refusal;
  if (!device::DataOutAllowed(handle_, &refusal)) return Abort{ProbeEnd::kRefused, refusal};
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  if (!device_.ReadCapacity(handle_, lastLba, blockLength)) {
    return Abort{ProbeEnd::kDeviceFailed, "cannot read the card's capacity (no card?)"};
  }
  if (blockLength != kProbeBlockBytes) {
    return Abort{ProbeEnd::kUnsupported,
                 "blocks of " + std::to_string(blockLength) + " bytes (only 512 are probed)"};
  }
  if (lastLba == 0xFFFFFFFFu || lastLba + 1 < kSmallestCard) {
    return Abort{ProbeEnd::kUnsupported, "a card of " + std::to_string(lastLba + 1ull) +
                                             " blocks is outside what the probe handles"};
  }
  blocks_ = lastLba + 1;
  report_.announcedBlocks = blocks_;
  io_.ChooseTransferSize(blocks_);
  const double tags =
      std::sqrt(static_cast<double>(blocks_) / (kCommandsPerTag * io_.TransferBlocks()));
  const auto stride = static_cast<std::uint64_t>(blocks_ / std::max(tags, 16.0)) + 1;
  stride_ = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(stride, kMinStride, kMaxStride));
  if (setup_.destructive) return std::nullopt;

  ProbeCardIdentity card;
  card.announcedBlocks = blocks_;
  card.firstBlocks.resize(std::size_t{kIdentityBlocks} * kProbeBlockBytes);
  if (!io_.Read(0, kIdentityBlocks, card.firstBlocks.data())) {
    return Abort{ProbeEnd::kDeviceFailed, "cannot read the card's first blocks"};
  }
  if (setup_.stateFolder.empty()) {
    return Abort{ProbeEnd::kNoJournal, "no folder for the journal"};
  }
  for (const std::string& path : ProbeJournalPaths(setup_.stateFolder)) {
    ProbeJournal pending;
    std::string why;
    if (LoadProbeJournal(path, pending, why) &&
        JournalFitsCard(pending, blocks_, card.firstBlocks)) {
      report_.journalPath = path;
      return Abort{ProbeEnd::kJournalPending,
                   "an earlier probe of this card was not put back (" + path + ")"};
    }
  }
  std::string why;
  journal_ = ProbeJournalWriter::Start(setup_.stateFolder, nonce_, card, why);
  if (!journal_) return Abort{ProbeEnd::kNoJournal, why};
  report_.journalPath = journal_->Path();
  return std::nullopt;
}

bool Probe::Keep(std::vector<KeptBlock>& batch) {
  if (setup_.destructive) return true;
  if (!journal_->Keep(batch.data(), batch.size())) {
    abort_ = Abort{ProbeEnd::kNoJournal, "cannot write the journal " + journal_->Path()};
    return false;
  }
  kept_.insert(kept_.end(), batch.begin(), batch.end());
  tagRefused_.resize(kept_.size(), false);
  return true;
}

bool Probe::TagRound(const std::vector<std::uint32_t>& blocks, std::uint32_t flush, double from,
                     double to, std::vector<Sample>& samples) {
  const double span = to - from;
  samples.clear();
  std::vector<KeptBlock> batch;
  Progress(from, "keeping the blocks to be written");
  for (const std::uint32_t block : blocks) {
    if (!GoOn()) return false;
    KeptBlock kept;
    kept.block = block;
    if (io_.Read(block, 1, kept.data.data())) {
      batch.push_back(kept);
    } else {
      // Never written: a block that cannot be read cannot be kept.
      if (!CardStillAnswers()) return false;
      samples.push_back({block, Seen::kReadFails, 0});
    }
  }
  if (!Keep(batch)) return false;
  const std::size_t firstKept = kept_.size() - (setup_.destructive ? 0 : batch.size());
  Progress(from + span * 0.3, "writing tags");
  std::vector<std::uint32_t> written;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (!GoOn()) return false;
    const std::uint32_t block = batch[i].block;
    const ProbeBlock tag = MakeProbeTag(nonce_, {block, 0});
    tagged_.insert(block);
    if (io_.Write(block, 1, tag.data())) {
      written.push_back(block);
    } else {
      if (!setup_.destructive) tagRefused_[firstKept + i] = true;
      if (!CardStillAnswers()) return false;
      samples.push_back({block, Seen::kWriteFails, 0});
    }
  }
  Progress(from + span * 0.6, "passing the card's cache");
  if (!Flush(flush)) return false;
  Progress(from + span * 0.8, "reading tags back");
  ProbeBlock now{};
  for (const std::uint32_t block : written) {
    if (!GoOn()) return false;
    Sample sample{block, Seen::kNotTag, 0};
    if (!io_.Read(block, 1, now.data())) {
      if (!CardStillAnswers()) return false;
      sample.seen = Seen::kReadFails;
    } else if (const auto name = ReadProbeTag(nonce_, now.data())) {
      sample.seen = name->block == block ? Seen::kOwn : Seen::kOther;
      sample.other = name->block;
    }
    samples.push_back(sample);
  }
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.block < b.block; });
  return true;
}

bool Probe::Flush(std::uint32_t count) {
  // Each block is read and written back as it is: whatever the card does with the address,
  // the block ends as it was, and nothing needs keeping.
  std::vector<std::uint8_t> chunk(std::size_t{io_.TransferBlocks()} * kProbeBlockBytes);
  for (std::uint32_t done = 0; done < count;) {
    if (!GoOn()) return false;
    const std::uint64_t first = std::uint64_t{stride_} + flushDone_;
    if (first >= blocks_) {
      flushDone_ = 0;
      if (stride_ >= blocks_) return true;
      continue;
    }
    const auto n = static_cast<std::uint32_t>(
        std::min<std::uint64_t>({io_.TransferBlocks(), count - done, blocks_ - first}));
    const auto block = static_cast<std::uint32_t>(first);
    const bool rewritten = io_.Read(block, n, chunk.data()) && io_.Write(block, n, chunk.data());
    if (!rewritten && !CardStillAnswers()) return false;
    flushDone_ += n;
    done += n;
  }
  return true;
}

bool Probe::ScanLowBlocks(std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  const std::uint32_t end = std::min(stride_, blocks_);
  const std::uint32_t transfer = io_.TransferBlocks();
  std::vector<std::uint8_t> chunk(std::size_t{transfer} * kProbeBlockBytes);
  for (std::uint32_t block = 0; block < end; block += transfer) {
    if (!GoOn()) return false;
    const std::uint32_t n = std::min(transfer, end - block);
    if (!io_.Read(block, n, chunk.data())) {
      if (!CardStillAnswers()) return false;
      continue;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto name = ReadProbeTag(nonce_, &chunk[std::size_t{i} * kProbeBlockBytes]);
      if (name && name->block != block + i) pairs.emplace_back(block + i, name->block);
    }
  }
  return true;
}

bool Probe::MeasureCache(std::uint32_t block, std::optional<std::uint32_t> alias) {
  KeptBlock kept;
  kept.block = block;
  if (!io_.Read(block, 1, kept.data.data())) return CardStillAnswers();
  std::vector<KeptBlock> batch{kept};
  if (!Keep(batch)) return false;
  const ProbeBlock tag = MakeProbeTag(nonce_, {block, 1});
  if (!io_.Write(block, 1, tag.data())) {
    if (!setup_.destructive) tagRefused_.back() = true;
    return CardStillAnswers();
  }
  // What the flash did with the tag shows once the cache has let it go: on a wrapping card it
  // is at the earlier address, on a card that loses it, it is no longer read back.
  ProbeBlock now{};
  const auto flashShows = [&] {
    if (alias) return io_.Read(*alias, 1, now.data()) && now == tag;
    return !io_.Read(block, 1, now.data()) || now != tag;
  };
  std::uint64_t passed = 0;
  // Past the most the probe passes, the answer is "at least this much".
  while (!flashShows() && passed < setup_.flushBlocks) {
    if (!Flush(kChunkSectors)) return false;
    passed += kChunkSectors;
  }
  report_.cacheBlocks = passed;
  return true;
}

bool Probe::NarrowEnd(std::int64_t lastGood, std::int64_t firstBad) {
  double percent = 75;
  while (firstBad - lastGood > 1) {
    const std::int64_t gap = firstBad - lastGood;
    const std::int64_t tags = refineFlush_ ? kRefineTagsBehindCache : 1;
    const std::int64_t step = std::max<std::int64_t>(1, gap / (tags + 1));
    std::vector<std::uint32_t> blocks;
    for (std::int64_t b = lastGood + step; b < firstBad; b += step) {
      if (!tagged_.count(static_cast<std::uint32_t>(b))) {
        blocks.push_back(static_cast<std::uint32_t>(b));
      }
    }
    if (blocks.empty()) break;
    std::vector<Sample> samples;
    if (!TagRound(blocks, refineFlush_, percent, percent + 1, samples)) return false;
    percent = std::min(percent + 1, 88.0);
    for (const Sample& s : samples) {
      if (s.seen == Seen::kOwn) {
        lastGood = std::max<std::int64_t>(lastGood, s.block);
      } else {
        if (s.block < firstBad) {
          firstBad = s.block;
          if (s.seen == Seen::kReadFails || s.seen == Seen::kWriteFails) {
            report_.kind = CounterfeitKind::kFailsPast;
          }
        }
        break;
      }
    }
    // A card good past its first bad block breaks the picture of one real size; the first bad
    // one found is where the kept data ends.
    lastGood = std::min(lastGood, firstBad - 1);
  }
  report_.realBlocks = static_cast<std::uint64_t>(firstBad);
  return true;
}

bool Probe::Measure() {
  std::vector<std::uint32_t> grid;
  for (std::uint64_t b = stride_ - 1; b < blocks_; b += stride_) {
    grid.push_back(static_cast<std::uint32_t>(b));
  }
  if (grid.back() != blocks_ - 1) grid.push_back(blocks_ - 1);
  std::vector<Sample> samples;
  if (!TagRound(grid, setup_.flushBlocks, 0, 55, samples)) return false;

  Progress(60, "looking for tags that moved");
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // read at, tag of
  if (!ScanLowBlocks(pairs)) return false;
  for (const Sample& s : samples) {
    if (s.seen == Seen::kOther) pairs.emplace_back(s.block, s.other);
  }

  if (!pairs.empty()) {
    // Every tag found at another address was written at an address a whole number of real
    // sizes away; the first tag past the real size lands within a stride of block 0, so the
    // greatest common divisor of the distances is the real size itself.
    std::uint32_t real = 0;
    for (const auto& [at, of] : pairs) {
      real = std::gcd(real, at > of ? at - of : of - at);
    }
    report_.kind = CounterfeitKind::kWraps;
    report_.realBlocks = real;
    std::uint32_t past = real;
    for (const Sample& s : samples) {
      if (s.block >= real) {
        past = s.block;
        break;
      }
    }
    Progress(70, "measuring the card's cache");
    return MeasureCache(past, past % real);
  }

  std::int64_t lastGood = -1;
  for (const Sample& s : samples) {
    if (s.seen == Seen::kOwn) {
      lastGood = s.block;
      continue;
    }
    report_.kind =
        s.seen == Seen::kNotTag ? CounterfeitKind::kLosesWrites : CounterfeitKind::kFailsPast;
    if (report_.kind == CounterfeitKind::kLosesWrites) {
      Progress(70, "measuring the card's cache");
      if (!MeasureCache(s.block, std::nullopt)) return false;
      if (report_.cacheBlocks)
        refineFlush_ = static_cast<std::uint32_t>(report_.cacheBlocks) + kChunkSectors;
    }
    return NarrowEnd(lastGood, s.block);
  }
  report_.kind = CounterfeitKind::kNone;
  report_.realBlocks = blocks_;
  return true;
}

ProbeReport Probe::Run() {
  const auto started = std::chrono::steady_clock::now();
  if (auto refused = Open()) {
    report_.end = refused->end;
    report_.message = refused->message;
  } else {
    if (Measure()) {
      report_.end = ProbeEnd::kAnswered;
    } else {
      report_.end = abort_.end;
      report_.message = abort_.message;
      report_.kind = CounterfeitKind::kNone;
      report_.realBlocks = 0;
      report_.cacheBlocks = 0;
    }
    if (!setup_.destructive) {
      Progress(90, "putting the card's blocks back");
      const RestoreOutcome restore = RestoreKeptBlocks(io_, nonce_, kept_, &tagRefused_);
      report_.blocksKept = kept_.size();
      report_.restored = restore.Complete();
      if (report_.restored) {
        journal_.reset();  // closed first: Windows removes no file that is still open
        if (platform::RemoveFileOnly(report_.journalPath)) report_.journalPath.clear();
      }
    }
  }
  Progress(100, "done");
  report_.blocksRead = io_.BlocksRead();
  report_.blocksWritten = io_.BlocksWritten();
  report_.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return report_;
}

}  // namespace

ProbeReport ProbeCardCapacity(device::MpProcessCtrlSys& device, device::DriveHandle handle,
                              const ProbeSetup& setup) {
  return Probe(device, handle, setup).Run();
}

const char* CounterfeitKindText(CounterfeitKind kind) {
  switch (kind) {
    case CounterfeitKind::kNone:
      return "none";
    case CounterfeitKind::kWraps:
      return "addresses wrap";
    case CounterfeitKind::kLosesWrites:
      return "writes past a point are lost";
    case CounterfeitKind::kFailsPast:
      return "the card fails past a point";
  }
  return "";
}

const char* CounterfeitKindName(CounterfeitKind kind) {
  switch (kind) {
    case CounterfeitKind::kNone:
      return "none";
    case CounterfeitKind::kWraps:
      return "wraps";
    case CounterfeitKind::kLosesWrites:
      return "losesWrites";
    case CounterfeitKind::kFailsPast:
      return "failsPast";
  }
  return "";
}

}  // namespace brevan::console
