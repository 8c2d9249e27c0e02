#include "console/console_controller.h"

#include <climits>

#include "console/device_scan.h"
#include "console/job_setup.h"

namespace brevan::console {

ConsoleController::ConsoleController(platform::Memo& memo, platform::MainLoop& mainLoop)
    : memo_(memo), mainLoop_(mainLoop), self_(std::make_shared<ConsoleController*>(this)) {}

ConsoleController::~ConsoleController() {
  self_.reset();
  if (!worker_) return;
  worker_->Terminate();
  // A worker waiting for the main thread to take its job is let go: the job sees the request
  // to end and does nothing.
  while (!worker_->Ended()) mainLoop_.ProcessEventsFor(commandThread::kPollMilliseconds);
  worker_.reset();
}

void ConsoleController::Changed() {
  if (listener_) listener_();
}

std::vector<std::string> ConsoleController::ScanDevices(bool normalReader) {
  items_ = console::ScanDevices(normalReader, &memo_);
  return items_;
}

bool ConsoleController::Connect(const std::string& deviceText, bool normalReader) {
  if (items_.empty() || worker_) return false;
  DriveTarget target;
  target.byName = normalReader;
  if (normalReader) {
    target.name = deviceText;
  } else if (const auto number = PhysicalDriveOf(deviceText)) {
    target.number = *number;
  } else {
    // Checked before anything changes, so the console stays disconnected and usable.
    memo_.AppendLine("\"" + deviceText +
                     "\" names no physical drive; the console is not "
                     "connected.");
    return false;
  }
  view_.connectCaption = "Disconnect";
  commandThread::Hooks hooks;
  // The worker runs its result step while the controller waits for it or joins it, so the
  // controller is alive then.
  hooks.onResult = [this](const ResultStep& step) { OnResult(step); };
  // The data set-up may have replaced the buffer since Execute: the job uses the one there is.
  hooks.beforeJob = [this](ConsoleJob& job) { BindBuffer(job, buffer_); };
  hooks.onOpenFailed = [self = std::weak_ptr<ConsoleController*>(self_)] {
    if (auto alive = self.lock()) (*alive)->OnWorkerLost();
  };
  worker_ = std::make_unique<commandThread>(
      flags_, mainLoop_,
      JobEnvironment{&memo_, progress_, &flags_.consoleRunFlag, clock_, filesFolder_}, target,
      std::move(hooks));
  worker_->Resume();
  view_.groupsEnabled = true;
  view_.deviceControlsEnabled = false;
  view_.executeEnabled = true;
  return true;
}

void ConsoleController::ShowDisconnected() {
  view_.connectCaption = "Connect";
  view_.groupsEnabled = false;
  view_.deviceControlsEnabled = true;
  view_.executeEnabled = false;
}

void ConsoleController::OnWorkerLost() {
  // Only a worker that ended without its drive; a notice from an earlier worker finds nothing.
  if (!worker_ || !worker_->Ended() || worker_->DriveOpen()) return;
  worker_.reset();
  flags_.consoleJobRequested = false;
  memo_.AppendLine("The device could not be opened; the console is disconnected.");
  ShowDisconnected();
  Changed();
}

DisconnectResult ConsoleController::Disconnect() {
  if (!worker_) return DisconnectResult::kNotConnected;
  if (worker_->Ended() && !worker_->DriveOpen()) {
    OnWorkerLost();
    return DisconnectResult::kDisconnected;
  }
  // A job handed over but not yet taken counts as running: ending the worker would drop it.
  if (!flags_.consoleWorkerIdle || flags_.consoleJobRequested) {
    return DisconnectResult::kStillRunning;
  }
  worker_->Terminate();
  worker_.reset();  // an idle worker ends at once, closing its drive
  ShowDisconnected();
  return DisconnectResult::kDisconnected;
}

bool ConsoleController::Execute(const ConsoleSettings& settings) {
  if (ending_) return false;
  flags_.consoleRunFlag = true;
  if (!worker_) {
    flags_.consoleJobRequested = false;
    return false;
  }
  if (worker_->Ended()) {
    OnWorkerLost();
    return false;
  }
  if (flags_.consoleJobRequested || !view_.executeEnabled) return false;
  // Only the jobs that move the console buffer depend on its size: Read Capacity, Inquiry,
  // Request Sense and the two tests bring their own areas.
  const int index = settings.commandIndex;
  const bool movesBuffer = index == kCdbDefine || index == kRead || index == kWrite;
  const std::uint64_t size = settings.TransferSize();
  if (movesBuffer && size > UINT32_MAX) {
    memo_.AppendLine("A transfer of " + std::to_string(size) +
                     " bytes is more than one job can move; nothing was sent.");
    return false;
  }
  if (movesBuffer && settings.data == DataChoice::kIn) {
    if (!buffer_.Allocate(size)) {
      memo_.AppendLine("Cannot set aside " + std::to_string(size) +
                       " bytes for the data; nothing was sent.");
      return false;
    }
  } else if (movesBuffer && settings.data == DataChoice::kOut && !settings.writeByFile) {
    if (!BuildPattern(settings)) return false;
  }
  view_.executeEnabled = false;

  ConsoleJob& job = worker_->Job();
  job.cdb = settings.cdb;
  SetUpJob(job, settings.commandIndex, buffer_);
  job.saveToBin = settings.saveToBin;
  job.normalReader = settings.normalReader;
  job.timeout = static_cast<std::uint8_t>(settings.timeoutSeconds % 256);
  job.repeatCount = settings.repeatCount;
  const auto sectorBytes = static_cast<std::uint32_t>(std::uint64_t{settings.sectorLength} * 512);
  switch (settings.commandIndex) {
    case kRead:
    case kWrite:
      job.address = settings.cardAddress;
      job.length = sectorBytes;
      break;
    case kCopyFile:
    case kWrcTest:
      job.length = sectorBytes;
      break;
    case kCdbDefine:
      job.length = settings.dataLength;
      job.direction = job.length == 0                     ? device::kNoData
                      : settings.data == DataChoice::kIn  ? device::kDataIn
                      : settings.data == DataChoice::kOut ? device::kDataOut
                                                          : device::kNoData;
      break;
    default:
      break;  // 1, 4, 5: length, address and direction stay as they were
  }
  flags_.consoleJobRequested = true;
  return true;
}

void ConsoleController::OnResult(const ResultStep& step) {
  if (step.capacityShown) {
    view_.sizeText = step.sizeText;
    view_.sizeCaption = step.sizeCaption;
    view_.addressingUnit = step.addressingUnit;
  }
  view_.executeEnabled = step.executeEnabled;
  Changed();
}

bool ConsoleController::BuildPattern(const ConsoleSettings& settings) {
  const std::uint64_t size = settings.TransferSize();
  if (size <= UINT32_MAX && SetUpPatternBuffer(buffer_, size, settings.patternIndex)) {
    return true;
  }
  memo_.AppendLine("Cannot set aside " + std::to_string(size) +
                   " bytes for the pattern; nothing was sent.");
  return false;
}

FileLoad ConsoleController::LoadFile(ConsoleSettings& settings, const std::string& chosenName) {
  FileLoad load = LoadFileIntoBuffer(buffer_, chosenName, settings.mCode, &memo_);
  settings.filePath = load.path;
  const std::size_t size = load.loaded ? load.bufferSize : 0;
  if (settings.commandIndex == kCdbDefine) {
    settings.dataLength = static_cast<std::uint32_t>(size);
  } else {
    settings.sectorLength = static_cast<std::uint32_t>(size / 512);
  }
  settings.writeByFile = !settings.filePath.empty();
  if (!settings.writeByFile) BuildPattern(settings);
  if (settings.mCode) settings.cardAddress = std::stoull(kCodeImageAddress, nullptr, 16);
  return load;
}

}  // namespace brevan::console
