#include "app/deploy/detached_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace brevan::deploy {
namespace {

// Between fork and exec only async-signal-safe calls are allowed.
[[noreturn]] void Fail(int reportFd) {
  const int error = errno;
  (void)!::write(reportFd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder) {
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
    if (::chdir(workingFolder.c_str()) != 0) Fail(report[1]);
    ::execv(program.c_str(), argv.data());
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
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace brevan::deploy
