// A key combination that reaches this program wherever the keyboard focus is. On X11 the key is
// grabbed on the root window through xcb; where there is no X11 connection (Wayland, offscreen)
// or another client holds the key, registration fails and nothing else happens.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <map>

namespace brevan::gui {

// The Windows virtual-key code of Escape, the only key this program registers.
inline constexpr unsigned kVirtualKeyEscape = 27;

class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  explicit GlobalHotKey(QObject* parent = nullptr);
  ~GlobalHotKey() override;

  // modifiers: 1 Alt, 2 Control, 4 Shift, 8 Super (as the Windows call takes them).
  // False where the platform refuses the key.
  bool Register(int id, unsigned modifiers, unsigned virtualKey);
  void Unregister(int id);
  bool IsRegistered(int id) const { return keys_.count(id) != 0; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  void activated(int id);

 private:
  struct Grab {
    std::uint8_t keycode = 0;
    std::uint16_t modifierMask = 0;
  };
  void Ungrab(const Grab& grab);

  std::map<int, Grab> keys_;
  bool filterInstalled_ = false;
};

}  // namespace brevan::gui
