// The burst copies and fills against a byte-by-byte reference, at every alignment of both
// ends and at sizes around the 32-byte burst: the head, the bursts and the tail must each
// write exactly their bytes and nothing beside them.
#include "common/block_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

constexpr size_t GUARD = 40;  // bytes either side that must stay untouched
constexpr uint8_t GUARD_BYTE = 0xA5;
constexpr size_t sizes[] = {0, 1, 2, 3, 4, 7, 31, 32, 33, 63, 64, 65, 95, 100, 257, 1000};

// Sizes reach the copies through volatile storage: on hosts where the copy is an inline
// memcpy, the compiler would otherwise reason about the loops' sizes and warn of bounds no
// call can have.
size_t opaque(size_t n) {
  volatile size_t held = n;
  return held;
}

std::vector<uint8_t> guarded(size_t bytes) { return std::vector<uint8_t>(bytes + 2 * GUARD + 8, GUARD_BYTE); }

TEST(BlockCopy, CopiesEveryByteAtEveryAlignment) {
  std::vector<uint8_t> source(1100 + 8);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = uint8_t(i * 7 + (i >> 8) + 1);
  }
  for (size_t bytes : sizes) {
    for (size_t dst_offset = 0; dst_offset < 4; ++dst_offset) {
      for (size_t src_offset = 0; src_offset < 4; ++src_offset) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes, dst +" << dst_offset << ", src +" << src_offset);
        auto out = guarded(bytes);
        common::block_copy(out.data() + GUARD + dst_offset, source.data() + src_offset, opaque(bytes));
        for (size_t i = 0; i < out.size(); ++i) {
          const bool inside = i >= GUARD + dst_offset && i < GUARD + dst_offset + bytes;
          const uint8_t want = inside ? source[i - GUARD - dst_offset + src_offset] : GUARD_BYTE;
          ASSERT_EQ(want, out[i]) << "at byte " << i;
        }
      }
    }
  }
}

TEST(BlockCopy, CopiesAWholeFrame) {
  std::vector<uint16_t> source(320 * 240);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = uint16_t(i * 2654435761u >> 16);
  }
  std::vector<uint16_t> screen(source.size() + 32, 0x1234);
  common::block_copy(screen.data() + 16, source.data(), source.size() * sizeof(uint16_t));
  EXPECT_TRUE(std::equal(source.begin(), source.end(), screen.begin() + 16));
  EXPECT_EQ(0x1234, screen[15]);
  EXPECT_EQ(0x1234, screen[16 + source.size()]);
}

TEST(BlockCopy, Copies16BitPixelsAtEveryHalfwordAlignment) {
  std::vector<uint16_t> source(1100 + 4);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = uint16_t(i * 40503u + 7);
  }
  for (size_t count : sizes) {
    for (size_t dst_offset = 0; dst_offset < 2; ++dst_offset) {
      for (size_t src_offset = 0; src_offset < 2; ++src_offset) {
        SCOPED_TRACE(testing::Message() << count << " pixels, dst +" << dst_offset << ", src +" << src_offset);
        std::vector<uint16_t> out(count + 2 * GUARD + 2, 0xA5A5);
        common::block_copy16(out.data() + GUARD + dst_offset, source.data() + 1 + src_offset, opaque(count));
        for (size_t i = 0; i < out.size(); ++i) {
          const bool inside = i >= GUARD + dst_offset && i < GUARD + dst_offset + count;
          const uint16_t want = inside ? source[i - GUARD - dst_offset + 1 + src_offset] : 0xA5A5;
          ASSERT_EQ(want, out[i]) << "at pixel " << i;
        }
      }
    }
  }
}

TEST(BlockFill, Fills16BitPixelsAtBothAlignments) {
  for (size_t count : sizes) {
    for (size_t offset : {0, 1}) {
      SCOPED_TRACE(testing::Message() << count << " pixels, offset " << offset);
      std::vector<uint16_t> out(count + 2 * GUARD + 2, 0xA5A5);
      common::block_fill16(out.data() + GUARD + offset, 0xF81F, count);
      for (size_t i = 0; i < out.size(); ++i) {
        const bool inside = i >= GUARD + offset && i < GUARD + offset + count;
        ASSERT_EQ(inside ? 0xF81F : 0xA5A5, out[i]) << "at pixel " << i;
      }
    }
  }
}

TEST(BlockFill, Fills32BitWords) {
  for (size_t count : sizes) {
    SCOPED_TRACE(testing::Message() << count << " words");
    std::vector<uint32_t> out(count + 2 * GUARD, 0xA5A5A5A5u);
    common::block_fill32(out.data() + GUARD, 0x80000001u, count);
    for (size_t i = 0; i < out.size(); ++i) {
      const bool inside = i >= GUARD && i < GUARD + count;
      ASSERT_EQ(inside ? 0x80000001u : 0xA5A5A5A5u, out[i]) << "at word " << i;
    }
  }
}

}  // namespace
