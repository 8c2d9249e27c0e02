/*
 * Implements GlobalHotKey on X11 by grabbing keys on the root window through Qt's own xcb
 * connection. Register turns the virtual key into a keysym, then into a keycode from the server's
 * keyboard mapping, and the modifier bits into an X mask. It grabs that pair four times, so Caps
 * Lock and Mod2 states still match. Grabs that succeed are kept by id in Keys. The native event
 * filter, installed on the first success, compares key presses with them and emits activated.
 * Unregister and the destructor release all four variants.
 */
#include "gui/global_hot_key.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

namespace brevan::gui {
namespace {

constexpr std::uint32_t kKeysymEscape = 0xff1b;
// Lock (Caps Lock) and Mod2 (usually Num Lock) must not stop the key from matching.
constexpr std::uint16_t kIgnoredModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// When a press is compared, only these four modifiers count; Lock, Mod2 and any others are masked
// off.
constexpr std::uint16_t kRelevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Null without a QGuiApplication or when Qt is not on X11, which makes Register fail.
xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t* connection) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Only the first screen's root is used; XCB_WINDOW_NONE when the setup lists no screen.
  return it.rem > 0 ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

std::uint32_t KeysymFor(unsigned virtualKey) {
  // Escape is the only key with a keysym here; any other gives 0, which Register refuses.
  return virtualKey == kVirtualKeyEscape ? kKeysymEscape : 0;
}

// For example, 6 (Control and Shift) gives CONTROL|SHIFT; Alt maps to Mod1 and Super to Mod4.
std::uint16_t ModifierMaskFor(unsigned modifiers) {
  std::uint16_t mask = 0;
  if (modifiers & 1) mask |= XCB_MOD_MASK_1;
  if (modifiers & 2) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & 4) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & 8) mask |= XCB_MOD_MASK_4;
  return mask;
}

// The first keycode that carries the keysym in the server's keyboard mapping; 0 when none.
std::uint8_t KeycodeFor(xcb_connection_t* connection, std::uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  // xcb allocates the reply with malloc, so FreeDeleter releases it with free.
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> reply(
      xcb_get_keyboard_mapping_reply(
          connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
  if (!reply) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
  const int perCode = reply->keysyms_per_keycode;
  // The keysyms form count rows of perCode entries, so keycode min_keycode+code starts at
  // code*perCode.
  for (int code = 0; code < count; ++code) {
    for (int i = 0; i < perCode; ++i) {
      if (syms[code * perCode + i] == keysym)
        return static_cast<std::uint8_t>(setup->min_keycode + code);
    }
  }
  return 0;
}

struct Grab {
  std::uint8_t keycode = 0;
  std::uint16_t modifierMask = 0;
};

void Ungrab(const Grab& grab) {
  xcb_connection_t* connection = X11Connection();
  if (!connection) return;
  const xcb_window_t root = RootWindow(connection);
  for (std::uint16_t extra : kIgnoredModifiers) {
    xcb_ungrab_key(connection, grab.keycode, root, grab.modifierMask | extra);
  }
  xcb_flush(connection);
}

}  // namespace

// The grabs on the root window, by identifier.
struct GlobalHotKey::Keys {
  std::map<int, Grab> grabs;
};

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent), keys_(std::make_unique<Keys>()) {}

GlobalHotKey::~GlobalHotKey() {
  for (const auto& [id, grab] : keys_->grabs) Ungrab(grab);
  // The application object may already be gone when this object is destroyed.
  if (filterInstalled_ && QCoreApplication::instance()) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

bool GlobalHotKey::Register(int id, unsigned modifiers, unsigned virtualKey) {
  xcb_connection_t* connection = X11Connection();
  // An id already registered is refused, not replaced.
  if (!connection || keys_->grabs.count(id)) return false;
  const std::uint32_t keysym = KeysymFor(virtualKey);
  const xcb_window_t root = RootWindow(connection);
  if (keysym == 0 || root == XCB_WINDOW_NONE) return false;
  Grab grab{KeycodeFor(connection, keysym), ModifierMaskFor(modifiers)};
  if (grab.keycode == 0) return false;

  // Checked requests wait for the server's answer, so a key another client holds shows up here.
  // All four variants are tried even after a refusal.
  bool refused = false;
  for (std::uint16_t extra : kIgnoredModifiers) {
    const xcb_void_cookie_t cookie =
        xcb_grab_key_checked(connection, 1, root, grab.modifierMask | extra, grab.keycode,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
      std::free(error);
      refused = true;
    }
  }
  if (refused) {
    // Releases whichever of the four grabs did succeed, so a failed Register holds nothing.
    Ungrab(grab);
    return false;
  }
  keys_->grabs[id] = grab;
  // Stays installed until destruction, even after every key is unregistered.
  if (!filterInstalled_) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    filterInstalled_ = true;
  }
  return true;
}

void GlobalHotKey::Unregister(int id) {
  auto it = keys_->grabs.find(id);
  if (it == keys_->grabs.end()) return;
  Ungrab(it->second);
  keys_->grabs.erase(it);
}

bool GlobalHotKey::IsRegistered(int id) const {
  return keys_->grabs.count(id) != 0;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The high bit marks events sent by another client; masking it lets those presses count too.
  if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
  auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
  for (const auto& [id, grab] : keys_->grabs) {
    // The first matching grab fires, and returning true keeps Qt from delivering the press as
    // well.
    if (press->detail == grab.keycode && (press->state & kRelevantModifiers) == grab.modifierMask) {
      emit activated(id);
      return true;
    }
  }
  return false;
}

}  // namespace brevan::gui
