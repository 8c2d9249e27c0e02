#include "gui/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QThread>
#include <QVBoxLayout>

#include "detection/ctrl_service_thread.h"
#include "detection/device_change.h"
#include "detection/inside_detection.h"
#include "gui/bv_link_form.h"
#include "gui/card_info_page.h"
#include "gui/console_page.h"
#include "gui/info_form.h"
#include "gui/lasting_folder.h"
#include "gui/readers_page.h"
#include "platform/path_text.h"
#include "platform/trace.h"
#include "shell/prepare_temp_copy.h"
#include "shell/temp_folder.h"
#include "ui_main_form.h"

namespace brevan::gui {
namespace {

// cl3DLight of the designed form.
const QColor kFormColour(0xE3, 0xE3, 0xE3);

}  // namespace

TnyxMainForm::TnyxMainForm(StartSettings settings, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TnyxMainForm>()),
      startUp_(
          std::move(settings), [this] { RequestEnd(); },
          [this](const std::string& text, const std::string& caption) {
            QMessageBox::critical(this, QString::fromStdString(caption),
                                  QString::fromStdString(text));
          }),
      mainLoop_(this),
      passSound_(MakeSoundEffectPlayer()),
      popupMenu1_(new QMenu(this)),
      tray_(popupMenu1_) {
  ui_->setupUi(this);
  memo1_.Attach(ui_->Memo1);
  detection_.memo1 = &memo1_;
  detection_.ownDevice = &device_;
  detection_.showResultState = [this](detection::ResultState state) { ShowResultState(state); };
  detection_.showFields = [this] { ShowDetectionFields(); };
  DesignedState();
  platform::SetCurrentMainLoop(&mainLoop_);
  FormCreate();
}

TnyxMainForm::~TnyxMainForm() {
  FormDestroy();
  StopService();
  if (platform::CurrentMainLoop() == &mainLoop_) platform::SetCurrentMainLoop(nullptr);
}

// The form as designed, before any start-up step: borderless, fully transparent, centred,
// the show panel hidden, the console on the second tab and the card page on the third, the tray
// menu and the timer wired.
void TnyxMainForm::DesignedState() {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowOpacity(0.0);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kFormColour);
  setPalette(colours);
  setAutoFillBackground(true);
  ui_->ShowPanel->hide();

  cardPage_ = new gui::CardInfoPage(device_, ui_->TabSheet3);
  // The console fills its tab; it owns its worker.
  consolePage_ = new gui::ConsolePage(ui_->TabSheet2);
  auto* consoleLayout = new QVBoxLayout(ui_->TabSheet2);
  consoleLayout->setContentsMargins(0, 0, 0, 0);
  consoleLayout->addWidget(consolePage_);
  cardPage_->SetInfoWindowShow([this] {
    if (infoForm_) infoForm_->ShowWindow();
  });

  popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
  popupMenu1_->addAction(ui_->Shutdown1);

  timerAuto_.setObjectName(QStringLiteral("TimerAuto"));
  timerAuto_.setInterval(1000);

  connect(ui_->Shutdown1, &QAction::triggered, this, &TnyxMainForm::Shutdown1Click);
  connect(ui_->CheckBox2, &QCheckBox::clicked, this, &TnyxMainForm::CheckBox2Click);
  connect(ui_->RadioButton1, &QRadioButton::clicked, this, &TnyxMainForm::RadioButton1Click);
  connect(ui_->RadioButton2, &QRadioButton::clicked, this, &TnyxMainForm::RadioButton2Click);
  connect(ui_->Button4, &QPushButton::clicked, this, &TnyxMainForm::Button4Click);
  connect(ui_->Button3, &QPushButton::clicked, this, &TnyxMainForm::Button3Click);
  connect(ui_->BtnExit, &QPushButton::clicked, this, &TnyxMainForm::BtnExitClick);
  ui_->Memo1->viewport()->installEventFilter(this);
  connect(&timerAuto_, &QTimer::timeout, this, &TnyxMainForm::TimerAutoTimer);
  connect(&hotKey_, &GlobalHotKey::activated, this, &TnyxMainForm::OnHotKey);
}

void TnyxMainForm::AttachWindows(gui::TnyxInfoForm* info, gui::TnyxFormBvLink* bvLink) {
  infoForm_ = info;
  bvLinkForm_ = bvLink;
  if (info) info->SetFilesFolder(filesFolder_);
  if (bvLink) {
    bvLink->SetCloseImageSettings(
        {startUp_.sysFolder(), startUp_.sysFolderIsOurs(), hubRestartFlag_});
    bvLink->SetEscapeHint(hotKey_.IsRegistered(kHotKeyId));
  }
}

void TnyxMainForm::FormCreate() {
  const StartSettings& settings = startUp_.Settings();
  QThread::msleep(settings.createPauseMs);
  setWindowTitle(QString::fromLatin1(kMainCaption));
  ui_->Image3->move(0, 0);

  startUp_.PrepareTempCopy();
  filesFolder_ =
      !settings.filesFolder.empty()
          ? settings.filesFolder
          : LastingFolder(platform::JoinPath(shell::UserTempFolder(), shell::kWorkingFolderMarker));
  consolePage_->SetFilesFolder(filesFolder_);
  platform::SendTrace("files folder: " + filesFolder_);

  detectShared_ = std::make_unique<detection::DetectShared>();
  deviceList_ = std::make_unique<platform::StringList>();
  deviceList_->Clear();

  for (QWidget* w :
       {static_cast<QWidget*>(ui_->Memo1), static_cast<QWidget*>(ui_->ComboBox1),
        static_cast<QWidget*>(ui_->PnShowBrevan), static_cast<QWidget*>(ui_->PnShowDeviceType),
        static_cast<QWidget*>(ui_->PageControl1), static_cast<QWidget*>(ui_->Button3)}) {
    w->hide();
  }
  ui_->GB1->move(3, 0);
  ui_->ShowPanel->resize(ui_->GB1->width() + 6, ui_->GB1->height() + 6);

  // Refused where the system cannot give the key (on Linux without an X11 connection) or another
  // program holds Escape: Escape then does nothing, and the result window does not offer it.
  if (!hotKey_.Register(kHotKeyId, 0, kVirtualKeyEscape)) {
    platform::SendTrace("Escape not grabbed: the result window hides when the card is taken out");
  }

  detection_.detectedCapacity = 0;
  cardPage_->ResetForStart();
  ui_->PageControl1->setTabVisible(0, true);
  programFolder_ = platform::FolderOf(settings.programPath);
  cardPage_->SetLogFolder(platform::JoinPath(filesFolder_, "Log"));
  ui_->PageControl1->setTabVisible(1, false);
  ui_->PageControl1->setTabVisible(2, false);

  if (settings.startService) {
    service_ = std::make_unique<detection::nyxThreadCtrlService>(true, detection_, *detectShared_,
                                                                 *deviceList_, mainLoop_);
    service_->Resume();
  }

  hubRestartFlag_ = startUp_.HubRestartFlag();

  if (const QString passWav = PassSoundFile(); !passWav.isEmpty()) passSound_->Open(passWav);

  setWindowState(Qt::WindowNoState);
  // The window fits what is left visible: the picture at the top left.
  adjustSize();
  timerAuto_.start();
  // A start that handed over to its working copy must not take the lock: the copy, starting
  // at the same time, would find it held, hand over back and end, leaving nothing running.
  if (settings.singleInstance && !endRequested_) CheckSingleInstance();
}

void TnyxMainForm::CheckSingleInstance() {
  QCoreApplication::setApplicationName(windowTitle());
  switch (startUp_.CheckSingleInstance(windowTitle())) {
    case LockOutcome::kHolding:
      connect(startUp_.Instance(), &SingleInstance::activationRequested, this,
              &TnyxMainForm::BringForward);
      break;
    case LockOutcome::kHeldByInstance:
      neverShow_ = true;
      platform::SendTrace(kRunningTraceLine);
      RequestEnd();
      break;
    case LockOutcome::kUnavailable:
      // Not a sign of another instance: this one runs (start-up traced why it has no lock).
      break;
  }
}

// A second start asked for us: bring forward whatever of ours is on the screen.
void TnyxMainForm::BringForward() {
  QWidget* target = isVisible()                                 ? static_cast<QWidget*>(this)
                    : (bvLinkForm_ && bvLinkForm_->isVisible()) ? bvLinkForm_.data()
                                                                : nullptr;
  if (!target) return;
  if (target->isMinimized()) {
    target->showNormal();
  } else {
    target->raise();
    target->activateWindow();
  }
}

void TnyxMainForm::RequestEnd() {
  endRequested_ = true;
  // Takes effect once the event loop runs; every following start-up step still runs.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TnyxMainForm::ShowEngineeringView() {
  if (neverShow_ || endRequested_) return;
  engineering_ = true;
  setWindowFlags(Qt::Window);
  setWindowOpacity(1.0);
  ui_->ShowPanel->show();
  ui_->PageControl1->show();
  ui_->Memo1->show();
  ui_->ComboBox1->show();
  ui_->Button3->show();
  for (int i = 0; i < ui_->PageControl1->count(); ++i) ui_->PageControl1->setTabVisible(i, true);
  if (!readersPage_ && !closed_) {
    readersPage_ = new gui::ReadersPage(ui_->PageControl1);
    // Its cycles start when the technician first opens the tab.
    ui_->PageControl1->addTab(readersPage_, QStringLiteral("Readers"));
  }
  adjustSize();
  show();
}

void TnyxMainForm::StopService() {
  // The loop closes first: a step the thread is waiting for is dropped, so the join below
  // cannot wait on this very thread.
  mainLoop_.Close();
  if (service_ && !serviceStopped_) {
    service_->Terminate();
    service_->WaitFor();
    serviceStopped_ = true;
  }
}

void TnyxMainForm::FormClose() {
  if (closed_) return;
  closed_ = true;
  // A console job still running (the whole-card fill, a long read) ends after its chunk in
  // progress, as on "Stop"; the worker closes its drive when the page goes.
  consolePage_->EndJobs();
  cardPage_->CloseHeldDrive();
  // The table's cycles end before anything they report into goes.
  if (readersPage_) readersPage_->Stop();
  hotKey_.Unregister(kHotKeyId);
  // The service thread uses the list and the lock: it is stopped and joined before they go.
  StopService();
  deviceList_.reset();
  detectShared_.reset();
  SetTrayIcon(TrayAction::kDelete);
}

void TnyxMainForm::FormDestroy() {
  SetTrayIcon(TrayAction::kDelete);
}

void TnyxMainForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
  // Closing the main window ends the application.
  QCoreApplication::quit();
}

void TnyxMainForm::ShowDetectionFields() {
  ui_->EdAutoDev->setText(QString::fromStdString(detection_.edAutoDev).toUpper());
  ui_->EdAutoCap->setText(QString::fromStdString(detection_.edAutoCap));
  ui_->nyxEdAutoCap->setText(QString::fromStdString(detection_.nyxEdAutoCap));
  // The designed caption stays until identification gives its own.
  if (!detection_.nyxLbAutoCapCaption.empty()) {
    ui_->nyxLbAutoCap->setText(QString::fromStdString(detection_.nyxLbAutoCapCaption));
  }
}

void TnyxMainForm::ShowResultState(detection::ResultState state) {
  if (!bvLinkForm_) return;
  // Each change of what the window shows goes to the trace once (the watch step repeats the
  // hidden state every second while no card is in).
  if (detection::IsResultState(state) && state != lastShownState_) {
    lastShownState_ = state;
    platform::SendTrace(std::string("Result window: ") + detection::ResultStateName(state));
  }
  bvLinkForm_->ApplyResultState(state, [this] { SoundStep(); });
}

// The pass sound in the working folder's sys/, when that folder is ours at this moment and the
// file is there; empty otherwise. A folder someone else owns is never read: they choose what is
// in it.
QString TnyxMainForm::PassSoundFile() const {
  const std::string& sysFolder = startUp_.sysFolder();
  if (sysFolder.empty() || !startUp_.sysFolderIsOurs() || !shell::IsOwnFolder(sysFolder)) {
    return {};
  }
  const QString passWav = QString::fromStdString(sysFolder + "pass.wav");
  return QFileInfo(passWav).isFile() ? passWav : QString();
}

// Plays only when the sound file is there at this moment; a player that start-up could not
// open (the file came later) is opened now rather than asked to play nothing.
void TnyxMainForm::SoundStep() {
  const QString passWav = PassSoundFile();
  if (passWav.isEmpty() || !passSound_) return;
  if (!passSound_->IsOpen()) passSound_->Open(passWav);
  passSound_->Play();
}

void TnyxMainForm::OnDeviceChange(const platform::DeviceEvent& event) {
  if (detectShared_) detection::OnDeviceChange(event, *detectShared_);
  if (readersPage_) readersPage_->OnDeviceChange(event);
}

void TnyxMainForm::OnHotKey(int id) {
  if (id == kHotKeyId && bvLinkForm_) bvLinkForm_->close();
}

void TnyxMainForm::TimerAutoTimer() {
  if (tickCount_ == 2) {
    ui_->CheckBox2->setChecked(true);
    CheckBox2Click();
    ui_->Shutdown1->setText(QStringLiteral("Exit"));
    // The engineering view stays up: a technician asked for it.
    if (!engineering_) hide();
  }
  if (tickCount_ == 5) timerAuto_.stop();
  ++tickCount_;
}

QAction* TnyxMainForm::Shutdown1() const {
  return ui_->Shutdown1;
}

QIcon TnyxMainForm::GetTrayIconHandle() const {
  return QIcon(ui_->RadioButton1->isChecked() ? ui_->Image1->source() : ui_->Image2->source());
}

bool TnyxMainForm::SetTrayIcon(TrayAction action) {
  if (action != TrayAction::kModify) return tray_.Apply(action);
  return tray_.Apply(action, GetTrayIconHandle(), QString::fromLatin1(kMainCaption));
}

void TnyxMainForm::CheckBox2Click() {
  if (ui_->CheckBox2->isChecked()) {
    SetTrayIcon(TrayAction::kAdd);
    SetTrayIcon(TrayAction::kModify);
  } else {
    SetTrayIcon(TrayAction::kDelete);
  }
  ui_->Button4->setEnabled(ui_->CheckBox2->isChecked());
}

void TnyxMainForm::RadioButton1Click() {
  if (ui_->CheckBox2->isChecked()) SetTrayIcon(TrayAction::kModify);
}

void TnyxMainForm::RadioButton2Click() {
  if (ui_->CheckBox2->isChecked()) SetTrayIcon(TrayAction::kModify);
}

void TnyxMainForm::Button4Click() {}

void TnyxMainForm::Shutdown1Click() {
  SetTrayIcon(TrayAction::kDelete);
  close();
}

void TnyxMainForm::Memo1DblClick() {
  ui_->Memo1->clear();
}

void TnyxMainForm::Button3Click() {
  detection::GetBrevanInsideTag(detection_, ui_->ComboBox1->currentText().toStdString());
  ShowDetectionFields();
}

void TnyxMainForm::BtnExitClick() {
  close();
}

bool TnyxMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    Memo1DblClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace brevan::gui
