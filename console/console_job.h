// One console job: what Execute hands to the worker, what the worker keeps from job to job, and
// what a job leaves for the result step. Execute writes the fields on the main thread while the
// worker is idle, and the job handler and the result step run on the main thread as well, so
// the record needs no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/scsi_records.h"

namespace brevan::console {

// Command indexes: the item selected in the standard preset list.
inline constexpr int kNoCommand = -1;  // the list's text was typed over: no item is selected
inline constexpr int kCdbDefine = 0;
inline constexpr int kReadCapacity = 1;
inline constexpr int kRead = 2;
inline constexpr int kWrite = 3;
inline constexpr int kInquiry = 4;
inline constexpr int kRequestSense = 5;
inline constexpr int kCopyFile = 6;
inline constexpr int kWrcTest = 7;

// The list file of the copy-list test, read from the console's files folder.
inline constexpr char kCopyListFile[] = "COPYLIST.txt";

struct ConsoleJob {
  // Handed over by Execute.
  std::array<std::uint8_t, 16> cdb{};
  int commandIndex = kNoCommand;
  bool saveToBin = true;
  // Whether a Read keeps what it read in the buffer. Off where nothing looks at the data again
  // (the headless front end without dumps, whose buffer goes with the job): every chunk then
  // lands at the start of the buffer, which needs room for one chunk only, and no dump is
  // written.
  bool keepReadData = true;
  bool normalReader = false;
  std::uint8_t timeout = 5;  // seconds
  std::uint32_t repeatCount = 1;
  bool pending = false;            // set by every Execute, never cleared by the handler
  std::uint8_t* buffer = nullptr;  // the console buffer: its heap block or its inline area
  std::size_t bufferSize = 0;
  std::uint64_t address = 0;  // card address (Read, Write)
  std::uint32_t length = 0;   // bytes
  std::uint8_t direction = device::kNoData;
  std::string listFile = kCopyListFile;

  // Kept by the worker from job to job: the last Read Capacity job's answer, 0 when none.
  std::uint32_t capacity = 0;
  std::uint32_t blockSize = 0;

  // Results of the last job, cleared when it starts.
  bool readResult = false;
  bool writeResult = false;
  bool commandResult = false;
  bool failed = false;          // something kept the job from doing all of its work
  bool refused = false;         // the data guard refused to send data
  bool badInput = false;        // the job's own input (lengths, address, list file) was refused
  bool stopped = false;         // "Stop" (or a signal) ended it early
  bool fileFailed = false;      // a file the job writes could not be written whole
  std::uint32_t failCount = 0;  // copy-list test
  std::vector<std::uint32_t> passMilliseconds;
  float average = 0;
  std::vector<std::string> filesWritten;  // dump files, by name in the files folder
  std::string identity;                   // Inquiry

  // Timing of the current transfer: the last chunk's and the passes' milliseconds.
  std::uint32_t elapsed = 0;
  std::uint64_t total = 0;

  void ClearResults() {
    readResult = writeResult = commandResult = false;
    failed = refused = badInput = stopped = fileFailed = false;
    failCount = 0;
    passMilliseconds.clear();
    average = 0;
    filesWritten.clear();
    identity.clear();
  }
};

}  // namespace brevan::console
