// The version source of a system that keeps neither a version record nor a registry, such as
// Linux: no record, and a registry in which nothing can be found. The system's name is then
// empty, which starts the hub-restart program on close.
#include "platform/system_version_source.h"

namespace brevan::platform {
namespace {

class NoRegistry final : public VersionRegistry {
 public:
  std::optional<std::string> ProductType() const override { return std::nullopt; }
  bool HasHotfixQ246009() const override { return false; }
};

}  // namespace

std::optional<OsVersionRecord> SystemVersionRecord() {
  return std::nullopt;
}

std::unique_ptr<VersionRegistry> SystemVersionRegistry() {
  return std::make_unique<NoRegistry>();
}

}  // namespace brevan::platform
