// Every drive at once against one drive: the headless program run as a user runs it, on
// simulated readers with Brevan cards, with the sequence's real pauses. Each iteration times one
// `detect` of one reader and one `detect --all` over N readers, and reports both, their ratio
// and the resident memory of the `--all` run (its peak, from the kernel's accounting).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double seconds = 0;
  long maxResidentKib = 0;
  int exit = -1;
};

// Runs the program with the arguments, its output thrown away.
Run RunCli(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = BREVAN_CLI_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) == pid) {
      run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.maxResidentKib = usage.ru_maxrss;
    }
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

std::string Readers(int n, const char* profile) {
  std::string list;
  for (int i = 0; i < n; ++i) list += (i ? "," : "") + std::string(profile);
  return list;
}

void DetectAllAgainstOne(benchmark::State& state, const char* profile) {
  const int readers = static_cast<int>(state.range(0));
  double one = 0, all = 0;
  long oneKib = 0, allKib = 0;
  int iterations = 0;
  for (auto _ : state) {
    const Run single = RunCli({"--sim", profile, "detect", "sim0"});
    const Run every = RunCli({"--sim", Readers(readers, profile), "detect", "--all"});
    // One detect's status is the verdict's (0 Brevan, 1 not Brevan, 3 QJ); detect --all gives
    // 0 once every card has its verdict.
    const bool verdict = single.exit == 0 || single.exit == 1 || single.exit == 3;
    if (!verdict || every.exit != 0) {
      state.SkipWithError("a run did not give every card its verdict");
      return;
    }
    one += single.seconds;
    all += every.seconds;
    oneKib = single.maxResidentKib;
    allKib = every.maxResidentKib;
    ++iterations;
    state.SetIterationTime(every.seconds);
  }
  state.counters["one_detect_s"] = one / iterations;
  state.counters["detect_all_s"] = all / iterations;
  state.counters["ratio"] = all / one;
  state.counters["one_rss_kib"] = static_cast<double>(oneKib);
  state.counters["all_rss_kib"] = static_cast<double>(allKib);
}

// The Brevan card: one attempt of the sequence, about a second of pauses.
BENCHMARK_CAPTURE(DetectAllAgainstOne, brevan, "brevan")
    ->Arg(8)
    ->Arg(32)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// The slow card: a plain card whose every command takes 20 ms in the reader, three attempts of
// the sequence; the readers' own work has to overlap as well as the pauses.
BENCHMARK_CAPTURE(DetectAllAgainstOne, slow, "slow")
    ->Arg(8)
    ->Arg(32)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
