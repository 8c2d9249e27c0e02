// The program's icon in the notification area. It takes the three requests the system's tray
// takes: add a place for the icon (nothing to see yet), modify it (picture and tip shown) and
// delete it.
#pragma once

#include <QIcon>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

class QMenu;

namespace brevan::gui {

enum class TrayAction { kAdd, kModify, kDelete };

class TrayIcon {
 public:
  // The tip is cut to this many characters, as the system's tray record holds them.
  static constexpr int kTipMax = 127;

  // `menu` opens on a right click; it belongs to the caller and outlives the icon.
  explicit TrayIcon(QMenu* menu);

  // True when the request was accepted: an add or a modify where the desktop has a tray (a
  // modify needs an add before it), a delete of an icon that was there.
  bool Apply(TrayAction action, const QIcon& icon = {}, const QString& tip = {});
  // Between an add and a delete.
  bool Present() const { return present_; }
  const QSystemTrayIcon& Icon() const { return icon_; }
  QSystemTrayIcon& Icon() { return icon_; }

  // Whether the desktop has a notification area to put the icon in (Qt's answer unless replaced:
  // tests stand for a desktop with or without one).
  bool Available() const { return available_(); }
  void SetAvailabilityCheck(std::function<bool()> check) { available_ = std::move(check); }

 private:
  QSystemTrayIcon icon_;
  bool present_ = false;
  std::function<bool()> available_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
};

}  // namespace brevan::gui
