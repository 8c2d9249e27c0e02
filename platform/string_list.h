// An ordered list of text lines that can be loaded from and saved to a text file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brevan::platform {

class StringList {
 public:
  void Clear() { lines_.clear(); }
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  std::size_t Count() const { return lines_.size(); }
  const std::string& operator[](std::size_t i) const { return lines_[i]; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // Replaces the list with the file's lines (LF or CRLF). False when the file cannot be read;
  // the list is then left as it was.
  bool LoadFromFile(const std::string& path);
  // Writes one line per entry, each ended by CRLF on every system, so that a file is the same
  // byte for byte wherever it was written.
  bool SaveToFile(const std::string& path) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace brevan::platform
