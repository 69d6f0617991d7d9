// The ARM bursts are inline assembly of ARMv4T instructions only (ldm/stm, no ldrd/strd or
// pld), in ARM state; the registers they use are declared clobbered, so the compiler saves
// the callee-saved ones around the loop. Other machines and Thumb code have the header's
// inline memcpy and loops.
#include "common/block_copy.h"

#include <cstring>
#include <iterator>

namespace common {

#if defined(__arm__) && !defined(__thumb__)

namespace {

inline constexpr size_t BURST_BYTES = 32;  // eight registers, one cache line

// Copies `bursts` times 32 bytes between word-aligned addresses.
void copy_bursts(uint32_t* dst, const uint32_t* src, size_t bursts) {
  asm volatile(
      "1:\n\t"
      "ldmia %[src]!, {r3, r4, r5, r6, r7, r8, r9, r10}\n\t"
      "subs %[n], %[n], #1\n\t"
      "stmia %[dst]!, {r3, r4, r5, r6, r7, r8, r9, r10}\n\t"
      "bne 1b"
      : [dst] "+r"(dst), [src] "+r"(src), [n] "+r"(bursts)
      :
      : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "cc", "memory");
}

// Writes `bursts` times 32 bytes of `value` from a word-aligned address.
void fill_bursts(uint32_t* dst, uint32_t value, size_t bursts) {
  asm volatile(
      "mov r3, %[v]\n\t"
      "mov r4, %[v]\n\t"
      "mov r5, %[v]\n\t"
      "mov r6, %[v]\n\t"
      "mov r7, %[v]\n\t"
      "mov r8, %[v]\n\t"
      "mov r9, %[v]\n\t"
      "mov r10, %[v]\n"
      "1:\n\t"
      "subs %[n], %[n], #1\n\t"
      "stmia %[dst]!, {r3, r4, r5, r6, r7, r8, r9, r10}\n\t"
      "bne 1b"
      : [dst] "+r"(dst), [n] "+r"(bursts)
      : [v] "r"(value)
      : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "cc", "memory");
}

}  // namespace

void block_copy(void* dst, const void* src, size_t bytes) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  if (((reinterpret_cast<uintptr_t>(d) ^ reinterpret_cast<uintptr_t>(s)) & 3) != 0 || bytes < BURST_BYTES) {
    std::memcpy(d, s, bytes);
    return;
  }
  const size_t head = (4 - (reinterpret_cast<uintptr_t>(d) & 3)) & 3;
  std::memcpy(d, s, head);
  d += head;
  s += head;
  bytes -= head;
  const size_t bursts = bytes / BURST_BYTES;
  if (bursts != 0) {
    copy_bursts(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), bursts);
  }
  d += bursts * BURST_BYTES;
  s += bursts * BURST_BYTES;
  std::memcpy(d, s, bytes % BURST_BYTES);
}

void block_copy16(uint16_t* dst, const uint16_t* src, size_t count) {
  if (((reinterpret_cast<uintptr_t>(dst) ^ reinterpret_cast<uintptr_t>(src)) & 2) == 0 || count < 2 * BURST_BYTES) {
    block_copy(dst, src, count * sizeof(uint16_t));
    return;
  }
  using Word [[gnu::may_alias]] = uint32_t;
  if ((reinterpret_cast<uintptr_t>(dst) & 2) != 0) {
    *dst++ = *src++;
    --count;
  }
  // dst is word-aligned and src a halfword past a word. Destination word k holds pixels 2k
  // and 2k + 1: the one held from the last aligned source word read (its high half) and the
  // low half of the next. The source's first pixel and, for an even count, its last are read
  // alone, so nothing outside it is read.
  auto* d = reinterpret_cast<Word*>(dst);
  const auto* s = reinterpret_cast<const Word*>(src + 1);
  uint32_t held = src[0];
  size_t whole = (count - 1) / 2;  // destination words whose source words lie wholly inside
  alignas(4) uint32_t burst[BURST_BYTES / 4];
  for (; whole >= std::size(burst); whole -= std::size(burst)) {
    for (uint32_t& w : burst) {
      const uint32_t next = *s++;
      w = held | (next << 16);
      held = next >> 16;
    }
    copy_bursts(d, burst, 1);
    d += std::size(burst);
  }
  for (; whole != 0; --whole) {
    const uint32_t next = *s++;
    *d++ = held | (next << 16);
    held = next >> 16;
  }
  if ((count & 1) != 0) {
    *reinterpret_cast<uint16_t*>(d) = uint16_t(held);
  } else {
    *d = held | (uint32_t{*reinterpret_cast<const uint16_t*>(s)} << 16);
  }
}

void block_fill32(uint32_t* dst, uint32_t value, size_t count) {
  const size_t bursts = count / (BURST_BYTES / 4);
  if (bursts != 0) {
    fill_bursts(dst, value, bursts);
  }
  for (size_t i = bursts * (BURST_BYTES / 4); i < count; ++i) {
    dst[i] = value;
  }
}

void block_fill16(uint16_t* dst, uint16_t value, size_t count) {
  if (count != 0 && (reinterpret_cast<uintptr_t>(dst) & 2) != 0) {
    *dst++ = value;
    --count;
  }
  // Little-endian: the pixel at the lower address is the word's low half. The tail is
  // written in pixels, so the buffer is never stored to as words outside the assembly.
  const size_t bursts = count / (BURST_BYTES / 2);
  if (bursts != 0) {
    fill_bursts(reinterpret_cast<uint32_t*>(dst), value * 0x10001u, bursts);
  }
  for (size_t i = bursts * (BURST_BYTES / 2); i < count; ++i) {
    dst[i] = value;
  }
}

#endif

}  // namespace common
