// Runs the headless front end as a user does, in a private folder (the tag dump lands there):
// arguments in, standard output, standard error and exit status out.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace brevan::testing {

struct CliOutcome {
  int exit = -1;  // -1 when the program did not end by itself
  std::string out;
  std::string err;
  nlohmann::json Json() const { return nlohmann::json::parse(out); }
};

// A time limit around a run that must not hang: `timeout` ends it with status 124.
inline const std::string kCliTimeLimit = "timeout 60";
inline constexpr int kCliTimedOut = 124;

// Ended by itself: neither killed by a signal nor by the time limit.
inline void ExpectEndedByItself(const CliOutcome& r) {
  EXPECT_NE(r.exit, kCliTimedOut) << "hung";
  EXPECT_TRUE(r.exit >= 0 && r.exit < 128) << "ended by a signal: " << r.exit;
}

class CliFixture : public ::testing::Test {
 protected:
  CliFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevan-cli-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
  }
  ~CliFixture() override { std::filesystem::remove_all(dir); }

  // `wrapper` goes before the program, e.g. a time limit for a run that must not hang.
  CliOutcome Exec(const std::string& args, const std::string& wrapper = "") {
    const std::filesystem::path errFile = dir / "stderr.txt";
    const std::string command = "cd '" + dir.string() + "' && " + wrapper +
                                " '" BREVAN_CLI_PATH "' " + args + " 2>'" + errFile.string() + "'";
    CliOutcome run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream ss;
    ss << err.rdbuf();
    run.err = ss.str();
    return run;
  }

  std::filesystem::path dir;
};

}  // namespace brevan::testing
