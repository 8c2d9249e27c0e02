// `raw`: one 16-byte command block through the raw access path, typed in hex or taken from the
// console's standard and vendor presets by name.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

#include "cli/command_drive.h"
#include "cli/device_commands.h"
#include "cli/hex.h"
#include "cli/sense_text.h"
#include "console/cdb_editor.h"
#include "device/data_out_guard.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/byte_order.h"
#include "platform/memo.h"
#include "platform/regular_file.h"

namespace brevan::cli {
namespace {

// Filled by the raw subcommand's options; lba stays text so ParseNumber can take it in decimal or
// with a 0x prefix.
struct RawArgs {
  std::vector<std::string> bytes;
  std::string preset;
  std::string lba = "0";
  std::uint32_t count = 1;
  std::uint32_t inLength = 0;
  std::optional<std::string> outFile;  // given, even as an empty text: data goes out
  std::uint32_t timeout = 10;
  // Kept so RunRaw can tell --in given from absent: an explicit --in 0 still overrides a preset's
  // length and sends no data.
  CLI::Option* in = nullptr;
};

// The command block, data length and direction a preset gives, as the console's lists set them
// up. False, with the reason, for a name no list has or a preset that is a console job.
bool PresetBlock(const RawArgs& args, std::array<std::uint8_t, 16>& cdb, std::uint32_t& length,
                 std::uint8_t& direction, std::string& error) {
  // Vendor presets are searched first and copied whole, so a name in both lists takes the vendor
  // block; its direction is data-in when it has a data length, else none.
  for (const console::VendorPreset& p : console::VendorPresets()) {
    if (args.preset != p.name) continue;
    std::copy(p.bytes.begin(), p.bytes.end(), cdb.begin());
    length = p.dataLength;
    direction = length ? device::kDataIn : device::kNoData;
    return true;
  }
  const auto& standard = console::StandardPresets();
  for (std::size_t index = 0; index < standard.size(); ++index) {
    const console::StandardPreset& p = standard[index];
    if (args.preset != p.name) continue;
    if (p.data == console::DataChoice::kNeither) {
      error = "preset '" + args.preset + "' is a console job, not a command block";
      return false;
    }
    // Only the opcode and the fields below are set; every other byte stays as the caller zeroed
    // it.
    cdb[0] = p.opcode;
    direction = p.data == console::DataChoice::kIn ? device::kDataIn : device::kDataOut;
    if (index == console::kRead || index == console::kWrite) {
      const auto lba = ParseNumber(args.lba, 0xFFFFFFFFull);
      if (!lba || args.count == 0 || args.count > 128) {
        error = "--lba must be a 32-bit block number and --count 1 to 128";
        return false;
      }
      // Block number big-endian in bytes 2 to 5, sector count in byte 8: --lba 0x10 --count 8
      // gives 00 00 00 10 and 08, with 4096 bytes to move.
      platform::StoreBe32(&cdb[2], static_cast<std::uint32_t>(*lba));
      cdb[8] = static_cast<std::uint8_t>(args.count);
      length = args.count * 512;
    } else {
      // Sent as it stands the block asks for the command's standard reply.
      cdb[4] = p.allocationLength;
      length = p.allocationLength;
    }
    return true;
  }
  error = "no preset named '" + args.preset + "'";
  return false;
}

// The SCSI status CHECK CONDITION, the only status after which sense data is decoded.
constexpr std::uint8_t kCheckCondition = 0x02;

// The one line on standard error for a command that did not succeed: why it was not sent, or
// how the device answered, with its sense in words.
std::string RawFailure(const std::string& drive, const platform::ScsiOutcome& outcome,
                       const std::optional<SenseFields>& sense) {
  // A command that never reached the device is reported first, then CHECK CONDITION with or
  // without sense, then any other status in hex, e.g. 8 as "0x08".
  if (!outcome.sent) return "the command was not sent to " + drive + ": " + outcome.error.text;
  if (outcome.scsiStatus == kCheckCondition) {
    if (!sense) return drive + " answered CHECK CONDITION without sense data";
    return drive + " answered CHECK CONDITION: " + SenseText(*sense) + " (" + SenseNumbers(*sense) +
           ")";
  }
  char status[8];
  std::snprintf(status, sizeof status, "0x%02X", outcome.scsiStatus);
  return drive + " answered SCSI status " + status;
}

// Builds the block from a preset or typed bytes, picks the data and its direction, sends it once,
// then emits log, status, sense and data, failing afterwards if the command did not succeed.
void RunRaw(CliContext& ctx, const RawArgs& args) {
  // Everything is checked before the drive is even opened: bad input sends nothing.
  std::array<std::uint8_t, 16> cdb{};
  std::uint32_t presetLength = 0;
  std::uint8_t presetDirection = device::kNoData;
  if (!args.preset.empty()) {
    std::string error;
    if (!PresetBlock(args, cdb, presetLength, presetDirection, error)) {
      ctx.Fail(kExitUsage, error);
      return;
    }
  } else {
    if (args.bytes.empty() || args.bytes.size() > 16) {
      ctx.Fail(kExitUsage, "give 1 to 16 command bytes, or --preset");
      return;
    }
    // Typed bytes fill the block from its start and the rest stays zero: "12 00 00 00 24" gives a
    // 16-byte block ending in eleven zeros.
    for (std::size_t i = 0; i < args.bytes.size(); ++i) {
      const auto value = ParseHexByte(args.bytes[i]);
      if (!value) {
        ctx.Fail(kExitUsage, "'" + args.bytes[i] + "' is not a hex byte");
        return;
      }
      cdb[i] = *value;
    }
  }
  // Checked even when --in is absent; its default of 0 always passes.
  if (args.inLength > platform::kMaxTransferBytes) {
    ctx.Fail(kExitUsage, "--in length above 65536");
    return;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t direction = device::kNoData;
  if (args.outFile) {
    std::string why;
    if (!platform::ReadRegularFile(*args.outFile, platform::kMaxTransferBytes, data, why)) {
      ctx.Fail(kExitUsage, "cannot send '" + *args.outFile + "': " + why);
      return;
    }
    // For a data-out preset the file is cut or zero-padded to the preset's length: with the write
    // preset and --count 1 a 100-byte file goes out as 512 bytes.
    if (!args.preset.empty() && presetDirection == device::kDataOut) data.resize(presetLength, 0);
    direction = device::kDataOut;
  } else if (presetDirection == device::kDataOut) {
    ctx.Fail(kExitUsage, "preset '" + args.preset + "' sends data: give --out FILE");
    return;
  } else if (args.in->count() > 0 || presetDirection == device::kDataIn) {
    // --in, when given, wins over a data-in preset's own length; a zero length sends no data.
    const std::uint32_t length = args.in->count() > 0 ? args.inLength : presetLength;
    data.assign(length, 0);
    direction = length ? device::kDataIn : device::kNoData;
  }

  // Flags of 1 here; the memo's lines are shown in both the JSON and the text answer.
  CommandDevice command(1);
  auto& [memo, device] = command;
  bool ok = false;
  platform::ScsiOutcome outcome;
  bool sent = false;
  {
    // The session ends with this block, so the drive is closed before anything is printed.
    device::DriveSession session(device);
    std::string refusal;
    if (!OpenCommandDrive(ctx, session, ctx.drive)) {
      // the failure is reported
    } else if (!device::CommandAllowed(session.Handle(), cdb.data(), direction,
                                       static_cast<std::uint32_t>(data.size()), &refusal)) {
      ctx.Fail(kExitRefused, refusal);
    } else {
      // The command's own sense comes back with it: a transport that fetches sense by itself
      // leaves nothing for a REQUEST SENSE sent after.
      ok = device.AccessByCdb(session.Handle(), cdb.data(), data.empty() ? nullptr : data.data(),
                              static_cast<std::uint32_t>(data.size()), direction, args.timeout,
                              platform::kSenseAreaSize);
      // Read right after the call, before anything else can send through the same device.
      outcome = device.Sender().LastOutcome();
      sent = true;
    }
  }
  // Nothing was sent: a failed open or a refusal, both already reported.
  if (!sent) return;
  // Only data-in bytes are shown, and no more than arrived: --in 512 with 36 bytes transferred
  // shows 36.
  const std::size_t shown = direction == device::kDataIn
                                ? std::min<std::size_t>(outcome.bytesTransferred, data.size())
                                : 0;
  nlohmann::json result = {{"drive", ctx.drive},
                           {"ok", ok},
                           {"data", HexString(data.data(), shown)},
                           {"log", memo.Lines()}};
  std::ostringstream text;
  for (const std::string& line : memo.Lines()) text << line << "\n";
  std::optional<SenseFields> sense;
  if (outcome.sent) {
    result["status"] = outcome.scsiStatus;
    text << "status " << int{outcome.scsiStatus} << "\n";
    if (outcome.scsiStatus == kCheckCondition) {
      // The sense length the transport reports is clamped to the sense buffer's size.
      sense = DecodeSense(outcome.sense.data(),
                          std::min<std::size_t>(outcome.senseLength, outcome.sense.size()));
    }
    if (sense) {
      result["sense"] = {{"senseKey", sense->key},
                         {"asc", sense->asc},
                         {"ascq", sense->ascq},
                         {"text", SenseText(*sense)}};
    }
  } else {
    // A command that was never sent has a null status and the transport's error in the JSON.
    result["status"] = nullptr;
    result["error"] = outcome.error.text;
    text << "not sent: " << outcome.error.text << "\n";
  }
  text << HexDump(data.data(), shown);
  ctx.Emit(result, text.str());
  // The answer is emitted before the failure, so log and sense are there even when the exit code
  // reports an error.
  if (!ok) ctx.Fail(kExitDeviceFailed, RawFailure(ctx.drive, outcome, sense));
}

}  // namespace

void AddRawCommand(CLI::App& app, CliContext& ctx, CommandFilter wanted) {
  if (!wanted("raw")) return;
  // Shared so the callback keeps the options' storage alive after this function returns.
  auto args = std::make_shared<RawArgs>();
  auto* raw = app.add_subcommand(
      "raw", "Send one command block (up to 16 hex bytes, rest zero, or a console preset)");
  raw->add_option("DRIVE", ctx.drive, kDriveHelp)->required();
  auto* hex = raw->add_option("HEX", args->bytes, "command bytes in hex");
  auto* preset = raw->add_option(
      "--preset", args->preset,
      "a console preset: read-capacity, read, write, inquiry, request-sense, remap, power-off, "
      "power-on, get-dev-info, scode-switch-mode, get-vddt, set-vddt, other");
  // Typed bytes and a preset exclude each other, and --lba and --count are taken only with a
  // preset.
  hex->excludes(preset);
  raw->add_option("--lba", args->lba, "block of the read and write presets (default 0)")
      ->needs(preset);
  raw->add_option("--count", args->count, "sectors of the read and write presets (default 1)")
      ->needs(preset);
  args->in = raw->add_option("--in", args->inLength, "read N bytes back (at most 65536)");
  auto* out = raw->add_option("--out", args->outFile, "send the bytes of FILE (at most 65536)");
  // A command moves data in one direction only, so --in and --out exclude each other.
  args->in->excludes(out);
  raw->add_option("--timeout", args->timeout, "seconds (default 10)");
  raw->callback([&ctx, args] { RunRaw(ctx, *args); });
}

}  // namespace brevan::cli
