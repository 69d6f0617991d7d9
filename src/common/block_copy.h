// Copies and fills of whole buffers in the widest writes the handheld's core has: on ARM,
// eight words per load/store-multiple, so a 32-byte cache line is read in one burst and the
// write buffer takes eight words in one entry instead of eight entries of one. Elsewhere they
// are memcpy and memset, which the compiler already widens. No SDL, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace common {

#if defined(__arm__) && !defined(__thumb__)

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

// Stores w0..w7 to the eight words from `dst` (word-aligned) with one store-multiple: one
// write-buffer entry where eight single stores would be eight. ARM only.
inline void store_burst(uint32_t* dst, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5,
                        uint32_t w6, uint32_t w7) {
  register uint32_t r3 asm("r3") = w0;
  register uint32_t r4 asm("r4") = w1;
  register uint32_t r5 asm("r5") = w2;
  register uint32_t r6 asm("r6") = w3;
  register uint32_t r7 asm("r7") = w4;
  register uint32_t r8 asm("r8") = w5;
  register uint32_t r9 asm("r9") = w6;
  register uint32_t r10 asm("r10") = w7;
  asm volatile("stmia %[d], {r3, r4, r5, r6, r7, r8, r9, r10}"
               :
               : [d] "r"(dst), "r"(r3), "r"(r4), "r"(r5), "r"(r6), "r"(r7), "r"(r8), "r"(r9), "r"(r10)
               : "memory");
}

#else

// Elsewhere the library's copies are as wide as the machine allows; inline, so a call costs
// what memcpy's does.
inline void block_copy(void* dst, const void* src, size_t bytes) { std::memcpy(dst, src, bytes); }
inline void block_copy16(uint16_t* dst, const uint16_t* src, size_t count) {
  std::memcpy(dst, src, count * sizeof(uint16_t));
}
inline void block_fill16(uint16_t* dst, uint16_t value, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = value;
}
inline void block_fill32(uint32_t* dst, uint32_t value, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = value;
}

#endif

}  // namespace common
