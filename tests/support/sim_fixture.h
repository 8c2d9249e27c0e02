// A simulated reader installed as the current backend, on a virtual clock, with the tag dump
// written into a private folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/tag_dump.h"
#include "platform/backend.h"
#include "platform/byte_order.h"
#include "platform/sim/sim_backend.h"
#include "tests/support/scratch_path.h"
#include "tests/support/virtual_loop.h"

namespace brevan::testing {

class SimFixture : public ::testing::Test {
 protected:
  SimFixture() : sim([this] { return loop.Now(); }) {
    platform::SetCurrentBackend(&sim);
    dir = testing::MakeScratchFolder("brevan-test");
    device::SetTagDumpPath((dir / "123.bin").string());
  }
  ~SimFixture() override {
    device::SetTagDumpPath("");
    platform::SetCurrentBackend(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Adds a reader with the named profile (or the given one) and returns its drive name.
  std::string Add(const std::string& profile) {
    return sim.AddReader(*platform::sim::FindSimProfile(profile));
  }
  std::string Add(const platform::sim::SimProfile& profile) { return sim.AddReader(profile); }

  // Commands whose first byte is the opcode.
  std::vector<platform::sim::SimCommand> CommandsWith(std::uint8_t opcode) const {
    std::vector<platform::sim::SimCommand> out;
    for (const auto& c : sim.Commands()) {
      if (c.cdb[0] == opcode) out.push_back(c);
    }
    return out;
  }

  static std::uint32_t Lba(const platform::sim::SimCommand& c) {
    return platform::LoadBe32(&c.cdb[2]);
  }

  VirtualLoop loop;
  platform::sim::SimBackend sim;
  std::filesystem::path dir;
};

}  // namespace brevan::testing
