/*
 * Keeps whether the tray icon should be present apart from the QSystemTrayIcon itself: Add only
 * marks it, Modify shows it with its icon and a clipped tip, and Delete hides it.
 */
#include "gui/tray_icon.h"

namespace brevan::gui {

TrayIcon::TrayIcon(QMenu* menu) {
  icon_.setContextMenu(menu);
}

bool TrayIcon::Apply(TrayAction action, const QIcon& icon, const QString& tip) {
  switch (action) {
    case TrayAction::kAdd:
      present_ = true;
      return Available();
    case TrayAction::kModify:
      if (!present_) return false;
      icon_.setIcon(icon);
      icon_.setToolTip(tip.left(kTipMax));
      icon_.show();
      return Available();
    case TrayAction::kDelete: {
      const bool wasPresent = present_;
      present_ = false;
      icon_.hide();
      return wasPresent;
    }
  }
  return false;
}

}  // namespace brevan::gui
