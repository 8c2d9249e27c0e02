// The counterfeit-capacity probe on simulated cards: verdicts and real sizes for each kind of
// fake, with and without a write cache, and the card's data the same afterwards, also after a
// stop, a vanished reader and a restore from the journal.
#include "console/capacity_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>

#include "console/probe_journal.h"
#include "console/probe_journal_restore.h"
#include "console/probe_tag.h"
#include "device/drive_session.h"
#include "platform/sim/sim_card.h"
#include "platform/sim/sim_profile.h"
#include "platform/state_file.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sim_fixture.h"

namespace brevan::testing {
namespace {

using console::CounterfeitKind;
using console::ProbeEnd;
using platform::sim::SimFake;
using platform::sim::SimProfile;

// A card of a named profile whose unwritten blocks hold old data, so that every block the probe
// touches has something to lose.
SimProfile UsedCard(const std::string& profile) {
  SimProfile p = *platform::sim::FindSimProfile(profile);
  p.card->oldData = true;
  return p;
}

// Starts from the plain profile with old data and makes it announce lastLba + 1 blocks while
// behaving as the given fake past realBlocks; the probe is expected to report realBlocks as the
// real size, and a cacheBlocks of 0 gives the card no write cache.
SimProfile FakeCard(std::uint32_t lastLba, SimFake fake, std::uint32_t realBlocks,
                    std::uint32_t cacheBlocks = 0) {
  SimProfile p = UsedCard("plain");
  p.card->lastLba = lastLba;
  p.card->fake = fake;
  p.card->realBlocks = realBlocks;
  p.card->cacheBlocks = cacheBlocks;
  return p;
}

// Turns the listener into a settable callable so a test can react to a chosen percentage, for
// example by clearing the run flag; the progress lines are ignored, and with no callback set
// progress is simply dropped.
struct ProgressCall : console::ProgressListener {
  std::function<void(double)> onProgress;
  void OnProgress(double percent, const std::vector<std::string>&) override {
    if (onProgress) onProgress(percent);
  }
};

class CapacityProbeTest : public SimFixture {
 protected:
  // The state folder is where the probe keeps its journals; its permissions are replaced with
  // owner read, write and execute only. The setup holds pointers to run and progress, so tests
  // change those members between probes rather than the setup.
  CapacityProbeTest() {
    device.SetMemoAndFlags(&memo, 0);
    state = dir / "state";
    std::filesystem::create_directory(state);
    std::filesystem::permissions(state, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setup.stateFolder = state.string();
    setup.run = &run;
    setup.progress = &progress;
  }

  // Keeps a copy of the freshly added card in reference, so ChangedBlocks compares against the
  // card as it was before any probe. A new session replaces any earlier one, and a failed open
  // ends the helper through ASSERT.
  void Plug(const SimProfile& profile) {
    name = Add(profile);
    reference.emplace(*profile.card);
    session = std::make_unique<device::DriveSession>(device);
    ASSERT_TRUE(session->Open(name));
  }
  // Opens a new session on the same drive name without touching reference, as needed after the
  // reader is unplugged and plugged back.
  void Reopen() {
    session = std::make_unique<device::DriveSession>(device);
    ASSERT_TRUE(session->Open(name));
  }

  // Uses the current session's handle, so Plug or Reopen must come first.
  console::ProbeReport Probe() {
    return console::ProbeCardCapacity(device, session->Handle(), setup);
  }

  // Every block the host wrote, read from the card (its cache let go) and from an untouched
  // card of the same kind: the blocks that differ.
  std::vector<std::uint32_t> ChangedBlocks() {
    // A set, so a block written more than once is compared only once.
    std::set<std::uint32_t> written;
    for (const auto& c : CommandsWith(platform::kOpWrite10)) {
      // WRITE(10) carries its transfer length big-endian in CDB bytes 7 and 8; for example 0x00
      // and 0x80 give 128 blocks starting at Lba(c).
      const std::uint32_t count = (std::uint32_t{c.cdb[7]} << 8) | c.cdb[8];
      for (std::uint32_t i = 0; i < count; ++i) written.insert(Lba(c) + i);
    }
    // With no writes the comparison below would pass without checking anything.
    EXPECT_FALSE(written.empty());
    std::vector<std::uint32_t> changed;
    sim.WithReader(name, [&](platform::sim::SimReader& r) {
      // Blocks still held in the simulated write cache are pushed to the card first, so the reads
      // see what the card really keeps.
      r.Card()->FlushCache();
      std::array<std::uint8_t, 512> now{};
      std::array<std::uint8_t, 512> was{};
      for (const std::uint32_t block : written) {
        const bool nowRead = r.Card()->Read(block, 1, now.data());
        const bool wasRead = reference->Read(block, 1, was.data());
        // A block that reads on one card but fails on the other also counts as changed; where both
        // reads fail, as past a failing point, the buffers are left as they were and the block is
        // not counted.
        if (nowRead != wasRead || now != was) changed.push_back(block);
      }
    });
    return changed;
  }

  std::vector<std::string> Journals() const { return console::ProbeJournalPaths(state.string()); }

  platform::LineMemo memo;
  device::MpProcessCtrlSys device;
  std::unique_ptr<device::DriveSession> session;
  std::optional<platform::sim::SimCard> reference;
  std::string name;
  std::filesystem::path state;
  // Starts true; tests clear it, directly or from the progress callback, to stop the probe.
  std::atomic<bool> run{true};
  ProgressCall progress;
  console::ProbeSetup setup;
};

struct VerdictCase {
  const char* label;
  SimProfile card;
  CounterfeitKind kind;
  std::uint64_t realBlocks;
  std::uint64_t cacheBlocks;  // 0: none expected
};

std::vector<VerdictCase> VerdictCases() {
  // A last block address of 0x7FFFFF announces 0x800000 blocks, which at 512 bytes each is 4 GiB.
  constexpr std::uint32_t k4GiB = 0x7FFFFF;
  return {
      {"genuine 8 GiB", UsedCard("plain"), CounterfeitKind::kNone, 0x1000000, 0},
      {"genuine 1 MiB (byte addressing)", UsedCard("tiny"), CounterfeitKind::kNone, 0x801, 0},
      {"wraps at 64 MiB", UsedCard("fake-wrap"), CounterfeitKind::kWraps, 0x20000, 0},
      {"wraps at 64 MiB behind a cache", UsedCard("fake-wrap-cache"), CounterfeitKind::kWraps,
       0x20000, 8192},
      {"wraps at an odd block", FakeCard(k4GiB, SimFake::kWraps, 1234567), CounterfeitKind::kWraps,
       1234567, 0},
      {"wraps within the first stride", FakeCard(k4GiB, SimFake::kWraps, 3000),
       CounterfeitKind::kWraps, 3000, 0},
      {"wraps at an odd block behind a cache", FakeCard(k4GiB, SimFake::kWraps, 777777, 4096),
       CounterfeitKind::kWraps, 777777, 4096},
      {"loses writes (zeros)", UsedCard("fake-lost"), CounterfeitKind::kLosesWrites, 1000000, 0},
      {"loses writes behind a cache", UsedCard("fake-lost-cache"), CounterfeitKind::kLosesWrites,
       1000000, 8192},
      {"loses writes (old data)", FakeCard(k4GiB, SimFake::kLosesWrites, 2500001),
       CounterfeitKind::kLosesWrites, 2500001, 0},
      {"fails past a point", UsedCard("fake-fail"), CounterfeitKind::kFailsPast, 3000001, 0},
      {"fails past a point behind a cache", UsedCard("fake-fail-cache"),
       CounterfeitKind::kFailsPast, 3000001, 0},
      {"fails within the first stride", FakeCard(k4GiB, SimFake::kFailsPast, 1000),
       CounterfeitKind::kFailsPast, 1000, 0},
  };
}

TEST_F(CapacityProbeTest, FindsEachKindAndRealSizeToTheBlockAndPutsEveryBlockBack) {
  // Each case is copied, so the oldData change below affects only that case's card.
  for (VerdictCase c : VerdictCases()) {
    SCOPED_TRACE(c.label);
    // The zeros a card that loses writes reads back are its own; old data would be the
    // profile's "old data" variant.
    if (std::string(c.label) == "loses writes (zeros)") c.card.card->oldData = false;
    Plug(c.card);
    // Counts and block lists below then cover only this probe's commands.
    sim.ClearCommands();
    const console::ProbeReport report = Probe();
    ASSERT_EQ(report.end, ProbeEnd::kAnswered) << report.message;
    EXPECT_EQ(report.kind, c.kind);
    EXPECT_EQ(report.Counterfeit(), c.kind != CounterfeitKind::kNone);
    // The announced size is the last address plus one; for the 4 GiB fakes that is 0x800000.
    EXPECT_EQ(report.announcedBlocks, std::uint64_t{c.card.card->lastLba} + 1);
    EXPECT_EQ(report.realBlocks, c.realBlocks);
    // The cache is measured in steps of one transfer.
    EXPECT_GE(report.cacheBlocks, c.cacheBlocks);
    // With a cache of 8192 expected, the report must lie in 8192 to 8319; with none expected, in 0
    // to 128, one step of 128 blocks more being allowed.
    EXPECT_LT(report.cacheBlocks, c.cacheBlocks + 128 + (c.cacheBlocks ? 0 : 1));
    EXPECT_TRUE(report.restored);
    EXPECT_GT(report.blocksKept, 0u);
    EXPECT_TRUE(report.journalPath.empty());
    EXPECT_TRUE(Journals().empty());
    EXPECT_EQ(ChangedBlocks(), std::vector<std::uint32_t>{});
    // A few thousand blocks written, however large the card.
    EXPECT_LT(report.blocksWritten, 60000u);
    // The report's count must equal the sum of the WRITE(10) transfer lengths the simulator
    // recorded.
    EXPECT_EQ(report.blocksWritten, [&] {
      std::uint64_t n = 0;
      for (const auto& cmd : CommandsWith(platform::kOpWrite10)) {
        n += (std::uint32_t{cmd.cdb[7]} << 8) | cmd.cdb[8];
      }
      return n;
    }());
  }
}

TEST_F(CapacityProbeTest, DestructiveKeepsNothingAndLeavesNoJournal) {
  setup.destructive = true;
  Plug(UsedCard("fake-wrap"));
  const console::ProbeReport report = Probe();
  ASSERT_EQ(report.end, ProbeEnd::kAnswered);
  EXPECT_EQ(report.kind, CounterfeitKind::kWraps);
  EXPECT_EQ(report.realBlocks, 0x20000u);
  EXPECT_EQ(report.blocksKept, 0u);
  EXPECT_TRUE(Journals().empty());
  // Nothing is kept, so the tags written during the probe remain on the card.
  EXPECT_FALSE(ChangedBlocks().empty());  // the tags stay
}

TEST_F(CapacityProbeTest, RefusesAMountedOrFixedDiskWithoutSendingAnything) {
  // Each profile is refused before any command is sent, which the empty command list after
  // ClearCommands shows.
  for (const char* profile : {"mounted", "fixed"}) {
    SCOPED_TRACE(profile);
    Plug(UsedCard(profile));
    sim.ClearCommands();
    const console::ProbeReport report = Probe();
    EXPECT_EQ(report.end, ProbeEnd::kRefused);
    EXPECT_NE(report.message.find("nothing was sent"), std::string::npos) << report.message;
    EXPECT_TRUE(sim.Commands().empty());
    EXPECT_TRUE(Journals().empty());
  }
}

TEST_F(CapacityProbeTest, AStopPutsTheBlocksBackBeforeItEnds) {
  // Each stop point gets a fresh card, so what one run wrote cannot change the next run's
  // comparison.
  for (const double stopAt : {10.0, 30.0, 50.0, 65.0}) {
    SCOPED_TRACE(stopAt);
    run = true;
    progress.onProgress = [&](double percent) {
      if (percent >= stopAt) run = false;
    };
    Plug(UsedCard("fake-lost-cache"));
    sim.ClearCommands();
    const console::ProbeReport report = Probe();
    EXPECT_EQ(report.end, ProbeEnd::kStopped);
    EXPECT_EQ(report.realBlocks, 0u);
    EXPECT_TRUE(report.restored);
    EXPECT_TRUE(Journals().empty());
    // A stop at 10 percent may come before any block has been kept.
    if (stopAt > 10) {
      EXPECT_GT(report.blocksKept, 0u);
    }
    // ChangedBlocks expects at least one write, so the check is made only when the probe wrote.
    if (report.blocksWritten) {
      EXPECT_EQ(ChangedBlocks(), std::vector<std::uint32_t>{});
    }
  }
}

// The reader goes away while the tags are being written (its 100th command: after 3 set-up
// commands and 65 blocks kept): the blocks cannot go back, the
// journal stays, the card is not probed again until it is restored, and the restore (once the
// reader is back) leaves the card as it was.
TEST_F(CapacityProbeTest, AJournalLeftByAVanishedReaderIsRestoredOnlyToItsOwnCard) {
  Plug(UsedCard("fake-wrap"));
  sim.ClearCommands();
  // The reader vanishes at its 100th command after the clear, in the middle of the tag writes.
  ASSERT_TRUE(sim.SetFault(name, {platform::sim::SimFaultKind::kVanish, 100}));
  console::ProbeReport report = Probe();
  EXPECT_EQ(report.end, ProbeEnd::kDeviceFailed);
  EXPECT_FALSE(report.restored);
  ASSERT_EQ(Journals().size(), 1u);
  // Paths are normalised before comparing so that equivalent spellings of the same file match.
  EXPECT_EQ(std::filesystem::path(report.journalPath).lexically_normal(),
            std::filesystem::path(Journals()[0]).lexically_normal());
  // The old session is let go before the reader is plugged back.
  session->Release();
  ASSERT_TRUE(sim.Plug(name));
  Reopen();
  // The tags are still on the card.
  EXPECT_FALSE(ChangedBlocks().empty());

  // Another card of the same size is neither probed against the journal nor restored from it.
  const std::string mine = name;
  // Plug(other) overwrites reference, so the first card's untouched copy is saved here.
  const platform::sim::SimCard mineUntouched = *reference;
  SimProfile other = UsedCard("fake-wrap");
  // Without old data this card's first blocks differ from the first card's, so the journal does
  // not fit it even though the size matches.
  other.card->oldData = false;
  Plug(other);
  // The journal belongs to another card, so the restore does nothing.
  EXPECT_EQ(console::HandleProbeJournal(device, session->Handle(), setup.stateFolder,
                                        console::JournalAction::kRestore)
                .end,
            console::JournalRestoreEnd::kNothing);
  sim.ClearCommands();
  EXPECT_TRUE(CommandsWith(platform::kOpWrite10).empty());
  // The first card becomes current again, with its untouched copy restored as the reference.
  name = mine;
  reference.emplace(mineUntouched);
  Reopen();

  // While a journal for this card exists, the probe declines to run and points at that journal.
  report = Probe();
  EXPECT_EQ(report.end, ProbeEnd::kJournalPending);
  EXPECT_EQ(std::filesystem::path(report.journalPath).lexically_normal(),
            std::filesystem::path(Journals()[0]).lexically_normal());

  sim.ClearCommands();
  const auto restore = console::HandleProbeJournal(device, session->Handle(), setup.stateFolder,
                                                   console::JournalAction::kRestore);
  EXPECT_EQ(restore.end, console::JournalRestoreEnd::kRestored) << restore.message;
  EXPECT_EQ(restore.outcome.blocks, 64u);  // the grid of a 4 GiB card, kept before the reader went
  EXPECT_EQ(restore.outcome.failed, 0u);
  // No journal of another card remains in the state folder.
  EXPECT_EQ(restore.otherJournals, 0u);
  EXPECT_TRUE(Journals().empty());
  // Every block written since the reader came back, and those the probe wrote before.
  EXPECT_EQ(ChangedBlocks(), std::vector<std::uint32_t>{});
}

TEST_F(CapacityProbeTest, ADiscardedJournalLetsTheCardBeProbedAgain) {
  Plug(UsedCard("fake-lost"));
  ASSERT_TRUE(sim.SetFault(name, {platform::sim::SimFaultKind::kVanish, 100}));
  EXPECT_EQ(Probe().end, ProbeEnd::kDeviceFailed);
  session->Release();
  ASSERT_TRUE(sim.Plug(name));
  Reopen();
  EXPECT_EQ(Probe().end, ProbeEnd::kJournalPending);
  sim.ClearCommands();
  // Discarding writes nothing back; the tags stay, and only the journal file is removed.
  EXPECT_EQ(console::HandleProbeJournal(device, session->Handle(), setup.stateFolder,
                                        console::JournalAction::kDiscard)
                .end,
            console::JournalRestoreEnd::kDiscarded);
  EXPECT_TRUE(CommandsWith(platform::kOpWrite10).empty());
  EXPECT_TRUE(Journals().empty());
  // With the journal gone, the same card can be probed again.
  EXPECT_EQ(Probe().end, ProbeEnd::kAnswered);
}

// A tag is bound both to its run's number and to its name, and a single flipped bit anywhere from
// the first byte to the last makes it unreadable.
TEST(ProbeTag, NamesItsBlockOnlyForItsOwnRunAndWhole) {
  const console::ProbeBlock tag = console::MakeProbeTag(0x1234, {77, 1});
  ASSERT_TRUE(console::ReadProbeTag(0x1234, tag.data()));
  EXPECT_EQ(*console::ReadProbeTag(0x1234, tag.data()), (console::ProbeTagName{77, 1}));
  EXPECT_FALSE(console::ReadProbeTag(0x1235, tag.data()));
  EXPECT_NE(console::MakeProbeTag(0x1234, {77, 0}), tag);
  EXPECT_NE(console::MakeProbeTag(0x1234, {78, 1}), tag);
  for (const std::size_t at : {0u, 9u, 17u, 100u, 300u, 511u}) {
    console::ProbeBlock bent = tag;
    bent[at] ^= 0x01;
    EXPECT_FALSE(console::ReadProbeTag(0x1234, bent.data())) << at;
  }
  const console::ProbeBlock zeros{};
  EXPECT_FALSE(console::ReadProbeTag(0, zeros.data()));
}

TEST(ProbeJournal, ARecordCutShortIsLeftOutAndTheCardIsKnownByItsFirstBlocks) {
  ScratchFolder folder;
  console::ProbeCardIdentity card;
  card.announcedBlocks = 5000;
  // The card is recognised by its announced size and the bytes of its first blocks, all 0xAB here.
  card.firstBlocks.assign(console::kIdentityBlocks * 512, 0xAB);
  std::string why;
  auto writer = console::ProbeJournalWriter::Start(folder.Path().string(), 99, card, why);
  ASSERT_TRUE(writer) << why;
  std::vector<console::KeptBlock> kept(3);
  for (std::uint32_t i = 0; i < 3; ++i) {
    kept[i].block = 100 + i;
    // Blocks 100 to 102 are kept, filled with 1, 2 and 3.
    kept[i].data.fill(static_cast<std::uint8_t>(i + 1));
  }
  ASSERT_TRUE(writer->Keep(kept.data(), kept.size()));
  const std::string path = writer->Path();
  // Dropping the writer closes it and leaves the journal file in place.
  writer.reset();
  // A second writer never takes over an existing journal.
  EXPECT_FALSE(console::ProbeJournalWriter::Start(folder.Path().string(), 99, card, why));
  // Cutting 10 bytes leaves the last record incomplete, so loading keeps only blocks 100 and 101.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 10);

  console::ProbeJournal journal;
  ASSERT_TRUE(console::LoadProbeJournal(path, journal, why)) << why;
  EXPECT_EQ(journal.nonce, 99u);
  ASSERT_EQ(journal.kept.size(), 2u);
  EXPECT_EQ(journal.kept[1].block, 101u);
  EXPECT_EQ(journal.kept[1].data, kept[1].data);

  std::vector<std::uint8_t> now = card.firstBlocks;
  EXPECT_TRUE(console::JournalFitsCard(journal, 5000, now));
  // The announced size must match exactly; one block more and the journal does not fit.
  EXPECT_FALSE(console::JournalFitsCard(journal, 5001, now));
  // A first block carrying a tag of the journal's run is still this card.
  const console::ProbeBlock tag = console::MakeProbeTag(99, {3, 0});
  // The second identity block, at offset 512, is replaced by a tag: one from the journal's run 99
  // still fits, one from run 98 does not.
  std::copy(tag.begin(), tag.end(), now.begin() + 512);
  EXPECT_TRUE(console::JournalFitsCard(journal, 5000, now));
  const console::ProbeBlock foreign = console::MakeProbeTag(98, {3, 0});
  std::copy(foreign.begin(), foreign.end(), now.begin() + 512);
  EXPECT_FALSE(console::JournalFitsCard(journal, 5000, now));

  // Only 20 bytes are left, and loading fails.
  std::filesystem::resize_file(path, 20);
  EXPECT_FALSE(console::LoadProbeJournal(path, journal, why));
}

}  // namespace
}  // namespace brevan::testing
