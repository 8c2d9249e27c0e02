// The engineering console without its window: device set-up and connection, Execute and Stop,
// the data set-up, and the state the page's controls show. A page (or a test) fills a
// ConsoleSettings from its controls, calls these on the main thread, and shows View() again
// whenever the change listener fires. Output goes to the memo given at construction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/command_thread.h"
#include "console/console_buffer.h"
#include "console/console_flags.h"
#include "console/console_settings.h"
#include "console/data_setup.h"
#include "console/job_environment.h"
#include "platform/main_loop.h"
#include "platform/memo.h"

namespace brevan::console {

// What the page's controls show besides the settings.
struct ConsoleView {
  std::string connectCaption = "Connect";    // nyxBtDpConnect: the connection state
  bool deviceControlsEnabled = true;         // scan button, "Normal Reader", device list
  bool groupsEnabled = true;                 // "CDB Setup" and "Data setup"
  bool executeEnabled = false;               // nyxBtDpExe
  std::string sizeText = "0";                // nyxEdDpSize
  std::string sizeCaption = "Capacity  : ";  // nyxLbSize
  // Card-address units a block takes on the card the last Read Capacity job found (512 before
  // one, or on a card up to 2 GiB; 1 above): what the address field is kept a multiple of.
  std::uint32_t addressingUnit = 512;
};

enum class DisconnectResult {
  kDisconnected,
  kStillRunning,  // a job runs or waits: the page shows "Process still running.."
  kNotConnected,
};

class ConsoleController {
 public:
  // The memo is the console's output memo (`nyxMemoDp`); it may be written from the worker
  // thread too. Both must outlive the controller.
  ConsoleController(platform::Memo& memo, platform::MainLoop& mainLoop);
  // Ends the worker. Call it on the main thread, never from inside a running job, while the main
  // loop still runs posted tasks or after it was closed (a worker waiting on it is let go).
  ~ConsoleController();
  ConsoleController(const ConsoleController&) = delete;
  ConsoleController& operator=(const ConsoleController&) = delete;

  // Called on the main thread whenever View() changed by itself: a job ended, or the worker
  // could not open its drive.
  void SetChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }
  // A progress display for long jobs, and the jobs' millisecond timer (tests); both take effect
  // at the next Connect.
  void SetProgressListener(ProgressListener* progress) { progress_ = progress; }
  void SetClock(std::function<std::uint64_t()> clock) { clock_ = std::move(clock); }

  const ConsoleView& View() const { return view_; }
  ConsoleFlags& Flags() { return flags_; }
  ConsoleBuffer& Buffer() { return buffer_; }
  bool Connected() const { return worker_ != nullptr; }
  // The worker while connected (its drive-open flag and whether it has ended), else null.
  const commandThread* Worker() const { return worker_.get(); }
  // True from Execute until the job's result step.
  bool Busy() const { return worker_ && (flags_.consoleJobRequested || !view_.executeEnabled); }

  // "Scan Devcie": clears the memo and returns the device list's items (item 0 is selected).
  std::vector<std::string> ScanDevices(bool normalReader);
  const std::vector<std::string>& DeviceItems() const { return items_; }
  // "Connect" with the list's current text. Does nothing (false) when the last scan found no
  // device or a worker exists; a text that names no physical drive gets a memo line and leaves
  // the console disconnected. On true the page selects "Read Capacity" in the preset list
  // without applying the preset.
  bool Connect(const std::string& deviceText, bool normalReader);
  // "Disconnect": ends an idle worker, which closes its drive.
  DisconnectResult Disconnect();

  // "Execute": hands the settings over as one console job. False (nothing handed over) without
  // a worker, while a job waits, for a worker whose open failed (which disconnects the console
  // with a memo line), or when the transfer's buffer cannot be set up.
  bool Execute(const ConsoleSettings& settings);
  // "Stop": the whole-card fill (and every long job) ends after the chunk in progress.
  void Stop() { flags_.consoleRunFlag = false; }
  // The program is ending: a running job ends as on "Stop", and Execute hands over nothing more.
  void EndJobs() {
    ending_ = true;
    flags_.consoleRunFlag = false;
  }
  bool Ending() const { return ending_; }
  // Where the jobs write their files and look for the copy-list test's list (a full path, or
  // empty: the current directory); takes effect at the next Connect.
  void SetFilesFolder(std::string folder) { filesFolder_ = std::move(folder); }
  const std::string& FilesFolder() const { return filesFolder_; }

  // "Write By Pattern" clicked: the pattern buffer for the settings' transfer size.
  bool BuildPattern(const ConsoleSettings& settings);
  // "Write By File" after the open dialog (an empty name when it was cancelled): loads the file
  // and updates what the page shows: the path, the length field, the mode and, with "mCode",
  // the address.
  FileLoad LoadFile(ConsoleSettings& settings, const std::string& chosenName);

 private:
  void OnResult(const ResultStep& step);
  void OnWorkerLost();
  void ShowDisconnected();
  void Changed();

  platform::Memo& memo_;
  platform::MainLoop& mainLoop_;
  ConsoleFlags flags_;
  ConsoleBuffer buffer_;
  ConsoleView view_;
  std::vector<std::string> items_;
  std::unique_ptr<commandThread> worker_;
  std::function<void()> listener_;
  ProgressListener* progress_ = nullptr;
  std::function<std::uint64_t()> clock_;
  std::string filesFolder_;
  bool ending_ = false;
  // Lets a notice posted by a worker find out that the controller is gone.
  std::shared_ptr<ConsoleController*> self_;
};

}  // namespace brevan::console
