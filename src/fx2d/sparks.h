// The spark scene's effect: a work frame brightened step by step toward a target picture,
// with 25 dark sparks in 22.10 fixed point that curl and slow down over it; and the plus
// shape both the sparks and the growing branches draw with. No SDL here.
#pragma once

#include <array>
#include <cstdint>

#include "common/frame.h"
#include "common/rng.h"

namespace fx2d {

inline constexpr int32_t SPARK_COUNT = 25;
inline constexpr int32_t FADE_LEFT_COLUMN = 60;  // columns left of this are never faded

// Modes of fade_and_sparks; any other value fades without a re-spawn, as SPARKS_MODE_FADE.
inline constexpr int32_t SPARKS_MODE_NO_FADE = -1;
inline constexpr int32_t SPARKS_MODE_FADE = 0;
inline constexpr int32_t SPARKS_MODE_RESPAWN = 1;

// One spark. Positions and velocities are 22.10 fixed point (1024 = one pixel); x grows to
// the right, y downward.
struct Spark {
  int32_t x;
  int32_t y;
  int32_t vx;
  int32_t vy;
  int32_t turn;       // turn rate, 10..265
  int32_t turn_left;  // 0 or 1: sense of rotation
};

// Every spark and the spawn flag: the effect's whole state between calls. The show keeps one
// in its run state; a fresh value spawns on its first call.
struct SparkField {
  std::array<Spark, SPARK_COUNT> sparks{};
  int32_t spawn_pending = 1;
};

// Sets frame[index] to colour and mixes its four neighbours (index +-1, index +-320) 50/50
// with it. index must lie in 320 .. 320 * 239 - 1 so that all four are inside the frame.
void plus_blend(common::FrameBuffer frame, int32_t index, uint16_t colour);

// One call of the spark scene. Unless mode is SPARKS_MODE_NO_FADE, every pixel of columns
// 60..319 moves one step per channel toward target where it is darker (never darker itself).
// The first call on a fresh field, and every call with SPARKS_MODE_RESPAWN, re-spawns all
// 25 sparks. Then the first count sparks (count <= 25) move and draw a black plus where they
// lie inside rows 1..238 and columns 0..318. target is a 320 x 240 RGB565 picture.
void fade_and_sparks(SparkField& field, common::FrameBuffer work, const uint16_t* target, int32_t count,
                     int32_t mode, common::Rng& rng);

// The same call, which also leaves `shown` (a frame apart from work) equal to work: the
// frame to show, made in the same pass. On the handheld that costs less than a copy of the
// whole work frame afterwards, which reads all of it back from memory.
void fade_and_sparks(SparkField& field, common::FrameBuffer work, const uint16_t* target, int32_t count,
                     int32_t mode, common::Rng& rng, common::FrameBuffer shown);

// A new spark at column 75 and rows 150..179, flying right and up; draws five numbers from
// rng.
Spark spark_spawn(common::Rng& rng);

// One call's motion: damp the velocity by 1010/1024, advance by the velocity from before the
// damping, then turn the damped velocity by (turn * 90) >> 10 / 1024 radian.
void spark_move(Spark& spark);

}  // namespace fx2d
