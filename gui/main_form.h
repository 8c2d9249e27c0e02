// The main window: the hidden host of the tool. It owns the detection cycle's shared state and
// its service thread, runs the detection steps on the main thread, holds the tray icon, the
// global Escape key (taken only while a verdict is shown) and the auto-detect timer, and never
// shows itself unless a technician asks for the engineering view, or the desktop has no tray.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "detection/detect_shared.h"
#include "detection/detection_cycle.h"
#include "detection/detection_host.h"
#include "device/mp_process_ctrl_sys.h"
#include "gui/global_hot_key.h"
#include "gui/pass_sound.h"
#include "gui/qt_main_loop.h"
#include "gui/start_up.h"
#include "gui/tray_icon.h"
#include "gui/widget_memo.h"
#include "platform/device_event.h"
#include "platform/string_list.h"

namespace Ui {
class TnyxMainForm;
}
class QMenu;
class QScrollArea;

namespace brevan::gui {
class CardInfoPage;
class ConsolePage;
class ReadersPage;
class TnyxFormBvLink;
class TnyxInfoForm;
}  // namespace brevan::gui

namespace brevan::gui {

inline constexpr int kHotKeyId = 45887;
inline constexpr const char* kMainCaption = "Brevan_Inside_D020";
inline constexpr const char* kRunningTraceLine = "Brevan Zezida Tool is Running.";

class TnyxMainForm : public QWidget {
  Q_OBJECT

 public:
  // Constructor, then FormCreate.
  explicit TnyxMainForm(StartSettings settings, QWidget* parent = nullptr);
  ~TnyxMainForm() override;

  // The other two windows, created after this one.
  void AttachWindows(gui::TnyxInfoForm* info, gui::TnyxFormBvLink* bvLink);
  // Shows this window with its tabs, for a technician, the table of readers among them.
  void ShowEngineeringView();
  // Shows the last verdict again (a left click on the tray icon); says that no card was checked
  // yet when there is none.
  void ShowLastVerdict();
  // The tray icon's tip: the program's name and what it shows or does now.
  QString TrayTip() const;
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

  // The tray icon: a modify shows GetTrayIconHandle with the caption as its tip. True when the
  // tray accepted the request.
  bool SetTrayIcon(TrayAction action);
  QIcon GetTrayIconHandle() const;

  // Message handlers.
  void OnHotKey(int id);
  // Takes Escape while a verdict is shown and lets it go once none is: the key belongs to every
  // other program on the desktop the rest of the time.
  void HoldEscape(bool hold);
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
  const TrayIcon& Tray() const { return tray_; }
  QMenu* PopupMenu1() const { return popupMenu1_; }
  QAction* Shutdown1() const;
  QAction* EngineeringViewAction() const { return engineeringViewAction_; }
  TrayIcon& Tray() { return tray_; }
  detection::DetectShared* Shared() { return cycle_ ? &cycle_->Shared() : nullptr; }
  platform::StringList* DeviceList() { return cycle_ ? &cycle_->DeviceList() : nullptr; }
  gui::CardInfoPage& CardPage() { return *cardPage_; }
  gui::ConsolePage& ConsolePage() { return *consolePage_; }
  const std::string& FilesFolder() const { return filesFolder_; }
  // The table of readers; null until the engineering view is shown.
  gui::ReadersPage* ReadersPage() { return readersPage_; }
  GlobalHotKey& HotKey() { return hotKey_; }
  std::uint8_t hubRestartFlag() const { return hubRestartFlag_; }
  bool ServiceRunning() const { return cycle_ && cycle_->Started() && !serviceStopped_; }
  void SetPassSound(std::unique_ptr<PassSound> sound) { passSound_ = std::move(sound); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SoundStep();
  QString PassSoundFile() const;
  void StopService();
  void RequestEnd();
  void BringForward();
  void DesignedState();
  void KeepInTaskBar();
  void FitToScreen();

  std::unique_ptr<Ui::TnyxMainForm> ui_;
  StartUp startUp_;
  device::MpProcessCtrlSys device_;
  detection::DetectionHost detection_;
  std::string programFolder_;
  // Where the console's files and the information window's log go, without a trailing separator.
  std::string filesFolder_;
  std::uint8_t hubRestartFlag_ = 1;
  int tickCount_ = 0;
  bool engineering_ = false;
  bool endRequested_ = false;
  bool neverShow_ = false;
  bool closed_ = false;
  detection::ResultState lastShownState_ = detection::kResultHidden;
  detection::ResultState lastVerdict_ = detection::kResultHidden;  // 0, 1 or 3 once one was shown
  detection::ResultState trayState_ = detection::kResultHidden;    // what the tray's tip says

  WidgetMemo memo1_;
  QtMainLoop mainLoop_;
  // The detection cycle (its lock, its list and its service thread) from FormCreate to FormClose.
  std::unique_ptr<detection::DetectionCycle> cycle_;
  bool serviceStopped_ = false;
  std::unique_ptr<PassSound> passSound_;
  GlobalHotKey hotKey_;
  QTimer timerAuto_;
  QMenu* popupMenu1_;                         // owned by this window
  QAction* engineeringViewAction_ = nullptr;  // owned by this window
  QScrollArea* scrollArea_ = nullptr;         // owned by this window, made for the engineering view
  TrayIcon tray_;
  gui::CardInfoPage* cardPage_ = nullptr;    // owned by TabSheet3
  gui::ConsolePage* consolePage_ = nullptr;  // owned by TabSheet2
  gui::ReadersPage* readersPage_ = nullptr;  // owned by PageControl1, engineering view only
  QPointer<gui::TnyxInfoForm> infoForm_;
  QPointer<gui::TnyxFormBvLink> bvLinkForm_;
};

}  // namespace brevan::gui
