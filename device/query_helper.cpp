/*
 * Runs the query helper program and turns its output into the reply bytes. Folders are tried in
 * order. Only a missing or refused helper moves the search on to the next folder; any other
 * outcome ends it with a trace. A helper that exits with status 0 must print a line that
 * ParseQueryReplyLine accepts.
 */
#include "device/query_helper.h"

#include "device/query_reply_line.h"
#include "device/vendor_query.h"
#include "platform/path_text.h"
#include "platform/printable_text.h"
#include "platform/process.h"
#include "platform/trace.h"

namespace brevan::device {
namespace {

// A well-formed answer is one short line; whatever is kept of more cannot be one.
constexpr std::size_t kMaxHelperOutput = 4096;

// Gives the two install folders, then the running program's folder, each without a trailing slash
// and each only once, e.g. "/usr/bin/" and "/usr/bin" make one entry.
std::vector<std::string> InstalledFolders() {
  std::vector<std::string> folders;
  const auto add = [&folders](const std::string& path) {
    // Only absolute folders: a relative one would be the current folder's.
    if (path.empty() || path[0] != '/') return;
    const std::string folder = platform::WithoutTrailingSlash(path);
    for (const auto& known : folders) {
      if (known == folder) return;
    }
    folders.push_back(folder);
  };
  add(BREVAN_INSTALL_BINDIR);
  add(BREVAN_PACKAGE_BINDIR);
  // An empty or relative result here is dropped by `add`.
  add(platform::FolderOf(platform::CurrentProgramPath(nullptr)));
  return folders;
}

// The first line of another program's text, safe to trace.
std::string FirstLine(const std::string& text) {
  // Without a newline the whole text is taken; the line goes through PrintableAscii before it is
  // traced.
  return platform::PrintableAscii(text.substr(0, text.find('\n')));
}

}  // namespace

// Delegates with the default time limit.
QueryHelper::QueryHelper() : QueryHelper(InstalledFolders()) {}

QueryHelper::QueryHelper(std::vector<std::string> folders, int timeLimitMs)
    : folders_(std::move(folders)), timeLimitMs_(timeLimitMs) {}

bool QueryHelper::Query(const std::string& drive, std::uint8_t* reply) const {
  for (const std::string& folder : folders_) {
    const std::string path = platform::JoinPath(folder, kQueryHelperName);
    const platform::ProgramRun run =
        platform::RunCheckedProgram(path, {drive}, timeLimitMs_, kMaxHelperOutput);
    switch (run.end) {
      case platform::ProgramEnd::kNoFile:
        // A missing file moves on silently, while a refused one is traced before the next folder
        // is tried.
        continue;
      case platform::ProgramEnd::kRefused:
        platform::SendTrace("Query helper " + path + " not used: " + run.why);
        continue;
      case platform::ProgramEnd::kNotStarted:
        platform::SendTrace("Query helper " + path + " could not start: " + run.why);
        // A helper that exists but cannot start ends the search; later folders are not tried.
        return false;
      case platform::ProgramEnd::kTimedOut:
        platform::SendTrace("Query helper " + path + " gave no answer within " +
                            std::to_string(timeLimitMs_) + " ms and was stopped");
        return false;
      case platform::ProgramEnd::kSignalled:
        platform::SendTrace("Query helper " + path + " ended without an exit status");
        return false;
      case platform::ProgramEnd::kExited:
        break;
    }
    if (run.exitStatus != 0) {
      // Only the first line of the helper's error text goes to the trace.
      platform::SendTrace("Query helper " + path + " failed (exit status " +
                          std::to_string(run.exitStatus) + "): " + FirstLine(run.errors));
      return false;
    }
    if (!ParseQueryReplyLine(run.output, reply, kVendorQueryLength)) {
      platform::SendTrace("Query helper " + path +
                          " printed no reply line: " + FirstLine(run.output));
      return false;
    }
    platform::SendTrace("Query helper " + path + " answered");
    return true;
  }
  // Reached only when no folder held a usable helper; the folders are joined with ", ", and an
  // empty list is traced as "no folder".
  std::string looked;
  for (const std::string& folder : folders_) looked += (looked.empty() ? "" : ", ") + folder;
  platform::SendTrace(std::string("Query helper ") + kQueryHelperName + " not found in " +
                      (looked.empty() ? "no folder" : looked));
  return false;
}

}  // namespace brevan::device
