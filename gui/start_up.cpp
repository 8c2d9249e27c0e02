#include "gui/start_up.h"

#include "gui/lasting_folder.h"
#include "platform/temp_folder.h"
#include "platform/trace.h"
#include "shell/hfunction.h"
#include "shell/prepare_temp_copy.h"

namespace brevan::gui {

StartUp::StartUp(StartSettings settings, std::function<void()> requestEnd,
                 std::function<void(const std::string&, const std::string&)> showError)
    : settings_(std::move(settings)),
      requestEnd_(std::move(requestEnd)),
      showError_(std::move(showError)) {}

StartUp::~StartUp() = default;

void StartUp::PrepareTempCopy() {
  if (!settings_.deploy) {
    sysFolder_ = settings_.sysFolder;
    sysFolderIsOurs_ = !sysFolder_.empty() && platform::IsOwnFolder(sysFolder_);
    return;
  }
  // A working copy started below runs in the working folder: it is told where the user started.
  RecordStartFolder();
  // The copy takes the lock when it starts: this start lets go of it just before, and takes it
  // again should the copy not run after all.
  bool released = false;
  const shell::TempCopyResult copy = shell::PrepareTempCopy(
      {settings_.programPath, settings_.options, requestEnd_, showError_, [this, &released] {
         released = instance_ != nullptr;
         instance_.reset();
       }});
  sysFolder_ = copy.sysFolder;
  sysFolderIsOurs_ = copy.sysFolderIsOurs;
  if (released && copy.outcome != shell::TempCopyOutcome::kCopyStarted) {
    CheckSingleInstance(lockName_);
  }
}

std::uint8_t StartUp::HubRestartFlag() const {
  return shell::HubRestartFlagFor(shell::GetOsVersionName());
}

LockOutcome StartUp::CheckSingleInstance(const QString& name) {
  lockName_ = name;
  const QString override = qEnvironmentVariable("BREVAN_INSTANCE_NAME");
  instance_ = std::make_unique<SingleInstance>(override.isEmpty() ? name : override);
  const LockOutcome outcome = instance_->TryLock();
  switch (outcome) {
    case LockOutcome::kHolding:
      break;
    case LockOutcome::kHeldByInstance:
      instance_->ActivateRunning();
      instance_.reset();
      break;
    case LockOutcome::kUnavailable:
      platform::SendTrace("single-instance lock not taken (" +
                          instance_->LockError().toStdString() + "): running without it");
      instance_.reset();
      break;
  }
  return outcome;
}

SingleInstance* StartUp::Instance() const {
  return instance_.get();
}

}  // namespace brevan::gui
