// blockpack FILE TAG=PAYLOAD...: appends each payload file to FILE as a tagged block.
#include <cstdio>
#include <string>

#include "tools/blockpack/block_packer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: blockpack FILE TAG=PAYLOAD_FILE...\n");
    return 2;
  }
  // Blocks are appended in argument order, each with its own full rewrite of FILE. The first bad
  // argument stops the run, and blocks already appended stay in place.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // The argument is split at the first '=', so the payload path may contain '=' but the tag
    // cannot.
    const auto equals = arg.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "blockpack: expected TAG=PAYLOAD_FILE, got %s\n", arg.c_str());
      return 2;
    }
    std::string error;
    if (!brevan::tools::AppendBlock(argv[1], arg.substr(0, equals), arg.substr(equals + 1),
                                    error)) {
      std::fprintf(stderr, "blockpack: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
