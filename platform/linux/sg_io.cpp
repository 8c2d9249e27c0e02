/*
 * Fills an sg_io_hdr from a ScsiRequest and issues SG_IO. The raw statuses go to
 * TranslateSgResult, and the sense bytes are then copied into the outcome it returns.
 */
#include "platform/linux/sg_io.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/linux/sg_outcome.h"

namespace brevan::platform::linux_os {

ScsiOutcome SendSgIo(int fd, const ScsiRequest& request) {
  std::uint8_t sense[kSenseAreaSize] = {};
  std::uint8_t cdb[16];
  std::copy(request.cdb.begin(), request.cdb.end(), cdb);
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  // A direction without a buffer moves nothing.
  const bool hasData = request.direction != DataDirection::kNone && request.buffer;
  io.dxfer_direction = !hasData                                  ? SG_DXFER_NONE
                       : request.direction == DataDirection::kIn ? SG_DXFER_FROM_DEV
                                                                 : SG_DXFER_TO_DEV;
  // A length outside 6..16 is forced into range: 20 becomes 16 and 0 becomes 6.
  io.cmd_len = std::clamp<std::uint8_t>(request.cdbLength, 6, 16);
  io.cmdp = cdb;
  // The kernel writes no more sense bytes than this into the local area.
  io.mx_sb_len = std::min<std::uint8_t>(request.senseWanted, kSenseAreaSize);
  io.sbp = sense;
  io.dxfer_len = hasData ? request.length : 0;
  io.dxferp = hasData ? request.buffer : nullptr;
  // Seconds become milliseconds, so 5 gives 5000. A value whose product would overflow is clamped
  // to UINT_MAX.
  io.timeout = request.timeoutSeconds > UINT_MAX / 1000 ? UINT_MAX : request.timeoutSeconds * 1000;

  SgResult result;
  result.ioctlResult = ::ioctl(fd, SG_IO, &io);
  result.err = result.ioctlResult < 0 ? errno : 0;
  result.status = io.status;
  result.hostStatus = io.host_status;
  result.driverStatus = io.driver_status;
  result.senseWritten = io.sb_len_wr;
  result.residual = io.resid;
  result.requested = io.dxfer_len;
  ScsiOutcome out = TranslateSgResult(result);
  // No more is copied than the local area holds, whatever length the translation reports.
  std::copy_n(sense, std::min<std::size_t>(out.senseLength, kSenseAreaSize), out.sense.begin());
  return out;
}

}  // namespace brevan::platform::linux_os
