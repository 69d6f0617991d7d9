// Window choice, input handling, fast-forward cadence and the handheld's arithmetic.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "runtime/frame_loop.h"
#include "runtime/handheld.h"
#include "runtime/input.h"
#include "runtime/window_choice.h"

namespace runtime {
namespace {

struct WindowCase {
  std::vector<const char*> argv;
  bool windowed;
};

TEST(WindowChoice, ExactDashWAnywhereOrProgramNameEndingInW) {
  const WindowCase cases[] = {
      {{"./vorlakine"}, false},
      {{"./vorlakine", "-w"}, true},
      {{"./vorlakine", "x", "y", "-w"}, true},
      {{"./vorlakine", "-wx"}, false},
      {{"./vorlakine", "-W"}, false},
      {{"./vorlakine", "w"}, false},
      {{"./vorlakinew"}, true},
      {{"./vorlakinew", "-x"}, true},
      {{""}, false},
      {{"-w"}, true},  // the program name itself ends in 'w'
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const char* a : c.argv) trace += std::string("[") + a + "]";
    SCOPED_TRACE(trace);
    EXPECT_EQ(c.windowed, wants_window(int(c.argv.size()), c.argv.data()));
  }
}

std::vector<std::pair<int32_t, int32_t>> volume_writes;
void record_volume(int32_t left, int32_t right) { volume_writes.emplace_back(left, right); }

using T = InputEvent::Type;

TEST(Input, VolumeButtonsStepByThreeWithinZeroToNinetyNine) {
  struct Case {
    int32_t start_left, start_right, button, left, right;
  };
  const Case cases[] = {
      {100, 100, BUTTON_VOLUME_UP, 99, 99},   // the mixer's own maximum comes down to ours
      {2, 2, BUTTON_VOLUME_DOWN, 0, 0},
      {3, 3, BUTTON_VOLUME_UP, 6, 6},
      {80, 10, BUTTON_VOLUME_DOWN, 77, 7},
      {97, 50, BUTTON_VOLUME_UP, 99, 53},
      {100, 100, 4, 100, 100},                // any other button re-sends what we have
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    volume_writes.clear();
    InputState s{0, 0, c.start_left, c.start_right};
    apply_input_event(s, {T::button_down, c.button}, record_volume);
    EXPECT_EQ(c.left, s.volume_left);
    EXPECT_EQ(c.right, s.volume_right);
    ASSERT_EQ(1u, volume_writes.size());
    EXPECT_EQ(std::make_pair(c.left, c.right), volume_writes[0]);
    EXPECT_EQ(0, s.quit_requested);
  }
}

TEST(Input, QuitButtonsAndEscapeEndTheShowKeysNeverWriteTheMixer) {
  volume_writes.clear();
  InputState s{0, 0, 40, 40};
  apply_input_event(s, {T::button_down, BUTTON_QUIT_A}, record_volume);
  EXPECT_NE(0, s.quit_requested);
  apply_input_event(s, {T::button_down, BUTTON_QUIT_B}, record_volume);
  EXPECT_NE(0, s.quit_requested);
  EXPECT_EQ(2u, volume_writes.size());  // quit buttons write the volume too

  InputState k{};
  apply_input_event(k, {T::key_down, KEY_ESCAPE}, record_volume);
  EXPECT_EQ(1, k.quit_requested);
  apply_input_event(k, {T::key_down, 'a'}, record_volume);
  apply_input_event(k, {T::key_up, KEY_ESCAPE}, record_volume);
  apply_input_event(k, {T::other, 0}, record_volume);  // window close, axis motion...
  EXPECT_EQ(1, k.quit_requested);
  EXPECT_EQ(2u, volume_writes.size());
}

TEST(Input, SpacePressedAndReleasedInOneDrainLeavesNoSkip) {
  InputState s{};
  apply_input_event(s, {T::key_down, KEY_SPACE}, record_volume);
  EXPECT_EQ(1, s.space_held);
  apply_input_event(s, {T::key_up, KEY_SPACE}, record_volume);
  EXPECT_EQ(0, s.space_held);
  FrameLoopState st;
  st.input = s;
  st.frame_ticks = 12345;
  EXPECT_FALSE(fast_forward_due(st));
}

TEST(FrameLoop, FastForwardSkipsOncePerTenMillisecondStep) {
  FrameLoopState st;
  st.input.space_held = 1;
  // Frames 3 ms apart: a skip on the first frame of each new 10 ms step only.
  std::vector<int32_t> skipped_at;
  for (int32_t t = 1000; t < 1040; t += 3) {
    st.frame_ticks = t;
    if (fast_forward_due(st)) skipped_at.push_back(t);
  }
  EXPECT_EQ((std::vector<int32_t>{1000, 1012, 1021, 1030}), skipped_at);

  // Released: no skip, and the last step is kept, so pressing again within the same step
  // does not skip, while a new step does.
  st.input.space_held = 0;
  st.frame_ticks = 1050;
  EXPECT_FALSE(fast_forward_due(st));
  EXPECT_EQ(103, st.ff_last_step);
  st.input.space_held = 1;
  st.frame_ticks = 1039;
  EXPECT_FALSE(fast_forward_due(st));
  st.frame_ticks = 1061;
  EXPECT_TRUE(fast_forward_due(st));
}

TEST(Handheld, ClockRegisterAndVolumeWord) {
  // The header pins the two clocks the programs ask for; these are other clocks, worked out
  // by hand from M = mhz * 3,000,000 / 7,372,800 truncated, register = (M - 8) << 8 | 0x08.
  const std::pair<uint32_t, uint16_t> clocks[] = {
      {20, 0x0008},   // M = 8.14 -> 8
      {100, 0x2008},  // M = 40.69 -> 40
      {133, 0x2E08},  // M = 54.12 -> 54
      {166, 0x3B08},  // M = 67.55 -> 67
      {250, 0x5D08},  // M = 101.73 -> 101
  };
  for (const auto& [mhz, value] : clocks) {
    SCOPED_TRACE(mhz);
    EXPECT_EQ(value, cpu_clock_register_value(mhz));
  }
  EXPECT_EQ(771, mixer_volume_word(3, 3));
  EXPECT_EQ(99, mixer_volume_word(99, 0));
  EXPECT_EQ(25344, mixer_volume_word(0, 99));
}

TEST(Handheld, DesktopHasNoDevicesAndNoMenu) {
  // None of the handheld's devices exist here: every routine must return quietly.
  set_cpu_clock(230);
  mixer_set_volume(3, 3);
  EXPECT_EQ(0, mixer_get_volume());
  return_to_menu();
}

}  // namespace
}  // namespace runtime
