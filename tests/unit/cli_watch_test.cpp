// `watch`: the detection cycle with its control service thread and the headless main loop, in
// a real process on the simulated reader. Run again under ThreadSanitizer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"

namespace {

using brevan::testing::ExpectEndedByItself;
using Outcome = brevan::testing::CliOutcome;
class Cli : public brevan::testing::CliFixture {};

TEST_F(Cli, WatchPrintsEveryChangeOfTheVerdictWindow) {
  Outcome r = Exec("--sim brevan --sim-script \"4 remove\" --json watch --for 5.5");
  ASSERT_EQ(r.exit, 0) << r.err;
  std::vector<std::string> verdicts;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["drive"], "sim0");
    EXPECT_FALSE(j["time"].get<std::string>().empty());
    verdicts.push_back(j["verdict"]);
  }
  EXPECT_EQ(verdicts, (std::vector<std::string>{"running", "Brevan", "hidden"}));
}

TEST_F(Cli, WatchEndsCleanlyOnATerminationSignal) {
  const std::string pid = "'" + (dir / "pid").string() + "'";
  // The plain card's identification runs from about 2 s to 5.6 s; the signal comes in between.
  Outcome r = Exec("--sim plain watch & echo $! > " + pid + "; sleep 3; kill -TERM $(cat " + pid +
                   "); wait $(cat " + pid + ")");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("running"), std::string::npos);
  // Its pauses were cut short by the stop, so its verdict is not reported.
  EXPECT_EQ(r.out.find("not Brevan"), std::string::npos) << r.out;
}

// The detection cycle with a fault, and the device coming back after it (the card taken out and
// put in again, or the reader plugged back in): the window ends with the card's verdict.
struct Recovery {
  const char* fault;
  const char* script;
  std::vector<std::string> verdicts;
};

// Names the case in test listings.
void PrintTo(const Recovery& c, std::ostream* out) {
  *out << c.fault << " with \"" << c.script << "\"";
}

class FaultedWatch : public brevan::testing::CliFixture,
                     public ::testing::WithParamInterface<Recovery> {};

TEST_P(FaultedWatch, TheNextCycleRecoversOnceTheDeviceIsBack) {
  const Recovery& c = GetParam();
  const Outcome r = Exec(std::string("--sim brevan --sim-fault ") + c.fault + " --sim-script \"" +
                             c.script + "\" --json watch --for 18",
                         brevan::testing::kCliTimeLimit);
  ExpectEndedByItself(r);
  EXPECT_EQ(r.exit, 0) << r.err;
  std::vector<std::string> verdicts;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    verdicts.push_back(nlohmann::json::parse(line)["verdict"]);
  }
  EXPECT_EQ(verdicts, c.verdicts) << r.out;
}

const std::vector<std::string> kHiddenThenFound = {"running", "hidden", "running", "Brevan"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultedWatch,
    ::testing::Values(
        // The identification's READ CAPACITY is struck: the window hides as for no card.
        Recovery{"fail@2", "4 remove; 5 insert brevan", kHiddenThenFound},
        Recovery{"timeout@2", "4 remove; 5 insert brevan", kHiddenThenFound},
        // The identification cannot open the drive: the window stays as it was.
        Recovery{"open@2", "4 remove; 5 insert brevan", kHiddenThenFound},
        // The reader goes away at the first knock read and is plugged back in later.
        Recovery{"vanish@5", "6 plug", {"running", "not Brevan", "hidden", "running", "Brevan"}}),
    [](const ::testing::TestParamInfo<Recovery>& info) {
      std::string name = info.param.fault;
      name.replace(name.find('@'), 1, "At");
      return name;
    });

}  // namespace
