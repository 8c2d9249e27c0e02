/*
 * Joins the build-time macros into one literal through string-literal concatenation, then appends
 * the backend line picked by the target platform; only the program name and the note are run-time
 * values.
 */
#include "shell/version_text.h"

#include "build_commit.h"
#include "build_values.h"
#include "shell/version_values.h"

namespace brevan::shell {

namespace {

#ifdef _WIN32
constexpr std::string_view kSystemBackend =
    "Windows SCSI pass-through on removable drive letters (\\\\.\\E:)";
#else
constexpr std::string_view kSystemBackend = "Linux SG_IO on removable SCSI disks (/dev/sdX)";
#endif

}  // namespace

std::string VersionText(std::string_view program, std::string_view note) {
  std::string text(program);
  text += " " BREVAN_RELEASE " (file version " BREVAN_FILE_VERSION_TEXT ", " BREVAN_PROGRAM_TAG
          ")\n"
          "build: " BREVAN_BUILD_COMMIT ", " BREVAN_BUILD_TYPE ", " BREVAN_COMPILER
          ", " BREVAN_PROCESSOR
          "\n"
          "backend: ";
  text += kSystemBackend;
  // An empty note adds nothing, not even the "; " separator.
  if (!note.empty()) {
    text += "; ";
    text += note;
  }
  return text;
}

}  // namespace brevan::shell
