// The reader's vendor query when the system refuses it to this program: the query helper sends
// it, and its reply decides exactly as an in-process reply would. Anything but a clean reply
// means "not the maker's reader", and the card is asked next.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "detection/inside_detection.h"
#include "device/query_helper.h"
#include "device/vendor_query.h"
#include "tests/support/recording_host.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/trace_lines.h"
#include "tests/support/vendor_refusing_backend.h"

namespace brevan::detection {
namespace {

namespace fs = std::filesystem;
using testing::TraceLines;

// Only a helper that hangs waits this long.
constexpr int kTestTimeLimitMs = 300;

class QueryFallback : public testing::SimFixture {
 protected:
  // The fake helper in `folder` under the helper's name, doing `behaviour`.
  fs::path Helper(const std::string& folderName, const std::string& behaviour,
                  fs::perms mode = fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec) {
    const fs::path folder = dir / folderName;
    fs::create_directories(folder);
    const fs::path helper = folder / device::kQueryHelperName;
    fs::copy_file(BREVAN_FAKE_QUERY_HELPER, helper, fs::copy_options::overwrite_existing);
    fs::permissions(helper, mode);
    std::ofstream(folder / "behaviour") << behaviour << "\n";
    return folder;
  }

  // How the helper in that folder was called, one line per run.
  static std::vector<std::string> Calls(const fs::path& folder) {
    std::vector<std::string> lines;
    std::ifstream file(folder / "calls");
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  static bool Traced(const TraceLines& trace, const std::string& part) {
    for (const auto& line : trace.lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(QueryFallback, TheHelpersReplyDecidesAsTheReadersOwnWould) {
  struct Case {
    const char* behaviour;
    DetectionOutcome outcome;
    const char* traced;
  } cases[] = {
      {"maker", DetectionOutcome::kReaderIsMakers, "answered"},
      {"other", DetectionOutcome::kSecondBrand, "answered"},
      {"garbage", DetectionOutcome::kSecondBrand, "printed no reply line: the reader says hello"},
      {"upper-case", DetectionOutcome::kSecondBrand, "printed no reply line"},
      {"flood", DetectionOutcome::kSecondBrand, "printed no reply line"},
      {"maker-but-fails", DetectionOutcome::kSecondBrand,
       "failed (exit status 1): brevan-inside-query: sim"},
      {"refused", DetectionOutcome::kSecondBrand, "failed (exit status 1)"},
      {"killed", DetectionOutcome::kSecondBrand, "ended without an exit status"},
      {"hang", DetectionOutcome::kSecondBrand, "was stopped"},
  };
  testing::VendorRefusingBackend unprivileged(sim);
  for (const auto& c : cases) {
    TraceLines trace;
    sim.ClearCommands();
    // A QJ card in a reader that is not the maker's: the verdict says who answered.
    const std::string drive = Add("qj");
    const fs::path folder = Helper(c.behaviour, c.behaviour);
    testing::RecordingHost h;
    h.queryHelper = device::QueryHelper({folder.string()}, kTestTimeLimitMs);
    const int refusedBefore = unprivileged.refused;

    DetectionReport report;
    GetBrevanInsideTag(h, drive, &report);
    EXPECT_EQ(unprivileged.refused, refusedBefore + 1) << c.behaviour;
    EXPECT_EQ(Calls(folder), std::vector<std::string>{drive + " env=0"}) << c.behaviour;
    EXPECT_EQ(report.outcome, c.outcome) << c.behaviour;
    EXPECT_EQ(h.LastState(),
              c.outcome == DetectionOutcome::kReaderIsMakers ? kResultBrevan : kResultQj)
        << c.behaviour;
    // The card is asked only when the reader's answer was not the maker's.
    EXPECT_EQ(CommandsWith(0x28).empty(), c.outcome == DetectionOutcome::kReaderIsMakers)
        << c.behaviour;
    EXPECT_TRUE(Traced(trace, "asking the query helper")) << c.behaviour;
    EXPECT_TRUE(Traced(trace, c.traced)) << c.behaviour;
  }
}

TEST_F(QueryFallback, TheSameVerdictAsAnInProcessQuery) {
  // The maker's reader answered in-process, and through the helper printing the same reply.
  const std::string inProcess = Add("usb-brevan");
  testing::RecordingHost direct;
  DetectionReport directReport;
  EXPECT_TRUE(GetBrevanInsideTag(direct, inProcess, &directReport));

  testing::VendorRefusingBackend unprivileged(sim);
  const std::string refused = Add("usb-brevan");
  testing::RecordingHost helped;
  helped.queryHelper = device::QueryHelper({Helper("helper", "maker").string()}, kTestTimeLimitMs);
  DetectionReport helpedReport;
  EXPECT_TRUE(GetBrevanInsideTag(helped, refused, &helpedReport));
  EXPECT_EQ(helpedReport.outcome, directReport.outcome);
  EXPECT_EQ(helped.states, direct.states);
}

TEST_F(QueryFallback, NoHelperRunsUnlessTheRefusalIsForWantOfPermission) {
  const fs::path folder = Helper("helper", "maker");
  const auto detect = [&] {
    const std::string drive = Add("qj");
    testing::RecordingHost h;
    h.queryHelper = device::QueryHelper({folder.string()}, kTestTimeLimitMs);
    DetectionReport report;
    GetBrevanInsideTag(h, drive, &report);
    return report.outcome;
  };
  // Sent in-process (the simulator never refuses it): the reader's own answer decides.
  EXPECT_EQ(detect(), DetectionOutcome::kSecondBrand);

  testing::VendorRefusingBackend failing(sim);
  const platform::SystemError otherFailures[] = {
      {EIO, "Input/output error", platform::ErrorKind::kOther},
      {ETIMEDOUT, "Connection timed out", platform::ErrorKind::kTimeout},
      {ENODEV, "No such device", platform::ErrorKind::kNotConnected},
  };
  for (const auto& failure : otherFailures) {
    failing.refusal = failure;
    EXPECT_EQ(detect(), DetectionOutcome::kSecondBrand) << failure.text;
  }
  EXPECT_EQ(failing.refused, 3);
  EXPECT_TRUE(Calls(folder).empty());
}

TEST_F(QueryFallback, TheFirstUsableHelperInTheFoldersRuns) {
  const fs::path missing = dir / "missing";
  const fs::path empty = dir / "empty";
  fs::create_directories(empty);
  const fs::path writable = Helper("writable", "maker", fs::perms::all);
  const fs::path notExecutable =
      Helper("not-executable", "maker", fs::perms::owner_read | fs::perms::owner_write);
  const fs::path other = Helper("other", "other");
  const fs::path later = Helper("later", "maker");
  // A link named like the helper, to a helper that would pass every check itself.
  const fs::path linked = dir / "linked";
  fs::create_directories(linked);
  fs::create_symlink(later / device::kQueryHelperName, linked / device::kQueryHelperName);

  TraceLines trace;
  std::uint8_t reply[device::kVendorQueryLength] = {};
  const device::QueryHelper helper({missing.string(), empty.string(), writable.string(),
                                    linked.string(), other.string(), later.string()},
                                   kTestTimeLimitMs);
  ASSERT_TRUE(helper.Query("sdb", reply));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[16]), 5), "23103");
  EXPECT_EQ(Calls(other), std::vector<std::string>{"sdb env=0"});
  EXPECT_TRUE(Calls(writable).empty());
  EXPECT_TRUE(Calls(later).empty());
  EXPECT_TRUE(Traced(trace, writable.string() + "/brevan-inside-query not used: writable by"));
  EXPECT_TRUE(
      Traced(trace, linked.string() + "/brevan-inside-query not used: the file: a symbolic"));

  // A helper that is found but cannot start is not passed over for a later one.
  const device::QueryHelper stuck({notExecutable.string(), later.string()}, kTestTimeLimitMs);
  EXPECT_FALSE(stuck.Query("sdb", reply));
  EXPECT_TRUE(Calls(later).empty());
  EXPECT_TRUE(Traced(trace, "could not start"));

  const device::QueryHelper nowhere({missing.string(), empty.string()}, kTestTimeLimitMs);
  EXPECT_FALSE(nowhere.Query("sdb", reply));
  EXPECT_TRUE(Traced(trace, "not found in " + missing.string() + ", " + empty.string()));
}

TEST_F(QueryFallback, TheInstalledHelperFirstThenTheOneBesideTheProgram) {
  // Installed first: the desktop program runs from a copy in the temporary folder, and only the
  // installed helper carries the capability.
  const device::QueryHelper helper;
  ASSERT_FALSE(helper.Folders().empty());
  EXPECT_EQ(helper.Folders().front(), BREVAN_INSTALL_BINDIR);
  // The test program lives in the build tree's bin/, beside the real helper, which refuses a
  // drive that does not exist with its usage status.
  TraceLines trace;
  std::uint8_t reply[device::kVendorQueryLength] = {};
  EXPECT_FALSE(helper.Query("sdzzzq", reply));
  EXPECT_TRUE(Traced(trace,
                     "brevan-inside-query failed (exit status 2): "
                     "brevan-inside-query: sdzzzq: refused: no SCSI disk"));
}

}  // namespace
}  // namespace brevan::detection
