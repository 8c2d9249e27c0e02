/*
 * Reads and writes the list's lines in binary mode, so line endings are handled here: loading
 * strips a trailing CR, and saving ends each line with CRLF.
 */
#include "platform/string_list.h"

#include <fstream>

namespace brevan::platform {

bool StringList::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<std::string> loaded;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    loaded.push_back(std::move(line));
  }
  // A normal end of file sets eof and fail but not bad, so only a real read error fails here, and
  // lines_ is left untouched.
  if (in.bad()) return false;
  lines_ = std::move(loaded);
  return true;
}

bool StringList::SaveToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const auto& line : lines_) out << line << "\r\n";
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace brevan::platform
