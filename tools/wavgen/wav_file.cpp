/*
 * EncodeMonoWav writes a 44-byte RIFF/WAVE header, made of the RIFF, "fmt " and "data" chunk
 * headers, followed by the 16-bit PCM samples. Every number is written through LittleEndianWriter,
 * which appends to the caller's vector.
 */
#include "tools/wavgen/wav_file.h"

#include <string_view>

namespace brevan::tools {
namespace {

class LittleEndianWriter {
 public:
  explicit LittleEndianWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Text(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void U16(std::uint16_t v) { Bytes(v, 2); }
  void U32(std::uint32_t v) { Bytes(v, 4); }

 private:
  // The least significant byte comes first: U16(0x1234) appends 0x34 then 0x12.
  void Bytes(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t>& out_;
};

}  // namespace

std::vector<std::uint8_t> EncodeMonoWav(std::span<const std::int16_t> samples,
                                        std::uint32_t sampleRate) {
  constexpr std::uint16_t kChannels = 1;
  constexpr std::uint16_t kBits = 16;
  constexpr std::uint16_t kBlockAlign = kChannels * kBits / 8;
  // Each sample takes two bytes: 11025 samples give 22050 data bytes.
  const auto dataSize = static_cast<std::uint32_t>(samples.size() * kBlockAlign);
  std::vector<std::uint8_t> file;
  file.reserve(44 + dataSize);
  LittleEndianWriter w(file);
  w.Text("RIFF");
  // The RIFF size counts everything after its first 8 bytes, that is 36 header bytes plus the
  // data, so the file is 44 + dataSize bytes long.
  w.U32(36 + dataSize);
  w.Text("WAVE");
  w.Text("fmt ");
  w.U32(16);
  w.U16(1);  // PCM
  w.U16(kChannels);
  w.U32(sampleRate);
  // The byte rate is the sample rate times the block alignment: 22050 × 2 = 44100.
  w.U32(sampleRate * kBlockAlign);
  w.U16(kBlockAlign);
  w.U16(kBits);
  w.Text("data");
  w.U32(dataSize);
  // The cast keeps the two's-complement bits, so the sample -1 is written as FF FF.
  for (std::int16_t s : samples) w.U16(static_cast<std::uint16_t>(s));
  return file;
}

}  // namespace brevan::tools
