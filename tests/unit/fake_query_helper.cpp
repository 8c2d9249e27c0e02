// Stands in for brevan-inside-query in tests. A test copies it into a folder of its own under
// the helper's name; it does what the file "behaviour" beside it says and appends how it was
// called (its arguments and how many environment entries it got) to the file "calls" there.
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "device/query_reply_line.h"
#include "device/vendor_query.h"

extern char** environ;

int main(int argc, char** argv) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 120;
  std::string folder(self, static_cast<std::size_t>(n));
  folder.resize(folder.rfind('/') + 1);

  int environment = 0;
  for (char** e = environ; *e; ++e) ++environment;
  {
    std::ofstream calls(folder + "calls", std::ios::app);
    for (int i = 1; i < argc; ++i) calls << argv[i] << ' ';
    calls << "env=" << environment << '\n';
  }

  std::string behaviour;
  std::ifstream(folder + "behaviour") >> behaviour;
  std::uint8_t reply[brevan::device::kVendorQueryLength] = {};
  std::memcpy(&reply[16], behaviour == "other" ? "23103" : "23102", 5);
  reply[0] = 0xBE;  // digits above 9, so that the case of the hex text shows
  reply[31] = 0xEF;
  const std::string line = brevan::device::QueryReplyLine(reply, sizeof reply);

  if (behaviour == "maker" || behaviour == "other") {
    std::fputs(line.c_str(), stdout);
    return 0;
  }
  if (behaviour == "garbage") {
    std::fputs("the reader says hello\n", stdout);
    return 0;
  }
  if (behaviour == "upper-case") {
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::fputs(upper.c_str(), stdout);
    return 0;
  }
  if (behaviour == "flood") {
    std::fputs(line.c_str(), stdout);
    for (int i = 0; i < 100000; ++i) std::fputc('0', stdout);
    return 0;
  }
  if (behaviour == "maker-but-fails") {
    std::fputs(line.c_str(), stdout);
    std::fputs("brevan-inside-query: sim0: the query failed\n", stderr);
    return 1;
  }
  if (behaviour == "refused") {
    std::fputs("brevan-inside-query: sim0: permission denied\n", stderr);
    return 1;
  }
  if (behaviour == "killed") {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    std::raise(SIGKILL);
  }
  if (behaviour == "hang") {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    for (;;) ::pause();
  }
  return 99;
}
