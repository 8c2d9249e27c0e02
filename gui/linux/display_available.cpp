#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "gui/gui_options.h"

namespace brevan::gui {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string DisplayProblem() {
  const std::string platform = Variable("QT_QPA_PLATFORM");
  const std::string x11 = Variable("DISPLAY");
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  if (platform.empty() && x11.empty() && wayland.empty()) {
    return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  }
  // Qt goes to the X server when told to, or when there is nothing else to go to. It cannot go
  // on without it and aborts: the server is asked here first, so that the user gets a line.
  const bool x11Chosen =
      std::string_view(platform).substr(0, 3) == "xcb" || (platform.empty() && wayland.empty());
  if (!x11Chosen) return {};
  xcb_connection_t* connection = xcb_connect(x11.empty() ? nullptr : x11.c_str(), nullptr);
  const bool reached = connection && xcb_connection_has_error(connection) == 0;
  if (connection) xcb_disconnect(connection);
  if (reached) return {};
  return "cannot open the X display \"" + x11 + "\"";
}

}  // namespace brevan::gui
