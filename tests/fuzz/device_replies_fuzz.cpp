// The device unit and one identification against a reader that answers with fuzzed bytes (see
// fuzz_backend.h for how the input becomes answers). The input first names the capacity handed
// to the inside-tag sequence, then the answers to the standard commands and the sequence run on
// one open drive, then those of a whole identification. Pauses run on a virtual clock.
#include <cstdint>
#include <string>

#include "detection/inside_detection.h"
#include "device/mp_process_ctrl_sys.h"
#include "device/tag_dump.h"
#include "tests/fuzz/fuzz_backend.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/fuzz/quiet_trace.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_loop.h"

using namespace brevan;
using detection::DetectionOutcome;

namespace {

bool IsSecondBrand(std::uint8_t index) {
  return index >= 18 && index <= 20;
}

void CheckStandardCommands(device::MpProcessCtrlSys& device, platform::DriveHandle handle,
                           std::uint32_t capacity) {
  std::uint32_t lastLba = 1;
  std::uint32_t blockLength = 1;
  if (device.ReadCapacity(handle, lastLba, blockLength)) {
    FUZZ_CHECK(lastLba != 0);
  } else {
    FUZZ_CHECK(lastLba == 0 && blockLength == 0);
  }
  std::string identity;
  const bool inquired = device.InquiryIdentity(handle, identity);
  FUZZ_CHECK(identity == "NULL" || (inquired && identity.size() == 4));
  const std::uint8_t* sense = device.RequestSense(handle);
  FUZZ_CHECK(sense == nullptr || sense == device.ReplyBuffer());

  std::uint8_t index = 0xEE;
  const int result = device.ReadInsideTag(handle, capacity, index);
  FUZZ_CHECK(result == device::kTagIdentified || result == device::kTagReadFailed ||
             result == device::kTagNotIdentified);
  // Identified exactly when the sector named a controller.
  FUZZ_CHECK((result == device::kTagIdentified) == (index != 0));
}

void CheckIdentification(testing::RecordingHost& host, const fuzz::FuzzBackend& backend) {
  detection::DetectionReport report;
  const bool shown = detection::GetBrevanInsideTag(host, "fz0", &report);
  FUZZ_CHECK(host.states.size() <= 1);
  const int state = host.LastState();
  switch (report.outcome) {
    case DetectionOutcome::kOpenFailed:
    case DetectionOutcome::kEmptyReader:
    case DetectionOutcome::kReopenFailed:
      FUZZ_CHECK(!shown && state == -1);
      break;
    case DetectionOutcome::kNoCapacity:
      FUZZ_CHECK(!shown && state == detection::kResultHidden && host.edAutoCap == "No Media");
      break;
    case DetectionOutcome::kReaderIsMakers:
      FUZZ_CHECK(shown && state == detection::kResultBrevan);
      break;
    case DetectionOutcome::kTagFailed:
      FUZZ_CHECK(!shown && state == detection::kResultNotBrevan);
      FUZZ_CHECK(report.tagResult == device::kTagReadFailed ||
                 report.tagResult == device::kTagNotIdentified);
      break;
    case DetectionOutcome::kSecondBrand:
      FUZZ_CHECK(shown && state == detection::kResultQj && IsSecondBrand(report.index));
      FUZZ_CHECK(report.tagResult == device::kTagIdentified);
      break;
    case DetectionOutcome::kBrevanController:
      FUZZ_CHECK(shown && state == detection::kResultBrevan && report.index != 0 &&
                 !IsSecondBrand(report.index));
      FUZZ_CHECK(report.tagResult == device::kTagIdentified);
      break;
  }
  // Every path closes what it opened.
  FUZZ_CHECK(backend.OpenHandles() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool dumpSet = [] {
    FUZZ_CHECK(fuzz::Scratch().Ready());
    device::SetTagDumpPath(fuzz::Scratch().Path("123.bin"));
    return true;
  }();
  (void)dumpSet;
  testing::VirtualLoop loop;  // the sequence's pauses cost nothing
  fuzz::FuzzInput input(data, size);
  fuzz::FuzzBackend backend(input);
  const std::uint32_t capacity = input.Be32();

  {
    testing::RecordingHost host;
    device::MpProcessCtrlSys& device = host.own;
    platform::DriveHandle handle = platform::kEmptyHandle;
    if (device.OpenDrive(device::kOpenByName, 0, "fz0", handle)) {
      CheckStandardCommands(device, handle, capacity);
      FUZZ_CHECK(device.CloseDrive(handle) && handle == platform::kEmptyHandle);
    }
    FUZZ_CHECK(backend.OpenHandles() == 0);
  }
  testing::RecordingHost host;
  CheckIdentification(host, backend);
  return 0;
}
