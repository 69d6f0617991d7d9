// The rectangle records of the painting scene. The 3000 records of the show are generated
// from our own picture by tools/ and compiled in as `paint_rect_table`; the painter itself
// takes any table, so tests can hand it a few records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fx2d {

inline constexpr int32_t NO_RECT = -10000;   // x of a landed record
inline constexpr std::size_t PAINT_RECT_COUNT = 3000;

// Record i is launched at time step i / 2, so the table order is the painting order.
struct PaintRect {
  int32_t x;       // left column at rest; NO_RECT for a record that paints nothing
  int32_t y;       // top row at rest
  int32_t w;       // width minus one (covers x .. x + w)
  int32_t h;       // height minus one
  int32_t colour;  // low byte: grey 0..255; the word holds the grey in its three low bytes and 0x40 on top
  int32_t spare0;
  int32_t spare1;
};

// Defined in the generated source. Read-only: which records have landed is the show's run
// state (PaintProgress), not the table's.
extern const PaintRect paint_rect_table[PAINT_RECT_COUNT];

}  // namespace fx2d
