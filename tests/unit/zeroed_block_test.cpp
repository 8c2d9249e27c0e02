// Blocks of zeroed pages: what Clear leaves, and that a block has one owner.
#include "platform/zeroed_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace brevan::platform {
namespace {

bool AllZero(const ZeroedBlock& block) {
  return std::all_of(block.Data(), block.Data() + block.Size(), [](auto b) { return b == 0; });
}

TEST(ZeroedBlock, ComesZeroedAndClearZerosEveryPageAgain) {
  // Three pages and a bit: bytes on the first, a middle and the last page, and the last byte.
  const std::size_t size = 3 * 4096 + 100;
  ZeroedBlock block(size);
  ASSERT_NE(block.Data(), nullptr);
  ASSERT_EQ(block.Size(), size);
  EXPECT_TRUE(AllZero(block));
  for (std::size_t at : {std::size_t{0}, std::size_t{5000}, size - 1}) block.Data()[at] = 0xA5;
  std::memset(block.Data() + 8192, 0x5A, 4096);
  block.Clear();
  EXPECT_TRUE(AllZero(block));
  // Still usable after a clear.
  block.Data()[size - 1] = 1;
  EXPECT_EQ(block.Data()[size - 1], 1);
}

TEST(ZeroedBlock, MovingHandsTheBlockOverAndEmptyOnesAreSafe) {
  ZeroedBlock first = ZeroedBlock::Required(65536);
  std::uint8_t* const data = first.Data();
  first.Data()[10] = 7;
  ZeroedBlock second(std::move(first));
  EXPECT_EQ(first.Data(), nullptr);
  EXPECT_EQ(first.Size(), 0u);
  EXPECT_EQ(second.Data(), data);
  EXPECT_EQ(second.Data()[10], 7);
  ZeroedBlock third(4096);
  third = std::move(second);
  EXPECT_EQ(third.Data(), data);
  EXPECT_EQ(third.Size(), 65536u);

  ZeroedBlock empty;
  empty.Clear();
  EXPECT_EQ(empty.Data(), nullptr);
  EXPECT_EQ(ZeroedBlock(0).Data(), nullptr);
  EXPECT_THROW(ZeroedBlock::Required(0), std::bad_alloc);
}

}  // namespace
}  // namespace brevan::platform
