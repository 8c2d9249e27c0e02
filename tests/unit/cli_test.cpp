// The headless front end as a user runs it: arguments in, JSON and exit status out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/cli_run.h"

namespace {

namespace fs = std::filesystem;

using Outcome = brevan::testing::CliOutcome;
// Every test here runs the program through Exec, which yields its exit status, standard output,
// standard error and output parsed as JSON. Files are written into the fixture's dir and then
// named by relative path, so the tests rely on the command running in that folder. Shell syntax
// such as quotes, redirections and & reaches a shell.
class Cli : public brevan::testing::CliFixture {};

// The list, capacity and inquiry commands are run against simulated profiles. The same drive name,
// sim0, is used throughout.
TEST_F(Cli, DeviceCommandsOnTheSimulator) {
  Outcome r = Exec("--sim brevan --json list");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["drives"][0]["name"], "sim0");
  EXPECT_EQ(r.Json()["drives"][0]["capacityText"], "8.00 GB");

  // A reader with no card still appears in the list; only its capacity text changes.
  r = Exec("--sim empty --json list");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["drives"][0]["capacityText"], "No Media");

  struct Capacity {
    const char* profile;
    std::uint32_t lastLba, unit;
    const char* text;
  } capacities[] = {{"brevan", 0xFFFFFF, 1, "8.00 GB"}, {"brevan-small", 0x1FFFFF, 512, "1023 MB"}};
  for (const auto& c : capacities) {
    r = Exec(std::string("--sim ") + c.profile + " --json capacity sim0");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.Json()["lastLba"], c.lastLba);
    EXPECT_EQ(r.Json()["blockLength"], 512);
    EXPECT_EQ(r.Json()["unit"], c.unit);
    EXPECT_EQ(r.Json()["capacityText"], c.text);
  }

  r = Exec("--sim usb-brevan --json inquiry sim0");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["identity"], "2302");
  EXPECT_EQ(r.Json()["vendor"], "Brevan");
  // Without --json the same field is printed as aligned text, and this profile's missing identity
  // shows as NULL.
  r = Exec("--sim brevan inquiry sim0");
  EXPECT_NE(r.out.find("identity  NULL"), std::string::npos);
}

// Each row gives the profile, the sequence's result code and index, and the expected exit status.
// Results 0 and 8 both exit 0; only result 3 exits 1.
TEST_F(Cli, TagResultsAndExitStatus) {
  struct Case {
    const char* profile;
    int result, index, exit;
  } cases[] = {{"brevan", 0, 1, 0}, {"qj", 0, 18, 0},        {"second-try", 0, 10, 0},
               {"plain", 8, 0, 0},  {"probe-fail", 3, 0, 1}, {"vanish", 3, 0, 1}};
  for (const auto& c : cases) {
    Outcome r = Exec(std::string("--sim ") + c.profile + " --json tag sim0");
    EXPECT_EQ(r.exit, c.exit) << c.profile << r.err;
    EXPECT_EQ(r.Json()["result"], c.result) << c.profile;
    EXPECT_EQ(r.Json()["index"], c.index) << c.profile;
  }
  // At least one of the tag runs above leaves 123.bin in the working folder.
  EXPECT_TRUE(fs::exists(dir / "123.bin"));
  EXPECT_EQ(Exec("--sim empty tag sim0").exit, 1);
}

TEST_F(Cli, RawCommandsShowTheirLogAndData) {
  // The sixteen hex bytes form the command block; --in 32 asks for 32 bytes back.
  Outcome r = Exec("--sim usb-brevan --json raw sim0 ca 0 0 0 0 0 0 0 0 0 0 0 0 0 42 56 --in 32");
  ASSERT_EQ(r.exit, 0) << r.err;
  nlohmann::json j = r.Json();
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["status"], 0);
  // data is hex text with two characters per byte, so characters 32 to 41 are bytes 16 to 20 of
  // the reply.
  EXPECT_EQ(j["data"].get<std::string>().substr(32, 10), "3233313032");
  // The log runs to the drive being closed, so it covers the whole exchange and not just the
  // command.
  EXPECT_EQ(j["log"].back(), "Close Drive success.");

  // A one-byte block with a 0x prefix is accepted. This profile answers it with status 2, which
  // gives ok false and exit 1 while JSON is still printed.
  r = Exec("--sim brevan --json raw sim0 0xca --in 32");
  EXPECT_EQ(r.exit, 1);
  j = r.Json();
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["status"], 2);
  const std::vector<std::string> log = j["log"];
  EXPECT_NE(std::find(log.begin(), log.end(), "ScsiStatus : 2"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Access Fail"), log.end());
  // The command's own sense came back with it, decoded.
  EXPECT_EQ(j["sense"]["senseKey"], 5);
  EXPECT_EQ(j["sense"]["asc"], 0x20);
  EXPECT_EQ(j["sense"]["text"], "Illegal Request: Invalid command operation code");

  // Data out from a file, then read back through the same path.
  std::ofstream(dir / "sector.bin", std::ios::binary) << std::string(512, 'Q');
  // WRITE(10) of one block at LBA 9, taking its 512 bytes from sector.bin. The READ(10) below
  // addresses the same block.
  r = Exec("--sim brevan raw sim0 2a 0 0 0 0 9 0 0 1 --out sector.bin");
  ASSERT_EQ(r.exit, 0) << r.out << r.err;
  r = Exec("--sim brevan --json raw sim0 28 0 0 0 0 9 0 0 1 --in 512");
  ASSERT_EQ(r.exit, 0);
}

// Every argument list here must be rejected with exit 2 before any drive is opened. The causes
// include a bad hex byte, --in beyond 65536 or negative, seventeen block bytes, both directions at
// once, a missing data file, unknown or path-like drive names, unknown profiles and commands, and
// out-of-range watch durations.
TEST_F(Cli, BadInputIsAUsageErrorAndSendsNothing) {
  const char* cases[] = {
      "--sim brevan raw sim0 zz --in 8",
      "--sim brevan raw sim0 12 --in 65537",
      "--sim brevan raw sim0 12 --in -4",
      "--sim brevan raw sim0 0 1 2 3 4 5 6 7 8 9 a b c d e f 10",
      "--sim brevan raw sim0 12 --in 8 --out x.bin",
      "--sim brevan raw sim0 2a --out missing.bin",
      "--sim brevan capacity sim9",
      "--sim brevan capacity ../sim0",
      "--sim nosuch list",
      "--sim brevan",
      "--sim brevan frobnicate",
      "--sim empty watch --for 4294968",
      "--sim empty watch --for nan",
      "--sim empty watch --for inf",
      "--sim empty watch --for 0",
      "--sim empty watch --for -1",
      "--sim empty watch --for 1e400",
      // Empty simulator options name nothing; they must not mean the real drives.
      "--sim '' list",
      "--sim-script '' list",
      "--sim brevan --sim-fault '' list",
  };
  for (const char* args : cases) {
    // --trace is added so that any attempt to open a drive would show as an Open Drive line on
    // standard error.
    Outcome r = Exec(std::string("--trace ") + args);
    EXPECT_EQ(r.exit, 2) << args << "\n" << r.err;
    EXPECT_EQ(r.err.find("Open Drive"), std::string::npos) << args;
    EXPECT_NE(r.err.find("brevan-inside-cli"), std::string::npos) << args;
  }
}

// A reader decides what its INQUIRY text is: nothing of it may steer the terminal or break JSON.
TEST_F(Cli, DeviceTextIsShownPrintable) {
  // Both the text and the JSON form are checked. Every output byte must be a newline or printable
  // ASCII.
  for (const char* mode : {"", "--json "}) {
    const Outcome r = Exec(std::string(mode) + "--sim hostile-text inquiry sim0");
    ASSERT_EQ(r.exit, 0) << mode << r.err;
    for (const char c : r.out) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << mode << int{byte};
    }
  }
  // Control and high bytes are written as literal \xNN text. In the C++ source the backslash is
  // doubled.
  EXPECT_NE(Exec("--sim hostile-text inquiry sim0").out.find("vendor    \\x1B[2J\\xFF\\xFE\n"),
            std::string::npos);
  // JSON carries the same \xNN text rather than JSON's own escapes, so both forms show identical
  // strings.
  EXPECT_EQ(Exec("--json --sim hostile-text inquiry sim0").Json()["product"],
            "Rd\\x1B]0;-Brevan-\\x07\\xC3");
  EXPECT_EQ(Exec("--json --sim hostile-text inquiry sim0").Json()["identity"], "\\x1B]0;");
}

TEST_F(Cli, AnAnswerThatCannotBeWrittenIsNoSuccess) {
  // /dev/full fails every write. sims needs no drive, so the write failure is the only fault in
  // that case.
  for (const char* args : {"--sim brevan detect", "--json --sim brevan detect", "sims"}) {
    const Outcome r = Exec(std::string(args) + " >/dev/full");
    EXPECT_NE(r.exit, 0) << args;
    EXPECT_EQ(r.err, "brevan-inside-cli: could not write the answer to standard output\n") << args;
  }
}

// Only a regular file of at most 65536 bytes is sent; anything else is refused before the drive
// is opened, and nothing waits on a FIFO or reads a device without end.
TEST_F(Cli, RawSendsOnlyASmallRegularFile) {
  // 65537 bytes is one past the size that may be sent; ok.bin at 512 bytes must still pass.
  std::ofstream(dir / "big.bin", std::ios::binary) << std::string(65537, 'x');
  std::ofstream(dir / "ok.bin", std::ios::binary) << std::string(512, 'x');
  // A FIFO with no writer would block an open for reading, which is why the run is time-limited.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  // '' reaches the program as an empty argument through the shell.
  for (const char* file : {"big.bin", "pipe", "folder", "/dev/zero", "''"}) {
    const Outcome r =
        Exec(std::string("--trace --sim brevan raw sim0 2a --out ") + file, "timeout 20");
    EXPECT_EQ(r.exit, 2) << file << "\n" << r.err;
    EXPECT_EQ(r.err.find("Open Drive"), std::string::npos) << file;
  }
  const Outcome r = Exec("--sim brevan raw sim0 2a 0 0 0 0 0 0 0 1 --out ok.bin");
  EXPECT_EQ(r.exit, 0) << r.err;
}

// Whatever fails says so in one line on standard error, under the program's name, whatever
// standard output carries.
TEST_F(Cli, EveryFailureIsOneLineOnStandardError) {
  struct Case {
    const char* args;
    int exit;
    const char* err;  // the line without the program's name; a prefix when it ends in "..."
  } cases[] = {
      {"--sim brevan raw sim0 0xca --in 32", 1,
       "sim0 answered CHECK CONDITION: Illegal Request: Invalid command operation code (key 0x5, "
       "ASC 0x20, ASCQ 0x00)"},
      {"--json --sim empty raw sim0 28 0 0 0 0 0 0 0 1 --in 512", 1,
       "sim0 answered CHECK CONDITION: Not Ready: Medium not present (key 0x2, ASC 0x3A, ASCQ "
       "0x00)"},
      {"--sim brevan --sim-fault timeout@1 raw sim0 0", 1, "the command was not sent to sim0: ..."},
      {"--sim probe-fail tag sim0", 1,
       "the inside-tag sequence on sim0 ended with result 3 (the card's reads failed)"},
      {"--sim probe-fail detect sim0", 7, "sim0: the card's reads failed"},
      {"--json --sim probe-fail detect", 7, "sim0: the card's reads failed"},
      {"--sim brevan --sim-fault open@1 detect sim0", 5, "sim0: the drive could not be opened"},
      {"--sim brevan copylist sim0", 2,
       "cannot use COPYLIST.txt as the list: No such file or directory"},
      {"--json --sim brevan copylist sim0", 2,
       "cannot use COPYLIST.txt as the list: No such file or directory"},
      {"--sim brevan read sim0 0 --repeat 0", 2, "--repeat: Value 0 not in range ..."},
      {"--sim brevan capacity sim9", 2, "no drive named 'sim9' (see the list command)"},
      // A path is followed to what it names on this machine, and that is no SCSI disk.
      {"capacity /dev/null", 2, "/dev/null is /dev/null, which is not a SCSI disk"},
      {"--sim brevan capacity /dev/null", 2, "no drive named '/dev/null' (see the list command)"},
  };
  // Each case must exit with its status and print exactly one line on standard error. That line
  // starts with the program's name.
  for (const auto& c : cases) {
    const Outcome r = Exec(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.out << r.err;
    std::string expected = std::string("brevan-inside-cli: ") + c.err;
    // For example, "the command was not sent to sim0: ..." is cut back to end at ": ", so any
    // reason may follow.
    const bool prefix = expected.ends_with("...");
    if (prefix) expected.resize(expected.size() - 3);
    // rfind at position 0 succeeds only when err begins with the expected text.
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << c.args << "\n" << r.err;
    if (!prefix) {
      EXPECT_EQ(r.err, expected + "\n") << c.args;
    }
    // Exactly one newline means one line, whatever was also written to standard output.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << "\n" << r.err;
  }
}

// The front end's own options work after the command as before it.
TEST_F(Cli, GlobalOptionsMayComeAfterTheCommand) {
  // Each case puts --sim and --json after the command word or after its drive, and the result must
  // match the usual order.
  struct Case {
    const char* args;
    int exit;
    const char* key;
    const char* value;
  } cases[] = {
      {"detect --sim qj --json", 3, "verdict", "QJ"},
      {"detect sim0 --json --sim brevan", 0, "verdict", "Brevan"},
      {"--sim plain detect --json", 1, "verdict", "not Brevan"},
      {"capacity --sim brevan-small sim0 --json", 0, "capacityText", "1023 MB"},
      {"raw sim0 12 0 0 0 24 --in 36 --json --sim usb-brevan", 0, "drive", "sim0"},
  };
  for (const auto& c : cases) {
    const Outcome r = Exec(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.err;
    EXPECT_EQ(r.Json()[c.key], c.value) << c.args;
  }
  // A comma-separated --sim gives one drive per profile, here two.
  Outcome r = Exec("list --json --sim brevan,empty");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["drives"].size(), 2u);
  r = Exec("tag sim0 --sim brevan --trace");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("sim0"), std::string::npos) << "no trace lines";
  // A word the command does not know is still a mistake.
  EXPECT_EQ(Exec("--sim brevan list --frobnicate").exit, 2);
  // sims is a command of its own, so after list it is an extra word and a usage error.
  EXPECT_EQ(Exec("--sim brevan list sims").exit, 2);
}

TEST_F(Cli, VersionSaysTheReleaseTheBuildAndTheBackend) {
  // --version wins over a simulator option and over a command given before it.
  for (const char* args : {"--version", "--sim brevan --version", "list --version"}) {
    const Outcome r = Exec(args);
    EXPECT_EQ(r.exit, 0) << args << r.err;
    EXPECT_TRUE(r.err.empty()) << args << r.err;
    std::istringstream lines(r.out);
    std::string release, build, backend, more;
    std::getline(lines, release);
    std::getline(lines, build);
    std::getline(lines, backend);
    // A fourth line must not exist: the output is exactly release, build and backend.
    EXPECT_FALSE(std::getline(lines, more)) << args << r.out;
    EXPECT_EQ(release.rfind("brevan-inside-cli 1.", 0), 0u) << release;
    EXPECT_NE(release.find("Brevan_Inside_D020"), std::string::npos) << release;
    EXPECT_EQ(build.rfind("build: ", 0), 0u) << build;
    EXPECT_EQ(backend.rfind("backend: Linux SG_IO", 0), 0u) << backend;
  }
}

// Each expected profile must be listed; further names are allowed.
TEST_F(Cli, ProfilesAreListed) {
  Outcome r = Exec("--json sims");
  ASSERT_EQ(r.exit, 0);
  std::vector<std::string> names;
  const nlohmann::json all = r.Json();
  for (const auto& s : all["sims"]) names.push_back(s["name"].get<std::string>());
  for (const char* expected :
       {"brevan", "brevan-small", "qj", "plain", "usb-brevan", "empty", "empty-121", "second-try",
        "probe-fail", "vanish", "timeout", "hostile-text"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
}

}  // namespace

namespace {

// The exit status maps each verdict: 0 for Brevan, 3 for QJ, 1 for not Brevan, 4 for no card, and
// 7 when the card's reads failed. tagResult is null when the inside-tag sequence did not run.
TEST_F(Cli, DetectGivesTheVerdictAsItsExitStatus) {
  struct Case {
    const char* args;
    int exit;
    const char* verdict;
    int tagResult;  // -1: the sequence did not run
  } cases[] = {
      {"--sim brevan --json detect", 0, "Brevan", 0},
      {"--sim usb-brevan --json detect sim0", 0, "Brevan", -1},
      {"--sim qj --json detect", 3, "QJ", 0},
      {"--sim plain --json detect", 1, "not Brevan", 8},
      {"--sim empty --json detect", 4, "no card", -1},
      {"--sim empty-121 --json detect", 4, "no card", -1},
      // The window says "not Brevan" for a card that could not be read; the exit status does not.
      {"--sim probe-fail --json detect", 7, "not Brevan", 3},
      {"--sim timeout --json detect", 7, "not Brevan", 3},
      {"--sim vanish --json detect", 7, "not Brevan", 3},
  };
  for (const auto& c : cases) {
    Outcome r = Exec(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args << r.err;
    EXPECT_EQ(r.Json()["verdict"], c.verdict) << c.args;
    // A negative tagResult in the table stands for JSON null in the output.
    EXPECT_EQ(r.Json()["tagResult"],
              c.tagResult < 0 ? nlohmann::json() : nlohmann::json(c.tagResult))
        << c.args;
    // Every verdict comes with a non-empty reason, whatever its exit status.
    EXPECT_FALSE(r.Json()["reason"].get<std::string>().empty()) << c.args;
  }
  // The text form is one line: drive, verdict and capacity, with the failure cause in parentheses
  // when reads failed.
  EXPECT_EQ(Exec("--sim plain detect").out, "sim0: not Brevan, 8.00 GB\n");
  EXPECT_EQ(Exec("--sim probe-fail detect").out,
            "sim0: not Brevan, 8.00 GB (the card's reads failed)\n");
  Outcome r = Exec("--sim brevan --json detect");
  EXPECT_EQ(r.Json()["index"], 1);
  EXPECT_EQ(r.Json()["state"], 1);
  EXPECT_EQ(r.Json()["capacityText"], "8.00 GB");
  // A drive the profile does not provide is a usage error, 2, not a verdict.
  EXPECT_EQ(Exec("--sim brevan detect sim3").exit, 2);
  // A simulator script given to detect is refused as a usage error.
  EXPECT_EQ(Exec("--sim brevan --sim-script \"2 insert\" detect").exit, 2);
}

}  // namespace
