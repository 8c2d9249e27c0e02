// Stands in for the hub-restart helper: leaves a file "ran" beside itself, so a test sees that it
// was started and from which folder, whatever its environment and working folder.
#include <unistd.h>

#include <fstream>
#include <string>

int main() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  std::string path(self, static_cast<std::size_t>(n));
  path.erase(path.rfind('/') + 1);
  std::ofstream(path + "ran") << "ran\n";
  return 0;
}
