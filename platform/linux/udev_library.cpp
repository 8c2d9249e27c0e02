#include "platform/linux/udev_library.h"

#include <dlfcn.h>

namespace brevan::platform::linux_os {
namespace {

struct Loaded {
  UdevLibrary functions{};
  bool complete = false;
  std::string error;
};

// One function by name into its slot; false, with the reason, when the library lacks it.
template <typename Function>
bool Find(void* library, const char* name, Function& slot, std::string& error) {
  slot = reinterpret_cast<Function>(dlsym(library, name));
  if (!slot) error = std::string("libudev has no ") + name;
  return slot != nullptr;
}

Loaded Load() {
  Loaded loaded;
  // The versioned name: the interface these calls are written against.
  void* library = dlopen("libudev.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    loaded.error = std::string("cannot load libudev.so.1: ") + (why ? why : "unknown reason");
    return loaded;
  }
  UdevLibrary& f = loaded.functions;
  loaded.complete = true;
#define BREVAN_UDEV_FIND(name) \
  loaded.complete = loaded.complete && Find(library, #name, f.name, loaded.error);
  BREVAN_UDEV_FUNCTIONS(BREVAN_UDEV_FIND)
#undef BREVAN_UDEV_FIND
  // What was found stays loaded with the process either way; nothing of it is called unless all
  // of it was found.
  return loaded;
}

}  // namespace

const UdevLibrary* LoadUdevLibrary(std::string* error) {
  static const Loaded loaded = Load();
  if (error) *error = loaded.error;
  return loaded.complete ? &loaded.functions : nullptr;
}

}  // namespace brevan::platform::linux_os
