// The main window: the hidden host of the tool. It owns the detection cycle's shared state and
// its service thread, runs the detection steps on the main thread, holds the tray icon, the
// global Escape key and the auto-detect timer, and never shows itself unless a technician asks
// for the engineering view.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detection/detect_shared.h"
#include "detection/detection_host.h"
#include "device/mp_process_ctrl_sys.h"
#include "gui/global_hot_key.h"
#include "gui/pass_sound.h"
#include "gui/qt_main_loop.h"
#include "gui/single_instance.h"
#include "gui/widget_memo.h"
#include "platform/device_event.h"
#include "platform/string_list.h"

namespace Ui {
class TnyxMainForm;
}
class QMenu;

namespace brevan::detection {
class nyxThreadCtrlService;
}

namespace brevan::gui {
class CardInfoPage;
class TnyxFormBvLink;
class TnyxInfoForm;
}  // namespace brevan::gui

namespace brevan::gui {

inline constexpr int kHotKeyId = 45887;
inline constexpr const char* kMainCaption = "Brevan_Inside_D020";
inline constexpr const char* kRunningTraceLine = "Brevan Zezida Tool is Running.";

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

class TnyxMainForm : public QWidget {
  Q_OBJECT

 public:
  // Constructor, then FormCreate.
  explicit TnyxMainForm(StartSettings settings, QWidget* parent = nullptr);
  ~TnyxMainForm() override;

  // The other two windows, created after this one.
  void AttachWindows(gui::TnyxInfoForm* info, gui::TnyxFormBvLink* bvLink);
  // Shows this window with its tabs, for a technician.
  void ShowEngineeringView();
  // Whether start-up handed over (to the temporary copy or a running instance) and asked the
  // application to end; the window is then never shown.
  bool EndRequested() const { return endRequested_; }

  // The detection fields the steps hand to each other, shown in this window's fields.
  detection::DetectionHost& Detection() { return detection_; }
  // Shows the result state in the result window (the one call of the detection host).
  void ShowResultState(detection::ResultState state);
  // Shows the detection fields in this window (the drive in upper case; the name itself stays).
  void ShowDetectionFields();

  // Lifecycle.
  void FormCreate();
  void FormClose();
  void FormDestroy();
  void CheckSingleInstance();

  // Tray icon: action 0 add, 1 modify (icon and tip), 2 delete. True when accepted.
  bool SetTrayIcon(int action);
  QIcon GetTrayIconHandle() const;

  // Message handlers.
  void OnHotKey(int id);
  void OnDeviceChange(const platform::DeviceEvent& event);
  void TimerAutoTimer();

  // Control handlers.
  void CheckBox2Click();
  void RadioButton1Click();
  void RadioButton2Click();
  void Button4Click();
  void Shutdown1Click();
  void Memo1DblClick();
  void Button3Click();
  void BtnExitClick();

  // For the entry and for tests.
  Ui::TnyxMainForm& ui() { return *ui_; }
  QTimer& TimerAuto() { return timerAuto_; }
  int tickCount() const { return tickCount_; }
  bool TrayIconPresent() const { return trayPresent_; }
  QSystemTrayIcon& TrayIcon() { return trayIcon_; }
  QMenu* PopupMenu1() const { return popupMenu1_; }
  QAction* Shutdown1() const;
  detection::DetectShared* Shared() { return detectShared_.get(); }
  platform::StringList* DeviceList() { return deviceList_.get(); }
  gui::CardInfoPage& CardPage() { return *cardPage_; }
  GlobalHotKey& HotKey() { return hotKey_; }
  QtMainLoop& MainLoop() { return mainLoop_; }
  const std::string& sysFolder() const { return sysFolder_; }
  const std::string& programFolder() const { return programFolder_; }
  std::uint8_t hubRestartFlag() const { return hubRestartFlag_; }
  bool ServiceRunning() const { return service_ != nullptr && !serviceStopped_; }
  void SetPassSound(std::unique_ptr<PassSound> sound) { passSound_ = std::move(sound); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SoundStep();
  void StopService();
  void RequestEnd();
  void BringForward();
  void DesignedState();

  StartSettings settings_;
  std::unique_ptr<Ui::TnyxMainForm> ui_;
  std::string sysFolder_;
  bool sysFolderIsOurs_ = false;
  device::MpProcessCtrlSys device_;
  detection::DetectionHost detection_;
  std::string programFolder_;
  std::uint8_t hubRestartFlag_ = 1;
  int tickCount_ = 0;
  bool engineering_ = false;
  bool endRequested_ = false;
  bool neverShow_ = false;
  bool closed_ = false;
  detection::ResultState lastShownState_ = detection::kResultHidden;

  WidgetMemo memo1_;
  QtMainLoop mainLoop_;
  std::unique_ptr<detection::DetectShared> detectShared_;
  std::unique_ptr<platform::StringList> deviceList_;
  std::unique_ptr<detection::nyxThreadCtrlService> service_;
  bool serviceStopped_ = false;
  std::unique_ptr<PassSound> passSound_;
  std::unique_ptr<SingleInstance> instance_;
  GlobalHotKey hotKey_;
  QTimer timerAuto_;
  QSystemTrayIcon trayIcon_;
  bool trayPresent_ = false;
  QMenu* popupMenu1_ = nullptr;            // owned by this window
  gui::CardInfoPage* cardPage_ = nullptr;  // owned by TabSheet3
  QPointer<gui::TnyxInfoForm> infoForm_;
  QPointer<gui::TnyxFormBvLink> bvLinkForm_;
};

}  // namespace brevan::gui
