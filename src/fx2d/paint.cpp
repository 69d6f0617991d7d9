// Rectangle painting: per frame one canvas copy, a pass over the records and one palette
// look-up per pixel. Integer arithmetic only; the float work lives in the flight tables.
#include "fx2d/paint.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <climits>
#include <cstring>

#include "common/block_copy.h"
#include "fx3d/flight_tables.h"

namespace fx2d {
namespace {

using common::FRAME_HEIGHT;
using common::FRAME_PIXELS;
using common::FRAME_WIDTH;

constexpr int32_t CENTRE_X = FRAME_WIDTH / 2;
constexpr int32_t CENTRE_Y = FRAME_HEIGHT / 2;
constexpr int32_t LAUNCH_STEP = 400;        // depth step of a record when its turn comes
constexpr int32_t STEP_MS = 8;              // two records are launched per step
constexpr int32_t PALETTE_WAVE_MASK = int32_t(fx3d::PALETTE_WAVE_SIZE) - 1;
static_assert((fx3d::PALETTE_WAVE_SIZE & (fx3d::PALETTE_WAVE_SIZE - 1)) == 0);

// The handheld's core has no vector unit and no unaligned word access: there rectangles are
// blended four canvas bytes at a time, in aligned 32-bit words (a byte at a time costs three
// times as much). The words that hold a rectangle's left or right edge are blended under a
// mask that writes the bytes outside it back unchanged; the rest are whole.
static_assert(std::endian::native == std::endian::little, "lane masks count bytes from the low end");
using CanvasWord [[gnu::may_alias]] = uint32_t;
constexpr int32_t WORD_BYTES = PAINT_WORK_ALIGN;
constexpr int32_t ROW_WORDS = FRAME_WIDTH / WORD_BYTES;
static_assert(FRAME_WIDTH % WORD_BYTES == 0);
constexpr uint32_t LOW7 = 0x7F7F7F7Fu;

// The blend of one byte: a quarter of the way toward the grey, both terms truncated.
constexpr uint8_t blend_byte(uint8_t v, uint8_t quarter) { return uint8_t(quarter + ((3 * v) >> 2)); }

// blend_byte on the four bytes of a word; quarters holds grey >> 2 in every byte. (3v) >> 2 is
// the average of v and v >> 1 rounded down, which (a & b) + ((a ^ b) >> 1) forms inside each
// byte without a carry into the next; at most 191 plus a quarter of at most 63 cannot carry
// either.
constexpr uint32_t blend_word(uint32_t w, uint32_t quarters) {
  const uint32_t half = (w >> 1) & LOW7;
  return (w & half) + (((w ^ half) >> 1) & LOW7) + quarters;
}

constexpr bool blend_word_matches_bytes() {
  for (uint32_t q = 0; q < 64; ++q) {
    for (uint32_t v = 0; v < 256; ++v) {
      // The byte under test in each lane, with its neighbours as far apart as they get.
      const uint32_t w = v | (255 - v) << 8 | v << 16 | (v ^ 0x55) << 24;
      const uint32_t b = blend_word(w, q * 0x01010101u);
      if ((b & 0xFF) != blend_byte(uint8_t(v), uint8_t(q)) || (b >> 8 & 0xFF) != blend_byte(uint8_t(255 - v), uint8_t(q)) ||
          (b >> 16 & 0xFF) != blend_byte(uint8_t(v), uint8_t(q)) || (b >> 24) != blend_byte(uint8_t(v ^ 0x55), uint8_t(q)))
        return false;
    }
  }
  return true;
}
static_assert(blend_word_matches_bytes());

#if defined(__SSE2__) || defined(__ARM_NEON)
// Hosts with 128-bit vectors blend rectangles in chunks of 16 bytes of a row, one vector each,
// the bytes beyond the rectangle's right edge masked out rather than left to a scalar tail
// loop (rows of 30 to 60 pixels spent most of their time in such a tail).
constexpr int32_t CHUNK = 16;

// Lane masks for a chunk that covers only n (1..16) bytes: the window starting at
// FIRST_LANES + CHUNK - n has its first n bytes 0xFF, the one at LAST_LANES + n its last n.
constexpr std::array<uint8_t, 2 * CHUNK> FIRST_LANES = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::array<uint8_t, 2 * CHUNK> LAST_LANES = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Blends the column of 16-byte chunks at p, p + 320, ... (rows of them), all 16 bytes of each.
void blend_column(uint8_t* p, int32_t rows, uint8_t quarter) {
#pragma GCC unroll 4
  for (int32_t y = 0; y < rows; ++y, p += FRAME_WIDTH) {
    std::array<uint8_t, CHUNK> v;
    std::memcpy(v.data(), p, CHUNK);
    for (int32_t k = 0; k < CHUNK; ++k) v[k] = blend_byte(v[k], quarter);
    std::memcpy(p, v.data(), CHUNK);
  }
}

// The same for the bytes whose mask byte is 0xFF; the others are written back unchanged.
void blend_column_masked(uint8_t* p, int32_t rows, const uint8_t* lane_mask, uint8_t quarter) {
  std::array<uint8_t, CHUNK> mask;
  std::memcpy(mask.data(), lane_mask, CHUNK);
#pragma GCC unroll 2
  for (int32_t y = 0; y < rows; ++y, p += FRAME_WIDTH) {
    std::array<uint8_t, CHUNK> v;
    std::memcpy(v.data(), p, CHUNK);
    for (int32_t k = 0; k < CHUNK; ++k) {
      v[k] = uint8_t((blend_byte(v[k], quarter) & mask[k]) | (v[k] & ~mask[k]));
    }
    std::memcpy(p, v.data(), CHUNK);
  }
}

// blend_rect after clipping: left..right and top..bottom inside the frame, not empty. It goes
// down columns of chunks, so each column's lane mask is set up once, not once per row.
void blend_clipped(uint8_t* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   uint8_t grey) {
  const uint8_t quarter = uint8_t(grey >> 2);
  const int32_t rows = bottom - top + 1;
  const int32_t full_chunks = (right - left) / CHUNK;
  const int32_t tail = right - left + 1 - full_chunks * CHUNK;  // 1..16
  uint8_t* p = canvas + top * FRAME_WIDTH + left;
  for (int32_t c = 0; c < full_chunks; ++c, p += CHUNK) blend_column(p, rows, quarter);
  const int32_t tail_x = left + full_chunks * CHUNK;
  // The last chunk of a row reaches past the rectangle, even into the next row, and writes
  // those bytes back unchanged. Only at the very end of the canvas would it run past the
  // buffer; there it is laid to end at the right edge instead and masks off its first bytes.
  if (bottom * FRAME_WIDTH + tail_x + CHUNK <= FRAME_PIXELS) {
    blend_column_masked(p, rows, FIRST_LANES.data() + CHUNK - tail, quarter);
  } else {
    blend_column_masked(p + tail - CHUNK, rows, LAST_LANES.data() + tail, quarter);
  }
}

#else
// Blends the column of words at p, p + one row, ... (rows of them, at least one); with a mask,
// only the bytes whose mask byte is 0xFF, the others written back unchanged. On the ARM core
// the store steps the pointer down a row and the count sets the flags: ten and thirteen
// instructions a row where GCC's loops take twelve and fifteen. The count goes between the
// load and the first use of the loaded word, where the core would otherwise wait a cycle.
#if defined(__arm__) && !defined(__thumb__)
void blend_words(CanvasWord* p, int32_t rows, uint32_t quarters) {
  static_assert(ROW_WORDS * WORD_BYTES == 320, "the row step below");
  const uint32_t low7 = LOW7;
  uint32_t w, half, odd;
  asm volatile(
      "1:\n\t"
      "ldr %[w], [%[p]]\n\t"
      "subs %[rows], %[rows], #1\n\t"
      "and %[half], %[low7], %[w], lsr #1\n\t"
      "eor %[odd], %[w], %[half]\n\t"
      "and %[half], %[half], %[w]\n\t"
      "and %[odd], %[low7], %[odd], lsr #1\n\t"
      "add %[half], %[half], %[q]\n\t"
      "add %[w], %[odd], %[half]\n\t"
      "str %[w], [%[p]], #320\n\t"
      "bne 1b"
      : [p] "+r"(p), [rows] "+r"(rows), [w] "=&r"(w), [half] "=&r"(half), [odd] "=&r"(odd)
      : [q] "r"(quarters), [low7] "r"(low7)
      : "cc", "memory");
}

void blend_words_masked(CanvasWord* p, int32_t rows, uint32_t mask, uint32_t quarters) {
  const uint32_t low7 = LOW7;
  uint32_t w, half, odd;
  asm volatile(
      "1:\n\t"
      "ldr %[w], [%[p]]\n\t"
      "subs %[rows], %[rows], #1\n\t"
      "and %[half], %[low7], %[w], lsr #1\n\t"
      "eor %[odd], %[w], %[half]\n\t"
      "and %[half], %[half], %[w]\n\t"
      "and %[odd], %[low7], %[odd], lsr #1\n\t"
      "add %[half], %[half], %[q]\n\t"
      "add %[odd], %[odd], %[half]\n\t"
      "eor %[odd], %[odd], %[w]\n\t"
      "and %[odd], %[odd], %[mask]\n\t"
      "eor %[w], %[w], %[odd]\n\t"
      "str %[w], [%[p]], #320\n\t"
      "bne 1b"
      : [p] "+r"(p), [rows] "+r"(rows), [w] "=&r"(w), [half] "=&r"(half), [odd] "=&r"(odd)
      : [q] "r"(quarters), [low7] "r"(low7), [mask] "r"(mask)
      : "cc", "memory");
}
#else
void blend_words(CanvasWord* p, int32_t rows, uint32_t quarters) {
  for (; rows > 0; --rows, p += ROW_WORDS) *p = blend_word(*p, quarters);
}

void blend_words_masked(CanvasWord* p, int32_t rows, uint32_t mask, uint32_t quarters) {
  for (; rows > 0; --rows, p += ROW_WORDS) {
    const uint32_t w = *p;
    *p = (blend_word(w, quarters) & mask) | (w & ~mask);
  }
}
#endif

// Both edge columns of a rectangle at once, the left one at p under head_mask and the right one
// words to the right of it under tail_mask (rows >= 1, words >= 1). On the ARM core one loop
// instead of two: a count and a taken branch less a row, and each loaded word is used two
// instructions on.
#if defined(__arm__) && !defined(__thumb__)
// blend_word of the word in W, in place, on the bytes whose byte in MASK is 0xFF; B and ip
// are scratch.
#define VK_BLEND_MASKED(W, B, MASK) \
  "and ip, %[low7], " W ", lsr #1\n\t" \
  "eor " B ", " W ", ip\n\t" \
  "bic ip, ip, " B "\n\t" \
  "and " B ", %[low7], " B ", lsr #1\n\t" \
  "add " B ", " B ", ip\n\t" \
  "add " B ", " B ", %[q]\n\t" \
  "eor " B ", " B ", " W "\n\t" \
  "and " B ", " B ", " MASK "\n\t" \
  "eor " W ", " W ", " B "\n\t"

void blend_edge_words(CanvasWord* p, int32_t words, int32_t rows, uint32_t head_mask, uint32_t tail_mask,
                      uint32_t quarters) {
  const uint32_t low7 = LOW7;
  const int32_t apart = words * WORD_BYTES;
  uint32_t h, hb, t, tb;
  asm volatile(
      "1:\n\t"
      "ldr %[h], [%[p]]\n\t"
      "ldr %[t], [%[p], %[apart]]\n\t"
      "subs %[rows], %[rows], #1\n\t"
      VK_BLEND_MASKED("%[h]", "%[hb]", "%[head]") VK_BLEND_MASKED("%[t]", "%[tb]", "%[tail]")
      "str %[t], [%[p], %[apart]]\n\t"
      "str %[h], [%[p]], #320\n\t"
      "bne 1b"
      : [p] "+r"(p), [rows] "+r"(rows), [h] "=&r"(h), [hb] "=&r"(hb), [t] "=&r"(t), [tb] "=&r"(tb)
      : [q] "r"(quarters), [low7] "r"(low7), [head] "r"(head_mask), [tail] "r"(tail_mask), [apart] "r"(apart)
      : "ip", "cc", "memory");
}
#undef VK_BLEND_MASKED
#else
void blend_edge_words(CanvasWord* p, int32_t words, int32_t rows, uint32_t head_mask, uint32_t tail_mask,
                      uint32_t quarters) {
  blend_words_masked(p, rows, head_mask, quarters);
  blend_words_masked(p + words, rows, tail_mask, quarters);
}
#endif

// The same four words wide (rows >= 1), and eight words wide. On the ARM core each row is one
// load-multiple and one store-multiple around blend_word's six operations a word: GCC would
// issue the loads and stores singly. blend_word in place needs only one register besides the
// word: with t = (w >> 1) & LOW7 and w ^= t, w & t is t & ~w, so eight words, their one
// temporary and the loop's four values fit the core's registers, and the eight-word row pays
// the row's load, store and count once for 32 pixels; it does two rows a pass, which halves
// the branches (a taken branch costs the core three cycles).
#if defined(__arm__) && !defined(__thumb__)
#define VK_BLEND_IN_PLACE(R) \
  "and ip, %[low7], " R ", lsr #1\n\t" \
  "eor " R ", " R ", ip\n\t" \
  "bic ip, ip, " R "\n\t" \
  "and " R ", %[low7], " R ", lsr #1\n\t" \
  "add " R ", " R ", ip\n\t" \
  "add " R ", " R ", %[q]\n\t"

void blend_word_quads(CanvasWord* p, int32_t rows, uint32_t quarters) {
  static_assert(ROW_WORDS * WORD_BYTES == 320, "the row step below");
  const uint32_t low7 = LOW7;
  asm volatile(
      "1:\n\t"
      "ldmia %[p], {r4, r5, r6, r7}\n\t"
      "subs %[rows], %[rows], #1\n\t"
      VK_BLEND_IN_PLACE("r4") VK_BLEND_IN_PLACE("r5") VK_BLEND_IN_PLACE("r6") VK_BLEND_IN_PLACE("r7")
      "stmia %[p], {r4, r5, r6, r7}\n\t"
      "add %[p], %[p], #320\n\t"
      "bne 1b"
      : [p] "+r"(p), [rows] "+r"(rows)
      : [q] "r"(quarters), [low7] "r"(low7)
      : "r4", "r5", "r6", "r7", "ip", "cc", "memory");
}

#define VK_BLEND_OCT_ROW \
  "ldmia %[p], {r4, r5, r6, r7, r8, r9, r10, lr}\n\t" \
  VK_BLEND_IN_PLACE("r4") VK_BLEND_IN_PLACE("r5") VK_BLEND_IN_PLACE("r6") VK_BLEND_IN_PLACE("r7") \
  VK_BLEND_IN_PLACE("r8") VK_BLEND_IN_PLACE("r9") VK_BLEND_IN_PLACE("r10") VK_BLEND_IN_PLACE("lr") \
  "stmia %[p], {r4, r5, r6, r7, r8, r9, r10, lr}\n\t" \
  "add %[p], %[p], #320\n\t"

void blend_word_octs(CanvasWord* p, int32_t rows, uint32_t quarters) {
  static_assert(ROW_WORDS * WORD_BYTES == 320, "the row step below");
  const uint32_t low7 = LOW7;
  asm volatile(
      // An odd row first, then pairs.
      "tst %[rows], #1\n\t"
      "beq 2f\n\t"
      VK_BLEND_OCT_ROW
      "subs %[rows], %[rows], #1\n\t"
      "beq 3f\n"
      "2:\n\t"
      VK_BLEND_OCT_ROW
      "subs %[rows], %[rows], #2\n\t"
      VK_BLEND_OCT_ROW
      "bne 2b\n"
      "3:"
      : [p] "+r"(p), [rows] "+r"(rows)
      : [q] "r"(quarters), [low7] "r"(low7)
      : "r4", "r5", "r6", "r7", "r8", "r9", "r10", "ip", "lr", "cc", "memory");
}
#undef VK_BLEND_OCT_ROW
#undef VK_BLEND_IN_PLACE
#else
void blend_word_quads(CanvasWord* p, int32_t rows, uint32_t quarters) {
  for (; rows > 0; --rows, p += ROW_WORDS) {
    const uint32_t a = p[0], b = p[1], c = p[2], d = p[3];
    p[0] = blend_word(a, quarters);
    p[1] = blend_word(b, quarters);
    p[2] = blend_word(c, quarters);
    p[3] = blend_word(d, quarters);
  }
}

void blend_word_octs(CanvasWord* p, int32_t rows, uint32_t quarters) {
  blend_word_quads(p, rows, quarters);
  blend_word_quads(p + 4, rows, quarters);
}
#endif

// blend_word in place, as the ARM loops above do it: the same word for every input.
constexpr uint32_t blend_word_one_temporary(uint32_t w, uint32_t quarters) {
  uint32_t t = (w >> 1) & LOW7;
  w ^= t;
  t &= ~w;
  return ((w >> 1) & LOW7) + t + quarters;
}

constexpr bool one_temporary_matches() {
  for (uint32_t q = 0; q < 64; ++q) {
    for (uint32_t v = 0; v < 256; ++v) {
      const uint32_t w = v | (255 - v) << 8 | v << 16 | (v ^ 0x55) << 24;
      if (blend_word_one_temporary(w, q * 0x01010101u) != blend_word(w, q * 0x01010101u)) return false;
    }
  }
  return true;
}
static_assert(one_temporary_matches());

// A rectangle after clipping, columns left..right (inside the frame, not empty) of rows
// (at least one) rows starting at row. It goes down columns of words, so each column's mask is
// set up once, not once per row.
void blend_band(CanvasWord* row, int32_t left, int32_t right, int32_t rows, uint8_t grey) {
  const uint32_t quarters = uint32_t(grey >> 2) * 0x01010101u;
  int32_t first = left / WORD_BYTES;
  int32_t last = right / WORD_BYTES;
  const uint32_t head_mask = ~0u << (8 * (left % WORD_BYTES));
  const uint32_t tail_mask = ~0u >> (8 * (WORD_BYTES - 1 - right % WORD_BYTES));
  if (first == last) {
    blend_words_masked(row + first, rows, head_mask & tail_mask, quarters);
    return;
  }
  if (head_mask != ~0u && tail_mask != ~0u) {
    blend_edge_words(row + first, last - first, rows, head_mask, tail_mask, quarters);
    ++first;
    --last;
  } else if (head_mask != ~0u) {
    blend_words_masked(row + first++, rows, head_mask, quarters);
  } else if (tail_mask != ~0u) {
    blend_words_masked(row + last--, rows, tail_mask, quarters);
  }
  for (; first + 7 <= last; first += 8) blend_word_octs(row + first, rows, quarters);
  if (first + 3 <= last) {
    blend_word_quads(row + first, rows, quarters);
    first += 4;
  }
  for (; first <= last; ++first) blend_words(row + first, rows, quarters);
}

// blend_rect after clipping: left..right and top..bottom inside the frame, not empty.
void blend_clipped(uint8_t* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   uint8_t grey) {
  blend_band(reinterpret_cast<CanvasWord*>(canvas) + top * ROW_WORDS, left, right, bottom - top + 1, grey);
}

#endif  // vector hosts

// One projection with the step's scale already looked up. The product is formed in 64 bits:
// near the nearest steps (507..511) it exceeds 32 bits, and wrapped it would throw a stray
// frame-filling rectangle up for one step.
int32_t project_scaled(int32_t v, int32_t scale, int32_t centre) {
  const int64_t scaled = (int64_t{v} - centre) * scale;
  // Only inputs far beyond any record's reach come near the int32 limits; the clamp keeps
  // them from overflowing, and such a result lies off-screen either way.
  return int32_t(std::clamp<int64_t>((scaled >> 16) + centre, INT32_MIN, INT32_MAX));
}

int32_t project(int32_t v, int32_t s, int32_t centre, const fx3d::FlightTables& tables) {
  if (s < 0 || s >= fx3d::FLIGHT_VISIBLE_STEPS) return NO_RECT;
  return project_scaled(v, tables.depth_scale[s], centre);
}

}  // namespace

int32_t project_x(int32_t v, int32_t s, const fx3d::FlightTables& tables) { return project(v, s, CENTRE_X, tables); }
int32_t project_y(int32_t v, int32_t s, const fx3d::FlightTables& tables) { return project(v, s, CENTRE_Y, tables); }

void blend_rect(uint8_t* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t grey) {
  assert(canvas != nullptr && reinterpret_cast<uintptr_t>(canvas) % WORD_BYTES == 0);
  const int32_t top = std::max<int32_t>(y0, 0);
  const int32_t bottom = std::min<int32_t>(y1, FRAME_HEIGHT - 1);
  const int32_t left = std::max<int32_t>(x0, 0);
  const int32_t right = std::min<int32_t>(x1, FRAME_WIDTH - 1);
  if (top > bottom || left > right) return;
  blend_clipped(canvas, left, top, right, bottom, grey);
}

namespace {

#if defined(__arm__) && !defined(__thumb__)
// One row on the ARM core, sixteen pixels a pass: four source words, sixteen look-ups, and the
// results paired into eight words that one store-multiple writes. The frame is not in the data
// cache (the core allocates lines on reads only), so every store waits in the write buffer for
// memory: a halfword store per pixel made it an entry per pixel, which the bus drains far
// slower than the core fills it (at a 24-cycle line fill, about two thirds of the pass's cycles
// were waiting); the eight words of a store-multiple are one entry, and at a 40-cycle fill four
// words a pass left the bus behind the core still. Eight result words, the pass's four working
// values and the source, destination and palette fill every register the core has, so the
// row's end waits on the stack. Each look-up goes two instructions before its value is used
// (the core waits a cycle otherwise); the next pass's first word is loaded only if there is one,
// so the row's last byte is the last one read. Palette entries are 16-bit (the high half of each
// word is 0).
#define VK_PALETTE_WORD(LOW, HIGH) \
  "and %[t], %[a], #0xff\n\t" \
  "ldr " LOW ", [%[ramp], %[t], lsl #2]\n\t" \
  "and %[t], %[a], #0xff00\n\t" \
  "ldr %[p1], [%[ramp], %[t], lsr #6]\n\t" \
  "and %[t], %[a], #0xff0000\n\t" \
  "ldr " HIGH ", [%[ramp], %[t], lsr #14]\n\t" \
  "orr " LOW ", " LOW ", %[p1], lsl #16\n\t" \
  "mov %[t], %[a], lsr #24\n\t" \
  "ldr %[p1], [%[ramp], %[t], lsl #2]\n\t" \
  "ldr %[a], [%[src]], #4\n\t" \
  "orr " HIGH ", " HIGH ", %[p1], lsl #16\n\t"

void palette_map_row(uint16_t* destination, const uint8_t* source, const uint32_t* ramp) {
  static_assert(FRAME_WIDTH % 16 == 0);
  // t starts as the row's end, which goes onto the stack before t is put to work.
  uint32_t t = reinterpret_cast<uintptr_t>(source + FRAME_WIDTH);
  uint32_t a, p1;
  asm volatile(
      "str %[t], [sp, #-8]!\n\t"
      "ldr %[a], [%[src]], #4\n"
      "1:\n\t"
      VK_PALETTE_WORD("r4", "r5") VK_PALETTE_WORD("r6", "r7") VK_PALETTE_WORD("r8", "r9")
      // The fourth word, with the row's end in place of the next word.
      "and %[t], %[a], #0xff\n\t"
      "ldr r10, [%[ramp], %[t], lsl #2]\n\t"
      "and %[t], %[a], #0xff00\n\t"
      "ldr %[p1], [%[ramp], %[t], lsr #6]\n\t"
      "mov %[t], %[a], lsr #24\n\t"
      "ldr lr, [%[ramp], %[t], lsl #2]\n\t"
      "orr r10, r10, %[p1], lsl #16\n\t"
      "and %[t], %[a], #0xff0000\n\t"
      "ldr %[p1], [%[ramp], %[t], lsr #14]\n\t"
      "ldr %[t], [sp]\n\t"
      "orr lr, %[p1], lr, lsl #16\n\t"
      "cmp %[src], %[t]\n\t"
      "ldrne %[a], [%[src]], #4\n\t"
      "stmia %[dst]!, {r4, r5, r6, r7, r8, r9, r10, lr}\n\t"
      "bne 1b\n\t"
      "add sp, sp, #8"
      : [src] "+r"(source), [dst] "+r"(destination), [a] "=&r"(a), [t] "+&r"(t), [p1] "=&r"(p1)
      : [ramp] "r"(ramp)
      : "r4", "r5", "r6", "r7", "r8", "r9", "r10", "lr", "cc", "memory");
}
#undef VK_PALETTE_WORD
#elif !(defined(__SSE2__) || defined(__ARM_NEON))
// One row for the banded painting of other cores without a vector unit (the loop of
// palette_map_frame).
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-tree-vectorize")]]
#endif
void palette_map_row(uint16_t* destination, const uint8_t* source, const uint32_t* ramp) {
  static_assert(FRAME_WIDTH % 16 == 0);
  for (int32_t x = 0; x < FRAME_WIDTH; x += 16) {
    for (int32_t k = 0; k < 16; ++k) destination[x + k] = uint16_t(ramp[source[x + k]]);
  }
}
#endif

// The palette of row y at this phase.
const uint32_t* row_ramp(const fx3d::FlightTables& tables, int32_t phase, int32_t y) {
  // Unsigned so that even a phase near the top of the range stays a valid index.
  const uint32_t wave_index = (uint32_t(phase) + uint32_t(y)) & uint32_t(PALETTE_WAVE_MASK);
  return tables.palette_ramps[tables.palette_wave[wave_index]].data();
}

}  // namespace

// GCC's vectoriser would build each group of 16-bit results from single look-ups with lane
// inserts, which costs more than the look-ups themselves (a third more instructions for the
// frame); the plain loop, 16 pixels per pass, is about three instructions a pixel: a load, a
// look-up, a store. Written out here rather than called a row, so that x86 pays no call a row.
#if defined(__GNUC__) && !defined(__clang__) && !(defined(__arm__) && !defined(__thumb__))
[[gnu::optimize("no-tree-vectorize")]]
#endif
void palette_map_frame(common::FrameBuffer destination, const uint8_t* source, int32_t phase,
                       const fx3d::FlightTables& tables) {
  assert(source != nullptr);
  assert(phase >= 0);
  assert(reinterpret_cast<uintptr_t>(source) % WORD_BYTES == 0 &&
         reinterpret_cast<uintptr_t>(destination.data()) % WORD_BYTES == 0);
  static_assert(FRAME_WIDTH % 16 == 0);
  for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
#if defined(__arm__) && !defined(__thumb__)
    palette_map_row(destination.data() + y * FRAME_WIDTH, source + y * FRAME_WIDTH, row_ramp(tables, phase, y));
#else
    const uint32_t* ramp = row_ramp(tables, phase, y);
    const uint8_t* src = source + y * FRAME_WIDTH;
    uint16_t* dst = destination.data() + y * FRAME_WIDTH;
    for (int32_t x = 0; x < FRAME_WIDTH; x += 16) {
      for (int32_t k = 0; k < 16; ++k) dst[x + k] = uint16_t(ramp[src[x + k]]);
    }
#endif
  }
}

void paint_rects(common::FrameBuffer destination, uint8_t* canvas, int32_t elapsed, int32_t phase,
                 std::span<const PaintRect> rects, PaintProgress& progress, const fx3d::FlightTables& tables,
                 PaintScratch& scratch) {
  assert(canvas != nullptr && reinterpret_cast<uintptr_t>(canvas) % WORD_BYTES == 0);
  assert(elapsed >= 0);
  const int32_t d = elapsed / STEP_MS;
  const int64_t count = int64_t(rects.size());

  // The step s = i / 2 - d + 400 never falls as i grows, so the table splits into three runs:
  // records landing now (s <= 0, i below 2 * (d - 399)), records in sight (s 1..511, i below
  // 2 * (d + 112)), and the rest, too far or not launched, which draw nothing and are not
  // visited. Every landing comes before every flight, so landing them on the canvas first and
  // only then copying it gives the same picture as blending each into both buffers.
  const int64_t first_in_flight = std::clamp<int64_t>(2 * (int64_t{d} - LAUNCH_STEP + 1), 0, count);
  const int64_t end_in_sight =
      std::clamp<int64_t>(2 * (int64_t{d} - LAUNCH_STEP + fx3d::FLIGHT_VISIBLE_STEPS), 0, count);

  for (int64_t i = progress.landed; i < first_in_flight; ++i) {
    const PaintRect& r = rects[i];
    if (r.x == NO_RECT) continue;
    // Landed: burnt into the canvas for good (and so shown in this frame too), never drawn again.
    blend_rect(canvas, r.x, r.y, r.x + r.w, r.y + r.h, uint8_t(r.colour));
  }
  // Should elapsed ever go back, what landed stays landed and is not flown again.
  progress.landed = std::max(progress.landed, first_in_flight);

  // Each record in sight, clipped to the frame, in record order.
  auto for_each_in_sight = [&](auto&& draw) {
    for (int64_t i = progress.landed; i < end_in_sight; ++i) {
      const PaintRect& r = rects[i];
      if (r.x == NO_RECT) continue;
      const int32_t s = int32_t(i / 2 - d + LAUNCH_STEP);
      assert(s >= 1 && s < fx3d::FLIGHT_VISIBLE_STEPS);
      const int32_t scale = tables.depth_scale[s];
      const int32_t ox = tables.spiral_x[s];
      const int32_t left = std::max<int32_t>(project_scaled(r.x + ox, scale, CENTRE_X), 0);
      const int32_t right = std::min<int32_t>(project_scaled(r.x + r.w + ox, scale, CENTRE_X), FRAME_WIDTH - 1);
      // More than half the rectangles in sight are still so large and so far off the spiral's
      // axis that they miss the frame: the columns decide that before the rows are projected.
      if (left > right) continue;
      const int32_t oy = tables.spiral_y[s];
      const int32_t top = std::max<int32_t>(project_scaled(r.y + oy, scale, CENTRE_Y), 0);
      const int32_t bottom = std::min<int32_t>(project_scaled(r.y + r.h + oy, scale, CENTRE_Y), FRAME_HEIGHT - 1);
      if (top > bottom) continue;
      draw(left, top, right, bottom, uint8_t(r.colour));
    }
  };

#if defined(__SSE2__) || defined(__ARM_NEON)
  uint8_t* work = scratch.work.data();
  std::memcpy(work, canvas, scratch.work.size());
  for_each_in_sight([&](int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t grey) {
    blend_clipped(work, left, top, right, bottom, grey);
  });
  palette_map_frame(destination, work, phase, tables);
#else
  // The core's 16 KB data cache holds a band of 24 rows (7.7 KB) but not the whole 75 KB canvas:
  // copied whole, then blended one rectangle after another (a thousand in the busiest frames,
  // overlapping), then read again through the palettes, the canvas went through the cache
  // several times a frame. Band by band, the copy, every rectangle's rows in the band (in
  // record order, so each byte sees the same blends in the same order) and the palette pass
  // stay within the band's lines, and the canvas is read from memory once. The canvas lines the
  // copy reads take room in the cache too: with bands of 30 rows (9.6 KB) the two came to more
  // than the cache, and the band's own lines were cast out and fetched again while it was blended.
  int32_t n_in_sight = 0;
  for_each_in_sight([&](int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t grey) {
    assert(std::size_t(n_in_sight) < scratch.in_sight.size());
    scratch.in_sight[std::size_t(n_in_sight++)] = {int16_t(left), int16_t(right), uint8_t(top), uint8_t(bottom), grey};
  });
  uint8_t* band = scratch.band.data();
  for (int32_t y0 = 0; y0 < FRAME_HEIGHT; y0 += PAINT_BAND_ROWS) {
    const int32_t y1 = y0 + PAINT_BAND_ROWS - 1;
    common::block_copy(band, canvas + y0 * FRAME_WIDTH, scratch.band.size());
    for (int32_t k = 0; k < n_in_sight; ++k) {
      const PaintProjected& p = scratch.in_sight[std::size_t(k)];
      if (p.top > y1 || p.bottom < y0) continue;
      const int32_t top = std::max<int32_t>(p.top, y0);
      const int32_t bottom = std::min<int32_t>(p.bottom, y1);
      blend_band(reinterpret_cast<CanvasWord*>(band) + (top - y0) * ROW_WORDS, p.left, p.right, bottom - top + 1,
                 p.grey);
    }
    for (int32_t y = y0; y <= y1; ++y)
      palette_map_row(destination.data() + y * FRAME_WIDTH, band + (y - y0) * FRAME_WIDTH, row_ramp(tables, phase, y));
  }
#endif
}

}  // namespace fx2d
