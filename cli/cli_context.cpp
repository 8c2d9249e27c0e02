#include "cli/cli_context.h"

#include <iostream>

namespace brevan::cli {

void CliContext::Emit(const nlohmann::json& object, const std::string& text) const {
  if (json) {
    std::cout << object.dump() << std::endl;
  } else {
    std::cout << text << std::flush;
  }
}

void CliContext::Fail(int code, const std::string& message) {
  std::cerr << "brevan-inside-cli: " << message << std::endl;
  exitCode = code;
}

}  // namespace brevan::cli
