#include "gui/gui_options.h"

namespace brevan::gui {

// The program runs in the user's session, whose desktop is always there to show windows on.
std::string DisplayProblem() {
  return {};
}

}  // namespace brevan::gui
