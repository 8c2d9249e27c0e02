#include "cli/cli_context.h"

#include <iostream>

#include "cli/terminal_text.h"

namespace brevan::cli {

void CliContext::Emit(const nlohmann::json& object, const std::string& text) const {
  if (json) {
    // Device text is made printable before it gets here; should a byte that is not UTF-8 slip
    // through all the same, it is replaced rather than ending the program.
    std::cout << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  } else {
    std::cout << text << std::flush;
  }
}

void CliContext::Fail(int code, const std::string& message) {
  std::cerr << "brevan-inside-cli: " << PrintableUtf8(message) << std::endl;
  exitCode = code;
}

}  // namespace brevan::cli
