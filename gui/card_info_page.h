// The card information tab: pick a removable drive by hand, see whether it holds a card and how
// large it is. Unlike the automatic detection it keeps the chosen drive open between clicks.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "device/card_check.h"
#include "platform/drive_handle.h"

namespace Ui {
class CardInfoPage;
}

namespace brevan::gui {

class CardInfoPage : public QWidget {
  Q_OBJECT

 public:
  // `device` is the main window's own device access object; it outlives the page.
  CardInfoPage(device::MpProcessCtrlSys& device, QWidget* parent = nullptr);
  ~CardInfoPage() override;

  // The Log folder of the lasting folder, which the dump makes when it is missing.
  void SetLogFolder(std::string folder) { logFolder_ = std::move(folder); }
  // Shows the information window ("Display Info").
  void SetInfoWindowShow(std::function<void()> show) { showInfoWindow_ = std::move(show); }
  // Shows a message box (text); replaced by tests.
  void SetMessageBox(std::function<void(const QString&)> box) { messageBox_ = std::move(box); }

  Ui::CardInfoPage& ui() { return *ui_; }
  platform::DriveHandle cardTabHandle() const { return drive_.Handle(); }
  std::uint32_t cardTabCapacity() const { return cardTabCapacity_; }

  // Start-up: the tab's log emptied, the mirror combo box hidden, no drive held.
  void ResetForStart();
  // Closes the held drive, if any (the main window's close).
  void CloseHeldDrive();

  // Handlers. Opening, reading and judging the chosen drive is the device layer's
  // (device::CardInfoDrive); the handlers only show what it found.
  void nyxBtnCidScanClick();
  void nyxLbDevListCidClick();
  void nyxBtnCidCidClick();
  void nyxBtnDisplayInfoClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::CardInfoPage> ui_;
  device::CardInfoDrive drive_;  // the chosen drive, held between clicks (`cardTabHandle`)
  std::uint32_t cardTabCapacity_ = 0;
  bool listKeyDown_ = false;  // a key is down on the drive list
  std::string logFolder_;
  std::function<void()> showInfoWindow_;
  std::function<void(const QString&)> messageBox_;
};

}  // namespace brevan::gui
