/*
 * Tests the scenario parser and the step applier of the simulated backend. ParseSimScenario turns
 * a semicolon-separated script of "seconds action [argument]" steps into steps sorted by time in
 * milliseconds, or returns nothing and fills the error string; ApplySimStep then changes a
 * SimBackend reader and returns the device event a real system would report. The parser tests need
 * no backend, while the ApplySimStep tests build one and check the readers' state after each step.
 */
#include "platform/sim/sim_scenario.h"

#include <gtest/gtest.h>

namespace brevan::platform::sim {
namespace {

TEST(ParseSimScenario, StepsInTimeOrder) {
  std::string error;
  auto s =
      ParseSimScenario(" 12 remove ; 2 insert brevan;14.5 insert qj; 20 unplug;21 plug", &error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->steps.size(), 5u);
  EXPECT_EQ(s->steps[0].atMs, 2000u);
  EXPECT_EQ(s->steps[0].action, SimAction::kInsert);
  EXPECT_EQ(s->steps[0].profile, "brevan");
  EXPECT_EQ(s->steps[1].action, SimAction::kRemove);
  EXPECT_EQ(s->steps[2].atMs, 14500u);
  EXPECT_EQ(s->steps[3].action, SimAction::kUnplug);
  EXPECT_EQ(s->steps[4].action, SimAction::kPlug);
}

TEST(ParseSimScenario, TimesRoundToTheNearestMillisecondHalvesUp) {
  struct Case {
    const char* time;
    std::uint32_t ms;
  } cases[] = {{"0.0004", 0}, {"0.0005", 1},       {"0.0006", 1},           {"1.9996", 2000},
               {"0.25", 250}, {"86400", 86400000}, {"86399.9994", 86399999}};
  // Each time is seconds rounded, not cut, to whole milliseconds: "0.0004" is 0.4 ms and gives 0,
  // "0.0005" is exactly half and gives 1, "1.9996" is 1999.6 ms and gives 2000, and "86399.9994"
  // rounds down to 86399999.
  for (const auto& c : cases) {
    std::string error;
    auto s = ParseSimScenario(std::string(c.time) + " remove", &error);
    ASSERT_TRUE(s) << c.time << ": " << error;
    EXPECT_EQ(s->steps[0].atMs, c.ms) << c.time;
  }
}

TEST(ParseSimScenario, AStepMayNameItsReader) {
  std::string error;
  // A reader name may follow the action, or its profile, bare or after "into" and "from". A step
  // that names none, like the last one here, keeps an empty drive.
  auto s = ParseSimScenario(
      "3 insert qj into sim2; 4 insert plain sim1; 5 remove from sim2; 6 remove sim1; "
      "7 unplug sim3; 8 plug sim3; 9 insert brevan",
      &error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->steps.size(), 7u);
  const char* drives[] = {"sim2", "sim1", "sim2", "sim1", "sim3", "sim3", ""};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(s->steps[i].drive, drives[i]) << i;
  EXPECT_EQ(s->steps[0].profile, "qj");
  EXPECT_EQ(s->steps[4].action, SimAction::kUnplug);
}

TEST(ParseSimScenario, MistakesAreNamed) {
  struct Case {
    const char* script;
    const char* mentions;
  } cases[] = {
      {"", "no steps"},
      {"x insert brevan", "time"},
      {"-1 insert brevan", "time"},
      {"2 insert", "profile"},
      {"2 insert nosuch", "profile"},
      {"2 insert empty", "no card"},
      {"2 remove brevan", "no argument"},
      {"2 eject", "insert, remove, unplug or plug"},
      {"2 plug sim0 sim1", "no argument"},
      {"2 remove from", "from needs a reader"},
      {"2 insert qj into", "into needs a reader"},
      {"2 insert qj into usb3", "into needs a reader"},
      {"2 insert qj sim2 now", "unexpected"},
      {"2 insert brevan now", "unexpected"},
  };
  // Each bad script must fail and its error must contain the given words. Note that "remove
  // brevan" and "plug sim0 sim1" are refused for carrying an argument too many, and "into usb3"
  // gets the same message as a bare "into".
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseSimScenario(c.script, &error)) << c.script;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.script << ": " << error;
  }
}

TEST(ParseSimScenario, AMistakeIsOneLineOfPrintableText) {
  using namespace std::string_literals;
  // The "s" literals keep the embedded NUL bytes that a plain char pointer would end at. Every
  // error must stay within printable ASCII, with the escape, newline, DEL and NUL shown as "\x"
  // escapes.
  for (const std::string& script : {"2 insert br\x1b[2Jevan"s, "2 insert\nbrevan now"s,
                                    "2 insert brevan \x7f"s, "0.5 insert br\0\0evan"s}) {
    std::string error;
    EXPECT_FALSE(ParseSimScenario(script, &error));
    ASSERT_FALSE(error.empty());
    for (const char c : error) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int{c} << " in: " << error;
    }
    EXPECT_NE(error.find("\\x"), std::string::npos) << error;
  }
}

// On a reader with no card, insert loads the named profile's card and reports a volume arriving.
// Remove and unplug both report remove-complete. Only unplug takes the reader out of
// ListRemovableDrives, and plug puts it back.
TEST(ApplySimStep, EachStepSendsTheEventTheSystemWould) {
  SimBackend sim;
  const std::string drive = sim.AddReader(*FindSimProfile("empty"));
  const DeviceEvent in = ApplySimStep(sim, drive, {0, SimAction::kInsert, "qj", ""});
  EXPECT_EQ(in.eventCode, kDeviceArrival);
  EXPECT_TRUE(in.isVolume);
  EXPECT_EQ(in.driveName, drive);
  bool hasCard = false;
  sim.WithReader(drive, [&](SimReader& r) { hasCard = r.HasCard(); });
  EXPECT_TRUE(hasCard);
  EXPECT_EQ(ApplySimStep(sim, drive, {0, SimAction::kRemove, "", ""}).eventCode,
            kDeviceRemoveComplete);
  EXPECT_EQ(ApplySimStep(sim, drive, {0, SimAction::kUnplug, "", ""}).eventCode,
            kDeviceRemoveComplete);
  EXPECT_TRUE(sim.ListRemovableDrives().empty());
  EXPECT_EQ(ApplySimStep(sim, drive, {0, SimAction::kPlug, "", ""}).eventCode, kDeviceArrival);
  EXPECT_EQ(sim.ListRemovableDrives(), std::vector<std::string>{drive});
}

TEST(ApplySimStep, AStepActsOnTheReaderItNames) {
  SimBackend sim;
  const std::string first = sim.AddReader(*FindSimProfile("empty"));
  const std::string second = sim.AddReader(*FindSimProfile("empty"));
  // The drive named in the step wins over the one passed to ApplySimStep. The card goes into
  // second, first stays empty, and unplugging second leaves only first listed.
  SimStep step{0, SimAction::kInsert, "qj", second};
  EXPECT_EQ(ApplySimStep(sim, first, step).driveName, second);
  bool firstHasCard = true, secondHasCard = false;
  sim.WithReader(first, [&](SimReader& r) { firstHasCard = r.HasCard(); });
  sim.WithReader(second, [&](SimReader& r) { secondHasCard = r.HasCard(); });
  EXPECT_FALSE(firstHasCard);
  EXPECT_TRUE(secondHasCard);
  step = {0, SimAction::kUnplug, "", second};
  ApplySimStep(sim, first, step);
  EXPECT_EQ(sim.ListRemovableDrives(), std::vector<std::string>{first});
}

}  // namespace
}  // namespace brevan::platform::sim
