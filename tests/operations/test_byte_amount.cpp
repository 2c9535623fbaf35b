// The one way an amount of bytes reads for the operator: downloads, room checks, backup sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "operations/ByteAmount.h"

namespace zelvano::operations {
namespace {

TEST(ByteAmount, wholeBytesBelowOneKbThenOneDecimalInTheLargestUnit) {
  constexpr double kKb = 1024.0;
  constexpr double kMb = kKb * 1024;
  constexpr double kGb = kMb * 1024;
  const struct {
    double bytes;
    std::string shown;
  } cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1,0 KB"},
      {1536, "1,5 KB"},
      // Rounded to the nearest tenth, not up, not down.
      {1024 + 51, "1,0 KB"},
      {1024 + 52, "1,1 KB"},
      // What rounds to 1024 of a unit reads as 1,0 of the next.
      {kMb - 1, "1,0 MB"},
      {kGb - 1, "1,0 GB"},
      {850 * kMb, "850,0 MB"},
      {12897484, "12,3 MB"},
      {1.5 * kGb, "1,5 GB"},
      // GB is the largest unit.
      {2048 * kGb, "2048,0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteAmount(c.bytes), c.shown) << c.bytes;
}

}  // namespace
}  // namespace zelvano::operations
