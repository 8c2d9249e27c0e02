// Writes the seed corpora of the fuzz targets: fuzz_make_seeds tests/fuzz/corpus. Every seed is
// made with the program's own encoders or taken from the simulated reader, so it shows what real
// input looks like; the results are kept in the tree and replayed by every test run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "detection/inside_detection.h"
#include "device/mp_process_ctrl_sys.h"
#include "device/tag_dump.h"
#include "platform/byte_order.h"
#include "platform/plain_files.h"
#include "platform/sim/sim_backend.h"
#include "shell/embedded_blocks.h"
#include "shell/version_info.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/shell/elf_fixture.h"
#include "tests/support/forwarding_backend.h"
#include "tests/support/recording_host.h"
#include "tests/support/virtual_loop.h"
#include "tools/wavgen/wav_file.h"

using namespace brevan;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Set once in main from its argument before any seed is written; each seed goes to a folder named
// after its target beneath it.
fs::path corpusRoot;
// Cleared by any failed write, so the remaining seeds are still written and main's exit status
// still reports the gap.
bool allWritten = true;

// The folder is made if missing, with its error ignored: a folder that cannot be made shows up as
// a failed write. A seed of the same name is replaced.
void Seed(const std::string& target, const std::string& name, std::span<const std::uint8_t> data) {
  const fs::path folder = corpusRoot / target;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!platform::WriteWholeFile((folder / name).string(), data, 0644)) {
    std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
    allWritten = false;
  }
}

// The string's bytes go in without a terminating zero, so "ca" is a two-byte seed.
void Seed(const std::string& target, const std::string& name, const std::string& text) {
  Seed(target, name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void Append(Bytes& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
// Writes the low `width` bytes of `value`, most significant first, and drops any higher bytes;
// e.g. 4096 with width 4 gives 00 00 10 00, with width 2 gives 10 00.
void AppendBe(Bytes& out, std::uint32_t value, int width) {
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// The hex target reads each input both as one typed byte and as data. "0x123" has three digits
// after the prefix, so it must be refused.
void HexSeeds() {
  Seed("hex", "opcode", std::string("ca"));
  Seed("hex", "prefixed", std::string("0x2A"));
  Seed("hex", "read10", std::string("28"));
  Seed("hex", "too-long", std::string("0x123"));
  // An INQUIRY command block: opcode 0x12, allocation length 0x24 (36).
  const Bytes inquiryCdb = {0x12, 0, 0, 0, 0x24, 0};
  Seed("hex", "inquiry-cdb", inquiryCdb);
}

// Timelines for the simulated reader, including stray spaces, entries out of time order, a time
// that is not a number and terminal control bytes inside a profile name.
void ScenarioSeeds() {
  Seed("sim_scenario", "insert-remove", std::string("2 insert brevan; 12 remove"));
  Seed("sim_scenario", "demo",
       std::string("1.5 insert brevan; 9.5 remove; 11.5 insert qj; 19.5 remove; "
                   "21.5 insert plain; 31.5 remove"));
  Seed("sim_scenario", "unplug-plug", std::string("0.5 insert second-try;3 unplug;5 plug"));
  Seed("sim_scenario", "out-of-order", std::string(" 12 remove ; 2 insert brevan;14.5 insert qj"));
  Seed("sim_scenario", "no-card-profile", std::string("2 insert empty"));
  Seed("sim_scenario", "bad-time", std::string("soon remove"));
  Seed("sim_scenario", "control-bytes", std::string("2 insert br\x1b[2Jevan\n; 3 remove"));
}

// A program file: some code, then the blocks as the packer appends them.
Bytes ProgramWithBlocks(const std::vector<std::pair<std::string_view, Bytes>>& blocks) {
  // An ELF identification (class 2 is 64-bit, data 1 little-endian) and a few filler bytes, so no
  // block starts at offset zero.
  Bytes file = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 'c', 'o', 'd', 'e'};
  for (const auto& [tag, payload] : blocks) {
    // Rounds the size up to a multiple of kBlockAlignment with zero padding, so each header lands
    // on an offset the finder scans; e.g. with an alignment of 8, a 12-byte file grows to 16.
    file.resize((file.size() + shell::kBlockAlignment - 1) / shell::kBlockAlignment *
                shell::kBlockAlignment);
    // Header and payload back to back: the header carries the payload's length.
    Append(file, *shell::EncodeBlockHeader(tag, static_cast<std::uint32_t>(payload.size())));
    Append(file, payload);
  }
  return file;
}

void EmbeddedBlockSeeds() {
  // One cycle of a small wave, encoded as a 22050 Hz mono WAV for the pass-sound payload.
  const std::vector<std::int16_t> samples = {0, 900, 1800, 900, 0, -900, -1800, -900};
  const Bytes wav = tools::EncodeMonoWav(samples, 22050);
  const std::string script = "#!/bin/sh\nexit 0\n";
  const Bytes restart(script.begin(), script.end());
  // The target reads the first byte as its switches: the same program is seeded with and without
  // bit 0, the one that plants links.
  for (const std::uint8_t switches : {0, 1}) {
    Bytes seed = {switches};
    Append(seed,
           ProgramWithBlocks({{shell::kPassSoundTag, wav}, {shell::kHubRestartTag, restart}}));
    Seed("embedded_blocks", switches ? "both-blocks-links-planted" : "both-blocks", seed);
  }
  // Two hub-restart blocks, the second carrying the WAV bytes: extraction must keep the later
  // payload.
  Bytes twice = {0};
  Append(twice,
         ProgramWithBlocks({{shell::kHubRestartTag, restart}, {shell::kHubRestartTag, wav}}));
  Seed("embedded_blocks", "same-tag-twice", twice);
  // A header whose length runs past the end of the file.
  Bytes cut = {0};
  Append(cut, ProgramWithBlocks({{shell::kPassSoundTag, wav}}));
  // Dropping the last 4 bytes leaves the header's length larger than the bytes after it, so no
  // block may be found there.
  cut.resize(cut.size() - 4);
  Seed("embedded_blocks", "payload-cut-short", cut);
}

// The record alone, with 16 zero bytes after it, and inside ELF files of both classes and byte
// orders, the last without the section.
void VersionRecordSeeds() {
  const Bytes record = shell::EncodeVersionInfo(shell::kOwnVersion);
  Seed("version_record", "own-record", record);
  Bytes padded = record;
  padded.resize(padded.size() + 16, 0);
  Seed("version_record", "padded-record", padded);
  shell::testing::ElfShape shape;
  shape.section = record;
  Seed("version_record", "elf64-le", shell::testing::BuildElf(shape));
  shape.is64 = false;
  shape.bigEndian = true;
  Seed("version_record", "elf32-be", shell::testing::BuildElf(shape));
  shape.section.reset();
  Seed("version_record", "elf32-be-no-section", shell::testing::BuildElf(shape));
}

void UeventSeeds() {
  auto uevent = [](std::uint8_t flags, const std::string& action, const std::string& devtype,
                   const std::string& disk) {
    Bytes b = {flags};
    for (const std::string* field : {&action, &devtype, &disk}) {
      b.insert(b.end(), field->begin(), field->end());
      b.push_back(0);
    }
    return b;
  };
  Seed("uevent", "add-removable-disk", uevent(0b101, "add", "disk", "sdb"));
  Seed("uevent", "add-partition", uevent(0b101, "add", "partition", "sdb"));
  Seed("uevent", "add-fixed-disk", uevent(0b100, "add", "disk", "sda"));
  Seed("uevent", "card-inserted", uevent(0b111, "change", "disk", "sdc"));
  Seed("uevent", "card-removed", uevent(0b011, "change", "disk", "sdc"));
  Seed("uevent", "remove", uevent(0, "remove", "disk", "sdb"));
  Seed("uevent", "not-scsi", uevent(0b101, "add", "disk", "nvme0n1"));
}

// Each case becomes 22 bytes in field order, numbers big-endian: ioctl result, errno, status,
// host, driver, sense byte, residual and requested length.
void SgOutcomeSeeds() {
  struct Case {
    const char* name;
    std::int32_t ioctl, err;
    std::uint8_t status;
    std::uint16_t host, driver;
    std::uint8_t sense;
    std::int32_t residual;
    std::uint32_t requested;
  } cases[] = {
      {"read-4096", 0, 0, 0, 0, 0, 0, 0, 4096},
      {"short-read", 0, 0, 0, 0, 0, 0, 3584, 4096},
      {"check-condition", 0, 0, 2, 0, 0x08, 18, 0, 8},
      {"host-timeout", 0, 0, 0, 0x03, 0, 0, 0, 4096},
      {"gone", -1, 19 /* ENODEV */, 0, 0, 0, 0, 0, 36},
      {"length-above-int-max", 0, 0, 0, 0, 0, 0, 1, 0x80000000},
  };
  for (const Case& c : cases) {
    Bytes b;
    // A result of -1 becomes FF FF FF FF.
    AppendBe(b, static_cast<std::uint32_t>(c.ioctl), 4);
    AppendBe(b, static_cast<std::uint32_t>(c.err), 4);
    b.push_back(c.status);
    AppendBe(b, c.host, 2);
    AppendBe(b, c.driver, 2);
    b.push_back(c.sense);
    AppendBe(b, static_cast<std::uint32_t>(c.residual), 4);
    AppendBe(b, c.requested, 4);
    Seed("sg_outcome", c.name, b);
  }
}

// Plain text, escape sequences mixed with bytes that are not valid UTF-8, and valid UTF-8.
void PrintableTextSeeds() {
  Seed("printable_text", "vendor", std::string("Generic "));
  Seed("printable_text", "escapes", std::string("\x1b[2J\xff\xfeRd\x1b]0;owned\x07\xc3"));
  Seed("printable_text", "utf8", std::string("Karte \xc3\xa4 \xe2\x82\xac"));
}

// Answers the device replies target would have been given by a simulated reader: every open and
// every command is passed on to the simulator, and its outcome written down in the target's
// input format (fuzz_backend.h).
class ReplyRecorder : public brevan::testing::ForwardingBackend {
 public:
  // Installs itself as the current backend so the device code's opens and commands pass through
  // it; the destructor clears that again, so the recorder has to live until those calls are done.
  explicit ReplyRecorder(platform::sim::SimBackend& sim) : ForwardingBackend(sim) {
    platform::SetCurrentBackend(this);
  }
  ~ReplyRecorder() override { platform::SetCurrentBackend(nullptr); }

  // Grows in call order: one byte per open, then one record per command, in the layout
  // fuzz_backend.h reads.
  Bytes input;

  std::string Name() const override { return "recorder"; }
  platform::DriveHandle Open(const std::string& path) override {
    const platform::DriveHandle handle = inner_.Open(path);
    // 1 for a refused open, the bit the fuzz backend tests.
    input.push_back(handle == platform::kInvalidHandle ? 1 : 0);
    return handle;
  }
  void Dismount(platform::DriveHandle) override {}
  platform::ScsiOutcome Execute(const platform::ScsiRequest& request) override {
    const platform::ScsiOutcome out = inner_.Execute(request);
    std::uint8_t flags = out.sent ? 1 : 0;
    if (!out.sent) {
      // The kind goes into bits 1-2 as 1 for a timeout, 2 for not connected and 0 otherwise, the
      // indexes of the fuzz backend's kind table. Bit 3 stays clear, so a replayed error has the
      // EIO text.
      flags |= out.error.kind == platform::ErrorKind::kTimeout        ? 2
               : out.error.kind == platform::ErrorKind::kNotConnected ? 4
                                                                      : 0;
    }
    input.push_back(flags);
    input.push_back(out.scsiStatus);
    input.push_back(out.senseLength);
    // The sense bytes follow the length they are reported with.
    Append(input, std::span(out.sense).first(out.senseLength));
    // Zero bytes at the end of the data are left out: the buffers start zeroed.
    std::size_t length = 0;
    if (out.sent && request.direction == platform::DataDirection::kIn && request.buffer) {
      // Capped at the request's length, so a reply that claims more than the buffer holds records
      // only what the buffer holds.
      length = std::min<std::size_t>(out.bytesTransferred, request.length);
      while (length > 0 && request.buffer[length - 1] == 0) --length;
    }
    // Two bytes, since the fuzz backend reads this length with Be16.
    AppendBe(input, static_cast<std::uint32_t>(length), 2);
    Append(input, {request.buffer, length});
    // The reported count is kept whole even where trailing zeros were trimmed, so the replay
    // claims the same transfer.
    AppendBe(input, out.bytesTransferred, 4);
    return out;
  }
};

// The calls of the device replies target, in its order, against a reader of the profile.
Bytes RecordedReplies(const std::string& profile) {
  // The simulator takes its time from the virtual loop, so the sequence's pauses cost nothing here
  // either.
  testing::VirtualLoop loop;
  platform::sim::SimBackend sim([&loop] { return loop.Now(); });
  sim.AddReader(*platform::sim::FindSimProfile(profile));
  ReplyRecorder recorder(sim);
  testing::RecordingHost host;
  device::MpProcessCtrlSys& device = host.own;
  platform::DriveHandle handle = platform::kEmptyHandle;
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  // The same calls in the same order as the target's standard-command phase, so each recorded
  // answer is consumed by the call it belongs to. The capacity read here feeds the tag sequence,
  // as the target's first number does.
  if (device.OpenDrive(device::kOpenByName, 0, "sim0", handle)) {
    device.ReadCapacity(handle, lastLba, blockLength);
    std::string identity;
    device.InquiryIdentity(handle, identity);
    device.RequestSense(handle);
    std::uint8_t index = 0;
    device.ReadInsideTag(handle, lastLba, index);
    device.CloseDrive(handle);
  }
  // A fresh host for the whole identification, the target's second phase.
  testing::RecordingHost identifying;
  detection::GetBrevanInsideTag(identifying, "sim0");
  // The capacity handed to the sequence comes first.
  Bytes seed;
  // Four big-endian bytes, the target's first Be32 read.
  AppendBe(seed, lastLba, 4);
  Append(seed, recorder.input);
  return seed;
}

void DeviceReplySeeds() {
  // One seed per simulated reader profile.
  for (const char* profile :
       {"brevan", "brevan-small", "qj", "usb-brevan", "plain", "probe-fail", "vanish", "empty"}) {
    Seed("device_replies", profile, RecordedReplies(profile));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER (tests/fuzz/corpus)\n", argv[0]);
    return 2;
  }
  corpusRoot = argv[1];
  // The sequence's identification sector goes into a private folder, not the corpus.
  if (!fuzz::Scratch().Ready()) return 1;
  device::SetTagDumpPath(fuzz::Scratch().Path("123.bin"));
  HexSeeds();
  ScenarioSeeds();
  EmbeddedBlockSeeds();
  VersionRecordSeeds();
  UeventSeeds();
  SgOutcomeSeeds();
  PrintableTextSeeds();
  DeviceReplySeeds();
  // 1 when any seed could not be written; a usage error returned 2 before anything was written.
  return allWritten ? 0 : 1;
}
