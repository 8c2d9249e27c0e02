// A key combination that reaches this program wherever the keyboard focus is. On X11 the key is
// grabbed on the root window through xcb; where there is no X11 connection (Wayland, offscreen)
// or another client holds the key, registration fails and nothing else happens. On Windows it is
// a hot key of the main thread (RegisterHotKey); the system refuses it while another program
// holds the key. A key held this way is taken from every other program: register it only for as
// long as it is needed (the main window holds Escape while a verdict is shown).
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <memory>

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
  bool IsRegistered(int id) const;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  void activated(int id);

 private:
  // The keys the system holds for this object; each system's source defines it.
  struct Keys;

  std::unique_ptr<Keys> keys_;
  bool filterInstalled_ = false;
};

}  // namespace brevan::gui
