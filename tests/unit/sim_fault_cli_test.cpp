// The headless front end with a fault in the simulated reader at each command of an
// identification, of the inside-tag sequence and of a sector read: every run ends by itself
// with an answer that fits its exit status. (The watch cycle's recovery is in cli_watch_test.)
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"

namespace {

using brevan::testing::CliOutcome;

using brevan::testing::ExpectEndedByItself;
const std::string& kTimeLimit = brevan::testing::kCliTimeLimit;

// Commands of a clean run on the "brevan" card: `detect` sends READ CAPACITY, the vendor query
// and eight reads; `tag` READ CAPACITY and the eight reads.
constexpr int kDetectCommands = 10;
constexpr int kTagCommands = 9;

// One JSON answer whose verdict goes with the exit status, and a reason.
void ExpectSoundVerdict(const CliOutcome& r) {
  ExpectEndedByItself(r);
  static const std::map<std::string, std::set<int>> kStatuses = {
      {"Brevan", {0}}, {"QJ", {3}}, {"not Brevan", {1, 7}}, {"no card", {4}}, {"cannot open", {5}}};
  const auto j = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << r.out;
  const auto statuses = kStatuses.find(j.value("verdict", ""));
  ASSERT_NE(statuses, kStatuses.end()) << r.out;
  EXPECT_TRUE(statuses->second.count(r.exit)) << r.out << " with exit status " << r.exit;
  EXPECT_FALSE(j.value("reason", "").empty()) << r.out;
}

class FaultedCommands : public brevan::testing::CliFixture,
                        public ::testing::WithParamInterface<const char*> {
 protected:
  CliOutcome Run(int n, const std::string& command) {
    return Exec("--sim brevan --sim-fault " + std::string(GetParam()) + "@" + std::to_string(n) +
                    " --json " + command,
                kTimeLimit);
  }
  bool Vanishes() const { return std::string(GetParam()) == "vanish"; }
};

TEST_P(FaultedCommands, DetectGivesASoundVerdictWhicheverCommandIsStruck) {
  for (int n = 1; n <= kDetectCommands + 1; ++n) {
    SCOPED_TRACE(std::string(GetParam()) + "@" + std::to_string(n));
    const CliOutcome r = Run(n, "detect sim0");
    ExpectSoundVerdict(r);
    // A struck READ CAPACITY reads as no card; a device gone after the query cannot be opened
    // again, and one gone during the sequence leaves it unread; one failed read is retried.
    int expected = 0;
    if (n == 1) {
      expected = 4;
    } else if (Vanishes() && n == 2) {
      expected = 5;
    } else if (Vanishes() && n <= kDetectCommands) {
      expected = 7;
    }
    EXPECT_EQ(r.exit, expected) << r.out;
  }
}

TEST_P(FaultedCommands, TagGivesItsResultOrSaysWhatFailedWhicheverCommandIsStruck) {
  for (int n = 1; n <= kTagCommands + 1; ++n) {
    SCOPED_TRACE(std::string(GetParam()) + "@" + std::to_string(n));
    const CliOutcome r = Run(n, "tag sim0");
    ExpectEndedByItself(r);
    if (n == 1) {
      EXPECT_EQ(r.exit, 1);
      EXPECT_NE(r.err.find("cannot read the capacity of sim0"), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
      continue;
    }
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    const bool unread = Vanishes() && n <= kTagCommands;
    EXPECT_EQ(j.value("result", -1), unread ? 3 : 0);
    EXPECT_EQ(j.value("index", -1), unread ? 0 : 1);
    EXPECT_EQ(r.exit, unread ? 1 : 0);
  }
}

TEST_P(FaultedCommands, ASectorReadReportsTheStruckCommandAndTheNextOneWorks) {
  const std::string read = "raw sim0 28 0 0 0 0 0 0 0 1 --in 512";
  const CliOutcome struck = Run(1, read);
  ExpectEndedByItself(struck);
  EXPECT_EQ(struck.exit, 1);
  const auto j = nlohmann::json::parse(struck.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << struck.out;
  EXPECT_EQ(j["ok"], false);
  if (std::string(GetParam()) == "fail") {
    EXPECT_EQ(j["status"], 2);  // CHECK CONDITION
  } else {
    EXPECT_TRUE(j["status"].is_null());
    EXPECT_FALSE(j.value("error", "").empty());
  }
  const CliOutcome after = Run(2, read);
  ExpectEndedByItself(after);
  EXPECT_EQ(after.exit, 0) << after.err;
  EXPECT_EQ(nlohmann::json::parse(after.out)["data"].get<std::string>().size(), 1024u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultedCommands, ::testing::Values("fail", "timeout", "vanish"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

using FaultedCli = brevan::testing::CliFixture;

TEST_F(FaultedCli, RefusedOpeningsAreReportedAndTheReopenTriesAgain) {
  struct Case {
    const char* args;
    int exit;
    const char* says;  // on standard error, or empty
  } cases[] = {
      {"--sim brevan --sim-fault open@1 --json detect sim0", 5, ""},
      // The re-open before the sequence is refused; its second try opens the drive.
      {"--sim brevan --sim-fault open@2 --json detect sim0", 0, ""},
      {"--sim brevan --sim-fault open@1 tag sim0", 1, "cannot open sim:sim0"},
      {"--sim brevan --sim-fault open@1 raw sim0 28 0 0 0 0 0 0 0 1 --in 512", 1,
       "cannot open sim:sim0"},
  };
  for (const auto& c : cases) {
    const CliOutcome r = Exec(c.args, kTimeLimit);
    ExpectEndedByItself(r);
    EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.err;
    if (std::string(c.args).find("detect") != std::string::npos) ExpectSoundVerdict(r);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
  }
}

TEST_F(FaultedCli, BadFaultsAreAUsageErrorOfOneLine) {
  for (const char* args :
       {"--sim brevan --sim-fault boom@1 detect sim0",
        "--sim brevan --sim-fault fail@0 detect sim0", "--sim brevan --sim-fault fail detect sim0",
        "--sim brevan --sim-fault 'fail@1 ' detect sim0", "--sim-fault fail@1 detect sdz"}) {
    const CliOutcome r = Exec(args, kTimeLimit);
    EXPECT_EQ(r.exit, 2) << args;
    EXPECT_TRUE(r.out.empty()) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("--sim-fault"), std::string::npos) << args << "\n" << r.err;
  }
}

}  // namespace
