// The start-up steps of the desktop program that are not the main window's own: the temporary
// working copy (and with it the folder of the unpacked pass sound and hub-restart program), the
// hub-restart flag from the system's name, and the single-instance lock. The main window runs
// them at their places in its FormCreate and acts on what they report.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/single_instance.h"

namespace brevan::gui {

// What start-up is told by the entry (and by tests, which leave out the parts that touch the
// world outside the process).
struct StartSettings {
  std::string programPath;           // the running program file, absolute
  std::vector<std::string> options;  // argv[1] on, handed to the temporary copy
  bool deploy = true;                // run the temporary-copy step
  std::string sysFolder;             // without deploy: where pass.wav and restartHub are
  bool startService = true;          // start the control service thread
  bool singleInstance = true;        // take the single-instance lock
  std::uint32_t createPauseMs = 1000;
};

class StartUp {
 public:
  // `requestEnd` asks the application to end once its event loop runs; `showError` shows an
  // error message box (text, caption).
  StartUp(StartSettings settings, std::function<void()> requestEnd,
          std::function<void(const std::string&, const std::string&)> showError);
  ~StartUp();

  const StartSettings& Settings() const { return settings_; }

  // The temporary copy: outside the working folder it rebuilds the working folder, copies the
  // program there, starts the copy and asks the application to end. Run after
  // CheckSingleInstance, and only when no running instance holds the lock: the working folder is
  // that instance's. Sets the sys folder either way (or takes the settings' one
  // when the step is off).
  void PrepareTempCopy();
  const std::string& sysFolder() const { return sysFolder_; }
  // Whether sysFolder is a real folder of this user (programs are started only from there).
  bool sysFolderIsOurs() const { return sysFolderIsOurs_; }

  // 1 unless the system's name contains "Microsoft Windows 7".
  std::uint8_t HubRestartFlag() const;

  // Takes the lock under `name` (BREVAN_INSTANCE_NAME, when set, replaces it so that tests never
  // meet a user's instance). When a running instance holds it, asks that one to come forward.
  // Any other failure is written to the trace and the program runs without the lock.
  LockOutcome CheckSingleInstance(const QString& name);
  // The lock while this process holds it; null otherwise.
  SingleInstance* Instance() const;

 private:
  StartSettings settings_;
  std::function<void()> requestEnd_;
  std::function<void(const std::string&, const std::string&)> showError_;
  std::string sysFolder_;
  bool sysFolderIsOurs_ = false;
  QString lockName_;  // as CheckSingleInstance was given it
  std::unique_ptr<SingleInstance> instance_;
};

}  // namespace brevan::gui
