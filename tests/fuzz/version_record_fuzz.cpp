// The version record that marks a program file as ours. The input is tried as a record on its
// own and, written to a file, as an ELF file whose version section is then read and decoded.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/elf_section.h"
#include "platform/plain_files.h"
#include "shell/version_info.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace brevan::shell;
using namespace brevan::platform;

namespace {

// A record that decodes is re-encoded to exactly the bytes it came from, up to the end of its
// announced string table (sections may be padded after it).
void CheckRecord(std::span<const std::uint8_t> bytes) {
  const auto info = DecodeVersionInfo(bytes);
  if (!info) return;
  FUZZ_CHECK(bytes.size() >= kVersionFixedSize && bytes.size() <= kVersionRecordMax);
  std::vector<VersionString> strings;
  for (const auto& [key, value] : info->strings) strings.push_back({key, value});
  const VersionFields fields{info->language, info->codePage, info->fileVersion,
                             info->productVersion, strings};
  const std::vector<std::uint8_t> again = EncodeVersionInfo(fields);
  FUZZ_CHECK(again.size() <= bytes.size());
  FUZZ_CHECK(std::equal(again.begin(), again.end(), bytes.begin()));
  FUZZ_CHECK(info->TranslationKey().size() == 8);
  for (const auto& [key, value] : info->strings) {
    FUZZ_CHECK(key.find('\0') == std::string::npos && value.find('\0') == std::string::npos);
  }
}

void CheckElfSection(std::span<const std::uint8_t> file) {
  const auto& scratch = brevan::fuzz::Scratch();
  FUZZ_CHECK(scratch.Ready());
  const std::string path = scratch.Path("program");
  FUZZ_CHECK(WriteWholeFile(path, file, 0600));
  const auto section = ReadElfSection(path, kVersionSectionName, kVersionRecordMax);
  if (!section) return;
  FUZZ_CHECK(section->size() <= kVersionRecordMax);
  // What comes back is a run of the file's own bytes.
  FUZZ_CHECK(std::search(file.begin(), file.end(), section->begin(), section->end()) !=
                 file.end() ||
             section->empty());
  CheckRecord(*section);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  CheckRecord(bytes);
  CheckElfSection(bytes);
  return 0;
}
