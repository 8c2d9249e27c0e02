#include "detection/inside_detection.h"

#include <vector>

#include "device/vendor_query.h"
#include "platform/backend.h"
#include "platform/trace.h"

namespace brevan::detection {
namespace {

using platform::SendTrace;

// Second-brand controllers among the identification indexes.
bool IsSecondBrand(std::uint8_t index) {
  return index >= 18 && index <= 20;
}

}  // namespace

bool DetectUsb(DetectionHost& host, platform::DriveHandle handle) {
  if (!host.ownDevice) return false;
  std::vector<std::uint8_t> reply(device::kReplyBufferSize, 0);
  const auto cdb = device::VendorQueryCdb();
  const bool sent =
      host.ownDevice->AccessByCdb(handle, cdb.data(), reply.data(), device::kVendorQueryLength,
                                  device::kDataIn, device::kVendorQueryTimeout);
  return sent && device::IsMakersReaderReply(reply.data());
}

bool GetBrevanInsideTag(DetectionHost& host, const std::string& drive, DetectionReport* report) {
  DetectionReport local;
  DetectionReport& out = report ? *report : local;
  out = DetectionReport{};

  device::MpProcessCtrlSys device;
  device.SetMemoAndFlags(host.memo1, 0);
  SendTrace("GetBrevanInsideTag");

  platform::DriveHandle handle = platform::kEmptyHandle;
  if (!device.OpenDrive(device::kOpenByName, 0, drive, handle)) {
    const platform::SystemError error = platform::CurrentBackend().LastError();
    const std::string text = error.text.substr(0, 80);
    SendTrace(std::to_string(error.code));
    SendTrace(text);
    device.Log(text, true);
    device.Log(std::to_string(error.code), true);
    out.outcome = DetectionOutcome::kOpenFailed;
    return false;
  }

  SendTrace("1");
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  if (!device.ReadCapacity(handle, lastLba, blockLength)) {
    host.detectedCapacity = 0;
    host.edAutoCap = "No Media";
    host.ShowResultState(kResultHidden);
    device.CloseDrive(handle);
    out.outcome = DetectionOutcome::kNoCapacity;
    return false;
  }
  host.detectedCapacity = lastLba;

  SendTrace("2");
  device.SetAddressingUnit(lastLba);
  SendTrace("3");
  const std::string capacityText = device::CommonFunction::CapacityText(lastLba);
  host.edAutoCap = capacityText;
  host.nyxEdAutoCap = capacityText;
  // A reader of one make reports this capacity when it holds no card.
  if (host.nyxEdAutoCap == "121 MB") {
    host.nyxEdAutoCap = "No Media";
    device.CloseDrive(handle);
    out.outcome = DetectionOutcome::kEmptyReader;
    return false;
  }
  host.nyxLbAutoCapCaption = "Capacity: ";

  SendTrace("Detect_USB");
  if (DetectUsb(host, handle)) {
    host.ShowResultState(kResultBrevan);
    device.CloseDrive(handle);
    SendTrace("Detect_USB_Pass");
    out.outcome = DetectionOutcome::kReaderIsMakers;
    return true;
  }

  SendTrace("Detect_SD_");
  // Reopened before the card is asked: the reader starts the sequence from a fresh handle.
  device.CloseDrive(handle);
  if (!device.OpenDrive(device::kOpenByName, 0, drive, handle)) {
    SendTrace("OpenDev_SD_Fail_1");
    device.CloseDrive(handle);
    // The failed open left the invalid value in the slot, and an open into an occupied slot
    // fails at once; empty it so that the second attempt really opens the drive again.
    handle = platform::kEmptyHandle;
    if (!device.OpenDrive(device::kOpenByName, 0, drive, handle)) {
      device.CloseDrive(handle);
      SendTrace("OpenDev_SD_Fail_2");
      out.outcome = DetectionOutcome::kReopenFailed;
      return false;
    }
  }

  std::uint8_t index = 0;
  out.tagResult = device.ReadInsideTag(handle, host.detectedCapacity, index);
  out.index = index;
  if (out.tagResult != device::kTagIdentified) {
    host.ShowResultState(kResultNotBrevan);
    device.CloseDrive(handle);
    out.outcome = DetectionOutcome::kTagFailed;
    return false;
  }
  const bool second = IsSecondBrand(index);
  host.ShowResultState(second ? kResultQj : kResultBrevan);
  device.CloseDrive(handle);
  out.outcome = second ? DetectionOutcome::kSecondBrand : DetectionOutcome::kBrevanController;
  return true;
}

}  // namespace brevan::detection
