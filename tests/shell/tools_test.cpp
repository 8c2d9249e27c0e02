// The build-time tools: block packer, chime generator and the USB re-enumerator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "shell/embedded_blocks.h"
#include "deploy_fixture.h"
#include "tools/blockpack/block_packer.h"
#include "tools/restart_hub/usb_reenumerate.h"
#include "tools/wavgen/chime.h"
#include "tools/wavgen/wav_file.h"

namespace brevan::tools {
namespace {

using shell::testing::ReadFile;
using shell::testing::ScratchFolder;
using shell::testing::WriteText;

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(BlockPackerTest, AppendedBlocksAreFoundAtAlignedOffsetsAndProgramBytesStay) {
  ScratchFolder scratch;
  const std::string program = scratch / "program";
  WriteText(program, "seventeen bytes!!");
  WriteText(scratch / "sound", "RIFF....WAVE");
  WriteText(scratch / "hub",
            "\x7f"
            "ELF hub");
  std::string error;
  ASSERT_TRUE(AppendBlock(program, shell::kPassSoundTag, scratch / "sound", error)) << error;
  ASSERT_TRUE(AppendBlock(program, shell::kHubRestartTag, scratch / "hub", error)) << error;
  const auto file = ReadFile(program);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 17), "seventeen bytes!!");
  const auto blocks = shell::FindEmbeddedBlocks(file);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].payloadOffset, 32u + 16u);  // 17 bytes padded to 32, then the header
  EXPECT_EQ(blocks[0].kind, shell::EmbeddedKind::kPassSound);
  EXPECT_EQ(blocks[1].kind, shell::EmbeddedKind::kHubRestart);
  EXPECT_EQ(blocks[1].payloadOffset % 16, 0u);
  EXPECT_EQ(std::string(file.begin() + static_cast<long>(blocks[1].payloadOffset), file.end()),
            "\x7f"
            "ELF hub");
}

TEST(BlockPackerTest, BadInputIsRefusedAndTheFileKept) {
  ScratchFolder scratch;
  const std::string program = scratch / "program";
  WriteText(program, "program");
  WriteText(scratch / "empty", "");
  WriteText(scratch / "payload", "data");
  struct Case {
    std::string tag;
    std::string payload;
  };
  const Case cases[] = {{"EXT_BV_1", scratch / "payload"},
                        {"EXT BV 01", scratch / "payload"},
                        {"EXT_BV_01", scratch / "empty"},
                        {"EXT_BV_01", scratch / "missing"}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(AppendBlock(program, c.tag, c.payload, error)) << c.tag << " " << c.payload;
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(AppendBlock(scratch / "no-program", "EXT_BV_01", scratch / "payload", error));
  const auto kept = ReadFile(program);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "program");
}

TEST(WavTest, ChimeIsAHalfSecondMonoPcmFileThatStartsAndEndsSilent) {
  const auto samples = ChimeSamples();
  const auto wav = EncodeMonoWav(samples, kChimeSampleRate);
  ASSERT_EQ(wav.size(), 44 + 2 * samples.size());
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le16(wav, 20), 1);  // PCM
  EXPECT_EQ(Le16(wav, 22), 1);  // mono
  EXPECT_EQ(Le32(wav, 24), kChimeSampleRate);
  EXPECT_EQ(Le32(wav, 28), kChimeSampleRate * 2);
  EXPECT_EQ(Le16(wav, 34), 16);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(Le32(wav, 40), 2 * samples.size());

  const double seconds = static_cast<double>(samples.size()) / kChimeSampleRate;
  EXPECT_NEAR(seconds, 0.5, 0.05);
  EXPECT_EQ(samples.front(), 0);
  EXPECT_EQ(samples.back(), 0);
  const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
  const int peak = std::max(-int{*lo}, int{*hi});
  EXPECT_GT(peak, 16000) << "audible";
  EXPECT_LT(peak, 32000) << "not clipped";
}

// A fake sysfs USB folder: devices with interfaces of given classes.
class UsbReenumerateTest : public ::testing::Test {
 protected:
  ScratchFolder sysfs;

  void Device(const std::string& name, const std::string& interfaceClass) {
    ::mkdir((sysfs / name).c_str(), 0755);
    WriteText(sysfs / name + "/authorized", "1\n");
    const std::string iface = name + ":1.0";
    ::mkdir((sysfs / iface).c_str(), 0755);
    WriteText(sysfs / iface + "/bInterfaceClass", interfaceClass + "\n");
  }
  std::string Authorized(const std::string& name) {
    const auto bytes = ReadFile(sysfs / name + "/authorized");
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(UsbReenumerateTest, OnlyMassStorageDevicesAreCycledAndLeftAuthorised) {
  Device("1-1", "08");    // card reader
  Device("1-2", "03");    // keyboard
  Device("2-1.4", "08");  // reader behind a hub
  Device("usb1", "09");   // root hub
  const auto report = ReenumerateMassStorage(sysfs.path());
  EXPECT_EQ(report.result, ReenumerateResult::kDone);
  EXPECT_EQ(report.devices, (std::vector<std::string>{"1-1", "2-1.4"}));
  // Rewritten ("0" then "1"), versus untouched ("1\n").
  EXPECT_EQ(Authorized("1-1"), "1");
  EXPECT_EQ(Authorized("2-1.4"), "1");
  EXPECT_EQ(Authorized("1-2"), "1\n");
  EXPECT_EQ(Authorized("usb1"), "1\n");
  EXPECT_EQ(report.message, "restartHub: re-enumerated 2 USB mass-storage device(s)");
}

TEST_F(UsbReenumerateTest, DeviceWithoutAuthorisationFileIsReportedAsFailed) {
  Device("1-1", "08");
  ::unlink((sysfs / "1-1/authorized").c_str());
  ::mkdir((sysfs / "1-1/authorized").c_str(), 0755);  // cannot be written
  const auto report = ReenumerateMassStorage(sysfs.path());
  EXPECT_EQ(report.result, ReenumerateResult::kFailed);
  EXPECT_NE(report.message.find("1-1"), std::string::npos);
  EXPECT_EQ(report.message.find('\n'), std::string::npos);
}

TEST_F(UsbReenumerateTest, MissingPermissionIsOneLineAndChangesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Device("1-1", "08");
  ::chmod((sysfs / "1-1/authorized").c_str(), 0444);
  const auto report = ReenumerateMassStorage(sysfs.path());
  EXPECT_EQ(report.result, ReenumerateResult::kNoPermission);
  EXPECT_EQ(report.message.find('\n'), std::string::npos);
  EXPECT_EQ(Authorized("1-1"), "1\n");
}

TEST_F(UsbReenumerateTest, NoUsbFolderMeansNothingToDo) {
  const auto report = ReenumerateMassStorage(sysfs / "absent");
  EXPECT_EQ(report.result, ReenumerateResult::kDone);
  EXPECT_TRUE(report.devices.empty());
}

}  // namespace
}  // namespace brevan::tools
