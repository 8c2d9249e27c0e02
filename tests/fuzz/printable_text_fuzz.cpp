// Device text on its way to a terminal or into JSON: any bytes come out as printable ASCII, and
// the JSON written from them is valid and reads back as the same text.
#include <cctype>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/printable_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool Printable(unsigned char c) {
  return c >= 0x20 && c < 0x7F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::string shown = brevan::platform::PrintableAscii(raw);
  std::size_t unprintable = 0;
  for (const char c : raw) unprintable += Printable(static_cast<unsigned char>(c)) ? 0 : 1;
  // Printable bytes stay, each other byte becomes the four characters \xNN.
  FUZZ_CHECK(shown.size() == size + 3 * unprintable);
  std::size_t at = 0;
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (Printable(byte)) {
      FUZZ_CHECK(shown[at] == c);
      ++at;
      continue;
    }
    FUZZ_CHECK(shown.compare(at, 2, "\\x") == 0);
    FUZZ_CHECK(std::isxdigit(static_cast<unsigned char>(shown[at + 2])) &&
               std::isxdigit(static_cast<unsigned char>(shown[at + 3])));
    FUZZ_CHECK(std::stoul(shown.substr(at + 2, 2), nullptr, 16) == byte);
    at += 4;
  }
  for (const char c : shown) FUZZ_CHECK(Printable(static_cast<unsigned char>(c)));

  // Without an error handler, dump throws on bytes that are not UTF-8: it must have nothing to
  // throw about.
  const nlohmann::json object = {{"vendor", shown}};
  std::string text;
  try {
    text = object.dump();
  } catch (const nlohmann::json::exception&) {
    FUZZ_CHECK(!"dump threw");
  }
  FUZZ_CHECK(nlohmann::json::parse(text)["vendor"] == shown);
  return 0;
}
