// Stands in for the storage drivers and the drive letters of a machine: records every control
// request with the bytes it carried, and answers as a driver would.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/windows/device_control.h"
#include "platform/windows/drive_letters.h"

namespace brevan::testing {

struct ControlCall {
  void* device;
  std::uint32_t code;
  std::vector<std::uint8_t> bytes;  // the block as the driver received it
  std::uintptr_t blockAddress;
};

class FakeDriver : public platform::windows_os::DeviceControl {
 public:
  // Changes the block in place as the driver's answer; returns the error code, 0 for success.
  using Answer = std::function<std::uint32_t(std::uint32_t code, std::uint8_t* block)>;

  bool Call(void* device, std::uint32_t code, void* block, std::uint32_t size,
            std::uint32_t& returned, std::uint32_t& error) override {
    auto* bytes = static_cast<std::uint8_t*>(block);
    calls.push_back({device, code, std::vector<std::uint8_t>(bytes, bytes + size),
                     reinterpret_cast<std::uintptr_t>(block)});
    error = answer ? answer(code, bytes) : 0;
    returned = error == 0 ? size : 0;
    return error == 0;
  }

  Answer answer;
  std::vector<ControlCall> calls;
};

class FakeLetters : public platform::windows_os::DriveLetters {
 public:
  std::uint32_t Present() override { return present; }
  bool IsRemovable(char letter) override { return removable.find(letter) != std::string::npos; }
  std::uintptr_t Open(const std::string& path, std::uint32_t& error) override {
    opened.push_back(path);
    if (openError != 0) {
      error = openError;
      return ~std::uintptr_t{0};
    }
    return nextHandle++;
  }
  bool Close(std::uintptr_t handle, std::uint32_t&) override {
    closed.push_back(handle);
    return true;
  }

  std::uint32_t present = 0;
  std::string removable;
  std::uint32_t openError = 0;
  std::uintptr_t nextHandle = 0x100;
  std::vector<std::string> opened;
  std::vector<std::uintptr_t> closed;
};

template <typename T>
T FieldAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace brevan::testing
