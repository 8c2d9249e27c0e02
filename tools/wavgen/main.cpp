// wavgen OUTPUT.wav: writes the pass chime.
#include <cstdio>

#include "platform/plain_files.h"
#include "tools/wavgen/chime.h"
#include "tools/wavgen/wav_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wavgen OUTPUT.wav\n");
    return 2;
  }
  // The same kChimeSampleRate is passed to the encoder, so the WAV header matches the rate the
  // samples were made at.
  const auto samples = brevan::tools::ChimeSamples();
  const auto wav = brevan::tools::EncodeMonoWav(samples, brevan::tools::kChimeSampleRate);
  // The file is written with mode 0644; exit 1 on a write failure, 2 on a wrong argument count.
  if (!brevan::platform::WriteWholeFile(argv[1], wav, 0644)) {
    std::fprintf(stderr, "wavgen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
