// The probe command as a user runs it: verdicts and exit statuses, refusals, a stop by signal,
// and journals left by an earlier run.
#include <filesystem>
#include <fstream>

#include "console/probe_journal.h"
#include "tests/support/cli_run.h"

namespace brevan::testing {
namespace {

// Each test gets its own state folder under the fixture's directory, handed to every run through
// XDG_STATE_HOME, so the journals a run leaves can be listed and checked afterwards.
class ProbeCli : public CliFixture {
 protected:
  ProbeCli() : state(dir / "state") { env = "XDG_STATE_HOME='" + state.string() + "'"; }
  std::vector<std::string> Journals() const {
    // Lists the journal files in the folder the program keeps under the state directory; an empty
    // list means no run left a journal behind.
    return console::ProbeJournalPaths((state / "brevan-inside").string());
  }
  std::filesystem::path state;
  std::string env;
};

TEST_F(ProbeCli, GivesTheVerdictKindAndRealSizeWithTheExitStatus) {
  struct Case {
    const char* profile;
    int exit;
    const char* verdict;
    const char* kind;
    // Announced and real counts are in 512-byte blocks: fake-wrap announces 0x800000 (4 GiB) but
    // holds 0x20000, which is 131072 blocks or 64 MiB.
    std::uint64_t announced;
    std::uint64_t real;
    bool cache;
  } cases[] = {
      {"plain", 0, "genuine", "none", 0x1000000, 0x1000000, false},
      {"fake-wrap", 8, "counterfeit", "wraps", 0x800000, 0x20000, false},
      {"fake-wrap-cache", 8, "counterfeit", "wraps", 0x800000, 0x20000, true},
      {"fake-lost-cache", 8, "counterfeit", "losesWrites", 0x800000, 1000000, true},
      {"fake-fail", 8, "counterfeit", "failsPast", 0x800000, 3000001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    // Exit status 0 goes with a genuine card and 8 with a counterfeit one, whatever kind of fake
    // it is.
    const CliOutcome r = Exec(std::string("--sim ") + c.profile + " --json probe sim0", env);
    ASSERT_EQ(r.exit, c.exit) << r.err;
    const auto j = r.Json();
    EXPECT_EQ(j["verdict"], c.verdict);
    EXPECT_EQ(j["kind"], c.kind);
    EXPECT_EQ(j["announcedBlocks"], c.announced);
    EXPECT_EQ(j["realBlocks"], c.real);
    EXPECT_EQ(j["cacheBlocks"].get<std::uint64_t>() > 0, c.cache);
    EXPECT_GT(j["blocksWritten"].get<std::uint64_t>(), 1000u);
    EXPECT_GT(j["blocksRead"].get<std::uint64_t>(), j["blocksWritten"].get<std::uint64_t>() / 2);
    EXPECT_GE(j["seconds"].get<double>(), 0.0);
    // After a finished probe every kept block is back in place and no journal is left, in the
    // output or in the folder.
    EXPECT_EQ(j["restored"], true);
    EXPECT_FALSE(j.contains("journal"));
    EXPECT_TRUE(Journals().empty());
  }
  const CliOutcome text = Exec("--sim fake-wrap probe sim0", env);
  EXPECT_EQ(text.exit, 8);
  EXPECT_NE(text.out.find("verdict    counterfeit: addresses wrap\n"), std::string::npos);
  // 131072 blocks × 512 bytes = 67108864 bytes, which is printed as 64.0 MiB.
  EXPECT_NE(text.out.find("real       131072 blocks (64.0 MiB)\n"), std::string::npos);
}

TEST_F(ProbeCli, RefusesWithoutSendingDataOrWithoutAJournal) {
  // Mounted and fixed disks are refused with status 6 before any data goes out, both for a probe
  // and for a restore.
  for (const char* profile : {"mounted", "fixed"}) {
    const CliOutcome r = Exec(std::string("--sim ") + profile + " --json probe sim0", env);
    EXPECT_EQ(r.exit, 6) << profile;
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("nothing was sent"), std::string::npos) << r.err;
    EXPECT_EQ(Exec(std::string("--sim ") + profile + " probe sim0 --restore", env).exit, 6);
  }
  // No folder for the journal: nothing is written, unless the user wants no journal.
  const std::string noState = "XDG_STATE_HOME=/dev/null/x HOME=/dev/null";
  // /dev/null/x cannot be a folder, so no journal can be made and the probe writes nothing;
  // --destructive keeps no blocks, needs no journal and so runs to a verdict.
  CliOutcome r = Exec("--sim fake-wrap probe sim0", noState);
  EXPECT_EQ(r.exit, 6);
  EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
  r = Exec("--sim fake-wrap --json probe sim0 --destructive", noState);
  EXPECT_EQ(r.exit, 8) << r.err;
  EXPECT_EQ(r.Json()["blocksKept"], 0);

  // Status 2 for a drive that does not exist and for options that exclude each other.
  EXPECT_EQ(Exec("--sim plain probe sim9", env).exit, 2);
  EXPECT_EQ(Exec("--sim plain probe sim0 --restore --discard-journal", env).exit, 2);
  EXPECT_EQ(Exec("--sim plain probe sim0 --destructive --restore", env).exit, 2);
}

TEST_F(ProbeCli, ATerminationRequestPutsTheBlocksBackAndEndsWithoutAVerdict) {
  for (const char* signal : {"INT", "TERM"}) {
    SCOPED_TRACE(signal);
    const std::string pid = "'" + (dir / "pid").string() + "'";
    // The shell starts the probe in the background, saves its pid, signals it 3 s later and passes
    // on its exit status through wait; standard error goes to a file so that it can be checked
    // apart from the JSON.
    const CliOutcome r =
        Exec("--sim fake-wrap-slow --json probe sim0 2>probe-err.txt & echo $! > " + pid +
                 "; sleep 3; kill -" + signal + " $(cat " + pid + "); wait $(cat " + pid + ")",
             env);
    std::ifstream errFile(dir / "probe-err.txt");
    const std::string err{std::istreambuf_iterator<char>(errFile), {}};
    ASSERT_EQ(r.exit, 1) << err;
    EXPECT_EQ(err, "brevan-inside-cli: stopped before a verdict; every block was put back\n");
    const auto j = r.Json();
    EXPECT_EQ(j["stopped"], true);
    EXPECT_TRUE(j["verdict"].is_null());
    EXPECT_EQ(j["restored"], true);
    // 20 ms a command: 3 s in, the blocks are kept and the tags written.
    EXPECT_GT(j["blocksKept"].get<std::uint64_t>(), 0u);
    EXPECT_TRUE(Journals().empty());
  }
}

// A journal an earlier run left for the simulated 8 GiB card (whose first blocks read as zeros):
// the card is not probed again until the journal is restored or discarded, and a journal of
// another card is never used.
TEST_F(ProbeCli, APendingJournalIsRestoredOrDiscardedOnlyOnItsCard) {
  const auto folder = state / "brevan-inside";
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  // Writes a journal as an interrupted run would leave it: the card's identity (announced size and
  // zeroed first blocks) and one kept block, 5000, filled with 0xAA.
  const auto leave = [&](std::uint64_t announced, std::uint64_t nonce) {
    console::ProbeCardIdentity card;
    card.announcedBlocks = announced;
    card.firstBlocks.assign(console::kIdentityBlocks * 512, 0);
    std::string why;
    auto writer = console::ProbeJournalWriter::Start(folder.string(), nonce, card, why);
    ASSERT_TRUE(writer) << why;
    console::KeptBlock kept;
    kept.block = 5000;
    kept.data.fill(0xAA);
    ASSERT_TRUE(writer->Keep(&kept, 1));
  };
  // 0x800000 blocks is a 4 GiB card; 0x1000000 is the 8 GiB size of the plain simulated card.
  leave(0x800000, 1);  // another card's (4 GiB)
  leave(0x1000000, 2);
  ASSERT_EQ(Journals().size(), 2u);

  // A pending journal for this card blocks a new probe until it is dealt with.
  CliOutcome r = Exec("--sim plain probe sim0", env);
  EXPECT_EQ(r.exit, 6);
  EXPECT_NE(r.err.find("was not put back"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());

  // Only the journal that matches this card is used; the other one is counted and left in place.
  r = Exec("--sim plain --json probe sim0 --restore", env);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["result"], "restored");
  EXPECT_EQ(r.Json()["blocks"], 1);
  EXPECT_EQ(r.Json()["verified"], 1);
  EXPECT_EQ(r.Json()["otherJournals"], 1);
  ASSERT_EQ(Journals().size(), 1u);

  r = Exec("--sim plain probe sim0 --restore", env);
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "no probe journal for this card (1 of other cards left alone)\n");

  // fake-wrap announces 0x800000 blocks, so it matches the remaining 4 GiB journal, which is
  // dropped without writing any block back.
  r = Exec("--sim fake-wrap --json probe sim0 --discard-journal", env);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["result"], "discarded");
  EXPECT_EQ(r.Json()["blocksWritten"], 0);
  EXPECT_TRUE(Journals().empty());
}

}  // namespace
}  // namespace brevan::testing
