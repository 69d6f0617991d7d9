// The timeline's own arithmetic: dispatch, the strips and tiles, the beat, the greetings,
// the object's path and the cross-fade, on synthetic pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <cstring>
#include <vector>

#include "fx3d/flight_tables.h"
#include "fx3d/halftone.h"
#include "fx3d/mesh.h"
#include "music/music.h"
#include "runtime/greeting_plates.h"
#include "runtime/scenes/scenes.h"
#include "runtime/timeline.h"
#include "show_fixture.h"

namespace runtime {
namespace {

using testing::make_picture;
using testing::pixels16;

struct DispatchCase {
  int32_t position;
  const char* scene;
};

// The scene table's names and boundaries, typed in here by hand.
TEST(Timeline, DispatchChangesSceneExactlyAtEachBoundary) {
  const DispatchCase cases[] = {
      {0, "towers"},        {299, "towers"},      {300, "sparks"},      {499, "sparks"},
      {500, "tiles"},       {699, "tiles"},       {700, "painting"},    {899, "painting"},
      {900, "cross-fade"},  {999, "cross-fade"},  {1000, "object"},     {1199, "object"},
      {1200, "branches"},   {1339, "branches"},   {1340, "last-image"}, {1363, "last-image"},
      {-1, "last-image"},  // unsigned: nothing heard yet is above every range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_STREQ(c.scene, scene_name(scene_for_position(c.position)));
  }
  EXPECT_EQ(SCENE_NONE, scene_named("no such scene"));
  EXPECT_STREQ("none", scene_name(SCENE_NONE));
}

TEST(Timeline, ObjectPathRisesHoldsBouncesAndFlies) {
  struct Case {
    uint32_t p;
    int32_t d0, d1, d2;
    float y, z;
  };
  const Case cases[] = {
      {1000, 0, 0, 0, -10.3f, -20.0f},      // 1000 ms below its rest
      {1031, 500, 0, 0, -5.3f, -20.0f},     // still rising at 1031
      {1031, 4000, 0, 0, -0.3f, -20.0f},    // risen after a second
      {1032, 0, 0, 0, -0.3f, -20.0f},       // 1032 holds whatever the time
      {1099, 0, 0, 0, -0.3f, -20.0f},
      {1100, 0, 0, 0, -0.3f, -20.0f},       // the bounce starts at sin(0)
      {1148, 0, 0, 0, -0.3f, -7.0f},        // then it flies toward the viewer
      {1148, 0, 1000, 500, -5.3f, -9.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p << " d0=" << c.d0 << " d1=" << c.d1 << " d2=" << c.d2);
    const ObjectPlace place = object_place(c.p, c.d0, c.d1, c.d2);
    EXPECT_NEAR(c.y, place.y, 1e-5);
    EXPECT_NEAR(c.z, place.z, 1e-5);
  }
  EXPECT_NEAR(3.95f, bounce_height(0), 1e-6);
  EXPECT_EQ(0.0f, bounce_height(2000));  // 4 / 81 − 0.05 < 0
  EXPECT_GT(bounce_height(1900), 0.0f);
  // At d1 = 78 ms the sine is near its top: the height shows almost whole.
  EXPECT_NEAR(bounce_height(78) * std::sin(1.56f) - 0.3f, object_place(1100, 0, 78, 0).y, 1e-5);
}

TEST(Timeline, NoiseSlidesInOneColumnPerFiveMilliseconds) {
  const std::pair<int32_t, int32_t> cases[] = {{-5, 0}, {0, 0}, {4, 0}, {5, 1}, {800, 160}, {1600, 320}, {9000, 320}};
  for (const auto& [d2, w] : cases) {
    SCOPED_TRACE(d2);
    EXPECT_EQ(w, noise_slide_width(d2));
  }
}

std::array<uint16_t, common::FRAME_PIXELS> frame_store;
common::FrameBuffer test_frame() { return common::as_frame(frame_store.data()); }

TEST(Strips, TowerBandsMoveAtThreeSpeeds) {
  common::Picture towers;
  make_picture(towers, 320, 240);
  for (int r = 0; r < 240; ++r)
    for (int x = 0; x < 320; ++x) pixels16(towers)[r * 320 + x] = uint16_t(r);
  struct Case {
    int32_t t;
    uint16_t outer, middle, centre;
  };
  // Frame row 0 shows picture row (I mod 240), (I/2 mod 240), (I/4 mod 240), I = 1,000,000 − t/30.
  const Case cases[] = {{0, 160, 80, 160}, {30, 159, 79, 159}, {60, 158, 79, 159}, {29, 160, 80, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    draw_towers(test_frame(), towers.rgb565(), c.t);
    for (int x : {0, 99, 220, 319}) EXPECT_EQ(c.outer, frame_store[std::size_t(x)]) << x;
    for (int x : {100, 149, 170, 219}) EXPECT_EQ(c.middle, frame_store[std::size_t(x)]) << x;
    for (int x : {150, 169}) EXPECT_EQ(c.centre, frame_store[std::size_t(x)]) << x;
    // Row 239 of the frame wraps to the row before row 0's source.
    EXPECT_EQ(uint16_t((c.outer + 239) % 240), frame_store[239 * 320]);
  }
}

TEST(Strips, CircleTilesAtTimeZeroStartAtEightEightUnderTheMask) {
  common::Picture tile, mask;
  make_picture(tile, 351, 271);
  make_picture(mask, 353, 273, 0xFFFF);
  for (int y = 0; y < 271; ++y)
    for (int x = 0; x < 351; ++x) pixels16(tile)[y * 351 + x] = uint16_t(x + 400 * (y % 64));
  // At t = 0: ox = 1000 mod 32 = 8, oy = 1032 mod 32 = 8; mx = 1024 mod 34 = 4,
  // my = 1028 mod 34 = 8. One black mask pixel cuts frame pixel (3, 2).
  pixels16(mask)[(8 + 2) * 353 + (4 + 3)] = 0;
  draw_circle_tiles(test_frame(), tile, mask, 0);
  EXPECT_EQ(8 + 400 * 8, frame_store[0]);
  EXPECT_EQ(9 + 400 * 8, frame_store[1]);
  EXPECT_EQ(8 + 400 * 9, frame_store[320]);
  EXPECT_EQ(0, frame_store[2 * 320 + 3]);
  EXPECT_EQ(12 + 400 * 10, frame_store[2 * 320 + 4]);
}

class ShowScenes : public ::testing::Test {
 protected:
  static ShowData& data() {
    static ShowData d;
    return d;
  }
  void SetUp() override {
    testing::make_show_pictures(data());
    fx3d::flight_tables_init(data().flight);
    timeline_init(show, data(), {});
  }
  // The inputs of a frame at `position` and time t, before any row the scenes time by was heard.
  static FrameInputs inputs_at(int32_t position, int32_t t) {
    FrameInputs in{position, t, {}};
    in.heard_ms.fill(music::ROW_TIME_UNSET);
    return in;
  }
  Show show;
};

// The show's three fixed tables against their values typed in here by hand, not copied from
// the code: a changed entry fails here even
// where the code's other tests only read the tables back.
TEST_F(ShowScenes, FixedTablesAreTheDesignedOnes) {
  // (x, y, shown from position), in drawing order; all 105 wide but the last, 160.
  const int32_t greetings[15][3] = {
      {123, 61, 600}, {15, 17, 602},   {15, 127, 603}, {15, 61, 604},   {123, 17, 606},
      {15, 149, 609}, {123, 127, 610}, {123, 39, 616}, {123, 149, 617}, {123, 83, 620},
      {15, 83, 630},  {15, 39, 631},   {123, 105, 632}, {15, 105, 633}, {15, 193, 635},
  };
  ASSERT_EQ(std::size(greetings), greeting_plates.size());
  for (std::size_t i = 0; i < greeting_plates.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "greeting " << i);
    EXPECT_EQ(greetings[i][0], greeting_plates[i].x);
    EXPECT_EQ(greetings[i][1], greeting_plates[i].y);
    EXPECT_EQ(greetings[i][2], greeting_plates[i].position);
    EXPECT_EQ(i + 1 < greeting_plates.size() ? 105 : 160, greeting_plates[i].w);
  }

  // (from position, x, y) of the spark scene's sprites, in drawing order.
  const int32_t sprites[4][3] = {{304, 224, 173}, {336, 136, 12}, {404, 128, 167}, {436, 237, 73}};
  ASSERT_EQ(std::size(sprites), sprite_marks.size());
  for (std::size_t i = 0; i < sprite_marks.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "sprite " << i);
    EXPECT_EQ(sprites[i][0], sprite_marks[i].position);
    EXPECT_EQ(sprites[i][1], sprite_marks[i].x);
    EXPECT_EQ(sprites[i][2], sprite_marks[i].y);
  }

  // The overlay schedule as start-up leaves it: start, fade in, end, fade out, picture,
  // x0-x1, y0-y1; both timers at 0; then the terminator.
  struct Overlay {
    int32_t start_pos, fade_in_ms, end_pos, fade_out_ms;
    int picture;
    int32_t x0, x1, y0, y1;
  };
  const Overlay overlays[] = {
      {100, 200, 148, 1500, 8, 0, 319, 53, 183},   {200, 200, 248, 1500, 9, 0, 319, 42, 196},
      {260, 500, 300, 1, 14, 0, 319, 0, 239},      {300, 200, 448, 1500, 5, 0, 93, 83, 239},
      {452, 2000, 500, 500, 13, 0, 319, 0, 239},   {500, 1500, 700, 1, 4, 215, 319, 18, 239},
      {652, 2000, 700, 500, 13, 0, 319, 0, 239},   {1000, 1500, 1060, 500, 10, 0, 133, 8, 239},
      {1100, 500, 1132, 1500, 10, 0, 133, 8, 239}, {1200, 200, 1340, 1, 3, 208, 319, 70, 239},
      {1324, 800, 1340, 1, 14, 0, 319, 0, 239},    {1344, 4400, 1400, 1, 13, 0, 319, 0, 239},
  };
  ASSERT_EQ(std::size(overlays), OVERLAY_ENTRIES);
  for (std::size_t i = 0; i < OVERLAY_ENTRIES; ++i) {
    SCOPED_TRACE(::testing::Message() << "overlay " << i);
    const fx2d::OverlayEntry& e = show.overlay_schedule[i];
    const Overlay& o = overlays[i];
    EXPECT_EQ(o.start_pos, e.start_pos);
    EXPECT_EQ(o.fade_in_ms, e.fade_in_ms);
    EXPECT_EQ(o.end_pos, e.end_pos);
    EXPECT_EQ(o.fade_out_ms, e.fade_out_ms);
    EXPECT_EQ(&data().pictures[std::size_t(o.picture)], e.picture);
    EXPECT_EQ(o.x0, e.x0);
    EXPECT_EQ(o.x1, e.x1);
    EXPECT_EQ(o.y0, e.y0);
    EXPECT_EQ(o.y1, e.y1);
    EXPECT_EQ(0, e.shown_ms);
    EXPECT_EQ(0, e.fading_ms);
  }
  const fx2d::OverlayEntry& end = show.overlay_schedule[OVERLAY_ENTRIES];
  EXPECT_EQ(nullptr, end.picture);
  EXPECT_EQ((std::array<int32_t, 10>{0, 0, 0, 0, 0, 0, 0, 0, 319, 239}),
            (std::array<int32_t, 10>{end.start_pos, end.fade_in_ms, end.shown_ms, end.end_pos, end.fade_out_ms,
                                     end.fading_ms, end.x0, end.y0, end.x1, end.y1}));
}

TEST_F(ShowScenes, BeatFlagAlternatesWhileRowZeroIsHeld) {
  std::vector<int32_t> flags, steps;
  for (int frame = 0; frame < 3; ++frame) {
    draw_scene(show, test_frame(), inputs_at(300, 1000 + frame));
    flags.push_back(show.scenes.sparks.beat_flag);
    steps.push_back(show.scenes.sparks.step_counter);
  }
  EXPECT_EQ((std::vector<int32_t>{1, 0, 1}), flags);
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), steps);
  draw_scene(show, test_frame(), inputs_at(332, 2000));  // row 32 is a beat too
  EXPECT_EQ(0, show.scenes.sparks.beat_flag);                 // (it toggles from 1)
  draw_scene(show, test_frame(), inputs_at(301, 2001));
  EXPECT_EQ(0, show.scenes.sparks.beat_flag);
}

// The branches grow on their scene's first frame, whenever it comes, then once more than
// 25 ms have passed; under the last image they go on growing unseen.
TEST_F(ShowScenes, BranchesGrowOnTheirFirstFrameThenEveryMoreThan25Ms) {
  draw_scene(show, test_frame(), inputs_at(1200, 90000));
  EXPECT_EQ(90000, show.scenes.branches.grown_time);
  draw_scene(show, test_frame(), inputs_at(1201, 90025));
  EXPECT_EQ(90000, show.scenes.branches.grown_time);
  draw_scene(show, test_frame(), inputs_at(1201, 90026));
  EXPECT_EQ(90026, show.scenes.branches.grown_time);
  draw_scene(show, test_frame(), inputs_at(1340, 90052));
  EXPECT_EQ(90052, show.scenes.branches.grown_time);
}

// The branches grow when more than 25 ms have passed since they last grew: frames exactly
// 25 ms apart grow them every other frame, never on each.
TEST_F(ShowScenes, BranchesGrowOnlyAfterMoreThanTheirPeriod) {
  draw_scene(show, test_frame(), inputs_at(1200, 1000));  // more than 25 ms since the start: grows
  ASSERT_EQ(1000, show.scenes.branches.grown_time);
  std::vector<int32_t> grown_at;
  for (int32_t t = 1025; t <= 1150; t += 25) {
    draw_scene(show, test_frame(), inputs_at(1201, t));
    grown_at.push_back(show.scenes.branches.grown_time);
  }
  EXPECT_EQ((std::vector<int32_t>{1000, 1050, 1050, 1100, 1100, 1150}), grown_at);
  draw_scene(show, test_frame(), inputs_at(1202, 1176));  // 26 ms
  EXPECT_EQ(1176, show.scenes.branches.grown_time);
}

TEST_F(ShowScenes, GreetingsStayOnceShown) {
  common::Picture& greetz = data().pictures[PIC_GREETZ];
  for (int i = 0; i < 320 * 240; ++i) pixels16(greetz)[i] = uint16_t(0xFFFF);  // all opaque
  draw_scene(show, test_frame(), inputs_at(620, 5000));
  // The tiles and mask are black, so only greetings show: the first ten are in by 620.
  for (std::size_t i = 0; i < greeting_plates.size(); ++i) {
    const GreetingPlate& g = greeting_plates[i];
    SCOPED_TRACE(i);
    const uint16_t expected = g.position <= 620 ? 0xFFFF : 0;
    EXPECT_EQ(expected, frame_store[std::size_t(g.y * 320 + g.x)]);
    EXPECT_EQ(expected, frame_store[std::size_t((g.y + 21) * 320 + g.x + 104)]);
  }
  draw_scene(show, test_frame(), inputs_at(699, 5100));
  EXPECT_EQ(0xFFFF, frame_store[std::size_t(214 * 320 + 15 + 159)]);  // the wide last one
}

TEST_F(ShowScenes, CrossFadeStepsOnlyAfterMoreThan45MsAndResumesTheSparkCounter) {
  common::Picture& target = data().pictures[PIC_STARA];
  for (int i = 0; i < 320 * 240; ++i) pixels16(target)[i] = 0xFFFF;
  show.scenes.sparks.step_counter = 6;  // where the spark scene's cycle stopped
  show.scenes.crossfade.step_counter = 3;  // never read before the first frame
  auto at = [&](int x, int y) { return frame_store[std::size_t(y * 320 + x)]; };

  draw_scene(show, test_frame(), inputs_at(900, 1000));  // first frame: the painting in palette 0
  EXPECT_EQ(1000, show.scenes.crossfade.step_time);
  EXPECT_EQ(0, at(0, 1));
  draw_scene(show, test_frame(), inputs_at(901, 1045));  // 45 ms: no step
  EXPECT_EQ(6, show.scenes.crossfade.step_counter);
  draw_scene(show, test_frame(), inputs_at(901, 1046));  // 46 ms: step 7, the pass at (0, 1)
  EXPECT_EQ(7, show.scenes.crossfade.step_counter);
  EXPECT_EQ(0x0841, at(0, 1));
  EXPECT_EQ(0, at(0, 0));
  draw_scene(show, test_frame(), inputs_at(902, 1092));  // wraps to 0, no pass
  EXPECT_EQ(0, show.scenes.crossfade.step_counter);
  EXPECT_EQ(0, at(0, 0));
  draw_scene(show, test_frame(), inputs_at(902, 1138));  // 1: the pass at (0, 0)
  EXPECT_EQ(0x0841, at(0, 0));
  EXPECT_EQ(0x0841, at(0, 1));
}

// Nothing of a frame's silhouette carries into the next: a frame whose mesh projects no
// vertex shows the picture's dots alone, before and after a frame that cut a triangle in, and
// the picture itself is never written. Position 1032 holds the object still at t = 0.
TEST_F(ShowScenes, ObjectSceneSilhouetteLastsOneFrame) {
  common::Picture& colour = data().pictures[PIC_STARA_ARGB];
  auto* colour_pixels = reinterpret_cast<uint32_t*>(colour.pixels);
  for (int i = 0; i < 320 * 240; ++i) colour_pixels[i] = 0xFF000000u | uint32_t(i);
  const std::vector<uint32_t> picture(colour_pixels, colour_pixels + 320 * 240);
  fx3d::halftone_init(data().halftone, 320, 240);  // as start-up does
  constexpr int32_t U = 65536;
  const std::vector<uint8_t> triangle = fx3d::mesh_file_bytes(
      {3, -3 * U, -3 * U, 0, 3 * U, -3 * U, 0, 0, 3 * U, 0, 2, 0, 1, 2, 0, 2, 1});
  const std::vector<uint8_t> nothing = fx3d::mesh_file_bytes({0, 0});
  auto drawn = [&] {
    EXPECT_EQ(scene_named("object"), draw_scene(show, test_frame(), inputs_at(1032, 0)));
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), colour_pixels));
    return std::vector<uint16_t>(frame_store.begin(), frame_store.begin() + 320 * 240);
  };

  ASSERT_FALSE(fx3d::mesh_load(nothing.data(), nothing.size(), data().mesh));  // leaves an all-zero image
  const std::vector<uint16_t> dots_alone = drawn();
  EXPECT_EQ(dots_alone, drawn());

  const common::LoadOutcome loaded = fx3d::mesh_load(triangle.data(), triangle.size(), data().mesh);
  ASSERT_TRUE(loaded) << loaded.why();
  EXPECT_NE(dots_alone, drawn());  // the silhouette's cells are single black-dot centres

  ASSERT_FALSE(fx3d::mesh_load(nothing.data(), nothing.size(), data().mesh));
  EXPECT_EQ(dots_alone, drawn());
}

TEST(CrossFade, BlackReachesFullFieldsIn31PassesWithTheFlagBitClear) {
  std::array<uint16_t, common::FRAME_PIXELS> canvas{}, target{};
  target.fill(0xFFFF);
  for (int pass = 0; pass < 30; ++pass) crossfade_pass(common::as_frame(canvas.data()), target.data(), 0, 0);
  EXPECT_NE(0xFFDF, canvas[0]);
  crossfade_pass(common::as_frame(canvas.data()), target.data(), 0, 0);
  EXPECT_EQ(0xFFDF, canvas[0]);  // red 31, green field full, blue 31; bit 5 never set
  crossfade_pass(common::as_frame(canvas.data()), target.data(), 0, 0);
  EXPECT_EQ(0xFFDF, canvas[0]);
  EXPECT_EQ(0, canvas[1]);  // other positions of the block untouched
}

TEST(CrossFade, EveryPixelOfABlockMovesTowardItsTopLeftTarget) {
  std::array<uint16_t, common::FRAME_PIXELS> canvas{}, target{};
  target[0] = 0x1234;           // the block's sample
  target[1] = 0xFFFF;           // the pixel's own target, ignored
  canvas[1] = 0x1234;           // already equal to the block's sample: left alone
  canvas[320 + 1] = 0x0000;
  crossfade_pass(common::as_frame(canvas.data()), target.data(), 1, 0);
  EXPECT_EQ(0x1234, canvas[1]);
  crossfade_pass(common::as_frame(canvas.data()), target.data(), 1, 1);
  // 0x1234: red 2, green field 0x0200 (8), blue 20: each one step up from 0.
  EXPECT_EQ(0x0841, canvas[320 + 1]);
}

}  // namespace
}  // namespace runtime
