#include "device/card_check.h"

#include "device/common_function.h"
#include "device/empty_reader.h"

namespace brevan::device {

CardCheck CardInfoDrive::Choose(const std::string& drive) {
  CardCheck check;
  if (session_.IsOpen() && !session_.Close()) {
    // The handle cannot be closed: it is forgotten rather than closed a second time.
    session_.Release();
    check.outcome = CardCheckOutcome::kCloseFailed;
    return check;
  }
  if (!session_.Open(drive)) {
    // The slot's invalid value is forgotten without a close, as the tab always has.
    session_.Release();
    check.outcome = CardCheckOutcome::kOpenFailed;
    return check;
  }
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  if (!device_.ReadCapacity(session_.Handle(), lastLba, blockLength)) {
    check.outcome = CardCheckOutcome::kNoCapacity;
    return check;
  }
  check.lastLba = lastLba;
  if (IsEmptyReaderAnswer(lastLba)) {
    check.outcome = CardCheckOutcome::kEmptyReader;
    return check;
  }
  check.outcome = CardCheckOutcome::kCard;
  check.capacityText = CommonFunction::CapacityText(lastLba);
  return check;
}

void CardInfoDrive::Close() {
  if (session_.IsOpen()) session_.Close();
  session_.Release();
}

}  // namespace brevan::device
