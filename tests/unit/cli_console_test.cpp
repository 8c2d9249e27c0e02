// The console's jobs on the command line: what each prints, writes and exits with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/cli_run.h"

namespace {

namespace fs = std::filesystem;
using Outcome = brevan::testing::CliOutcome;
using Lines = std::vector<std::string>;
using ConsoleCli = brevan::testing::CliFixture;

Lines LinesOf(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ConsoleCli, ReadPrintsTheConsoleLinesAndWritesItsDumps) {
  Outcome r = Exec("--sim brevan-small read sim0 8 129");
  ASSERT_EQ(r.exit, 0) << r.err;
  // Block 8 of a small card is card address 0x1000: the dump is named as the console names it.
  // The milliseconds are the machine's own; only the lines' form is fixed.
  Lines lines = LinesOf(r.out);
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[3].rfind("[0] Access millisecond:", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("Avg Access time: 1  <millisecond : ", 0), 0u) << lines[4];
  lines.erase(lines.begin() + 3, lines.begin() + 5);
  EXPECT_EQ(
      lines,
      (Lines{"sim:sim0 :: Open Drive success.", (dir / "R_LBA_0x1000_Len_0x10200.bin").string(),
             (dir / "R_Data.bin").string(), "Read mode Pass.", "Close Drive success."}));
  EXPECT_EQ(fs::file_size(dir / "R_Data.bin"), 129u * 512);
  EXPECT_TRUE(r.err.empty()) << r.err;

  // Without dumps a read longer than a chunk still reads it all (its buffer holds one chunk).
  r = Exec("--sim brevan --json read sim0 0x10 300 --repeat 3 --no-dump");
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto j = r.Json();
  EXPECT_EQ(j["drive"], "sim0");
  EXPECT_EQ(j["lba"], 16);
  EXPECT_EQ(j["count"], 300);
  EXPECT_EQ(j["result"], "pass");
  ASSERT_EQ(j["passMilliseconds"].size(), 3u);
  double sum = 0;
  for (const auto& ms : j["passMilliseconds"]) sum += ms.get<double>();
  EXPECT_NEAR(j["average"].get<double>(), sum / 3, 1e-3);
  EXPECT_TRUE(j["files"].empty());
  EXPECT_EQ(j["log"].back(), "Close Drive success.");
}

TEST_F(ConsoleCli, ExitStatusOfReadsAndWritesThatDoNotPass) {
  struct Case {
    const char* args;
    int exit;
    const char* line;  // on standard output, or in the JSON log
    const char* err;   // the one line on standard error; none when null
  } cases[] = {
      {"--sim brevan read sim0 0xFFFFFF 2", 1, "Read mode Fail.",  // past the last block
       "read on sim0 did not pass"},
      {"--sim empty read sim0 0", 1, "sim:sim0 :: Open Drive success.",
       "cannot read the capacity of sim0 (no card?)"},
      {"--sim brevan write sim0 0 4 --file data.bin", 2,
       "A transfer of 2048 bytes is longer than the data buffer of 1024 bytes; nothing was "
       "sent.",
       "A transfer of 2048 bytes is longer than the data buffer of 1024 bytes; nothing was "
       "sent."},
      {"--sim brevan write sim0 0 --file data", 0, "Write mode Pass.", nullptr},
      {"--sim brevan write sim0 7 3 --pattern random", 0, "Write mode Pass.", nullptr},
  };
  std::ofstream(dir / "data.bin", std::ios::binary) << std::string(1000, 'D');
  for (const auto& c : cases) {
    Outcome r = Exec(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.out << r.err;
    EXPECT_TRUE(Has(LinesOf(r.out), c.line)) << c.args << "\n" << r.out;
    EXPECT_EQ(r.err, c.err ? std::string("brevan-inside-cli: ") + c.err + "\n" : "") << c.args;
  }
  // The whole file goes out when no COUNT is given.
  Outcome r = Exec("--sim brevan write sim0 0 --file data.bin");
  EXPECT_TRUE(Has(LinesOf(r.out), "Memory Array Len : 1024")) << r.out;
}

TEST_F(ConsoleCli, CommandsThatSendDataAreRefusedOnAMountedOrFixedDisk) {
  std::ofstream(dir / "sector.bin", std::ios::binary) << std::string(512, 'S');
  std::ofstream(dir / "COPYLIST.txt") << "100\n";
  const char* commands[] = {"write sim0 100 --pattern 00", "copylist sim0", "fill sim0 --yes",
                            "raw sim0 --preset write --lba 5 --out sector.bin",
                            "raw sim0 2a 0 0 0 0 5 0 0 1 --out sector.bin"};
  struct Disk {
    const char* profile;
    const char* why;
  } disks[] = {{"mounted", "sim0 holds a mounted file system"},
               {"fixed", "sim0 is not a removable disk"}};
  for (const auto& d : disks) {
    for (const char* command : commands) {
      Outcome r = Exec(std::string("--sim ") + d.profile + " " + command);
      EXPECT_EQ(r.exit, 6) << d.profile << " " << command;
      EXPECT_EQ(LinesOf(r.err), Lines{std::string("brevan-inside-cli: Data Out refused: ") + d.why +
                                      "; nothing was sent."})
          << d.profile << " " << command;
      // At most opened and closed: not even the capacity was read.
      for (const std::string& line : LinesOf(r.out)) {
        EXPECT_TRUE(line == "sim:sim0 :: Open Drive success." || line == "Close Drive success.")
            << d.profile << " " << command << ": " << line;
      }
    }
  }
  // Reading is fine there, and a raw command without data goes out.
  EXPECT_EQ(Exec("--sim mounted read sim0 0 --no-dump").exit, 0);
  EXPECT_EQ(Exec("--sim fixed raw sim0 0").exit, 0);
}

// The guard judges a raw block by what it does, not by the direction typed for it: a block that
// formats, writes, erases, ejects or is the controller's own goes nowhere near a mounted or fixed
// disk, with or without data.
TEST_F(ConsoleCli, RawBlocksThatChangeTheMediumAreRefusedWithOrWithoutData) {
  struct Case {
    const char* args;
    const char* what;
  } changes[] = {
      {"raw sim0 04 0 0 0 0 0", "FORMAT UNIT"},
      {"raw sim0 2a 0 0 0 0 5 0 0 1 --in 512", "WRITE(10)"},
      {"raw sim0 93 1 0 0 0 0 0 0 0 5 0 0 0 1", "WRITE SAME(16)"},
      {"raw sim0 48 1", "SANITIZE"},
      {"raw sim0 42", "UNMAP"},
      {"raw sim0 1b 0 0 0 2", "START STOP UNIT with eject"},
      {"raw sim0 --preset remap", "vendor command 0x06"},
      {"raw sim0 --preset scode-switch-mode", "vendor command 0x06"},
      {"raw sim0 ca --in 32", "vendor command 0xCA"},
      {"raw sim0 02", "command 0x02"},
  };
  struct Disk {
    const char* profile;
    const char* why;
  } disks[] = {{"mounted", "sim0 holds a mounted file system"},
               {"fixed", "sim0 is not a removable disk"}};
  // The trace shows every command the device layer sends ("Access Pass" or "Access Fail").
  const std::string refused = "brevan-inside-cli: ";
  for (const auto& d : disks) {
    for (const auto& c : changes) {
      Outcome r = Exec(std::string("--trace --sim ") + d.profile + " " + c.args);
      EXPECT_EQ(r.exit, 6) << d.profile << " " << c.args;
      EXPECT_TRUE(
          Has(LinesOf(r.err), refused + c.what + " refused: " + d.why + "; nothing was sent."))
          << d.profile << " " << c.args << "\n"
          << r.err;
      EXPECT_EQ(r.err.find("Access"), std::string::npos) << d.profile << " " << c.args;
      EXPECT_EQ(r.out, "") << d.profile << " " << c.args;
    }
    // Asking, reading and the identification's own query still go out.
    for (const char* args : {"raw sim0 12 0 0 0 24 --in 36", "raw sim0 28 0 0 0 0 0 0 0 1 --in 512",
                             "raw sim0 0", "raw sim0 1b 0 0 0 1", "raw sim0 1e 0 0 0 1",
                             "raw sim0 ca 0 0 0 0 0 0 0 0 0 0 0 0 0 42 56 --in 32"}) {
      Outcome r = Exec(std::string("--trace --sim ") + d.profile + " " + args);
      EXPECT_NE(r.exit, 6) << d.profile << " " << args << "\n" << r.err;
      EXPECT_EQ(r.err.find("refused"), std::string::npos) << d.profile << " " << args;
      EXPECT_NE(r.err.find("Access"), std::string::npos) << d.profile << " " << args;
    }
  }
}

TEST_F(ConsoleCli, CopyListComparesAndItsFailuresAreCounted) {
  std::ofstream(dir / "COPYLIST.txt") << "100\n200\n";
  Outcome r = Exec("--sim brevan --json copylist sim0 --count 2");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["failCount"], 0);
  EXPECT_EQ(r.Json()["result"], "pass");

  // The small card's firmware answers block 60 with its identification sector once the three
  // knock blocks were read: one comparison fails.
  std::ofstream(dir / "knock.txt") << "128\n768\n1024\n60\n";
  r = Exec("--sim brevan-small copylist sim0 knock.txt");
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(Has(LinesOf(r.out), "Cmp Fail: 60")) << r.out;
  EXPECT_TRUE(Has(LinesOf(r.out), "Fail Cnt: 1"));
  EXPECT_TRUE(fs::exists(dir / "Cmp_Fail_LBA_60.bin"));

  std::ofstream(dir / "bad.txt") << "100\nten\n";
  EXPECT_EQ(Exec("--sim brevan copylist sim0 bad.txt").exit, 2);
  EXPECT_EQ(Exec("--sim brevan copylist sim0 missing.txt").exit, 2);
  r = Exec("--sim brevan copylist sim0 --count 129");
  EXPECT_EQ(r.exit, 2);
  EXPECT_TRUE(Has(LinesOf(r.out),
                  "A data length of 66048 bytes is more than the 65536 bytes of "
                  "the test pattern; the copy-list test did not run."));
}

TEST_F(ConsoleCli, FillNeedsYesAndAnInterruptStopsItBetweenChunks) {
  Outcome r = Exec("--sim tiny fill sim0");
  EXPECT_EQ(r.exit, 2);
  EXPECT_TRUE(r.out.empty());
  r = Exec("--sim tiny --json fill sim0 --yes");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["result"], "pass");
  EXPECT_EQ(r.Json()["capacity"], 0x800);

  // The slow card takes 20 ms a command, so the fill is well under way when SIGINT comes.
  const std::string pid = "'" + (dir / "pid").string() + "'";
  r = Exec("--sim slow fill sim0 --yes 2>fill-err.txt & echo $! > " + pid +
           "; sleep 2; kill -INT $(cat " + pid + "); wait $(cat " + pid + ")");
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(LinesOf(r.out).back(), "Whole-card fill stopped.");
  std::ifstream err(dir / "fill-err.txt");
  const std::string errText{std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()};
  EXPECT_EQ(errText, "brevan-inside-cli: stopped by an interrupt; the job did not finish\n");
}

TEST_F(ConsoleCli, SenseIsDecodedInWords) {
  Outcome r = Exec("--sim empty --json sense sim0");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["senseKey"], 2);
  EXPECT_EQ(r.Json()["asc"], 0x3A);
  EXPECT_EQ(r.Json()["ascq"], 0);
  EXPECT_EQ(r.Json()["text"], "Not Ready: Medium not present");
  r = Exec("--sim brevan sense sim0");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(Has(LinesOf(r.out), "senseKey  0"));
  EXPECT_TRUE(Has(LinesOf(r.out), "text      No Sense: No additional sense information"));
}

TEST_F(ConsoleCli, ChecksumWritesTheCopyBesideTheFile) {
  std::ofstream(dir / "fw.bin", std::ios::binary) << std::string("\x01\x02\x03\x00\x00", 5);
  Outcome r = Exec("checksum fw");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out), (Lines{"File Len : 5", "Check Sum::6"}));
  std::ifstream copy(dir / "fw.bin.BIN", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\x01\x02\x03\x00\x06", 5));

  r = Exec("--json checksum fw");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["output"], "fw.bin.BIN");
  EXPECT_EQ(r.Json()["checksum"], 6);

  // A failure is one line on standard error and no answer that could pass for a checksum.
  std::ofstream(dir / "one.bin", std::ios::binary) << "x";
  struct Case {
    const char* args;
    const char* err;
  } failures[] = {
      {"--json checksum one.bin",
       "The file is shorter than the two bytes that hold the checksum; no file was written."},
      {"--json checksum nothing.bin", "Cannot read nothing.bin; no checksum was made."},
      {"checksum nothing", "Cannot read nothing.bin; no checksum was made."},
  };
  for (const auto& c : failures) {
    r = Exec(c.args);
    EXPECT_EQ(r.exit, 2) << c.args;
    EXPECT_EQ(r.err, std::string("brevan-inside-cli: ") + c.err + "\n") << c.args;
    EXPECT_EQ(r.out.find('{'), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(fs::exists(dir / "one.bin.BIN"));
}

TEST_F(ConsoleCli, RawSendsTheConsolePresetsByName) {
  Outcome r = Exec("--sim usb-brevan --json raw sim0 --preset inquiry");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.Json()["data"].get<std::string>().find("42726576616e"), std::string::npos);

  r = Exec("--sim brevan --json raw sim0 --preset read --lba 9 --count 2");
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.Json()["data"].get<std::string>().size(), 2u * 512 * 2);

  r = Exec("--sim brevan --json raw sim0 --preset get-dev-info");  // a plain reader refuses it
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.Json()["status"], 2);

  for (const char* args : {"raw sim0 --preset nosuch", "raw sim0 --preset copy-file",
                           "raw sim0 --preset write --lba 1", "raw sim0 12 --preset inquiry",
                           "raw sim0 --preset read --lba 0x100000000"}) {
    r = Exec(std::string("--sim brevan ") + args);
    EXPECT_EQ(r.exit, 2) << args << r.err;
    EXPECT_EQ(r.out.find("Open Drive"), std::string::npos) << args;
  }
}

TEST_F(ConsoleCli, BadArgumentsAreUsageErrorsThatOpenNothing) {
  for (const char* args :
       {"read sim0 12x", "read sim0 0x100000000", "read sim0 0 0", "read sim0 0 2097153",
        "read sim0 0 --repeat 2049", "read sim0 0 --repeat 0", "write sim0 0",
        "write sim0 0 --pattern 12", "write sim0 0 --pattern 00 --file x.bin",
        "write sim0 0 --file missing.bin", "copylist sim0 --count 0", "read sim9 0", "sense"}) {
    Outcome r = Exec(std::string("--sim brevan ") + args);
    EXPECT_EQ(r.exit, 2) << args << "\n" << r.err;
    EXPECT_EQ(r.out.find("Open Drive"), std::string::npos) << args;
  }
}

// A file size limit stands in for a full file system (the shell's unit is 512 or 1024 bytes,
// so 128 of them is at most 128 KiB, less than the 200 KiB dump); SIGXFSZ is ignored so that
// the write fails as on a full disk instead of ending the program.
constexpr char kSmallDisk[] = "trap '' XFSZ; ulimit -f 128;";

TEST_F(ConsoleCli, AJobWhoseFilesCannotBeWrittenWholeIsNoPassAndLeavesNoCutOffFile) {
  Outcome r = Exec("--sim brevan read sim0 0 400", kSmallDisk);
  EXPECT_EQ(r.exit, 1) << r.out << r.err;
  const Lines lines = LinesOf(r.out);
  EXPECT_TRUE(Has(lines, "File Close Error")) << r.out;
  EXPECT_TRUE(Has(lines, "Read mode Pass.")) << r.out;  // the memo's lines stay as they are
  EXPECT_NE(r.err.find("could not be written whole"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "R_LBA_0x0_Len_0x32000.bin"));
  EXPECT_FALSE(fs::exists(dir / "R_Data.bin"));
  r = Exec("--sim brevan --json read sim0 0 400", kSmallDisk);
  EXPECT_EQ(r.Json()["result"], "fail");

  std::ofstream(dir / "big.bin", std::ios::binary) << std::string(200 * 1024, 'B');
  r = Exec("checksum big.bin", kSmallDisk);
  EXPECT_EQ(r.exit, 1);
  EXPECT_FALSE(fs::exists(dir / "big.bin.BIN"));
}

TEST_F(ConsoleCli, AListThatIsNoBoundedRegularFileIsRefusedBeforeTheDriveIsOpened) {
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  for (const char* list : {"fifo.txt", "/dev/zero", "."}) {
    // A FIFO without a writer would block for ever: the time limit turns that into a failure.
    Outcome r = Exec(std::string("--sim brevan copylist sim0 ") + list, "timeout 20");
    EXPECT_EQ(r.exit, 2) << list << "\n" << r.err;
    EXPECT_EQ(r.out.find("Open Drive"), std::string::npos) << list;
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  }
}

TEST_F(ConsoleCli, ABlockWhoseWriteFailedIsAFailureThatIsNotCompared) {
  std::ofstream(dir / "two.txt") << "5\n6\n";
  Outcome r = Exec("--sim brevan --sim-fault fail@5 copylist sim0 two.txt");
  EXPECT_EQ(r.exit, 1) << r.err;
  const Lines lines = LinesOf(r.out);
  EXPECT_TRUE(Has(lines, "Cmp Fail: 5 (the write failed; not compared)")) << r.out;
  EXPECT_TRUE(Has(lines, "Cmp Fail: 6 (not written after a failed write; not compared)"));
  EXPECT_TRUE(Has(lines, "Fail Cnt: 2"));
  EXPECT_FALSE(Has(lines, "Cmp Pass: 5"));
  EXPECT_FALSE(Has(lines, "Cmp Pass: 6"));
}

}  // namespace
