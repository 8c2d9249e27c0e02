// What `--version` prints for every program of ours: the release, the build it came from and
// the system backend it reaches card readers through.
#pragma once

#include <string>
#include <string_view>

namespace brevan::shell {

// Three lines, the last without a newline (a command-line parser adds its own):
//   brevan-inside-cli 1.0.0 (file version 10.0.0.0, Brevan_Inside_D020)
//   build: git 011ee1c2a3b4, RelWithDebInfo, GNU 12.2.0, x86_64
//   backend: Linux SG_IO on removable SCSI disks (/dev/sdX)<; note>
// `note` adds what the program does besides ("simulated readers with --sim").
std::string VersionText(std::string_view program, std::string_view note = {});

}  // namespace brevan::shell
