// The engineering console's jobs on the command line: read, write, copylist, fill, sense and
// checksum. Each runs the console's own job handler on one drive, after a Read Capacity job, and
// prints the console's memo lines (the device log included) on standard output as they come.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>

#include "cli/command_drive.h"
#include "cli/device_commands.h"
#include "cli/hex.h"
#include "cli/sense_text.h"
#include "cli/terminal_text.h"
#include "console/card_addressing.h"
#include "console/console_buffer.h"
#include "console/copy_list_file.h"
#include "console/data_setup.h"
#include "console/file_checksum.h"
#include "console/job_runner.h"
#include "console/job_setup.h"
#include "device/data_out_guard.h"
#include "platform/stop_request.h"

namespace brevan::cli {
namespace {

using nlohmann::json;

// The largest COUNT: what the console buffer takes at most.
constexpr std::uint64_t kMaxCount = console::kMaxBufferSize / console::kSectorBytes;
constexpr std::uint32_t kMaxRepeat = 2048;  // the console's spin box
// The bytes the device layer's REQUEST SENSE asks for: fixed-format sense with the ASC and ASCQ.
constexpr std::size_t kRequestSenseReply = 18;

// The console memo on a terminal: each line goes to standard output as it comes, made printable,
// and every line is kept for the JSON answer's log. A line already printed cannot be taken back,
// so clearing keeps them.
class PrintingMemo : public platform::Memo {
 public:
  explicit PrintingMemo(bool print) : print_(print) {}
  void AppendLine(const std::string& line) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    if (print_) std::cout << PrintableUtf8(line) << '\n' << std::flush;
  }
  void Clear() override {}
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  const bool print_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A long job's progress on one line of standard error, only when that is a terminal, redrawn at
// most ten times a second and wiped at the end.
class TerminalProgress : public console::ProgressListener {
 public:
  TerminalProgress() : shown_(platform::StandardErrorIsTerminal()) {}
  bool Showing() const override { return shown_; }
  ~TerminalProgress() override {
    if (drawn_) std::cerr << "\r\x1b[K" << std::flush;
  }
  void OnProgress(double percent, const std::vector<std::string>& lines) override {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "  ") + line;
    char done[16];
    std::snprintf(done, sizeof done, "%5.1f%%  ", percent);
    std::cerr << "\r\x1b[K" << done << PrintableUtf8(text) << std::flush;
  }

 private:
  const bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

// Ctrl+C ends a long job between chunks, the way the console's "Stop" does.
std::atomic<std::atomic<bool>*> interruptedRun{nullptr};
void OnInterrupt() {
  if (std::atomic<bool>* run = interruptedRun.load()) run->store(false);
}

class StopOnInterrupt {
 public:
  explicit StopOnInterrupt(std::atomic<bool>& run) { interruptedRun = &run; }
  ~StopOnInterrupt() { interruptedRun = nullptr; }
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

 private:
  const platform::StopRequestHandler handler_{platform::StopRequests::kInterrupt, OnInterrupt};
};

// One console command: the worker's device object (verbose, logging into the printing memo),
// the job handler, its job record and the console buffer.
struct ConsoleCommand {
  explicit ConsoleCommand(const CliContext& ctx) : memo(!ctx.json) {
    device.SetMemoAndFlags(&memo, 1);
  }
  void Run(int index, device::DriveHandle handle) {
    console::SetUpJob(job, index, buffer);
    runner.RunJob(job, handle);
    // The job's own last word: why it refused, before the result step's verdict line and the
    // drive's closing line come after it.
    const std::vector<std::string> lines = memo.Lines();
    lastJobLine = lines.empty() ? std::string() : lines.back();
    runner.RunResultStep(job);
  }

  PrintingMemo memo;
  device::MpProcessCtrlSys device;
  std::atomic<bool> run{true};
  TerminalProgress progress;
  // Files in the current directory; the fill's lines go to the progress line, not the output.
  console::JobRunner runner{device, {&memo, &progress, &run, {}, {}, false}};
  console::ConsoleJob job;
  console::ConsoleBuffer buffer;
  std::string lastJobLine;
};

enum class Sends { kNothing, kData };

// Opens the context's drive, refuses a command that sends data to a disk in use, runs a Read
// Capacity job (a card without a capacity ends the command unless `needCapacity` is false), then
// the body with SIGINT stopping it. The drive is closed before this returns. False when the body
// did not run; the exit status is then set.
template <typename Body>
bool OnDrive(CliContext& ctx, ConsoleCommand& command, Sends sends, bool needCapacity,
             const Body& body) {
  device::DriveSession session(command.device);
  if (!OpenCommandDrive(ctx, session, ctx.drive)) return false;
  std::string refusal;
  if (sends == Sends::kData && !device::DataOutAllowed(session.Handle(), &refusal)) {
    ctx.Fail(kExitRefused, refusal);
    return false;
  }
  command.Run(console::kReadCapacity, session.Handle());
  if (needCapacity && command.job.capacity == 0) {
    ctx.Fail(kExitDeviceFailed, "cannot read the capacity of " + ctx.drive + " (no card?)");
    return false;
  }
  StopOnInterrupt stop(command.run);
  body(session.Handle());
  return true;
}

// The exit status of a finished job and, unless it passed, its one line on standard error:
// refused for safety or refused input (the job's own last line says why), stopped, or failed.
void SetJobExit(CliContext& ctx, const ConsoleCommand& command, bool pass, const char* what) {
  const console::ConsoleJob& job = command.job;
  const std::string why = command.lastJobLine.empty() ? "no reason given" : command.lastJobLine;
  if (job.refused) {
    ctx.Fail(kExitRefused, std::string(what) + " refused on " + ctx.drive + ": " + why);
  } else if (job.badInput) {
    ctx.Fail(kExitUsage, why);
  } else if (job.stopped) {
    ctx.Fail(kExitDeviceFailed, "stopped by an interrupt; the job did not finish");
  } else if (job.fileFailed) {
    ctx.Fail(kExitDeviceFailed, "a file of the job could not be written whole (see above)");
  } else if (!pass) {
    ctx.Fail(kExitDeviceFailed,
             std::string(what) + " on " + ctx.drive + " did not pass" +
                 (job.failCount > 0 ? ": " + std::to_string(job.failCount) + " comparison(s) failed"
                                    : ""));
  }
}

const char* Verdict(const console::ConsoleJob& job, bool pass) {
  return job.stopped ? "stopped" : pass ? "pass" : "fail";
}

struct TransferArgs {
  std::string lba;
  std::uint64_t count = 1;
  std::uint32_t repeat = 1;
  bool noDump = false;
  std::string pattern;
  std::string file;
  CLI::Option* countOption = nullptr;
};

// LBA and COUNT, checked before anything is opened.
bool ParseTransfer(CliContext& ctx, const TransferArgs& args, std::uint64_t& lba) {
  const auto value = ParseNumber(args.lba, 0xFFFFFFFFull);
  if (!value) {
    ctx.Fail(kExitUsage, "'" + args.lba + "' is not a block number (decimal or 0x hex, 32 bits)");
    return false;
  }
  lba = *value;
  if (args.count == 0 || args.count > kMaxCount) {
    ctx.Fail(kExitUsage, "COUNT must be 1 to " + std::to_string(kMaxCount) + " sectors");
    return false;
  }
  return true;
}

json TransferJson(const CliContext& ctx, const ConsoleCommand& command, std::uint64_t lba,
                  std::uint64_t count, bool pass) {
  return {{"drive", ctx.drive},
          {"lba", lba},
          {"count", count},
          {"result", Verdict(command.job, pass)},
          {"passMilliseconds", command.job.passMilliseconds},
          {"average", command.job.average},
          {"files", command.job.filesWritten},
          {"log", command.memo.Lines()}};
}

// Sets the job up for a transfer of `count` sectors from block `lba` of the card.
void SetUpTransfer(ConsoleCommand& command, std::uint64_t lba, std::uint64_t count,
                   std::uint32_t repeat) {
  command.job.address = console::BlockAddress(lba, command.device.AddressingUnit());
  command.job.length = static_cast<std::uint32_t>(count * console::kSectorBytes);
  command.job.repeatCount = repeat;
}

void RunRead(CliContext& ctx, const TransferArgs& args) {
  std::uint64_t lba = 0;
  if (!ParseTransfer(ctx, args, lba)) return;
  ConsoleCommand command(ctx);
  // Without dumps nothing reads the data again: one chunk's room is all the job needs.
  const std::uint64_t bytes = args.count * console::kSectorBytes;
  if (!command.buffer.Allocate(args.noDump ? std::min<std::uint64_t>(bytes, console::kChunkBytes)
                                           : bytes)) {
    ctx.Fail(kExitUsage, "cannot set aside " + std::to_string(args.count) + " sectors");
    return;
  }
  const bool ran = OnDrive(ctx, command, Sends::kNothing, true, [&](device::DriveHandle handle) {
    SetUpTransfer(command, lba, args.count, args.repeat);
    command.job.saveToBin = !args.noDump;
    command.job.keepReadData = !args.noDump;
    command.Run(console::kRead, handle);
  });
  if (!ran) return;
  // Dumps that could not be written leave no pass, whatever the reads did.
  const bool pass = command.job.readResult && !command.job.fileFailed;
  SetJobExit(ctx, command, pass, "read");
  if (ctx.json) ctx.Emit(TransferJson(ctx, command, lba, args.count, pass), "");
}

void RunWrite(CliContext& ctx, TransferArgs args) {
  std::uint64_t lba = 0;
  ConsoleCommand command(ctx);
  if (!args.file.empty()) {
    // The console's file set-up: whole sectors, the name read as FILE.bin when it has no ".bin".
    const console::FileLoad load =
        console::LoadFileIntoBuffer(command.buffer, args.file, false, &command.memo);
    if (!load.loaded || load.bufferSize == 0) {
      ctx.Fail(kExitUsage, load.loaded ? load.path + " is empty" : "cannot read " + load.path);
      return;
    }
    // Without COUNT the whole file goes out, as loading a file sets the console's length field.
    if (args.countOption->count() == 0) args.count = load.bufferSize / console::kSectorBytes;
    if (!ParseTransfer(ctx, args, lba)) return;
  } else {
    const auto& items = console::PatternItems();
    const std::string wanted =
        args.pattern == "random" ? items[console::kRandomPattern] : "0x" + args.pattern;
    int index = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i] == wanted) index = static_cast<int>(i);
    }
    if (index < 0) {
      ctx.Fail(kExitUsage, "--pattern takes 00, FF, 55, AA, 5A, A5 or random");
      return;
    }
    if (!ParseTransfer(ctx, args, lba)) return;
    if (!console::SetUpPatternBuffer(command.buffer, args.count * console::kSectorBytes, index)) {
      ctx.Fail(kExitUsage, "cannot set aside " + std::to_string(args.count) + " sectors");
      return;
    }
  }
  const bool ran = OnDrive(ctx, command, Sends::kData, true, [&](device::DriveHandle handle) {
    SetUpTransfer(command, lba, args.count, args.repeat);
    command.Run(console::kWrite, handle);
  });
  if (!ran) return;
  const bool pass = command.job.writeResult;
  SetJobExit(ctx, command, pass, "write");
  if (ctx.json) ctx.Emit(TransferJson(ctx, command, lba, args.count, pass), "");
}

void RunCopyList(CliContext& ctx, const std::string& listFile, std::uint64_t count) {
  // Refused before the drive is opened: a FIFO or an endless file would hold it open.
  std::vector<std::string> lines;
  std::string why;
  if (!console::LoadCopyList(listFile, lines, why)) {
    ctx.Fail(kExitUsage, "cannot use " + listFile + " as the list: " + why);
    return;
  }
  ConsoleCommand command(ctx);
  const bool ran = OnDrive(ctx, command, Sends::kData, true, [&](device::DriveHandle handle) {
    command.job.listFile = listFile;
    // A count past the test pattern is the job's own refusal, with its line.
    command.job.length = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(count, 0xFFFFFFFFull / console::kSectorBytes) *
        console::kSectorBytes);
    command.Run(console::kCopyFile, handle);
  });
  if (!ran) return;
  const bool pass = !command.job.failed && command.job.failCount == 0;
  SetJobExit(ctx, command, pass, "copylist");
  if (ctx.json) {
    ctx.Emit({{"drive", ctx.drive},
              {"list", listFile},
              {"count", count},
              {"failCount", command.job.failCount},
              {"result", Verdict(command.job, pass)},
              {"files", command.job.filesWritten},
              {"log", command.memo.Lines()}},
             "");
  }
}

void RunFill(CliContext& ctx, bool yes) {
  if (!yes) {
    ctx.Fail(kExitUsage,
             "fill writes over the whole card in " + ctx.drive + "; give --yes to go ahead");
    return;
  }
  ConsoleCommand command(ctx);
  const bool ran = OnDrive(ctx, command, Sends::kData, true, [&](device::DriveHandle handle) {
    command.Run(console::kWrcTest, handle);
  });
  if (!ran) return;
  const bool pass = !command.job.failed;
  SetJobExit(ctx, command, pass, "fill");
  // The fill reports only progress; its outcome is said here.
  const std::string outcome = command.job.stopped ? "Whole-card fill stopped."
                              : pass              ? "Whole-card fill done."
                                                  : "Whole-card fill failed.";
  ctx.Emit({{"drive", ctx.drive},
            {"capacity", command.job.capacity},
            {"result", Verdict(command.job, pass)},
            {"log", command.memo.Lines()}},
           outcome + "\n");
}

void RunSense(CliContext& ctx) {
  ConsoleCommand command(ctx);
  std::optional<SenseFields> sense;
  bool replyNotSense = false;
  // The capacity is read first as for every console command; when that fails, its sense data
  // is exactly what the technician wants to see.
  const bool ran = OnDrive(ctx, command, Sends::kNothing, false, [&](device::DriveHandle handle) {
    command.Run(console::kRequestSense, handle);
    if (command.job.commandResult) {
      sense = DecodeSense(command.device.ReplyBuffer(), kRequestSenseReply);
      if (!sense) replyNotSense = true;
    }
  });
  if (!ran) return;
  if (!sense) {
    ctx.Fail(kExitDeviceFailed, replyNotSense
                                    ? "REQUEST SENSE on " + ctx.drive + " answered no sense data"
                                    : "REQUEST SENSE failed on " + ctx.drive);
    return;
  }
  const std::string text = SenseText(*sense);
  char numbers[80];
  std::snprintf(numbers, sizeof numbers, "senseKey  %u\nasc       0x%02X\nascq      0x%02X\n",
                sense->key, sense->asc, sense->ascq);
  ctx.Emit({{"drive", ctx.drive},
            {"senseKey", sense->key},
            {"asc", sense->asc},
            {"ascq", sense->ascq},
            {"text", text},
            {"log", command.memo.Lines()}},
           std::string(numbers) + "text      " + text + "\n");
}

void RunChecksum(CliContext& ctx, const std::string& file) {
  PrintingMemo memo(!ctx.json);
  const console::FileChecksum sum = console::ChecksumFile(file, &memo);
  // An input that cannot be used is bad input; the memo's last line says what went wrong, and
  // a failure gives no answer that could be taken for a checksum.
  if (!sum.read || sum.fileLength < 2 || !sum.written) {
    const std::vector<std::string> lines = memo.Lines();
    ctx.Fail(!sum.read || sum.fileLength < 2 ? kExitUsage : kExitDeviceFailed,
             lines.empty() ? "no checksum was made" : lines.back());
    return;
  }
  if (ctx.json) {
    ctx.Emit({{"input", sum.input},
              {"output", sum.output},
              {"fileLength", sum.fileLength},
              {"checksum", sum.checksum},
              {"log", memo.Lines()}},
             "");
  }
}

CLI::App* DriveCommand(CLI::App& app, CliContext& ctx, const char* name, const char* what) {
  auto* command = app.add_subcommand(name, what);
  command->add_option("DRIVE", ctx.drive, kDriveHelp)->required();
  return command;
}

void AddTransferOptions(CLI::App* command, TransferArgs& args) {
  command->add_option("LBA", args.lba, "first block, decimal or 0x hex")->required();
  args.countOption = command->add_option("COUNT", args.count, "512-byte sectors (default 1)");
  // A job of no passes would send nothing and still read as done.
  command->add_option("--repeat", args.repeat, "passes, 1 to 2048 (default 1)")
      ->check(CLI::Range(std::uint32_t{1}, kMaxRepeat));
}

}  // namespace

void AddConsoleCommands(CLI::App& app, CliContext& ctx, CommandFilter wanted) {
  if (wanted("read")) {
    auto readArgs = std::make_shared<TransferArgs>();
    auto* read = DriveCommand(app, ctx, "read", "Read sectors with timing; dumps them to files");
    AddTransferOptions(read, *readArgs);
    read->add_flag("--no-dump", readArgs->noDump, "write no dump files");
    read->callback([&ctx, readArgs] { RunRead(ctx, *readArgs); });
  }

  if (wanted("write")) {
    auto writeArgs = std::make_shared<TransferArgs>();
    auto* write = DriveCommand(app, ctx, "write", "Write sectors from a pattern or a file, timed");
    AddTransferOptions(write, *writeArgs);
    auto* pattern = write->add_option("--pattern", writeArgs->pattern, "00|FF|55|AA|5A|A5|random");
    auto* file = write->add_option("--file", writeArgs->file, "the data (FILE.bin without .bin)");
    pattern->excludes(file);
    write->callback([&ctx, writeArgs, pattern, file] {
      if (pattern->count() + file->count() == 0) {
        ctx.Fail(kExitUsage, "write needs --pattern or --file");
        return;
      }
      RunWrite(ctx, *writeArgs);
    });
  }

  if (wanted("copylist")) {
    auto listFile = std::make_shared<std::string>(console::kCopyListFile);
    auto listCount = std::make_shared<std::uint64_t>(1);
    auto* copylist = DriveCommand(app, ctx, "copylist",
                                  "Write a pattern at every block of a list, read back, compare");
    copylist->add_option("LISTFILE", *listFile, "one block number a line (default COPYLIST.txt)");
    copylist->add_option("--count", *listCount, "sectors at each block (default 1)")
        ->check(CLI::Range(std::uint64_t{1}, kMaxCount));
    copylist->callback([&ctx, listFile, listCount] { RunCopyList(ctx, *listFile, *listCount); });
  }

  if (wanted("fill")) {
    auto yes = std::make_shared<bool>(false);
    auto* fill = DriveCommand(app, ctx, "fill", "Write a pattern over the whole card");
    fill->add_flag("--yes", *yes, "really overwrite the card");
    fill->callback([&ctx, yes] { RunFill(ctx, *yes); });
  }

  if (wanted("sense")) {
    DriveCommand(app, ctx, "sense", "REQUEST SENSE, decoded in words")->callback([&ctx] {
      RunSense(ctx);
    });
  }

  if (wanted("checksum")) {
    auto checksumFile = std::make_shared<std::string>();
    auto* checksum = app.add_subcommand(
        "checksum", "Store a 16-bit checksum in a copy of FILE (FILE.BIN beside it)");
    checksum->add_option("FILE", *checksumFile, "the file (FILE.bin without .bin)")->required();
    checksum->callback([&ctx, checksumFile] { RunChecksum(ctx, *checksumFile); });
  }
}

}  // namespace brevan::cli
