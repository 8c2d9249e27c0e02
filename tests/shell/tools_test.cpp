// The build-time tools: block packer, chime generator and the USB re-enumerator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "deploy_fixture.h"
#include "shell/embedded_blocks.h"
#include "tools/blockpack/block_packer.h"
#include "tools/restart_hub/usb_reenumerate.h"
#include "tools/wavgen/chime.h"
#include "tools/wavgen/wav_file.h"

namespace brevan::tools {
namespace {

using shell::testing::ReadFile;
using shell::testing::ScratchFolder;
using shell::testing::WriteText;

// Assembles a little-endian 32-bit value from four bytes starting at `at`; for example, bytes 24
// 00 00 00 give 36. The top byte is widened to uint32_t before the shift by 24, because a promoted
// int shifted that far could overflow. Callers keep at + 3 inside the vector, since nothing here
// checks it.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
// Little-endian 16-bit counterpart, low byte first: bytes 10 00 read as 16.
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Appends two payloads, in turn, to a 17-byte program, then checks two things: the program's own
// bytes are unchanged, and FindEmbeddedBlocks reports both blocks in the order they were appended.
// The second block's offset depends on the first payload's length, so only its 16-byte alignment
// and its bytes are checked.
TEST(BlockPackerTest, AppendedBlocksAreFoundAtAlignedOffsetsAndProgramBytesStay) {
  ScratchFolder scratch;
  const std::string program = scratch / "program";
  // "seventeen bytes!!" has 17 characters, a length that is not a multiple of 16, so padding must
  // be added before the first block.
  WriteText(program, "seventeen bytes!!");
  WriteText(scratch / "sound", "RIFF....WAVE");
  // The payload is split into two literals so the hex escape ends at \x7f; written as "\x7fELF",
  // the escape would also take in the hex digits E and F.
  WriteText(scratch / "hub",
            "\x7f"
            "ELF hub");
  std::string error;
  // Both calls write to the same file, so the second block lands after the first; that is the
  // order the kind checks expect.
  ASSERT_TRUE(AppendBlock(program, shell::kPassSoundTag, scratch / "sound", error)) << error;
  ASSERT_TRUE(AppendBlock(program, shell::kHubRestartTag, scratch / "hub", error)) << error;
  const auto file = ReadFile(program);
  // Appending only adds bytes after the program, so its first 17 bytes must still read back
  // exactly.
  EXPECT_EQ(std::string(file.begin(), file.begin() + 17), "seventeen bytes!!");
  const auto blocks = shell::FindEmbeddedBlocks(file);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].payloadOffset, 32u + 16u);  // 17 bytes padded to 32, then the header
  EXPECT_EQ(blocks[0].kind, shell::EmbeddedKind::kPassSound);
  EXPECT_EQ(blocks[1].kind, shell::EmbeddedKind::kHubRestart);
  EXPECT_EQ(blocks[1].payloadOffset % 16, 0u);
  // The slice from the second payload's offset to the end of the file must equal the payload, so
  // no bytes follow the last block's payload.
  EXPECT_EQ(std::string(file.begin() + static_cast<long>(blocks[1].payloadOffset), file.end()),
            "\x7f"
            "ELF hub");
}

// Every bad call must fail with a non-empty error and leave "program" as written. The two
// malformed tags are paired only with the good payload, and "EXT_BV_01" only with an empty or
// absent payload, so each case has one cause of failure.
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
  // A program path that does not exist is refused as well. The existing program is then read back
  // to show that none of the failed calls wrote to it.
  EXPECT_FALSE(AppendBlock(scratch / "no-program", "EXT_BV_01", scratch / "payload", error));
  const auto kept = ReadFile(program);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "program");
}

// Walks the 44-byte WAV header field by field with Le16 and Le32. The RIFF size at offset 4 counts
// everything after its own first 8 bytes. The byte rate at offset 28 is the sample rate times 2,
// because each mono 16-bit sample takes two bytes.
TEST(WavTest, ChimeIsAHalfSecondMonoPcmFileThatStartsAndEndsSilent) {
  const auto samples = ChimeSamples();
  const auto wav = EncodeMonoWav(samples, kChimeSampleRate);
  // The file is 44 header bytes plus two bytes per sample; 1000 samples, for example, would make a
  // 2044-byte file.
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

  // Duration is the sample count divided by the rate; a tolerance of 0.05 accepts any length from
  // 0.45 to 0.55 seconds.
  const double seconds = static_cast<double>(samples.size()) / kChimeSampleRate;
  EXPECT_NEAR(seconds, 0.5, 0.05);
  // The end samples must be exactly 0, not just small.
  EXPECT_EQ(samples.front(), 0);
  EXPECT_EQ(samples.back(), 0);
  const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
  // Both extremes are braced into int before being compared, because std::max needs two arguments
  // of one type; the minimum is negated so the peak is a magnitude.
  const int peak = std::max(-int{*lo}, int{*hi});
  // The peak must lie between 16000, about half the 16-bit range, and 32000, just below the 32767
  // maximum.
  EXPECT_GT(peak, 16000) << "audible";
  EXPECT_LT(peak, 32000) << "not clipped";
}

// A fake sysfs: USB devices with interfaces of given classes, the SCSI disks behind a reader's
// interface (linked from block/ as the kernel does), and a mount table.
class UsbReenumerateTest : public ::testing::Test {
 protected:
  // Every test starts from empty devices and block folders and a mount table that holds only the
  // root file system on sda1 (8:1), so no reader's disk is mounted until a test mounts one.
  UsbReenumerateTest() {
    std::filesystem::create_directories(usb);
    std::filesystem::create_directories(sysfs / "block");
    Mounts({"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw"});
  }

  // Each device gets authorized = "1\n" and a single interface "<name>:1.0" that carries the class
  // code. The newline is kept because a rewritten file is later told from an untouched one by its
  // missing newline.
  void Device(const std::string& name, const std::string& interfaceClass) {
    ::mkdir((usb + "/" + name).c_str(), 0755);
    WriteText(usb + "/" + name + "/authorized", "1\n");
    const std::string iface = name + ":1.0";
    ::mkdir((usb + "/" + iface).c_str(), 0755);
    WriteText(usb + "/" + iface + "/bInterfaceClass", interfaceClass + "\n");
  }
  // A disk behind the reader `device`, with its partitions ("sdb1" ...) numbered from minor + 1.
  void Disk(const std::string& device, const std::string& disk, unsigned minor,
            std::initializer_list<std::string> partitions = {}) {
    namespace fs = std::filesystem;
    // The disk folder lies inside the reader's interface folder, so following block/<disk> leads
    // back into that device.
    const fs::path dir =
        fs::path(usb) / (device + ":1.0") / "host6" / "target6:0:0" / "6:0:0:0" / "block" / disk;
    // An empty holders folder means nothing is stacked on the disk; a test adds an entry such as
    // dm-0 to show a holder.
    fs::create_directories(dir / "holders");
    // The whole disk takes minor `minor`, and each partition takes the next minor up. So sdc at 32
    // with sdc1 and sdc2 gives 8:32, 8:33 and 8:34, the numbers the in-use test's mount lines use.
    WriteText(dir / "dev", "8:" + std::to_string(minor) + "\n");
    WriteText(dir / "removable", "1\n");
    for (const std::string& part : partitions) {
      fs::create_directories(dir / part / "holders");
      WriteText(dir / part / "dev", "8:" + std::to_string(++minor) + "\n");
      WriteText(dir / part / "partition", "1\n");
    }
    // Only the whole disk is linked under block/; its partitions are reached as subfolders of that
    // link.
    fs::create_directory_symlink(dir, fs::path(sysfs / "block") / disk);
  }
  // Replaces the whole table, one mountinfo line per entry: the major:minor is the third field,
  // and the source device follows " - " and the file system type.
  void Mounts(const std::vector<std::string>& lines) {
    std::string table;
    for (const auto& line : lines) table += line + "\n";
    WriteText(mountTable, table);
  }
  // Returns the raw bytes, with any trailing newline kept.
  std::string Authorized(const std::string& name) {
    const auto bytes = ReadFile(usb + "/" + name + "/authorized");
    return {bytes.begin(), bytes.end()};
  }
  ReenumerateReport Run() { return ReenumerateMassStorage(sysfs.path(), mountTable); }

  // The scratch folder is declared before usb and mountTable because their initialisers are built
  // from it, and members are initialised in declaration order.
  ScratchFolder sysfs;
  std::string usb = sysfs / "bus/usb/devices";
  std::string mountTable = sysfs / "mountinfo";
};

// Only the class-08 devices are listed and written. The keyboard (03) and the root hub (09) keep
// "1\n", and reader 2-1.4 is cycled even though it has no disk.
TEST_F(UsbReenumerateTest, OnlyMassStorageDevicesAreCycledAndLeftAuthorised) {
  Device("1-1", "08");  // card reader
  Disk("1-1", "sdb", 16, {"sdb1"});
  Device("1-2", "03");    // keyboard
  Device("2-1.4", "08");  // reader behind a hub, no card
  Device("usb1", "09");   // root hub
  const auto report = Run();
  EXPECT_EQ(report.result, ReenumerateResult::kDone);
  EXPECT_EQ(report.devices, (std::vector<std::string>{"1-1", "2-1.4"}));
  // Rewritten ("0" then "1"), versus untouched ("1\n").
  EXPECT_EQ(Authorized("1-1"), "1");
  EXPECT_EQ(Authorized("2-1.4"), "1");
  EXPECT_EQ(Authorized("1-2"), "1\n");
  EXPECT_EQ(Authorized("usb1"), "1\n");
  // The count in the message equals the number of devices listed.
  EXPECT_EQ(report.message, "restartHub: re-enumerated 2 USB mass-storage device(s)");
}

// A reader whose card is in use keeps its authorisation; the others are still cycled.
TEST_F(UsbReenumerateTest, AReaderWithADiskInUseIsLeftAloneAndNamedWithTheReason) {
  struct Case {
    const char* what;
    std::vector<std::string> mounts;  // besides the system disk's
    bool dmHolder;                    // sdc1 is under a device-mapper device
    bool tableReadable;
    std::string reason;  // empty: the reader 1-1 (sdc) is cycled
  };
  // Each mount line names a sdc device by number or by source. The btrfs line has 0:61, which
  // matches none of 8:32 to 8:34, so only its /dev/sdc2 source ties it to reader 1-1.
  const Case cases[] = {
      {"free", {}, false, true, ""},
      {"partition mounted",
       {"50 22 8:33 / /media/card rw - vfat /dev/sdc1 rw"},
       false,
       true,
       "sdc1 is mounted on /media/card"},
      {"whole disk mounted",
       {"50 22 8:32 / /media/whole rw - vfat /dev/sdc rw"},
       false,
       true,
       "sdc is mounted on /media/whole"},
      {"mounted, shown by source only",
       {"50 22 0:61 / /media/b rw - btrfs /dev/sdc2 rw"},
       false,
       true,
       "sdc2 is mounted on /media/b"},
      {"under device-mapper", {}, true, true, "sdc1 is in use by dm-0"},
      {"mount table unreadable", {}, false, false, "the mount table cannot be read"},
  };
  // The fake sysfs and the mount table are rebuilt for each case, so a holder or a mount from one
  // case cannot carry into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(usb);
    std::filesystem::remove_all(sysfs / "block");
    std::filesystem::create_directories(usb);
    std::filesystem::create_directories(sysfs / "block");
    Device("1-1", "08");
    // Reader 1-2's disk, sdd (8:48), appears in no mount line and has no holder, so 1-2 is cycled
    // in every case where the table can be read.
    Disk("1-1", "sdc", 32, {"sdc1", "sdc2"});
    Device("1-2", "08");
    Disk("1-2", "sdd", 48);
    // When tableReadable is false the table stays deleted, and that absence is what the unreadable
    // case tests.
    std::filesystem::remove_all(mountTable);
    if (c.tableReadable) {
      std::vector<std::string> lines = c.mounts;
      lines.push_back("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw");
      Mounts(lines);
    }
    if (c.dmHolder) {
      // The path goes through the block/sdc link, so dm-0 lands in sdc1's holders inside reader
      // 1-1's disk folder.
      std::filesystem::create_directories(std::filesystem::path(sysfs / "block/sdc/sdc1/holders") /
                                          "dm-0");
    }
    const auto report = Run();
    EXPECT_EQ(report.result, ReenumerateResult::kDone);
    EXPECT_EQ(report.message.find('\n'), std::string::npos);
    if (c.reason.empty()) {
      EXPECT_EQ(report.devices, (std::vector<std::string>{"1-1", "1-2"}));
      EXPECT_TRUE(report.skipped.empty());
      EXPECT_EQ(Authorized("1-1"), "1");
    } else if (c.tableReadable) {
      EXPECT_EQ(report.devices, (std::vector<std::string>{"1-2"}));
      EXPECT_EQ(report.skipped, (std::vector<std::string>{"1-1 (" + c.reason + ")"}));
      EXPECT_EQ(Authorized("1-1"), "1\n");  // never written
      EXPECT_EQ(Authorized("1-2"), "1");
      EXPECT_EQ(
          report.message,
          "restartHub: re-enumerated 1 USB mass-storage device(s); left alone, in use: 1-1 (" +
              c.reason + ")");
    } else {
      // Nothing can be told about any disk: no reader with a disk is touched.
      EXPECT_TRUE(report.devices.empty());
      // Both readers with a disk are skipped, including 1-2, whose disk is free in every other
      // case.
      EXPECT_EQ(report.skipped.size(), 2u);
      EXPECT_NE(report.message.find(c.reason), std::string::npos) << report.message;
      EXPECT_EQ(Authorized("1-1"), "1\n");
      EXPECT_EQ(Authorized("1-2"), "1\n");
    }
  }
}

// A folder in place of authorized cannot be written as a file. The failure is kFailed, not
// kNoPermission, and the message names the device.
TEST_F(UsbReenumerateTest, DeviceWithoutAuthorisationFileIsReportedAsFailed) {
  Device("1-1", "08");
  ::unlink((usb + "/1-1/authorized").c_str());
  ::mkdir((usb + "/1-1/authorized").c_str(), 0755);  // cannot be written
  const auto report = Run();
  EXPECT_EQ(report.result, ReenumerateResult::kFailed);
  EXPECT_NE(report.message.find("1-1"), std::string::npos);
  EXPECT_EQ(report.message.find('\n'), std::string::npos);
}

TEST_F(UsbReenumerateTest, MissingPermissionIsOneLineAndChangesNothing) {
  // Root ignores file mode bits, so for root the 0444 file would still be writable and the case
  // would test nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Device("1-1", "08");
  ::chmod((usb + "/1-1/authorized").c_str(), 0444);
  const auto report = Run();
  EXPECT_EQ(report.result, ReenumerateResult::kNoPermission);
  EXPECT_EQ(report.message.find('\n'), std::string::npos);
  // The file is unchanged, so the write that was refused did not leave it half done.
  EXPECT_EQ(Authorized("1-1"), "1\n");
}

// Devices that cannot be listed are not "none to do": the readers were not restarted.
TEST_F(UsbReenumerateTest, AnUnreadableUsbFolderIsAFailureInOneLine) {
  // Removing bus/ removes the devices folder itself. The result is kFailed rather than kDone with
  // nothing to do, and the message quotes the path it could not read.
  std::filesystem::remove_all(sysfs / "bus");
  const auto report = Run();
  EXPECT_EQ(report.result, ReenumerateResult::kFailed);
  EXPECT_TRUE(report.devices.empty());
  EXPECT_NE(report.message.find("cannot read " + usb), std::string::npos) << report.message;
  EXPECT_EQ(report.message.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace brevan::tools
