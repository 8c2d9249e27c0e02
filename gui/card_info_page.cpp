/*
 * Runs the card information tab. A scan fills two drive lists, and choosing a row passes that
 * drive's name to the device layer's CardInfoDrive, which keeps the drive open. The page then
 * shows what the check found and stores its last LBA in cardTabCapacity_. The list widget and the
 * hidden combo box get the same names in the same order, so a list row index picks the combo entry
 * whose text is used. A drive chosen with the keyboard reaches the same handler through an event
 * filter that tracks whether a key is down on the list.
 */
#include "gui/card_info_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "device/mp_process_ctrl_sys.h"
#include "device/removable_drive_scan.h"
#include "ui_card_info_page.h"

namespace brevan::gui {

CardInfoPage::CardInfoPage(device::MpProcessCtrlSys& device, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::CardInfoPage>()), drive_(device) {
  ui_->setupUi(this);
  // This is the default box; SetMessageBox replaces it.
  messageBox_ = [this](const QString& text) {
    QMessageBox::information(this, QCoreApplication::applicationName(), text);
  };
  connect(ui_->nyxBtnCidScan, &QPushButton::clicked, this, &CardInfoPage::nyxBtnCidScanClick);
  connect(ui_->nyxLbDevListCid, &QListWidget::itemClicked, this,
          &CardInfoPage::nyxLbDevListCidClick);
  // A drive chosen with the keyboard is checked as a click checks it. Only key presses count:
  // a click has its own signal, and focus arriving makes a row current without choosing it.
  ui_->nyxLbDevListCid->installEventFilter(this);
  // currentRowChanged also fires when the list is cleared (row -1) or when focus arrives.
  // listKeyDown_ and the row check restrict it to moves made with a key.
  connect(ui_->nyxLbDevListCid, &QListWidget::currentRowChanged, this, [this](int row) {
    if (listKeyDown_ && row >= 0) nyxLbDevListCidClick();
  });
  connect(ui_->nyxBtnCidCid, &QPushButton::clicked, this, &CardInfoPage::nyxBtnCidCidClick);
  connect(ui_->nyxBtnDisplayInfo, &QPushButton::clicked, this,
          &CardInfoPage::nyxBtnDisplayInfoClick);
}

CardInfoPage::~CardInfoPage() {
  CloseHeldDrive();
}

void CardInfoPage::ResetForStart() {
  ui_->nyxMemoCidLog->clear();
  ui_->nyxCbCidList->hide();
  drive_.Close();
  cardTabCapacity_ = 0;
}

void CardInfoPage::CloseHeldDrive() {
  drive_.Close();
}

void CardInfoPage::nyxBtnCidScanClick() {
  ui_->nyxBtnCidScan->setEnabled(false);
  ui_->nyxBtnCidCid->setEnabled(false);
  ui_->nyxMemoCidLog->clear();
  ui_->nyxCbCidList->clear();
  ui_->nyxLbDevListCid->clear();
  ui_->LbShowProduct->clear();
  ui_->nyxPrgBarMp->setValue(0);
  // The held drive is closed before rescanning, because the list it was chosen from has just been
  // emptied.
  CloseHeldDrive();

  device::MpProcessCtrlSys scanDevice;
  device::DriveScanCalls calls;
  // The scan only lists names here; the capacity is read later, when a drive is chosen.
  calls.readCapacity = false;
  // Only drives that opened are added, and they go to both lists together so that their indexes
  // match. processEvents lets each new name appear while the scan goes on.
  calls.scanned = [this](const device::ScannedDrive& drive) {
    if (drive.opened) {
      ui_->nyxCbCidList->addItem(QString::fromStdString(drive.name));
      ui_->nyxLbDevListCid->addItem(QString::fromStdString(drive.name));
    }
    QCoreApplication::processEvents();
    return true;
  };
  const int count = device::ScanRemovableDrives(scanDevice, calls);
  // With no drives, index -1 leaves the combo box with nothing chosen.
  ui_->nyxCbCidList->setCurrentIndex(ui_->nyxCbCidList->count() > 0 ? 0 : -1);
  ui_->nyxBtnCidScan->setEnabled(true);
  // The count is of removable drives found, not of those that opened.
  ui_->nyxLabStsCid->setText(count > 0 ? QStringLiteral("Please select device..")
                                       : QStringLiteral("No device.."));
}

void CardInfoPage::nyxLbDevListCidClick() {
  ui_->nyxMemoCidLog->clear();
  ui_->nyxLabStsCid->setText(QStringLiteral("Checking.."));
  ui_->nyxBtnCidCid->setEnabled(false);
  ui_->LbShowProduct->clear();
  cardTabCapacity_ = 0;

  QListWidget* list = ui_->nyxLbDevListCid;
  // Each row is visited and only a selected row is checked. Every return below leaves the loop at
  // the first selected row that fails.
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->isSelected()) {
      ui_->nyxCbCidList->setCurrentIndex(i);
      const QString driveText = ui_->nyxCbCidList->currentText();
      const device::CardCheck check = drive_.Choose(driveText.toStdString());
      // The capacity is stored before the outcome is known, so it is kept even when the drive has
      // no card.
      cardTabCapacity_ = check.lastLba;
      switch (check.outcome) {
        case device::CardCheckOutcome::kCloseFailed:
          ui_->nyxLabStsCid->setText(QStringLiteral("Device Close Fail"));
          ui_->nyxBtnCidCid->setEnabled(false);
          return;
        case device::CardCheckOutcome::kOpenFailed:
          ui_->nyxLabStsCid->setText(QStringLiteral("No Device !!"));
          ui_->nyxBtnCidCid->setEnabled(false);
          return;
        case device::CardCheckOutcome::kNoCapacity:
        // For both no-media outcomes the CID button stays disabled, as it was set at the start of
        // the handler.
        case device::CardCheckOutcome::kEmptyReader:
          ui_->nyxLabStsCid->setText(driveText + QStringLiteral(" : No Media"));
          return;
        case device::CardCheckOutcome::kCard:
          break;
      }
      ui_->nyxLabStsCid->setText(driveText + QStringLiteral(" : ") +
                                 QString::fromStdString(check.capacityText));
      ui_->nyxBtnCidCid->setEnabled(true);
    }
    QCoreApplication::processEvents();
  }
}

void CardInfoPage::nyxBtnCidCidClick() {
  ui_->nyxBtnCidCid->setEnabled(false);
  ui_->nyxPrgBarMp->setValue(0);
  ui_->nyxMemoCidLog->clear();
  // A missing Log folder is made; only one that cannot be made is reported.
  if (logFolder_.empty() || !QDir().mkpath(QString::fromStdString(logFolder_))) {
    messageBox_(QStringLiteral("Miss Directory :: Log "));
  }
  ui_->nyxBtnCidCid->setEnabled(true);
}

void CardInfoPage::nyxBtnDisplayInfoClick() {
  if (showInfoWindow_) showInfoWindow_();
}

bool CardInfoPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->nyxLbDevListCid) {
    if (event->type() == QEvent::KeyPress) listKeyDown_ = true;
    if (event->type() == QEvent::KeyRelease) listKeyDown_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace brevan::gui
