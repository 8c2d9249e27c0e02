#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/linux/launch_at.h"
#include "platform/linux/own_folder_chain.h"
#include "platform/path_text.h"
#include "platform/process.h"

extern char** environ;

namespace brevan::platform {
namespace {

// Between fork and exec only async-signal-safe calls are allowed.
[[noreturn]] void Fail(int reportFd) {
  const int error = errno;
  (void)!::write(reportFd, &error, sizeof error);
  ::_exit(127);
}

// Closes a descriptor on every path.
class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : fd_(fd) {}
  ~OwnedFd() { Reset(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Both ends of a pipe that closes on exec.
struct Pipe {
  OwnedFd read;
  OwnedFd write;
  bool Open() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    read.Reset(ends[0]);
    write.Reset(ends[1]);
    return true;
  }
};

// The spawn set-up, released on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Reads what the pipe holds now, keeping up to `max` bytes in `kept`. False once the pipe is
// at its end (or broken).
bool ReadSome(int fd, std::string& kept, std::size_t max, bool& cut) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  const std::size_t room = max > kept.size() ? max - kept.size() : 0;
  const std::size_t take = static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
  kept.append(buffer, take);
  if (take < static_cast<std::size_t>(n)) cut = true;
  return true;
}

// Reaps a child whenever it ends, on a thread of its own.
void ReapWhenDone(pid_t pid) {
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Reaps a child that was sent SIGKILL. One stuck in the kernel (a device command that has not
// come back) dies only when the call returns; it is then reaped on a thread of its own rather
// than held up for.
void ReapKilled(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ReapWhenDone(pid);
}

}  // namespace

namespace {

// Starts `program` (argv[0] `program`), or when `programFd` is 0 or above the file that
// descriptor holds, as a detached program in `workingFolder`.
bool Detach(const std::string& program, int programFd, const std::vector<std::string>& arguments,
            const std::string& workingFolder, int workingFolderFd = -1) {
  // Everything the child needs is built before forking.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The write end closes on a successful exec, so an empty read means the program started.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;

  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (middle == 0) {
    ::close(report[0]);
    ::setsid();
    // The middle process exits at once, so the program is adopted by init and never becomes
    // a zombie of ours.
    const pid_t program_pid = ::fork();
    if (program_pid < 0) Fail(report[1]);
    if (program_pid > 0) ::_exit(0);
    sigset_t all;
    ::sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    if ((workingFolderFd >= 0 ? ::fchdir(workingFolderFd) : ::chdir(workingFolder.c_str())) != 0) {
      Fail(report[1]);
    }
    if (programFd >= 0) {
      // The descriptor closes on exec, which a compiled program does not mind.
      ::fexecve(programFd, argv.data(), environ);
    } else {
      ::execv(program.c_str(), argv.data());
    }
    Fail(report[1]);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int childError = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &childError, sizeof childError);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n > 0) errno = childError;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace

bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder) {
  return Detach(program, -1, arguments, workingFolder);
}

bool LaunchOwnProgram(const std::string& sharedFolder, const std::vector<std::string>& ownFolders,
                      const std::string& name, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, std::string& why) {
  bool missing = false;
  OwnedFd program(linux_os::OpenInOwnFolders(sharedFolder, ownFolders, name, why, missing));
  if (program.Get() < 0) return false;
  std::string path = sharedFolder;
  for (const std::string& folder : ownFolders) path = JoinPath(path, folder);
  path = JoinPath(path, name);
  if (Detach(path, program.Get(), arguments, workingFolder)) return true;
  why = std::strerror(errno);
  return false;
}

namespace linux_os {

bool LaunchOwnProgramAt(int folderFd, const std::string& folderPath, const std::string& name,
                        const std::vector<std::string>& arguments, std::string& why) {
  bool missing = false;
  const std::string path = JoinPath(folderPath, name);
  OwnedFd program(OpenOwnFileAt(folderFd, name, path, why, missing));
  if (program.Get() < 0) return false;
  if (Detach(path, program.Get(), arguments, folderPath, folderFd)) return true;
  why = std::strerror(errno);
  return false;
}

}  // namespace linux_os

namespace {

// What happens to a program still running at the time limit.
enum class AtLimit { kKill, kLeaveRunning };

// Starts the checked file `program` holds (named `path` in its argv[0]) and collects its output.
ProgramRun RunDescriptor(OwnedFd& program, const std::string& path,
                         const std::vector<std::string>& arguments, int timeLimitMs,
                         std::size_t maxOutput, AtLimit atLimit) {
  ProgramRun run;
  Pipe out;
  Pipe err;
  if (!out.Open() || !err.Open()) {
    run.end = ProgramEnd::kNotStarted;
    run.why = std::strerror(errno);
    return run;
  }

  pid_t pid = 0;
  {
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out.write.Get(), 1);
    posix_spawn_file_actions_adddup2(&setup.actions, err.write.Get(), 2);
    // No signal blocked or ignored here (a front end may ignore SIGPIPE) reaches the program.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char* noEnvironment[] = {nullptr};
    // The checked descriptor is executed through its /proc name: the kernel opens the file the
    // descriptor holds, whatever the path now names. (It closes on exec, so this works for a
    // compiled program, not for a script.)
    const std::string self = "/proc/self/fd/" + std::to_string(program.Get());
    const int rc = posix_spawn(&pid, self.c_str(), &setup.actions, &setup.attributes, argv.data(),
                               noEnvironment);
    if (rc != 0) {
      run.end = ProgramEnd::kNotStarted;
      run.why =
          rc == ENOENT ? "cannot execute it through /proc (is /proc mounted?)" : std::strerror(rc);
      return run;
    }
  }
  // Only the program holds the write ends now: its exit ends the reads.
  out.write.Reset();
  err.write.Reset();
  program.Reset();

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs > 0 ? timeLimitMs : 0);
  const auto msLeft = [&deadline] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  };
  bool errorsCut = false;
  while (out.read.Get() >= 0 || err.read.Get() >= 0) {
    const int left = msLeft();
    if (left == 0) break;
    pollfd fds[2] = {{out.read.Get(), POLLIN, 0}, {err.read.Get(), POLLIN, 0}};
    const int n = ::poll(fds, 2, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (fds[0].revents && !ReadSome(out.read.Get(), run.output, maxOutput, run.outputCut)) {
      out.read.Reset();
    }
    if (fds[1].revents && !ReadSome(err.read.Get(), run.errors, maxOutput, errorsCut)) {
      err.read.Reset();
    }
  }

  // Both streams are closed (or time is up): the program has ended or is about to, unless it
  // closed them and runs on.
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      // Reaped elsewhere (SIGCHLD ignored): how it ended is not known.
      run.end = ProgramEnd::kSignalled;
      return run;
    }
    if (msLeft() == 0) {
      if (atLimit == AtLimit::kKill) {
        ::kill(pid, SIGKILL);
        ReapKilled(pid);
      } else {
        ReapWhenDone(pid);
        run.why = "still running, left to finish";
      }
      run.end = ProgramEnd::kTimedOut;
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) {
    run.end = ProgramEnd::kExited;
    run.exitStatus = WEXITSTATUS(status);
  } else {
    run.end = ProgramEnd::kSignalled;
  }
  return run;
}

}  // namespace

ProgramRun RunCheckedProgram(const std::string& path, const std::vector<std::string>& arguments,
                             int timeLimitMs, std::size_t maxOutput) {
  ProgramRun run;
  bool missing = false;
  OwnedFd program(linux_os::OpenTrustedProgram(path, run.why, missing));
  if (program.Get() < 0) {
    run.end = missing ? ProgramEnd::kNoFile : ProgramEnd::kRefused;
    return run;
  }
  return RunDescriptor(program, path, arguments, timeLimitMs, maxOutput, AtLimit::kKill);
}

ProgramRun RunOwnHelper(const std::string& given, int ownFolders, int waitMs) {
  ProgramRun run;
  // path = shared/own.../name, split from the right; "a//b" names the same as "a/b".
  std::string path;
  for (const char c : given) {
    if (c != '/' || path.empty() || path.back() != '/') path += c;
  }
  std::vector<std::string> parts;
  std::size_t end = path.size();
  for (int i = 0; i <= ownFolders; ++i) {
    const std::size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    if (slash == std::string::npos || slash + 1 == end) {
      run.end = ProgramEnd::kRefused;
      run.why = "not a path with " + std::to_string(ownFolders) + " folders of ours: " + path;
      return run;
    }
    parts.insert(parts.begin(), path.substr(slash + 1, end - slash - 1));
    end = slash;
  }
  const std::string shared = end == 0 ? "/" : path.substr(0, end);
  const std::string name = parts.back();
  parts.pop_back();
  bool missing = false;
  OwnedFd program(linux_os::OpenInOwnFolders(shared, parts, name, run.why, missing));
  if (program.Get() < 0) {
    run.end = missing ? ProgramEnd::kNoFile : ProgramEnd::kRefused;
    return run;
  }
  // The helper's own report is not read here; a small limit keeps it from being stalled.
  return RunDescriptor(program, path, {}, waitMs, 4096, AtLimit::kLeaveRunning);
}

}  // namespace brevan::platform
