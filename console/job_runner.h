// The console's job handler: runs one console job of any command index on the device object and
// drive of the worker, and the result step that reports it. Both run on the main thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/console_job.h"
#include "console/job_environment.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/scsi_request.h"
#include "platform/zeroed_block.h"

namespace brevan::console {

// What the result step leaves for the page besides its memo line.
struct ResultStep {
  bool capacityShown = false;          // a Read Capacity job ran: show the two texts below
  std::string sizeText;                // nyxEdDpSize: the last block number in hex, or empty
  std::string sizeCaption;             // nyxLbSize: "Capacity: " and the size text, or "Capacity:"
  std::uint32_t addressingUnit = 512;  // of the card the last Read Capacity job found
  bool executeEnabled = true;          // always: the next job may be started
};

class JobRunner {
 public:
  // The device object is the worker's own; its memo should be the environment's memo.
  JobRunner(device::MpProcessCtrlSys& device, JobEnvironment environment);

  // Clears the job's results and, when the job is pending, runs the job of its command index.
  void RunJob(ConsoleJob& job, device::DriveHandle handle);
  // Appends the pass or fail line of the job's index and says what the page shows.
  ResultStep RunResultStep(const ConsoleJob& job);

 private:
  void RunIndex(ConsoleJob& job, device::DriveHandle handle);
  void RunCdb(ConsoleJob& job, device::DriveHandle handle);
  void RunReadCapacity(ConsoleJob& job, device::DriveHandle handle);
  void RunTransfer(ConsoleJob& job, device::DriveHandle handle, bool write);
  void RunInquiry(ConsoleJob& job, device::DriveHandle handle);
  void RunCopyList(ConsoleJob& job, device::DriveHandle handle);
  void RunFill(ConsoleJob& job, device::DriveHandle handle);

  // False, with a line naming both lengths, when `length` bytes do not fit the console buffer.
  bool BufferHolds(ConsoleJob& job, std::uint64_t length, const std::string& what);
  // The data guard: false, with its one line, when no data may go to the drive.
  bool MayOverwrite(ConsoleJob& job, device::DriveHandle handle);
  // The data guard for the job's command block, by what it does and whether it sends data.
  bool MaySend(ConsoleJob& job, device::DriveHandle handle);
  // Logs the guard's line and marks the job refused.
  void Refuse(ConsoleJob& job, const std::string& line);
  // False once "Stop" cleared the run flag; marks the job stopped.
  bool GoOn(ConsoleJob& job);
  // Writes a file of the job into the files folder; a failure marks the job.
  void WriteDump(ConsoleJob& job, const std::uint8_t* data, std::size_t length,
                 const std::string& name);
  // `name` in the files folder (a full path; an absolute name stays as it is).
  std::string FilePath(const std::string& name) const;
  void Line(const std::string& text);
  void Progress(double percent, const std::vector<std::string>& lines);
  std::uint64_t Now() const;

  device::MpProcessCtrlSys& device_;
  JobEnvironment env_;
  // The worker's 64 KiB transfer area, page-aligned so that the device moves the data in and
  // out of it directly.
  platform::ZeroedBlock area_ = platform::ZeroedBlock::Required(platform::kMaxTransferBytes);
  std::span<std::uint8_t> transfer_{area_.Data(), area_.Size()};
};

// The capacity caption (`nyxLbSize`) a Read Capacity job shows for a last block number; the
// widest is that of the largest card a capacity can name (0xFFFFFFFF).
std::string CapacityCaption(std::uint32_t lastLba);

// The copy-list and fill source: 128 sectors of 512 bytes, sector k filled with the byte k.
void FillSourcePattern(std::uint8_t* chunk);

}  // namespace brevan::console
