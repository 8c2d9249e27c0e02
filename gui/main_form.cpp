#include "gui/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include "detection/inside_detection.h"
#include "gui/bv_link_form.h"
#include "gui/capacity_probe_panel.h"
#include "gui/card_info_page.h"
#include "gui/console_page.h"
#include "gui/info_form.h"
#include "gui/lasting_folder.h"
#include "gui/readers_page.h"
#include "gui/verdict_words.h"
#include "platform/path_text.h"
#include "platform/temp_folder.h"
#include "platform/trace.h"
#include "shell/prepare_temp_copy.h"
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
  // The capacity probe has a tab of its own and probes the drive chosen on the console's tab.
  ui_->PageControl1->addTab(new gui::CapacityProbePanel(
                                [this] { return consolePage_->ChosenDrive(); }, ui_->PageControl1),
                            QStringLiteral("Probe"));
  cardPage_->SetInfoWindowShow([this] {
    if (infoForm_) infoForm_->ShowWindow();
  });

  popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
  engineeringViewAction_ = new QAction(QStringLiteral("&Engineering view"), this);
  engineeringViewAction_->setObjectName(QStringLiteral("EngineeringView1"));
  popupMenu1_->addAction(engineeringViewAction_);
  popupMenu1_->addSeparator();
  popupMenu1_->addAction(ui_->Shutdown1);
  connect(engineeringViewAction_, &QAction::triggered, this, &TnyxMainForm::ShowEngineeringView);
  connect(&tray_.Icon(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) ShowLastVerdict();
          });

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
    connect(bvLink, &TnyxFormBvLink::verdictShown, this, &TnyxMainForm::HoldEscape);
  }
}

void TnyxMainForm::FormCreate() {
  const StartSettings& settings = startUp_.Settings();
  QThread::msleep(settings.createPauseMs);
  setWindowTitle(QString::fromLatin1(kMainCaption));
  ui_->Image3->move(0, 0);

  // The instance first: the working folder the next step rebuilds is a running instance's own
  // (its pass sound, its hub-restart program), so a start that finds one touches nothing.
  if (settings.singleInstance) CheckSingleInstance();
  if (!endRequested_) startUp_.PrepareTempCopy();
  // A lock taken again after a copy that did not start is a new one.
  if (SingleInstance* instance = startUp_.Instance()) {
    connect(instance, &SingleInstance::activationRequested, this, &TnyxMainForm::BringForward,
            Qt::UniqueConnection);
  }
  filesFolder_ = !settings.filesFolder.empty()
                     ? settings.filesFolder
                     : LastingFolder(platform::JoinPath(platform::UserTempFolder(),
                                                        shell::kWorkingFolderMarker));
  consolePage_->SetFilesFolder(filesFolder_);
  platform::SendTrace("files folder: " + filesFolder_);

  // The lock and the device list come with the cycle; the window renders what it reports.
  cycle_ = std::make_unique<detection::DetectionCycle>(detection_, mainLoop_);
  cycle_->DeviceList().Clear();
  cycle_->Subscribe([this](const detection::CycleChange& change) {
    if (change.kind == detection::CycleChange::Kind::kResultState) {
      ShowResultState(change.state);
    } else {
      ShowDetectionFields();
    }
  });

  for (QWidget* w :
       {static_cast<QWidget*>(ui_->Memo1), static_cast<QWidget*>(ui_->ComboBox1),
        static_cast<QWidget*>(ui_->PnShowBrevan), static_cast<QWidget*>(ui_->PnShowDeviceType),
        static_cast<QWidget*>(ui_->PageControl1), static_cast<QWidget*>(ui_->Button3)}) {
    w->hide();
  }
  ui_->GB1->move(3, 0);
  ui_->ShowPanel->resize(ui_->GB1->width() + 6, ui_->GB1->height() + 6);

  detection_.detectedCapacity = 0;
  cardPage_->ResetForStart();
  ui_->PageControl1->setTabVisible(0, true);
  programFolder_ = platform::FolderOf(settings.programPath);
  cardPage_->SetLogFolder(platform::JoinPath(filesFolder_, "Log"));
  ui_->PageControl1->setTabVisible(1, false);
  ui_->PageControl1->setTabVisible(2, false);

  if (settings.startService) cycle_->Start();

  hubRestartFlag_ = startUp_.HubRestartFlag();

  if (const QString passWav = PassSoundFile(); !passWav.isEmpty()) passSound_->Open(passWav);

  setWindowState(Qt::WindowNoState);
  // The window fits what is left visible: the picture at the top left.
  adjustSize();
  timerAuto_.start();
}

void TnyxMainForm::CheckSingleInstance() {
  QCoreApplication::setApplicationName(windowTitle());
  switch (startUp_.CheckSingleInstance(windowTitle())) {
    case LockOutcome::kHolding:
      connect(startUp_.Instance(), &SingleInstance::activationRequested, this,
              &TnyxMainForm::BringForward, Qt::UniqueConnection);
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
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  FitToScreen();
  raise();
  activateWindow();
}

// The controls stand where they were designed, in an area that scrolls where the screen the
// window opens on is smaller than the window (a large display scale): the window, with its
// frame, stays on that screen.
void TnyxMainForm::FitToScreen() {
  if (!scrollArea_) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("Content"));
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->isWindow()) continue;  // the tray menu
      const bool shown = !child->isHidden();
      child->setParent(content);
      child->setVisible(shown);
    }
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("ScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);
    // Made while the window may be up: shown now rather than when the layout gets to it.
    content->show();
    scrollArea_->show();
  }
  QWidget* content = scrollArea_->widget();
  const QRect used = content->childrenRect();
  content->resize(used.right() + 1, used.bottom() + 1);

  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    resize(content->size());
    return;
  }
  const QRect available = screen->availableGeometry();
  // The frame is known once the window is shown; until then a title bar's worth is kept free.
  QSize frame = frameGeometry().size() - size();
  if (frame.height() <= 0) frame = QSize(0, 2 * fontMetrics().height());
  const QSize room = available.size() - frame;
  QSize wanted = content->size();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  if (wanted.height() > room.height()) wanted.rwidth() += bar;
  if (wanted.width() > room.width()) wanted.rheight() += bar;
  resize(wanted.boundedTo(room));
  // Kept on the screen: moved in from an edge it runs over.
  QRect placed(frameGeometry().topLeft(), size() + frame);
  if (placed.right() > available.right()) placed.moveRight(available.right());
  if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
  if (placed.left() < available.left()) placed.moveLeft(available.left());
  if (placed.top() < available.top()) placed.moveTop(available.top());
  move(placed.topLeft());
}

// Without a notification area a hidden window would leave nothing of the program on the screen:
// the window stays instead, minimised in the task bar, in its compact view (the drive and
// capacity fields and Exit, without the tray's controls). A second start brings it up.
void TnyxMainForm::KeepInTaskBar() {
  platform::SendTrace(
      "no system tray on this desktop: the main window stays minimised in the task bar");
  setWindowFlags(Qt::Window);
  setWindowOpacity(1.0);
  ui_->ShowPanel->show();
  // The tray's own controls would speak of a tray that is not there.
  for (QWidget* w :
       {static_cast<QWidget*>(ui_->CheckBox2), static_cast<QWidget*>(ui_->Button4),
        static_cast<QWidget*>(ui_->RadioButton1), static_cast<QWidget*>(ui_->RadioButton2),
        static_cast<QWidget*>(ui_->Image1), static_cast<QWidget*>(ui_->Image2)}) {
    w->hide();
  }
  adjustSize();
  showMinimized();
}

void TnyxMainForm::StopService() {
  // The loop closes first: a step the thread is waiting for is dropped, so the join below
  // cannot wait on this very thread.
  mainLoop_.Close();
  if (cycle_ && cycle_->Started() && !serviceStopped_) {
    cycle_->RequestStop();
    cycle_->Join();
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
  cycle_.reset();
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
  const bool changed = detection::IsResultState(state) && state != trayState_;
  if (VerdictTitle(state)) lastVerdict_ = state;
  bvLinkForm_->ApplyResultState(state, [this] { SoundStep(); });
  if (changed) {
    trayState_ = state;
    if (tray_.Present()) SetTrayIcon(TrayAction::kModify);
  }
}

void TnyxMainForm::ShowLastVerdict() {
  if (!VerdictTitle(lastVerdict_)) {
    tray_.Icon().showMessage(QString::fromUtf8(kProgramDisplayName),
                             QStringLiteral("No card checked yet: put a card into a reader."));
    return;
  }
  if (bvLinkForm_) bvLinkForm_->ApplyResultState(lastVerdict_, nullptr);
}

QString TnyxMainForm::TrayTip() const {
  return QString::fromUtf8(kProgramDisplayName) + QStringLiteral(": ") +
         QString::fromUtf8(TrayStateWords(trayState_));
}

// The pass sound in the working folder's sys/, when that folder is ours at this moment and the
// file is there; empty otherwise. A folder someone else owns is never read: they choose what is
// in it.
QString TnyxMainForm::PassSoundFile() const {
  const std::string& sysFolder = startUp_.sysFolder();
  if (sysFolder.empty() || !startUp_.sysFolderIsOurs() || !platform::IsOwnFolder(sysFolder)) {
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
  if (cycle_) cycle_->OnDeviceChange(event);
  if (readersPage_) readersPage_->OnDeviceChange(event);
}

void TnyxMainForm::OnHotKey(int id) {
  if (id == kHotKeyId && bvLinkForm_) bvLinkForm_->close();
}

void TnyxMainForm::HoldEscape(bool hold) {
  if (!hold) {
    hotKey_.Unregister(kHotKeyId);
    return;
  }
  // Refused where the system cannot give the key (on Linux without an X11 connection) or another
  // program holds Escape: Escape then does nothing, and the result window does not offer it.
  if (!closed_ && !hotKey_.IsRegistered(kHotKeyId) &&
      !hotKey_.Register(kHotKeyId, 0, kVirtualKeyEscape)) {
    platform::SendTrace("Escape not grabbed: the result window hides when the card is taken out");
  }
  if (bvLinkForm_) bvLinkForm_->SetEscapeHint(hotKey_.IsRegistered(kHotKeyId));
}

void TnyxMainForm::TimerAutoTimer() {
  if (tickCount_ == 2) {
    ui_->CheckBox2->setChecked(true);
    CheckBox2Click();
    ui_->Shutdown1->setText(QStringLiteral("Exit"));
    // The engineering view stays up: a technician asked for it.
    if (!engineering_) {
      if (tray_.Available()) {
        hide();
      } else {
        KeepInTaskBar();
      }
    }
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
  return tray_.Apply(action, GetTrayIconHandle(), TrayTip());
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
