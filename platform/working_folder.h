// The folders the start-up step fills, held open: the temporary folder it starts from, the
// working folder in it and the sys folder in that. Each step names an entry of a folder held
// here, so a folder renamed away or swapped for a link after it was checked is never written into
// or emptied: what was checked is what is used. On Windows the folder is named by its path and
// each step checks what it finds there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brevan::platform {

class WorkingFolder {
 public:
  enum class Claim {
    kReady,    // the folder is ours, fresh and held
    kForeign,  // something not ours stands there: left alone
    kFailed,   // the system refused
  };

  WorkingFolder() = default;
  WorkingFolder(WorkingFolder&& other) noexcept;
  WorkingFolder& operator=(WorkingFolder&& other) noexcept;
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  ~WorkingFolder();

  // Opens the temporary folder `path` and checks, on what was opened, that it keeps what this
  // user puts in it (see UserTempFolder). Not ok() otherwise, with `why` saying so.
  static WorkingFolder OpenBase(const std::string& path, std::string& why);

  bool ok() const;
  // With a trailing separator; for messages and for what is handed on by path.
  const std::string& path() const { return path_; }

  // Makes `name` in this folder a fresh private folder of ours and holds it in `child`: an old
  // folder of ours there is emptied first (what cannot be removed stays and is reused), nothing
  // mounted is entered, and a link, a file or another user's folder there is left alone.
  Claim Rebuild(const std::string& name, WorkingFolder& child, std::string& why) const;

  // Copies the regular file at `source` to a new file `name` here (an existing one, a link
  // included, makes it fail); a partly written one is removed again.
  bool CopyIn(const std::string& source, const std::string& name, std::uint32_t mode) const;
  // Creates or replaces the file `name` here (never through a link) with exactly `mode`.
  bool Write(const std::string& name, std::span<const std::uint8_t> data, std::uint32_t mode) const;
  // The whole regular file `name` here; nothing for a link, a missing or unreadable file.
  std::optional<std::vector<std::uint8_t>> Read(const std::string& name) const;
  bool HasFile(const std::string& name) const;

  // Starts the program file `name` here with `arguments`, in this folder as its working folder,
  // as a program that outlives us. The file is opened here without following a link, checked on
  // what was opened (a regular file of ours nobody else may change) and started through that, so
  // nothing put in its place meanwhile is what runs. False, with `why`, otherwise.
  bool Launch(const std::string& name, const std::vector<std::string>& arguments,
              std::string& why) const;

 private:
  std::string path_;
  int fd_ = -1;  // the open folder where the system has descriptors for folders
};

}  // namespace brevan::platform
