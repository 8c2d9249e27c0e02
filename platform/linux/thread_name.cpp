#include "platform/thread_name.h"

#include <pthread.h>

#include <cstring>

namespace brevan::platform {

void NameCurrentThread(const char* name) {
  // The kernel keeps 15 characters and refuses longer names outright.
  char shortName[16] = {};
  std::strncpy(shortName, name, sizeof shortName - 1);
  pthread_setname_np(pthread_self(), shortName);
}

}  // namespace brevan::platform
