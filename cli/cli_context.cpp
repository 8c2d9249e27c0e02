#include "cli/cli_context.h"

#include <iostream>

#include "cli/terminal_text.h"

namespace brevan::cli {

void CliContext::Emit(const nlohmann::json& object, const std::string& text) const {
  if (json) {
    // Text from devices and files may not be UTF-8; JSON must be.
    std::cout << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  } else {
    std::cout << text << std::flush;
  }
}

void CliContext::Fail(int code, const std::string& message) {
  std::cerr << "brevan-inside-cli: " << PrintableText(message) << std::endl;
  exitCode = code;
}

}  // namespace brevan::cli
