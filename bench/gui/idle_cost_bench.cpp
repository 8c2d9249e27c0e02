// What the programs cost while they wait for a card: CPU time per minute and resident memory of
// the desktop program (offscreen) and of the headless `watch`, each on an empty simulated reader,
// started as a user starts them. The desktop program is started from where it was built: it
// copies itself into its working folder under TMPDIR and the copy is the process that stays and
// is measured. One iteration starts the program, lets it settle past start-up, then reads its
// CPU time from /proc across a quiet minute.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr auto kSettle = std::chrono::seconds(5);
// CPU time comes in clock ticks (10 ms): over a minute that is 10 ms per minute at most.
constexpr auto kSpan = std::chrono::seconds(60);

// utime + stime of a process (all its threads, ended ones included), in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Time on a CPU of the live threads, in nanoseconds (schedstat): finer than the ticks.
long long OnCpuNanoseconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long long total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    long long ns = 0;
    if (in >> ns) total += ns;
  }
  return error ? -1 : total;
}

long ResidentKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The process running the program file `exe`, waiting up to ten seconds for it to appear.
pid_t FindByProgram(const std::filesystem::path& exe) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code linkError;
      if (std::filesystem::read_symlink(entry.path() / "exe", linkError) == exe) {
        return static_cast<pid_t>(std::stol(name));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

// Ends a process this one may not have started (an orphan comes back to us as the subreaper).
void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 50 && kill(pid, 0) == 0; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void Measure(benchmark::State& state, pid_t pid) {
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::this_thread::sleep_for(kSettle);
  const long before = CpuTicks(pid);
  const long long beforeNs = OnCpuNanoseconds(pid);
  std::this_thread::sleep_for(kSpan);
  const long after = CpuTicks(pid);
  const long long afterNs = OnCpuNanoseconds(pid);
  const long rss = ResidentKib(pid);
  if (before < 0 || after < 0 || rss < 0) {
    state.SkipWithError("the program ended early");
    return;
  }
  const double minutes = std::chrono::duration<double>(kSpan).count() / 60.0;
  state.counters["cpu_ms_per_min"] = (after - before) * 1000.0 / ticksPerSecond / minutes;
  state.counters["oncpu_ms_per_min"] = static_cast<double>(afterNs - beforeNs) / 1e6 / minutes;
  state.counters["rss_kib"] = static_cast<double>(rss);
}

void BM_DesktopIdle(benchmark::State& state) {
  // The copy the program starts is reparented to this process when its starter ends.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const auto temp =
      std::filesystem::temp_directory_path() / ("brevan-idle-" + std::to_string(::getpid()));
  std::filesystem::create_directories(temp);
  for (auto _ : state) {
    const pid_t starter =
        Spawn({BREVAN_INSIDE_PATH, "--sim", "empty"},
              {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temp.string(),
               "BREVAN_INSTANCE_NAME=brevan-idle-bench-" + std::to_string(::getpid())});
    if (starter < 0) {
      state.SkipWithError("could not start the program");
      break;
    }
    const pid_t copy = FindByProgram(temp / "ZIDI" / "brevan-inside");
    if (copy < 0) {
      state.SkipWithError("the program did not start its working copy");
      Stop(starter);
      break;
    }
    waitpid(starter, nullptr, 0);
    Measure(state, copy);
    Stop(copy);
  }
  std::filesystem::remove_all(temp);
}

void BM_HeadlessWatchIdle(benchmark::State& state) {
  for (auto _ : state) {
    const pid_t pid = Spawn({BREVAN_CLI_PATH, "--sim", "empty", "watch"}, {});
    if (pid < 0) {
      state.SkipWithError("could not start the program");
      break;
    }
    Measure(state, pid);
    Stop(pid);
  }
}

}  // namespace

BENCHMARK(BM_DesktopIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_HeadlessWatchIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
