// `raw`: one 16-byte command block through the raw access path.
#include <array>
#include <optional>
#include <sstream>
#include <vector>

#include "cli/command_drive.h"
#include "cli/device_commands.h"
#include "cli/hex.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/memo.h"
#include "platform/regular_file.h"

namespace brevan::cli {
namespace {

struct RawArgs {
  std::vector<std::string> bytes;
  std::uint32_t inLength = 0;
  std::optional<std::string> outFile;  // given, even as an empty text: data goes out
  std::uint32_t timeout = 10;
};

void RunRaw(CliContext& ctx, const RawArgs& args) {
  // Everything is checked before the drive is even opened: bad input sends nothing.
  if (args.bytes.empty() || args.bytes.size() > 16) {
    ctx.Fail(kExitUsage, "give 1 to 16 command bytes");
    return;
  }
  std::array<std::uint8_t, 16> cdb{};
  for (std::size_t i = 0; i < args.bytes.size(); ++i) {
    const auto value = ParseHexByte(args.bytes[i]);
    if (!value) {
      ctx.Fail(kExitUsage, "'" + args.bytes[i] + "' is not a hex byte");
      return;
    }
    cdb[i] = *value;
  }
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
    direction = device::kDataOut;
  } else if (args.inLength > 0) {
    data.assign(args.inLength, 0);
    direction = device::kDataIn;
  }

  CommandDevice command(1);
  auto& [memo, device] = command;
  bool ok = false;
  platform::ScsiOutcome outcome;
  bool opened = false;
  {
    device::DriveSession session(device);
    opened = OpenCommandDrive(ctx, session, ctx.drive);
    if (opened) {
      ok = device.AccessByCdb(session.Handle(), cdb.data(), data.empty() ? nullptr : data.data(),
                              static_cast<std::uint32_t>(data.size()), direction, args.timeout);
      outcome = device.Sender().LastOutcome();
    }
  }
  if (!opened) return;
  const std::size_t shown = direction == device::kDataIn
                                ? std::min<std::size_t>(outcome.bytesTransferred, data.size())
                                : 0;
  nlohmann::json result = {{"drive", ctx.drive},
                           {"ok", ok},
                           {"data", HexString(data.data(), shown)},
                           {"log", memo.Lines()}};
  std::ostringstream text;
  for (const std::string& line : memo.Lines()) text << line << "\n";
  if (outcome.sent) {
    result["status"] = outcome.scsiStatus;
    text << "status " << int{outcome.scsiStatus} << "\n";
  } else {
    result["status"] = nullptr;
    result["error"] = outcome.error.text;
    text << "not sent: " << outcome.error.text << "\n";
  }
  text << HexDump(data.data(), shown);
  ctx.Emit(result, text.str());
  if (!ok) ctx.exitCode = kExitDeviceFailed;
}

}  // namespace

void AddRawCommand(CLI::App& app, CliContext& ctx) {
  auto args = std::make_shared<RawArgs>();
  auto* raw = app.add_subcommand("raw", "Send one command block (up to 16 hex bytes, rest zero)");
  raw->add_option("DRIVE", ctx.drive, "drive name")->required();
  raw->add_option("HEX", args->bytes, "command bytes in hex")->required();
  auto* in = raw->add_option("--in", args->inLength, "read N bytes back (at most 65536)");
  auto* out = raw->add_option("--out", args->outFile, "send the bytes of FILE (at most 65536)");
  in->excludes(out);
  raw->add_option("--timeout", args->timeout, "seconds (default 10)");
  raw->callback([&ctx, args] { RunRaw(ctx, *args); });
}

}  // namespace brevan::cli
