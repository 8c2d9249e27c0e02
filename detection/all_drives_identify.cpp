/*
 * Identifies every removable drive at once: a short-lived device object lists the drives, then
 * each drive runs IdentifyDrive on its own thread with a host of its own. Verdicts reach the
 * callback one at a time under a shared lock. The function blocks until every thread is joined.
 */
#include "detection/all_drives_identify.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "device/mp_process_ctrl_sys.h"
#include "platform/main_loop.h"
#include "platform/thread_name.h"

namespace brevan::detection {

DriveVerdict IdentifyDrive(HeadlessHost& host, const std::string& drive) {
  DriveVerdict verdict;
  verdict.drive = drive;
  GetBrevanInsideTag(host.fields, drive, &verdict.report);
  verdict.state = host.State();
  verdict.capacityText = host.fields.edAutoCap;
  return verdict;
}

DriveVerdict IdentifyDrive(const std::string& drive) {
  HeadlessHost host;
  return IdentifyDrive(host, drive);
}

int IdentifyAllDrives(const std::function<void(const DriveVerdict& verdict)>& onVerdict,
                      const platform::ThreadPause::Pause& pause) {
  // An empty pause is replaced by a real sleep, so each thread's ThreadPause always has something
  // to call.
  const platform::ThreadPause::Pause threadPause = pause ? pause : [](std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  };
  std::vector<std::string> drives;
  {
    device::MpProcessCtrlSys device;  // no memo: its messages go to the trace only
    device.ListRemovableDrives(drives, device::kEveryRemovableDrive);
  }
  std::mutex reportLock;
  std::vector<std::thread> threads;
  threads.reserve(drives.size());
  auto identify = [&reportLock, &onVerdict, &threadPause](const std::string& drive) {
    const std::string threadName = "Identify " + drive;
    platform::NameCurrentThread(threadName.c_str());
    const platform::ThreadPause ownPause(threadPause);
    const DriveVerdict verdict = IdentifyDrive(drive);
    // The lock covers only the callback; the identification above runs unlocked, so the drives
    // overlap.
    std::lock_guard lock(reportLock);
    if (onVerdict) onVerdict(verdict);
  };
  for (const std::string& drive : drives) {
    try {
      threads.emplace_back(identify, drive);
    } catch (const std::system_error&) {
      // No thread to be had: this drive is identified here, after the others were started.
      identify(drive);
    }
  }
  for (std::thread& thread : threads) thread.join();
  // Counts every drive listed, including one identified inline after its thread could not be
  // created.
  return static_cast<int>(drives.size());
}

}  // namespace brevan::detection
