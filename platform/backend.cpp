#include "platform/backend.h"

#include <atomic>
#include <cstdlib>

namespace brevan::platform {
namespace {
std::atomic<Backend*> current{nullptr};
}

Backend& CurrentBackend() {
  Backend* b = current.load();
  if (!b) std::abort();  // a front end always installs one before any device call
  return *b;
}
void SetCurrentBackend(Backend* backend) {
  current.store(backend);
}

}  // namespace brevan::platform
