// brevan-inside-query as a program: one drive name and nothing else, or it sends nothing.
#include <gtest/gtest.h>

#include "platform/process.h"

namespace brevan::platform {
namespace {

constexpr int kPlentyMs = 20000;  // only a hang would use it up

// Runs the built tool with a 20-second limit and keeps at most 4096 bytes of its output.
ProgramRun RunTool(const std::vector<std::string>& arguments) {
  return RunCheckedProgram(BREVAN_QUERY_TOOL_PATH, arguments, kPlentyMs, 4096);
}

// Every refusal looks the same: a normal exit with status 2, nothing on standard output, and one
// line on standard error that begins with the case's text.
TEST(VendorQueryTool, RefusesEverythingButOneRemovableDiskName) {
  constexpr char kUsage[] = "usage: brevan-inside-query DRIVE";
  constexpr char kNotAName[] = "brevan-inside-query: refused: not a kernel disk name";
  const struct Case {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{}, kUsage},
      {{"sdb", "sdc"}, kUsage},
      {{"sdb", "CA"}, kUsage},  // command bytes
      {{"sdb", "--in", "64"}, kUsage},
      {{"--help", "sdb"}, kUsage},
      {{"/dev/sdb"}, kNotAName},
      {{".."}, kNotAName},
      {{"../sdb"}, kNotAName},
      {{"sdb/"}, kNotAName},
      {{"-h"}, kNotAName},
      {{""}, kNotAName},
      {{"SDB"}, kNotAName},
      {{"sd\x1b[2Jb"}, kNotAName},  // a terminal control sequence is not repeated
      {{"sdzzzq"}, "brevan-inside-query: sdzzzq: refused: no SCSI disk of that name"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets make an empty argument visible in a failure message: the case {""} shows as "[]".
    for (const auto& a : c.arguments) shown += "[" + a + "]";
    const ProgramRun run = RunTool(c.arguments);
    EXPECT_EQ(run.end, ProgramEnd::kExited) << shown;
    EXPECT_EQ(run.exitStatus, 2) << shown;
    EXPECT_EQ(run.output, "") << shown;
    // One line that says why.
    EXPECT_EQ(run.errors.rfind(c.says, 0), 0u) << shown << ": " << run.errors;
    // With empty errors, size() - 1 wraps to npos and this check alone would pass, so the check
    // above is what rules that case out.
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << shown << ": " << run.errors;
  }
}

TEST(VendorQueryTool, HelpStatesTheOutputFormat) {
  const ProgramRun run = RunTool({"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.output.find("64 lower-case hex digits"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("CA 00 00 00 00 00 00 00 00 00 00 00 00 00 42 56"), std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace brevan::platform
