/*
 * Registers the device-level commands and runs each one against a single drive, the
 * removable-drive scan or the simulated profile list, handing a JSON object and a matching text
 * rendering to the context's Emit. The drive commands follow one pattern: build a CommandDevice,
 * bind its memo and device, open a DriveSession through OpenCommandDrive, then issue one request.
 * On a device failure they print the collected device log to standard error and report through
 * ctx.Fail with kExitDeviceFailed. Capacity and tag both need the card's last LBA first, so both
 * go through ReadCardCapacity before anything else.
 */
#include "cli/device_commands.h"

#include <iostream>
#include <sstream>

#include "cli/command_drive.h"
#include "device/mp_process_ctrl_sys.h"
#include "device/removable_drive_scan.h"
#include "platform/memo.h"
#include "platform/printable_text.h"
#include "platform/sim/sim_profile.h"

namespace brevan::cli {
namespace {

using nlohmann::json;

// Device log lines go to standard error, so that standard output stays the command's answer.
void ShowLog(const platform::LineMemo& memo) {
  for (const std::string& line : memo.Lines()) std::cerr << line << "\n";
}

void RunList(CliContext& ctx) {
  device::MpProcessCtrlSys device;
  json drives = json::array();
  std::ostringstream text;
  device::DriveScanCalls calls;
  // Each scanned drive adds one JSON entry and one text line together; lastLba is added only when
  // the capacity was read, so a drive without media carries just its name, "No Media" and media
  // false.
  calls.scanned = [&drives, &text](const device::ScannedDrive& drive) {
    const bool media = drive.capacityRead;
    const std::string capacity =
        media ? device::CommonFunction::CapacityText(drive.lastLba) : "No Media";
    json entry = {{"name", drive.name}, {"capacityText", capacity}, {"media", media}};
    if (media) entry["lastLba"] = drive.lastLba;
    drives.push_back(entry);
    text << drive.name << "  " << capacity << "\n";
    return true;
  };
  // With no drives the answer is still emitted, as an empty drives array, with the text saying so.
  if (device::ScanRemovableDrives(device, calls) == 0) text << "no removable drives\n";
  ctx.Emit({{"drives", drives}}, text.str());
}

// Reads the capacity of an open drive; a failure shows the device log and is reported.
bool ReadCardCapacity(CliContext& ctx, device::MpProcessCtrlSys& device,
                      const platform::LineMemo& memo, const device::DriveSession& session,
                      const std::string& drive, std::uint32_t& lastLba,
                      std::uint32_t& blockLength) {
  if (device.ReadCapacity(session.Handle(), lastLba, blockLength)) return true;
  ShowLog(memo);
  ctx.Fail(kExitDeviceFailed, "cannot read the capacity of " + drive + " (no card?)");
  return false;
}

void RunCapacity(CliContext& ctx, const std::string& drive) {
  CommandDevice command(0);
  // The memo gathers the device's log while the commands run; it is only shown when a step fails.
  auto& [memo, device] = command;
  device::DriveSession session(device);
  if (!OpenCommandDrive(ctx, session, drive)) return;
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  if (!ReadCardCapacity(ctx, device, memo, session, drive, lastLba, blockLength)) return;
  const std::string capacity = device::CommonFunction::CapacityText(lastLba);
  std::ostringstream text;
  text << "lastLba       " << lastLba << "\n"
       << "blockLength   " << blockLength << "\n"
       << "capacityText  " << capacity << "\n"
       << "unit          " << device.AddressingUnit() << "\n";
  ctx.Emit({{"drive", drive},
            {"lastLba", lastLba},
            {"blockLength", blockLength},
            {"capacityText", capacity},
            {"unit", device.AddressingUnit()}},
           text.str());
}

// Device text, made printable: a reader decides what these bytes are.
std::string TrimmedField(const std::uint8_t* reply, std::size_t offset, std::size_t width) {
  // The field is first taken at its full fixed width. Assigning c_str() back then cuts it at the
  // first zero byte, and trailing spaces are dropped. For example, the width-6 bytes "ABC\0  "
  // become "ABC", "ABC   " also becomes "ABC", and six spaces become an empty string.
  std::string s(reinterpret_cast<const char*>(reply) + offset, width);
  s = s.c_str();  // stop at a zero byte
  const auto last = s.find_last_not_of(' ');
  return platform::PrintableAscii(last == std::string::npos ? std::string()
                                                            : s.substr(0, last + 1));
}

void RunInquiry(CliContext& ctx, const std::string& drive) {
  CommandDevice command(0);
  auto& [memo, device] = command;
  device::DriveSession session(device);
  if (!OpenCommandDrive(ctx, session, drive)) return;
  std::string identity;
  if (!device.InquiryIdentity(session.Handle(), identity)) {
    ShowLog(memo);
    ctx.Fail(kExitDeviceFailed, "INQUIRY failed on " + drive);
    return;
  }
  // Device text, like the fields below: made printable before any output.
  identity = platform::PrintableAscii(identity);
  // Vendor and product are read from the reply buffer that InquiryIdentity has just filled: 8
  // bytes at offset 8 and 16 bytes at offset 16. These reads must therefore come after that call
  // succeeds.
  const std::string vendor = TrimmedField(device.ReplyBuffer(), 8, 8);
  const std::string product = TrimmedField(device.ReplyBuffer(), 16, 16);
  std::ostringstream text;
  text << "identity  " << identity << "\n"
       << "vendor    " << vendor << "\n"
       << "product   " << product << "\n";
  ctx.Emit({{"drive", drive}, {"identity", identity}, {"vendor", vendor}, {"product", product}},
           text.str());
}

void RunTag(CliContext& ctx, const std::string& drive) {
  CommandDevice command(0);
  auto& [memo, device] = command;
  device::DriveSession session(device);
  if (!OpenCommandDrive(ctx, session, drive)) return;
  std::uint32_t lastLba = 0;
  std::uint32_t blockLength = 0;
  if (!ReadCardCapacity(ctx, device, memo, session, drive, lastLba, blockLength)) return;
  std::uint8_t index = 0;
  // The sequence's own log is only the dump file's path on every try; --trace shows it.
  const int result = device.ReadInsideTag(session.Handle(), lastLba, index);
  std::ostringstream text;
  text << "result  " << result << "\n"
       << "index   " << int{index} << "\n";
  ctx.Emit({{"drive", drive}, {"result", result}, {"index", index}}, text.str());
  // Codes 0 (identified) and 8 (asked, no code) are answers; 3 and 7 mean the reads failed.
  if (result != device::kTagIdentified && result != device::kTagNotIdentified) {
    // Only the no-handle code gets its own explanation; any other failing result is described as
    // failed card reads. The result line has already been emitted before this failure is reported.
    ctx.Fail(
        kExitDeviceFailed,
        "the inside-tag sequence on " + drive + " ended with result " + std::to_string(result) +
            (result == device::kTagNoHandle ? " (no drive handle)" : " (the card's reads failed)"));
  }
}

void RunSims(CliContext& ctx) {
  json list = json::array();
  std::ostringstream text;
  for (const auto& p : platform::sim::SimProfiles()) {
    list.push_back({{"name", p.name}, {"description", p.description}});
    // Names are padded to a 14-column field so the descriptions line up; a name of 14 characters
    // or more gets a single space instead. For example, "abc" is followed by 11 spaces.
    text << p.name << std::string(p.name.size() < 14 ? 14 - p.name.size() : 1, ' ') << p.description
         << "\n";
  }
  ctx.Emit({{"sims", list}}, text.str());
}

}  // namespace

void AddDeviceCommands(CLI::App& app, CliContext& ctx, CommandFilter wanted) {
  if (wanted("list")) {
    app.add_subcommand("list", "List the removable drives with their capacity or \"No Media\"")
        ->callback([&ctx] { RunList(ctx); });
  }

  // Only one command runs per invocation, so they share the context's drive argument.
  if (wanted("capacity")) {
    auto* capacity = app.add_subcommand("capacity", "Read a card's capacity and addressing unit");
    capacity->add_option("DRIVE", ctx.drive, kDriveHelp)->required();
    capacity->callback([&ctx] { RunCapacity(ctx, ctx.drive); });
  }

  if (wanted("inquiry")) {
    auto* inquiry = app.add_subcommand("inquiry", "INQUIRY: identity text, vendor and product");
    inquiry->add_option("DRIVE", ctx.drive, kDriveHelp)->required();
    inquiry->callback([&ctx] { RunInquiry(ctx, ctx.drive); });
  }

  if (wanted("tag")) {
    auto* tag = app.add_subcommand("tag", "Run the inside-tag sequence on a card");
    tag->add_option("DRIVE", ctx.drive, kDriveHelp)->required();
    tag->callback([&ctx] { RunTag(ctx, ctx.drive); });
  }

  if (wanted("sims")) {
    // This command opens no drive, so it takes no DRIVE argument and never touches ctx.drive.
    app.add_subcommand("sims", "List the simulated reader profiles")->callback([&ctx] {
      RunSims(ctx);
    });
  }
}

}  // namespace brevan::cli
