// brevan-inside-query: sends the card reader's vendor query to one removable disk and prints
// the reply. This is the one program that may hold CAP_SYS_RAWIO, which the kernel asks of
// anyone sending a vendor command block: it takes a drive name and nothing else, reads no
// environment, keeps no other capability, and has that one effective only while the command is
// out. The front ends run it when the system refuses them the query.
#include <cstdio>
#include <string>
#include <string_view>

#include "device/query_reply_line.h"
#include "device/vendor_query.h"
#include "platform/linux/block_devices.h"
#include "platform/linux/checked_disk.h"
#include "platform/linux/raw_io_capability.h"
#include "platform/linux/sg_io.h"
#include "platform/standard_streams.h"
#include "shell/version_text.h"

namespace {

namespace linux_os = brevan::platform::linux_os;
namespace device = brevan::device;

constexpr int kExitReplied = 0;
constexpr int kExitFailed = 1;
constexpr int kExitRefused = 2;

constexpr char kName[] = "brevan-inside-query";

void PrintHelp() {
  const auto cdb = device::VendorQueryCdb();
  std::string bytes;
  for (std::uint8_t b : cdb) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", b);
    bytes += hex;
  }
  std::printf(
      "usage: %s DRIVE\n"
      "       %s --help | --version\n"
      "\n"
      "Sends the card reader's vendor query to DRIVE, the kernel name of a removable SCSI disk\n"
      "(such as sdb), opened as /dev/DRIVE with your own file permissions, and prints the reply.\n"
      "The command block is always\n "
      "%s\n"
      "with %u bytes in and a timeout of %u s.\n"
      "It takes no other arguments and reads no environment.\n"
      "\n"
      "Output: one line on standard output, the %u reply bytes as %u lower-case hex digits.\n"
      "Exit status: 0 the reply was printed; 1 the query failed (one line on standard error\n"
      "says why, and names a missing permission or privilege as such); 2 usage error, or DRIVE\n"
      "is not a removable SCSI disk, or /dev/DRIVE is not that disk.\n"
      "\n"
      "The kernel sends vendor command blocks only for holders of CAP_SYS_RAWIO. This program\n"
      "keeps that capability when its file has it (setcap cap_sys_rawio+ep) and no other.\n",
      kName, kName, bytes.c_str(), device::kVendorQueryLength, device::kVendorQueryTimeout,
      device::kVendorQueryLength, device::kVendorQueryLength * 2);
}

int Fail(int status, const std::string& drive, const std::string& why) {
  // A name that is not plain is not echoed: it came from the command line and may hold anything.
  const std::string shown = linux_os::IsPlainDiskName(drive) ? drive + ": " : "";
  std::fprintf(stderr, "%s: %s%s\n", kName, shown.c_str(), why.c_str());
  return status;
}

int Query(const std::string& drive) {
  std::string why;
  linux_os::CheckedDisk disk;
  switch (disk.Open(drive, "/sys", "/dev", why)) {
    case linux_os::DiskOpen::kRefused:
      return Fail(kExitRefused, drive, "refused: " + why);
    case linux_os::DiskOpen::kFailed:
      return Fail(kExitFailed, drive, why);
    case linux_os::DiskOpen::kOpen:
      break;
  }

  std::uint8_t reply[device::kVendorQueryLength] = {};
  brevan::platform::ScsiRequest request;
  request.cdb = device::VendorQueryCdb();
  request.cdbLength = 16;
  request.direction = brevan::platform::DataDirection::kIn;
  request.buffer = reply;
  request.length = sizeof reply;
  request.timeoutSeconds = device::kVendorQueryTimeout;
  brevan::platform::ScsiOutcome outcome;
  {
    const linux_os::RawIoRaised raised;
    outcome = linux_os::SendSgIo(disk.Fd(), request);
  }
  if (!outcome.sent) {
    if (outcome.error.kind == brevan::platform::ErrorKind::kNoPermission) {
      return Fail(kExitFailed, drive,
                  "permission denied: the kernel sends the vendor query only for holders of "
                  "CAP_SYS_RAWIO, and this program file has not got it");
    }
    return Fail(kExitFailed, drive, "the query failed: " + outcome.error.text);
  }
  if (outcome.scsiStatus != 0) {
    char status[8];
    std::snprintf(status, sizeof status, "0x%02X", outcome.scsiStatus);
    return Fail(kExitFailed, drive,
                std::string("the reader refused the query (SCSI status ") + status + ")");
  }
  const std::string line = device::QueryReplyLine(reply, sizeof reply);
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
    return Fail(kExitFailed, drive, "cannot write the reply");
  }
  return kExitReplied;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed stream would otherwise be the disk's number, and the
  // reply would be printed into the disk.
  if (!brevan::platform::OpenClosedStandardStreams()) return kExitFailed;
  // Then: nothing below runs with more than it needs.
  std::string why;
  if (!linux_os::KeepOnlyRawIoPermitted(why)) return Fail(kExitFailed, "", why);
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    PrintHelp();
    return kExitReplied;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("%s\n",
                brevan::shell::VersionText(kName, "the reader's vendor query only").c_str());
    return kExitReplied;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DRIVE (%s --help says more)\n", kName, kName);
    return kExitRefused;
  }
  return Query(argv[1]);
}
