/*
 * Decides whether a drive carries the maker's controller and shows the verdict through the host.
 * GetBrevanInsideTag holds a DriveClaim throughout. It opens the drive, reads capacity, rules out
 * an empty reader and asks the reader with DetectUsb. Failing that, it reopens the drive and runs
 * the card's inside-tag sequence, recording a DetectionOutcome at each exit.
 */
#include "detection/inside_detection.h"

#include <vector>

#include "detection/drive_claim.h"
#include "device/controller_table.h"
#include "device/drive_session.h"
#include "device/empty_reader.h"
#include "device/vendor_query.h"
#include "platform/trace.h"

namespace brevan::detection {

using platform::SendTrace;

bool DetectUsb(DetectionHost& host, platform::DriveHandle handle, const std::string& drive) {
  if (!host.ownDevice) return false;
  std::vector<std::uint8_t> reply(device::kReplyBufferSize, 0);
  const auto cdb = device::VendorQueryCdb();
  bool sent =
      host.ownDevice->AccessByCdb(handle, cdb.data(), reply.data(), device::kVendorQueryLength,
                                  device::kDataIn, device::kVendorQueryTimeout);
  // Only a refusal for lack of permission falls back to the query helper; any other send failure
  // is final.
  if (!sent &&
      host.ownDevice->Sender().LastOutcome().error.kind == platform::ErrorKind::kNoPermission) {
    SendTrace("Detect_USB: the query is not this program's to send; asking the query helper");
    sent = host.queryHelper.Query(drive, reply.data());
  }
  // The reply is judged only when one of the two paths sent it.
  return sent && device::IsMakersReaderReply(reply.data());
}

bool GetBrevanInsideTag(DetectionHost& host, const std::string& drive, DetectionReport* report) {
  DetectionReport local;
  // A caller that passes no report still gets one written, to a local that is dropped.
  DetectionReport& out = report ? *report : local;
  // Reset so that no outcome or index from an earlier call survives.
  out = DetectionReport{};

  device::MpProcessCtrlSys device;
  device.SetMemoAndFlags(host.memo1, 0);
  SendTrace("GetBrevanInsideTag");
  // Held until return, so another identification of this drive in the process waits for this one
  // to finish.
  const DriveClaim claim(drive);

  device::DriveSession session(device);
  if (!session.Open(drive)) {
    const platform::SystemError& error = session.OpenError();
    // Only the first 80 characters of the error text are traced and logged.
    const std::string text = error.text.substr(0, 80);
    SendTrace(std::to_string(error.code));
    SendTrace(text);
    device.Log(text, true);
    device.Log(std::to_string(error.code), true);
    // The failure is reported above; the slot's invalid value is left alone.
    session.Release();
    out.outcome = DetectionOutcome::kOpenFailed;
    return false;
  }

  SendTrace("1");
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  if (!device.ReadCapacity(session.Handle(), lastLba, blockLength)) {
    host.detectedCapacity = 0;
    host.edAutoCap = "No Media";
    host.ShowResultState(kResultHidden);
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
  // An empty reader overwrites only nyxEdAutoCap with No Media; edAutoCap keeps the size text.
  if (device::IsEmptyReaderSize(lastLba)) {
    host.nyxEdAutoCap = "No Media";
    out.outcome = DetectionOutcome::kEmptyReader;
    return false;
  }
  host.nyxLbAutoCapCaption = "Capacity: ";

  SendTrace("Detect_USB");
  if (DetectUsb(host, session.Handle(), drive)) {
    host.ShowResultState(kResultBrevan);
    session.Close();  // before the last trace line, not at the end of the call
    SendTrace("Detect_USB_Pass");
    out.outcome = DetectionOutcome::kReaderIsMakers;
    return true;
  }

  SendTrace("Detect_SD_");
  // Reopened before the card is asked: the reader starts the sequence from a fresh handle.
  session.Close();
  if (!session.Open(drive)) {
    SendTrace("OpenDev_SD_Fail_1");
    session.Close();
    // The failed open left the invalid value in the slot, and an open into an occupied slot
    // fails at once; empty it so that the second attempt really opens the drive again.
    session.Release();
    if (!session.Open(drive)) {
      session.Close();
      SendTrace("OpenDev_SD_Fail_2");
      out.outcome = DetectionOutcome::kReopenFailed;
      return false;
    }
  }

  std::uint8_t index = 0;
  // The sequence uses the capacity stored above rather than a fresh read.
  out.tagResult = device.ReadInsideTag(session.Handle(), host.detectedCapacity, index);
  out.index = index;
  if (out.tagResult != device::kTagIdentified) {
    host.ShowResultState(kResultNotBrevan);
    out.outcome = DetectionOutcome::kTagFailed;
    return false;
  }
  // Indexes 18 to 20 count as the second brand and show QJ; any other identified index shows
  // Brevan.
  const bool second = device::IsSecondBrandIndex(index);
  host.ShowResultState(second ? kResultQj : kResultBrevan);
  out.outcome = second ? DetectionOutcome::kSecondBrand : DetectionOutcome::kBrevanController;
  return true;
}

}  // namespace brevan::detection
