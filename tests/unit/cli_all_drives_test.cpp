// `detect --all` and `watch --all` in a real process over several simulated readers: a line or
// object per drive, drive name first, then (for detect) a summary; the exit status says whether
// every card got a verdict. Run again under ThreadSanitizer.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"

namespace {

using brevan::testing::ExpectEndedByItself;
using Outcome = brevan::testing::CliOutcome;
class CliAll : public brevan::testing::CliFixture {};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(CliAll, DetectAllGivesALinePerDriveThenASummary) {
  struct Case {
    const char* options;
    int exit;
    std::vector<std::string> drives;  // each drive's line, in drive order
    const char* summary;
  } cases[] = {
      {"--sim brevan,qj,plain,empty",
       0,
       {"sim0: Brevan (controller index 1), 8.00 GB", "sim1: QJ (controller index 18), 16.00 GB",
        "sim2: not Brevan, 8.00 GB", "sim3: no card, No Media"},
       "summary: 4 drives, 3 cards (1 Brevan, 1 QJ, 1 not Brevan), 1 without a card, "},
      {"--sim empty,empty-121",
       4,
       {"sim0: no card, No Media", "sim1: no card, 121 MB"},
       "summary: 2 drives, 0 cards, 2 without a card, "},
      {"--sim brevan,timeout",
       7,
       {"sim0: Brevan (controller index 1), 8.00 GB",
        "sim1: not Brevan, 8.00 GB (the card's reads failed)"},
       "summary: 2 drives, 2 cards (1 Brevan, 0 QJ, 0 not Brevan), 1 could not be read, "},
      // A reader that does not open may hold a card all the same.
      {"--sim qj,brevan --sim-fault sim1:open@1",
       7,
       {"sim0: QJ (controller index 18), 16.00 GB", "sim1: cannot open"},
       "summary: 2 drives, 1 card (0 Brevan, 1 QJ, 0 not Brevan), 1 could not be read, "},
      // A reader gone in the middle of its sequence leaves the others' verdicts as they were.
      {"--sim brevan,brevan,qj --sim-fault sim1:vanish@5",
       7,
       {"sim0: Brevan (controller index 1), 8.00 GB",
        "sim1: not Brevan, 8.00 GB (the card's reads failed)",
        "sim2: QJ (controller index 18), 16.00 GB"},
       "summary: 3 drives, 3 cards (1 Brevan, 1 QJ, 0 not Brevan), 1 could not be read, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const Outcome r =
        Exec(std::string(c.options) + " detect --all", brevan::testing::kCliTimeLimit);
    ExpectEndedByItself(r);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    // A failure, and only a failure, has its line on standard error.
    EXPECT_EQ(r.err, c.exit == 7 ? "brevan-inside-cli: 1 drive could not be read or opened (see "
                                   "its line above)\n"
                                 : "");
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), c.drives.size() + 1) << r.out;
    EXPECT_EQ(lines.back().rfind(c.summary, 0), 0u) << lines.back();
    EXPECT_EQ(lines.back().substr(lines.back().size() - 2), " s");
    lines.pop_back();
    // The lines come as the verdicts arrive, in any order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, c.drives);
  }
}

TEST_F(CliAll, DetectAllInJsonIsAnObjectPerDriveThenTheSummary) {
  const Outcome r =
      Exec("--sim plain,brevan,qj,empty --json detect --all", brevan::testing::kCliTimeLimit);
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  std::map<std::string, std::string> verdicts;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto j = nlohmann::json::parse(lines[i]);
    verdicts[j["drive"]] = j["verdict"];
  }
  EXPECT_EQ(verdicts,
            (std::map<std::string, std::string>{
                {"sim0", "not Brevan"}, {"sim1", "Brevan"}, {"sim2", "QJ"}, {"sim3", "no card"}}));
  // The plain card tries three times; the quick verdicts come before it.
  EXPECT_EQ(nlohmann::json::parse(lines[3])["drive"], "sim0");
  const auto summary = nlohmann::json::parse(lines[4]);
  EXPECT_EQ(summary["summary"], true);
  EXPECT_EQ(summary["drives"], 4);
  EXPECT_EQ(summary["cards"], 3);
  EXPECT_EQ(summary["brevan"], 1);
  EXPECT_EQ(summary["qj"], 1);
  EXPECT_EQ(summary["notBrevan"], 1);
  EXPECT_EQ(summary["unreadable"], 0);
  EXPECT_EQ(summary["noCard"], 1);
  EXPECT_GT(summary["seconds"].get<double>(), 0.0);
}

TEST_F(CliAll, MistakesInTheReadersAreRefusedWithALine) {
  struct Case {
    const char* args;
    const char* mentions;
  } cases[] = {
      {"--sim brevan,,qj detect --all", "unknown simulator profile ''"},
      {"--sim brevan,nosuch detect --all", "unknown simulator profile 'nosuch'"},
      {"--sim brevan,demo detect --all", "the demo has one reader"},
      {"--sim brevan,qj --sim-script '1 insert qj into sim2' watch --all --for 1",
       "no reader sim2"},
      {"--sim brevan,qj --sim-fault sim2:fail@1 detect --all", "no reader sim2"},
      {"--sim brevan --sim-fault usb:fail@1 detect", "simN"},
      {"--sim brevan,qj detect --all sim0", "excludes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = Exec(c.args, brevan::testing::kCliTimeLimit);
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
}

TEST_F(CliAll, WatchAllFollowsEachDriveOnItsOwn) {
  // sim2's card comes out while sim1's new card is being found; sim0's stays.
  const Outcome r = Exec(
      "--sim brevan,empty,qj --sim-script '2 insert qj into sim1; 7 remove from sim2' --json "
      "watch --all --for 12",
      brevan::testing::kCliTimeLimit);
  ExpectEndedByItself(r);
  ASSERT_EQ(r.exit, 0) << r.err;
  std::map<std::string, std::vector<std::string>> verdicts;
  for (const std::string& line : Lines(r.out)) {
    const auto j = nlohmann::json::parse(line);
    EXPECT_FALSE(j["time"].get<std::string>().empty());
    verdicts[j["drive"]].push_back(j["verdict"]);
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(verdicts["sim0"], (V{"running", "Brevan"})) << r.out;
  EXPECT_EQ(verdicts["sim1"], (V{"running", "QJ"})) << r.out;
  EXPECT_EQ(verdicts["sim2"], (V{"running", "QJ", "hidden"})) << r.out;
}

TEST_F(CliAll, WatchAllLinesStartWithTheDrive) {
  const Outcome r =
      Exec("--sim usb-brevan,empty watch --all --for 3.5", brevan::testing::kCliTimeLimit);
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0].rfind("sim0  ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 9), "  running");
  EXPECT_EQ(lines[1].rfind("sim0  ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].substr(lines[1].size() - 8), "  Brevan");
}

}  // namespace
