// The old-film pass at telling frame times: each case lists the marks worked out by hand,
// and the whole frame must match them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "common/frame.h"
#include "fx2d/old_film.h"

namespace {

using common::FRAME_PIXELS;
using common::FRAME_WIDTH;

constexpr uint16_t WHITE = 0xFFFF;
constexpr uint16_t HALVED_ONCE = 0x7BEF;   // red 15, green 31, blue 15
constexpr uint16_t HALVED_TWICE = 0x39E7;  // red 7, green 15, blue 7

// The blotch masks, transcribed as pictures: '#' is a black cell.
constexpr const char* PATTERN_A[4] = {"..#.", ".##.", "#...", ".#.."};
constexpr const char* PATTERN_B[4] = {".##.", "####", ".##.", "#..."};

struct Speck {
  int x, y;
};

struct FilmCase {
  int32_t t20;
  int scratch_column;  // -1: no scratch
  std::vector<Speck> specks;
  int blotch_row, blotch_column;
  bool pattern_b;
};

std::vector<uint16_t> white_frame() { return std::vector<uint16_t>(FRAME_PIXELS, WHITE); }

uint16_t halve(uint16_t v) { return uint16_t((v >> 1) & 0x7BEF); }

// The frame the case's marks make of a white frame: scratch, then specks, then blotch.
std::vector<uint16_t> expected_frame(const FilmCase& c) {
  std::vector<uint16_t> f = white_frame();
  if (c.scratch_column >= 0) {
    for (int row = 0; row < 240; ++row) {
      uint16_t& v = f[row * FRAME_WIDTH + c.scratch_column];
      v = halve(v);
    }
  }
  for (const Speck& s : c.specks) f[s.y * FRAME_WIDTH + s.x] = halve(f[s.y * FRAME_WIDTH + s.x]);
  const auto& pattern = c.pattern_b ? PATTERN_B : PATTERN_A;
  const int p = c.blotch_row * FRAME_WIDTH + c.blotch_column;
  for (int r = 0; r < 4; ++r) {
    for (int j = 0; j < 4; ++j) {
      if (pattern[r][j] == '#') f[p + r * FRAME_WIDTH + j] = 0;
    }
  }
  return f;
}

const std::vector<FilmCase> film_cases = {
    // No scratch (t / 50 mod 4 = 0); ten specks; pattern B at 1000.
    {0, -1, {{0, 0}, {20, 30}, {42, 62}, {66, 96}, {92, 132}, {120, 170}, {150, 210}, {182, 12}, {216, 56}, {252, 102}},
     3, 40, true},
    // Pattern A at 1433 = 500 sin 1 + 1013.
    {1, -1,
     {{1, 18}, {21, 48}, {43, 80}, {67, 114}, {93, 150}, {121, 188}, {151, 228}, {183, 30}, {217, 74}, {253, 120}},
     4, 153, false},
    // Scratch second, t mod 4 = 2: scratch at 620 mod 320; seventeen specks.
    {150, 300,
     {{100, 10}, {120, 40}, {142, 72}, {166, 106}, {192, 142}, {220, 180}, {250, 220}, {282, 22}, {316, 66},
      {32, 32}, {70, 80}, {110, 130}, {152, 182}, {196, 236}, {242, 52}, {290, 110}, {20, 90}},
     208, 22, true},
    // Scratch second but t a multiple of 4: no scratch.
    {152, -1,
     {{64, 8}, {84, 38}, {106, 70}, {130, 104}, {156, 140}, {184, 178}, {214, 218}, {246, 20}, {280, 64}, {316, 110},
      {34, 78}, {74, 128}, {116, 180}, {160, 234}, {206, 50}, {254, 108}, {304, 168}},
     235, 58, false},
    // Scratch at column 288 (sinf(8.3) * 320 = 288.6, 608 mod 320), and speck 9 lands on it.
    {166, 288,
     {{36, 218}, {56, 8}, {78, 40}, {102, 74}, {128, 110}, {156, 148}, {186, 188}, {218, 230}, {252, 34}, {288, 80},
      {6, 48}, {46, 98}, {88, 150}, {132, 204}, {178, 20}, {226, 78}, {276, 138}, {8, 120}},
     179, 109, false},
    // Blotch at column 318: its cells run on into the next rows.
    {145, -1,
     {{225, 50}, {245, 80}, {267, 112}, {291, 146}, {317, 182}, {25, 140}, {55, 180}, {87, 222}, {121, 26}, {157, 72},
      {195, 120}, {235, 170}, {277, 222}, {1, 196}, {47, 12}, {95, 70}, {145, 130}},
     149, 318, false},
    // A day of running (86,400,000 ms): t * t and 13 t^2 + 1000 are far beyond 32 bits.
    // t^2 and 17 t are multiples of 320 and 240, so the specks sit where they did at t = 0;
    // the blotch is at (13 t^2 + 1000 + 396) mod 75520 = 67956, 500 sin t being 396.7.
    {4320000, -1,
     {{0, 0}, {20, 30}, {42, 62}, {66, 96}, {92, 132}, {120, 170}, {150, 210}, {182, 12}, {216, 56}, {252, 102}},
     212, 116, true},
};

TEST(OldFilm, MarksMatchHandWorkedFrames) {
  for (const FilmCase& c : film_cases) {
    SCOPED_TRACE(c.t20);
    std::vector<uint16_t> frame = white_frame();
    fx2d::old_film(common::as_frame(frame.data()), c.t20);
    const std::vector<uint16_t> want = expected_frame(c);
    int mismatches = 0;
    for (int i = 0; i < FRAME_PIXELS; ++i) {
      if (frame[i] != want[i] && ++mismatches <= 5) {
        ADD_FAILURE() << "pixel (" << i % FRAME_WIDTH << ", " << i / FRAME_WIDTH << ") is " << frame[i]
                      << ", expected " << want[i];
      }
    }
    EXPECT_EQ(0, mismatches);
  }
}

TEST(OldFilm, SpeckOnScratchIsHalvedTwice) {
  std::vector<uint16_t> frame = white_frame();
  fx2d::old_film(common::as_frame(frame.data()), 166);
  EXPECT_EQ(HALVED_TWICE, frame[80 * FRAME_WIDTH + 288]);
  EXPECT_EQ(HALVED_ONCE, frame[81 * FRAME_WIDTH + 288]);
}

TEST(OldFilm, SameTimeSameMarks) {
  std::vector<uint16_t> a = white_frame();
  std::vector<uint16_t> b = white_frame();
  fx2d::old_film(common::as_frame(a.data()), 1234);
  fx2d::old_film(common::as_frame(b.data()), 1234);
  EXPECT_EQ(a, b);
}

// Whatever t arrives, at most a scratch, 19 specks and 16 blotch cells change, and all of
// them inside the frame (the sanitizer build checks every index).
TEST(OldFilm, ExtremeTimesStayInsideTheFrame) {
  const int32_t times[] = {12853, 46341, 1 << 24, (1 << 24) + 1, 214748364, std::numeric_limits<int32_t>::max(),
                           -1, -151, std::numeric_limits<int32_t>::min()};
  for (int32_t t : times) {
    SCOPED_TRACE(t);
    std::vector<uint16_t> frame = white_frame();
    fx2d::old_film(common::as_frame(frame.data()), t);
    int changed = 0;
    int black = 0;
    for (uint16_t v : frame) {
      changed += v != WHITE;
      black += v == 0;
    }
    EXPECT_GE(changed, 1);
    EXPECT_LE(changed, 240 + 19 + 16);
    EXPECT_GE(black, 5);  // every pattern has at least five cells
  }
}

}  // namespace
