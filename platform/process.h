// Starting other programs, and where the running program file is.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brevan::platform {

// Starts `program` with `arguments` (argv[1] on) in `workingFolder`, as a program that outlives
// us: it is not our child and has a session of its own. Returns true once the program has been
// executed; false when the process could not be created, the folder could not be entered or the
// file could not be executed. Safe to call from a program with several threads.
bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingFolder);

// Starts the program file `name` that we put in our own folders `ownFolders` (each inside the
// one before) below `sharedFolder`, as LaunchDetached starts a program, but through a descriptor
// checked as RunOwnHelper checks its helper: the shared folder ours or sticky; each own folder
// and the file ours, not a link, closed to writing by group and others; the file a regular one.
// The file started is the file checked, whatever its path names by then. False, with `why`, when
// a check fails or the program could not be started.
bool LaunchOwnProgram(const std::string& sharedFolder, const std::vector<std::string>& ownFolders,
                      const std::string& name, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, std::string& why);

// How a run of RunCheckedProgram ended.
enum class ProgramEnd {
  kNoFile,      // there is no file at that path
  kRefused,     // the file is not one this program runs; nothing was started
  kNotStarted,  // the system could not start it
  kExited,      // it ended by itself, with `exitStatus`
  kSignalled,   // it was ended by a signal, or its status was lost
  kTimedOut,    // it still ran at the time limit and was killed
};

struct ProgramRun {
  ProgramEnd end = ProgramEnd::kNoFile;
  int exitStatus = -1;     // kExited only
  std::string output;      // the first bytes of its standard output, up to the limit given
  std::string errors;      // the same of its standard error
  bool outputCut = false;  // it wrote more to standard output than was kept
  std::string why;         // kRefused, kNotStarted: what stood in the way
};

// Runs the program file at `path` with `arguments` (argv[1] on) and collects what it writes, for
// a program whose answer is taken on trust. The file is opened once, without following a link,
// through folders opened one from the other without following a link either, and each is checked
// on its descriptor: every folder from the root down owned by root or by this user and closed to
// writing by others (one above the file's own may be sticky instead, as /tmp is); the file a
// regular one, owned by root or by this user, writable by nobody else. On Windows the file is
// checked as Windows allows. That same descriptor is what runs, so the file checked is the file
// started. `path` must be absolute (a relative one is refused). Never through a shell and
// never looked up in PATH; standard input is /dev/null and the environment is empty. Waits up to
// `timeLimitMs` for it to end, then kills it. Keeps at most `maxOutput` bytes of each stream,
// reading and dropping the rest so that a chatty program is not stalled.
ProgramRun RunCheckedProgram(const std::string& path, const std::vector<std::string>& arguments,
                             int timeLimitMs, std::size_t maxOutput);

// Runs the helper at `path` that we unpacked into our own folders, the last `ownFolders` folders
// of `path`, inside a folder other users may share, as RunCheckedProgram runs a file but with
// stricter checks made at this moment on the descriptors that are used: the shared folder ours
// or sticky; each own folder and the file ours, not a link, not writable by group or others; the
// file a regular one. kNoFile when something is missing, kRefused (with `why`) when a check
// fails. A helper still running after `waitMs` is left to finish on its own (it is reaped when
// it ends) and kTimedOut is returned.
ProgramRun RunOwnHelper(const std::string& path, int ownFolders, int waitMs);

// The absolute path of the running program file. argv[0] alone is not enough: a program started
// through PATH gets a bare name. Falls back to argv[0] when the system does not say.
std::string CurrentProgramPath(const char* argv0);

}  // namespace brevan::platform
