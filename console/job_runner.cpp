// The job handler's dispatch, its shared checks, and the short jobs: command block, capacity,
// inquiry, request sense. The result step.
#include "console/job_runner.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "console/card_addressing.h"
#include "console/cdb_editor.h"
#include "device/data_out_guard.h"
#include "platform/printable_text.h"
#include "platform/trace.h"

namespace brevan::console {
namespace {

constexpr int kSensesAfterCommand = 3;

// Ends the data guard's hold on a drive when it goes out of scope.
struct DataOutHoldEnd {
  explicit DataOutHoldEnd(device::DriveHandle drive) : handle(drive) {}
  DataOutHoldEnd(const DataOutHoldEnd&) = delete;
  DataOutHoldEnd& operator=(const DataOutHoldEnd&) = delete;
  ~DataOutHoldEnd() { device::EndDataOut(handle); }
  device::DriveHandle handle;
};

// The jobs whose result step ends in a pass or fail line, and the result it reports.
struct ResultLine {
  int index;
  const char* mode;
  bool ConsoleJob::*pass;
};
constexpr ResultLine kResultLines[] = {
    {kCdbDefine, "CDB", &ConsoleJob::commandResult},
    {kRead, "Read", &ConsoleJob::readResult},
    {kWrite, "Write", &ConsoleJob::writeResult},
};

// A blank-padded text field of the INQUIRY data, without its padding, printable.
std::string InquiryField(const std::uint8_t* data, std::size_t offset, std::size_t length) {
  std::string text(reinterpret_cast<const char*>(data + offset), length);
  const auto end = text.find_last_not_of(std::string(" \0", 2));
  text.resize(end == std::string::npos ? 0 : end + 1);
  return platform::PrintableAscii(text);
}

// A preset's list text with its runs of blanks made single, for a trace line.
std::string CollapsedBlanks(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  }
  return out;
}

}  // namespace

std::string CapacityCaption(std::uint32_t lastLba) {
  return "Capacity: " + device::CommonFunction::CapacityText(lastLba);
}

void FillSourcePattern(std::uint8_t* chunk) {
  for (std::uint32_t k = 0; k < kChunkSectors; ++k) {
    std::memset(chunk + std::size_t{k} * kSectorBytes, static_cast<int>(k), kSectorBytes);
  }
}

JobRunner::JobRunner(device::MpProcessCtrlSys& device, JobEnvironment environment)
    : device_(device), env_(std::move(environment)) {}

void JobRunner::Line(const std::string& text) {
  if (env_.memo) env_.memo->AppendLine(text);
}

void JobRunner::Progress(double percent, const std::vector<std::string>& lines) {
  if (env_.progress) env_.progress->OnProgress(percent, lines);
}

std::uint64_t JobRunner::Now() const {
  if (env_.clock) return env_.clock();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

bool JobRunner::GoOn(ConsoleJob& job) {
  if (!env_.runFlag || env_.runFlag->load()) return true;
  job.stopped = true;
  job.failed = true;
  return false;
}

bool JobRunner::BufferHolds(ConsoleJob& job, std::uint64_t length, const std::string& what) {
  if (length <= job.bufferSize && (length == 0 || job.buffer)) return true;
  // Reading or writing past the end of a loaded file's buffer would reach other memory.
  Line(what + " of " + std::to_string(length) + " bytes is longer than the data buffer of " +
       std::to_string(job.bufferSize) + " bytes; nothing was sent.");
  job.failed = true;
  job.badInput = true;
  return false;
}

bool JobRunner::MayOverwrite(ConsoleJob& job, device::DriveHandle handle) {
  std::string line;
  if (device::DataOutAllowed(handle, &line)) return true;
  Refuse(job, line);
  return false;
}

bool JobRunner::MaySend(ConsoleJob& job, device::DriveHandle handle) {
  std::string line;
  if (device::CommandAllowed(handle, job.cdb.data(), job.direction, job.length, &line)) {
    return true;
  }
  Refuse(job, line);
  return false;
}

void JobRunner::Refuse(ConsoleJob& job, const std::string& line) {
  device_.Log(line, true);
  job.refused = true;
  job.failed = true;
}

std::string JobRunner::FilePath(const std::string& name) const {
  std::error_code ec;
  const std::filesystem::path folder = env_.filesFolder.empty()
                                           ? std::filesystem::current_path(ec)
                                           : std::filesystem::path(env_.filesFolder);
  return (folder / name).string();
}

void JobRunner::WriteDump(ConsoleJob& job, const std::uint8_t* data, std::size_t length,
                          const std::string& name) {
  // The device object names the full path on the memo, and a file it could not write whole is
  // gone: the job did not leave what it was asked for.
  if (!device_.WriteBinFile(data, length, FilePath(name), false)) {
    job.fileFailed = true;
    job.failed = true;
    return;
  }
  for (const std::string& written : job.filesWritten) {
    if (written == name) return;
  }
  job.filesWritten.push_back(name);
}

void JobRunner::RunJob(ConsoleJob& job, device::DriveHandle handle) {
  job.ClearResults();
  if (!job.pending) return;
  // A hold the data guard took lasts for this job: the drive stays open between jobs, and the
  // disk is the user's again (to mount, say) as soon as the job has ended.
  const DataOutHoldEnd holdEnd{handle};
  // Each job's start and end go to the trace, so a long one can be followed from outside.
  const auto& presets = StandardPresets();
  const std::string name =
      job.commandIndex >= 0 && job.commandIndex < static_cast<int>(presets.size())
          ? CollapsedBlanks(presets[static_cast<std::size_t>(job.commandIndex)].item)
          : "no command";
  platform::SendTrace("Console job: " + name + " started");
  RunIndex(job, handle);
  platform::SendTrace("Console job: " + name +
                      (job.stopped  ? " ended: stopped"
                       : job.failed ? " ended: failed"
                                    : " ended"));
}

void JobRunner::RunIndex(ConsoleJob& job, device::DriveHandle handle) {
  switch (job.commandIndex) {
    case kCdbDefine:
      RunCdb(job, handle);
      break;
    case kReadCapacity:
      RunReadCapacity(job, handle);
      break;
    case kRead:
      RunTransfer(job, handle, false);
      break;
    case kWrite:
      RunTransfer(job, handle, true);
      break;
    case kInquiry:
      RunInquiry(job, handle);
      break;
    case kRequestSense:
      job.commandResult = device_.RequestSense(handle) != nullptr;
      job.failed = !job.commandResult;
      break;
    case kCopyFile:
      RunCopyList(job, handle);
      break;
    case kWrcTest:
      RunFill(job, handle);
      break;
    default:
      break;  // no item selected: nothing to do but re-enable Execute
  }
}

void JobRunner::RunCdb(ConsoleJob& job, device::DriveHandle handle) {
  // The dump is written from the buffer whatever the direction, so the length must fit it.
  if (!BufferHolds(job, job.length, "The command's data length")) return;
  if (!MaySend(job, handle)) return;
  if (!device_.AccessByCdb(handle, job.cdb.data(), job.buffer, job.length, job.direction,
                           job.timeout)) {
    job.failed = true;
    return;
  }
  WriteDump(job, job.buffer, job.length, "CDB_Data.bin");
  job.commandResult = true;
  for (int i = 0; i < kSensesAfterCommand; ++i) device_.RequestSense(handle);
}

void JobRunner::RunReadCapacity(ConsoleJob& job, device::DriveHandle handle) {
  for (int i = 0; i < kSensesAfterCommand; ++i) device_.RequestSense(handle);
  // A failure leaves both outputs 0: Read and Write then refuse until a capacity is known.
  if (!device_.ReadCapacity(handle, job.capacity, job.blockSize)) job.failed = true;
}

void JobRunner::RunInquiry(ConsoleJob& job, device::DriveHandle handle) {
  // The preset's own block asks for no data (allocation length 0), and a job that sent nothing
  // would read as a passed command. The device layer's INQUIRY is what the device scan sends:
  // it changes nothing on the device and shows whether the device answers, with the
  // pass-through status lines when it does not.
  job.commandResult = device_.InquiryIdentity(handle, job.identity);
  job.failed = !job.commandResult;
  // What the technician sends it for: who the device says it is (device text, made printable).
  if (job.commandResult) {
    const std::uint8_t* data = device_.ReplyBuffer();
    Line("Vendor : " + InquiryField(data, 8, 8));
    Line("Product : " + InquiryField(data, 16, 16));
  }
}

ResultStep JobRunner::RunResultStep(const ConsoleJob& job) {
  ResultStep step;
  if (job.pending && job.commandIndex == kReadCapacity) {
    step.capacityShown = true;
    step.addressingUnit = job.capacity != 0 ? device_.AddressingUnit() : 512;
    if (job.capacity != 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(job.capacity));
      step.sizeText = text;
      step.sizeCaption = CapacityCaption(job.capacity);
    } else {
      step.sizeCaption = "Capacity:";
    }
  }
  for (const ResultLine& result : kResultLines) {
    if (job.pending && job.commandIndex == result.index) {
      Line(std::string(result.mode) + (job.*result.pass ? " mode Pass." : " mode Fail."));
    }
  }
  step.executeEnabled = true;
  return step;
}

}  // namespace brevan::console
