// Copies and fills of whole buffers in the widest writes the handheld's core has: on ARM,
// eight words per load/store-multiple, so a 32-byte cache line is read in one burst and the
// write buffer takes eight words in one entry instead of eight entries of one. Elsewhere they
// are memcpy and memset, which the compiler already widens. No SDL, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

// Copies `bytes` bytes from `src` to `dst`, as memcpy does: the two must not overlap. Any
// alignment and any size, 0 included; the bursts need `dst` and `src` equally aligned mod 4,
// otherwise the copy is memcpy's.
void block_copy(void* dst, const void* src, size_t bytes);

// Copies `count` 16-bit pixels from `src` to `dst` (each 2-byte aligned, not overlapping).
// Where the two lie a halfword apart mod 4 (a row copied from an odd column to an even one),
// byte-wise memcpy would store every byte alone; here each word is put together from two
// source words and stored in bursts as block_copy does.
void block_copy16(uint16_t* dst, const uint16_t* src, size_t count);

// Writes `value` into `count` consecutive 16-bit pixels from `dst` (2-byte aligned).
void block_fill16(uint16_t* dst, uint16_t value, size_t count);

// Writes `value` into `count` consecutive 32-bit words from `dst` (4-byte aligned).
void block_fill32(uint32_t* dst, uint32_t value, size_t count);

}  // namespace common
