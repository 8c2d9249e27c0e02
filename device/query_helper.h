// The vendor query sent by a helper program, for a process that may not send it itself. On
// Linux the kernel passes vendor command blocks only for holders of CAP_SYS_RAWIO; that
// capability goes to the small helper, which sends this one query and nothing else, never to a
// program that parses user input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevan::device {

inline constexpr char kQueryHelperName[] = "brevan-inside-query";

class QueryHelper {
 public:
  // The helper may take its own 1 s command time and the system's time to start it.
  static constexpr int kTimeLimitMs = 5000;

  // Looks where the programs are installed, then in the running program's folder. Never in
  // PATH or the current folder: the desktop program runs from a copy in the temporary folder,
  // and only the installed helper carries the capability.
  QueryHelper();
  // Looks in these folders, in this order.
  explicit QueryHelper(std::vector<std::string> folders, int timeLimitMs = kTimeLimitMs);

  // Runs the first usable helper found for `drive` and takes its reply into `reply`
  // (kVendorQueryLength bytes). True only when it ended with status 0 and printed one
  // well-formed reply line; a missing or refused helper, a failure, a hang (stopped at the time
  // limit) or other output is false with `reply` untouched. Each way is traced.
  bool Query(const std::string& drive, std::uint8_t* reply) const;

  const std::vector<std::string>& Folders() const { return folders_; }

 private:
  std::vector<std::string> folders_;
  int timeLimitMs_;
};

}  // namespace brevan::device
