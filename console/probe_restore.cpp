#include "console/probe_restore.h"

#include <cstring>

namespace brevan::console {

RestoreOutcome RestoreKeptBlocks(ProbeBlockIo& io, std::uint64_t nonce,
                                 const std::vector<KeptBlock>& kept,
                                 const std::vector<bool>* tagWriteFailed) {
  RestoreOutcome outcome;
  const auto refusedBefore = [&](std::size_t i) {
    return tagWriteFailed && i < tagWriteFailed->size() && (*tagWriteFailed)[i];
  };
  for (std::size_t i = kept.size(); i-- > 0;) {
    ++outcome.blocks;
    // A block that does not go back shows in the check below.
    (void)io.Write(kept[i].block, 1, kept[i].data.data());
  }
  ProbeBlock now{};
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (ReadProbeTag(nonce, kept[i].data.data())) continue;  // a second address, see above
    const bool read = io.Read(kept[i].block, 1, now.data());
    if (read && now == kept[i].data) {
      ++outcome.verified;
    } else if (!refusedBefore(i)) {
      ++outcome.failed;
    }
  }
  return outcome;
}

}  // namespace brevan::console
