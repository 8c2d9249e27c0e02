/*
 * Builds the fixed table of named simulator setups once and lets callers look entries up by name.
 * MakeProfiles appends each profile through the add helper, then fills in its card and reader
 * flags. SimProfiles keeps the result in a function-local static, so the vector and every pointer
 * FindSimProfile returns stay valid for the rest of the run.
 */
#include "platform/sim/sim_profile.h"

namespace brevan::platform::sim {
namespace {

constexpr std::uint32_t kTiny = 0x800;     // last LBA of a 1 MiB card
constexpr std::uint32_t k1GiB = 0x1FFFFF;  // last LBA of a 1 GiB card
constexpr std::uint32_t k2GiB = 0x3FFFFF;  // just under 2 GiB: byte addressing
constexpr std::uint32_t k8GiB = 0xFFFFFF;  // block addressing
constexpr std::uint32_t k16GiB = 0x1FFFFFF;

// Sets only the first four SimCardSetup fields in declaration order; the stored-sector limit, fake
// kind, cache and old data keep their defaults.
SimCardSetup Card(std::uint32_t lastLba, std::string code = {}, std::uint8_t subType = 0,
                  int fromSeries = 1) {
  return SimCardSetup{lastLba, std::move(code), subType, fromSeries};
}

// Returns a copy of the named profile's card, or nothing when no profile built so far has that
// name.
std::optional<SimCardSetup> FindIn(const std::vector<SimProfile>& profiles, const char* name) {
  for (const SimProfile& p : profiles) {
    if (p.name == name) return p.card;
  }
  return std::nullopt;
}

std::vector<SimProfile> MakeProfiles() {
  std::vector<SimProfile> profiles;
  // The returned reference points into the vector and may dangle once the next add reallocates it,
  // so each profile is finished before another is added.
  auto add = [&](std::string name, std::string description) -> SimProfile& {
    SimProfile& p = profiles.emplace_back();
    p.name = std::move(name);
    p.description = std::move(description);
    return p;
  };
  add("brevan", "8 GiB card, controller code of index 1 on the first attempt").card =
      Card(k8GiB, "20101K07_00001");
  add("brevan-small", "1 GiB card (byte addressing), controller code of index 9").card =
      Card(k1GiB, "21103K07_00002");
  add("qj", "16 GiB card with code 23107K07_00002 and sub-type 0xAA (second brand)").card =
      Card(k16GiB, "23107K07_00002", 0xAA);
  // No code, so SimCard never arms and the tag block reads like any other block.
  add("plain", "8 GiB card that never presents a code").card = Card(k8GiB);
  {
    SimProfile& p =
        add("usb-brevan", "reader whose controller answers the vendor query; plain card");
    p.card = Card(k2GiB);
    p.makersReader = true;
    p.vendor = "Brevan";
    p.product = "SD2302-Brevan-Rd";
  }
  // Without a card the reader answers NOT READY, medium not present, to TEST UNIT READY and READ
  // CAPACITY.
  add("empty", "reader without a card");
  // A nonzero emptyCapacity makes READ CAPACITY answer this last LBA even with no card in.
  add("empty-121", "reader without a card whose capacity reads as 248319 (121 MB)").emptyCapacity =
      248319;
  // With presentFromSeries 2, the first complete knock series leaves the card unarmed and the
  // second arms it.
  add("second-try", "8 GiB card that presents code index 10 only on the second attempt").card =
      Card(k8GiB, "22101K07_00002", 0, 2);
  {
    SimProfile& p = add("probe-fail", "8 GiB card whose reads at address 0 fail");
    p.card = Card(k8GiB, "20101K07_00001");
    p.probeFails = true;
  }
  {
    SimProfile& p = add("vanish", "8 GiB card; the device goes away during the knock reads");
    p.card = Card(k8GiB, "20101K07_00001");
    // The reader marks itself vanished right after the second knock read, whose data still comes
    // back.
    p.vanishAtKnock = 2;
  }
  {
    SimProfile& p = add("timeout", "8 GiB card whose reads time out");
    p.card = Card(k8GiB, "20101K07_00001");
    p.readsTimeOut = true;
  }
  {
    SimProfile& p = add("hostile-text",
                        "plain card; the reader's INQUIRY text carries terminal "
                        "escape codes and bytes that are not UTF-8");
    p.card = Card(k8GiB);
    p.vendor = "\x1b[2J\xff\xfe";
    // Shaped like a model name, so the identity taken from it carries an escape code too.
    p.product = "Rd\x1b]0;-Brevan-\x07\xc3";
  }
  add("tiny", "1 MiB card (byte addressing) for whole-card jobs").card = Card(kTiny);
  {
    SimProfile& p = add("slow", "8 GiB card that takes 20 ms a command: long jobs to watch, stop");
    p.card = Card(k8GiB);
    p.commandMilliseconds = 20;
  }
  {
    SimProfile& p = add("mounted", "8 GiB card whose file system is mounted: data is refused");
    p.card = Card(k8GiB);
    p.mountedFileSystem = true;
  }
  {
    SimProfile& p = add("fixed", "8 GiB fixed disk (not removable): data is refused");
    p.card = Card(k8GiB);
    p.fixedDisk = true;
  }
  // Counterfeit cards: each announces 4 GiB and keeps much less, with and without a write cache
  // that hides what the flash does with recent writes.
  constexpr std::uint32_t k4GiB = 0x7FFFFF;
  // 8192 blocks of 512 bytes make the 4 MiB the descriptions name, as 0x20000 blocks make 64 MiB.
  constexpr std::uint32_t kFakeCache = 8192;  // 4 MiB
  struct Fake {
    const char* name;
    SimFake kind;
    std::uint32_t realBlocks;
    const char* what;
  };
  constexpr Fake kFakes[] = {
      {"fake-wrap", SimFake::kWraps, 0x20000, "keeps 64 MiB; block addresses wrap"},
      {"fake-lost", SimFake::kLosesWrites, 1000000,
       "keeps 1000000 blocks; later writes are lost, those blocks read zeros"},
      {"fake-fail", SimFake::kFailsPast, 3000001, "keeps 3000001 blocks; past them it fails"},
  };
  // Each fake yields two profiles, such as fake-wrap and fake-wrap-cache, six in all.
  for (const Fake& fake : kFakes) {
    for (const bool cached : {false, true}) {
      SimProfile& p = add(std::string(fake.name) + (cached ? "-cache" : ""),
                          std::string("counterfeit 4 GiB card that ") + fake.what +
                              (cached ? ", behind a 4 MiB write cache" : ""));
      p.card = Card(k4GiB);
      p.card->fake = fake.kind;
      p.card->realBlocks = fake.realBlocks;
      p.card->cacheBlocks = cached ? kFakeCache : 0;
    }
  }
  {
    SimProfile& p = add("fake-wrap-slow", "fake-wrap taking 20 ms a command: a probe to stop");
    // Must come after the loop above, since FindIn searches only the profiles added so far; a miss
    // would leave this profile without a card.
    p.card = FindIn(profiles, "fake-wrap");
    p.commandMilliseconds = 20;
  }
  return profiles;
}

}  // namespace

const std::vector<SimProfile>& SimProfiles() {
  static const std::vector<SimProfile> profiles = MakeProfiles();
  return profiles;
}

const SimProfile* FindSimProfile(const std::string& name) {
  for (const SimProfile& p : SimProfiles()) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace brevan::platform::sim
