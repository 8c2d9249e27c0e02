#include "gui/global_hot_key.h"

#include <QCoreApplication>

#include "platform/windows/escape_hot_key.h"

namespace brevan::gui {

namespace win = platform::windows_os;

static_assert(win::kEscapeKey == kVirtualKeyEscape);

// Escape under the program's identifier, the one key the system knows for it, held by the main
// thread: its presses come through the thread's queue, which Qt's loop reads.
struct GlobalHotKey::Keys {
  win::EscapeHotKey escape;
};

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent), keys_(std::make_unique<Keys>()) {}

GlobalHotKey::~GlobalHotKey() {
  keys_->escape.Unregister();
  if (filterInstalled_ && QCoreApplication::instance()) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

bool GlobalHotKey::Register(int id, unsigned modifiers, unsigned virtualKey) {
  if (id != win::kHotKeyId || modifiers != 0 || virtualKey != win::kEscapeKey) return false;
  if (keys_->escape.Registered() || !keys_->escape.Register(nullptr)) return false;
  if (!filterInstalled_) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    filterInstalled_ = true;
  }
  return true;
}

void GlobalHotKey::Unregister(int id) {
  if (id == win::kHotKeyId) keys_->escape.Unregister();
}

bool GlobalHotKey::IsRegistered(int id) const {
  return id == win::kHotKeyId && keys_->escape.Registered();
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  // Qt's loop names every message it takes from the queue "windows_generic_MSG"; older versions
  // named those without a window, as a thread's hot key is, "windows_dispatcher_MSG".
  if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG") return false;
  if (!keys_->escape.Registered() || !win::EscapeHotKey::IsOurMessage(message)) return false;
  emit activated(win::kHotKeyId);
  return true;
}

}  // namespace brevan::gui
