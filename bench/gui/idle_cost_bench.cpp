// What the programs cost while they wait for a card: CPU time per minute and resident memory of
// the desktop program (offscreen) and of the headless `watch`, each on an empty simulated reader.
// One iteration starts the program, lets it settle past start-up, then measures a quiet span.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr auto kSettle = std::chrono::seconds(5);
// CPU time comes in clock ticks (10 ms): a longer span gives a finer figure per minute.
constexpr auto kSpan = std::chrono::seconds(30);

// utime + stime of a process, in clock ticks.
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

void MeasureIdle(benchmark::State& state, const std::vector<std::string>& args,
                 const std::vector<std::string>& env) {
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (auto _ : state) {
    const pid_t pid = Spawn(args, env);
    if (pid < 0) {
      state.SkipWithError("could not start the program");
      return;
    }
    std::this_thread::sleep_for(kSettle);
    const long before = CpuTicks(pid);
    std::this_thread::sleep_for(kSpan);
    const long after = CpuTicks(pid);
    const long rss = ResidentKib(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (before < 0 || after < 0) {
      state.SkipWithError("the program ended early");
      return;
    }
    const double minutes = std::chrono::duration<double>(kSpan).count() / 60.0;
    state.counters["cpu_ms_per_min"] = (after - before) * 1000.0 / ticksPerSecond / minutes;
    state.counters["rss_kib"] = static_cast<double>(rss);
  }
}

// The desktop program from a folder named ZIDI, so that it runs in place.
void BM_DesktopIdle(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("brevan-idle-" + std::to_string(::getpid())) / "ZIDI";
  std::filesystem::create_directories(dir);
  const auto program = dir / "brevan-inside";
  std::filesystem::copy_file(BREVAN_INSIDE_PATH, program,
                             std::filesystem::copy_options::overwrite_existing);
  MeasureIdle(state, {program.string(), "--sim", "empty"},
              {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + dir.parent_path().string(),
               "BREVAN_INSTANCE_NAME=brevan-idle-bench-" + std::to_string(::getpid())});
  std::filesystem::remove_all(dir.parent_path());
}

void BM_HeadlessWatchIdle(benchmark::State& state) {
  MeasureIdle(state, {BREVAN_CLI_PATH, "--sim", "empty", "watch"}, {});
}

}  // namespace

BENCHMARK(BM_DesktopIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_HeadlessWatchIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
