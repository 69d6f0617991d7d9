// Window choice, input handling, fast-forward cadence and the handheld's arithmetic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "runtime/command_line.h"
#include "runtime/frame_loop.h"
#include "runtime/frame_pacing.h"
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

TEST(WindowChoice, HelpIsExactlyDashHOrDashDashHelpAfterTheProgramName) {
  const WindowCase cases[] = {
      {{"./vorlakine", "--help"}, true}, {{"./vorlakine", "-w", "-h"}, true}, {{"./vorlakine"}, false},
      {{"-h"}, false},  // the program's own name is not an argument
      {{"./vorlakine", "-help"}, false}, {{"./vorlakine", "--helpme"}, false}, {{"./vorlakine", "-H"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.back());
    EXPECT_EQ(c.windowed, wants_help(int(c.argv.size()), c.argv.data()));
  }
}

TEST(WindowChoice, UnknownArgumentsAreNamedInOrder) {
  struct Case {
    std::vector<const char*> argv;
    const char* unknown;
  };
  const Case cases[] = {
      {{"vorlakine"}, ""},
      {{"vorlakine", "-w", "--help", "-h"}, ""},
      {{"vorlakine", "--bogus"}, "'--bogus'"},
      {{"vorlakine", "-w", "x y", "-W", ""}, "'x y' '-W' ''"},
      // Escape sequences in an argument would act on the terminal: shown escaped.
      {{"vorlakine", "\x1b[2J\x1b]0;t\x07", "-w", "caf\xc3\xa9"}, "'\\x1b[2J\\x1b]0;t\\x07' 'caf\xc3\xa9'"},
      {{"vorlakine", "a\nb", "\xc2\x9b" "31m", "c:\\x"}, "'a\\x0ab' '\\xc2\\x9b31m' 'c:\\\\x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unknown);
    EXPECT_EQ(c.unknown, unknown_arguments(int(c.argv.size()), c.argv.data()));
  }
}

TEST(WindowChoice, LargestWholeScaleUpToTheAskedOneThatFitsTheScreen) {
  struct Case {
    int screen_w, screen_h;
    bool screen_640;
    int asked;
    int scale;
  };
  const Case cases[] = {
      // A 1080-line desktop: the 640 x 480 build at 3x (1440 lines) would hang off it.
      {1920, 1080, false, 3, 3}, {1920, 1080, true, 3, 2}, {1920, 1080, false, 4, 4}, {1920, 1080, true, 1, 1},
      {1920, 1080, false, 5, 4},  // 1200 lines do not fit
      // A 768-line laptop: 720 lines plus the window's frame and the panels do not fit.
      {1366, 768, false, 3, 2}, {1366, 768, true, 3, 1}, {1366, 768, true, 2, 1},
      {3840, 2160, false, 3, 3}, {3840, 2160, true, 8, 4}, {3840, 2160, false, 8, 8},
      {1024, 1280, false, 8, 3},  // a portrait screen: the width decides
      {640, 480, true, 3, 1},     // never below 1, even when nothing fits
      {0, 0, true, 3, 3},         // size unknown: as asked
      {1920, 1080, false, 0, 1},
      // The exact edge: 960 x 720 with the 16 x 64 frame fills 976 x 784; one pixel less either way does not fit.
      {976, 784, false, 3, 3}, {975, 784, false, 3, 2}, {976, 783, false, 3, 2},
      {1296, 1024, true, 2, 2}, {1295, 1024, true, 2, 1}, {1296, 1023, true, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h) + (c.screen_640 ? " 640" : " 320") +
                 " asked " + std::to_string(c.asked));
    const int w = c.screen_640 ? 640 : 320, h = c.screen_640 ? 480 : 240;
    EXPECT_EQ(c.scale, fitting_window_scale(c.screen_w, c.screen_h, w, h, c.asked));
  }
}

TEST(WindowChoice, ScaleSettingWholeIsFittedFractionalKeptWhereItFitsAnythingElseNamedAndReplaced) {
  struct Case {
    const char* setting;
    int scale;     // 0: a fraction, kept where its window fits
    bool refused;  // named on standard error, the default used instead
    int fitted;    // the 320 x 240 window's scale on a 1920 x 1080 screen (0: as given)
  };
  const Case cases[] = {
      {"3", 3, false, 3}, {"1", 1, false, 1}, {"8", 8, false, 4}, {"2.0", 2, false, 2}, {"03", 3, false, 3},
      {"8.000", 8, false, 4}, {nullptr, 3, false, 3}, {"", 3, false, 3},
      {"1.5", 0, false, 0}, {"1.05", 0, false, 0}, {"4.2", 0, false, 0}, {"4.25", 0, false, 4},
      // A fraction whose window does not fit (7.5 made 2400 x 1800 on a 1920 x 1080 screen) is
      // fitted down as the whole number below it would be.
      {"7.25", 0, false, 4}, {"7.5", 0, false, 4}, {"4.5", 0, false, 4}, {"1.999", 0, false, 0},
      // Over 8 (9 made 2880 x 2160 on a 1920 x 1080 screen), under 1 (1e9 and
      // NaN made a 1 x 1 window), or not a plain number at all.
      {"9", 3, true, 3}, {"8.5", 3, true, 3}, {"12", 3, true, 3}, {"99999999999999999999", 3, true, 3},
      {"1e9", 3, true, 3}, {"NaN", 3, true, 3}, {"nan", 3, true, 3}, {"inf", 3, true, 3}, {"-inf", 3, true, 3},
      {"0", 3, true, 3}, {"0.5", 3, true, 3}, {"0.999", 3, true, 3}, {"-1", 3, true, 3}, {"+3", 3, true, 3},
      {" 3", 3, true, 3}, {"3 ", 3, true, 3}, {"1.", 3, true, 3}, {".5", 3, true, 3}, {"1,5", 3, true, 3},
      {"0x2", 3, true, 3}, {"2..0", 3, true, 3}, {"x", 3, true, 3}, {"\x1b[2J", 3, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    const AskedWindowScale asked = asked_window_scale(c.setting);
    EXPECT_EQ(c.scale, asked.scale);
    EXPECT_EQ(c.refused, !asked.refused.empty()) << asked.refused;
    if (c.refused) {
      EXPECT_NE(std::string::npos, asked.refused.find("SDL12COMPAT_WINDOW_SCALING='")) << asked.refused;
      EXPECT_NE(std::string::npos, asked.refused.find("from 1 to 8")) << asked.refused;
      EXPECT_EQ(std::string::npos, asked.refused.find('\x1b')) << "the setting's escape reached the message";
    }
    if (c.scale == 0) {
      EXPECT_NEAR(std::strtod(c.setting, nullptr), asked.fraction, 1e-9);
    }
    EXPECT_EQ(c.fitted, window_scale_on_screen(asked, 1920, 1080, 320, 240));
  }
  EXPECT_EQ("SDL12COMPAT_WINDOW_SCALING='\\x1b[2J' is not a scale from 1 to 8; the window takes its default scale",
            asked_window_scale("\x1b[2J").refused);
}

TEST(WindowChoice, FractionalScaleKeptWhereTheWindowFitsElseFittedDown) {
  const struct {
    int screen_w, screen_h;
    bool screen_640;
    const char* setting;
    int scale;  // 0: the fraction as given
  } cases[] = {
      // The exact edge: 480 x 360 with the 16 x 64 frame fills 496 x 424; one pixel less either way does not fit.
      {496, 424, false, "1.5", 0}, {495, 424, false, "1.5", 1}, {496, 423, false, "1.5", 1},
      {1920, 1080, true, "1.5", 0},  // 960 x 720
      {1920, 1080, true, "2.5", 2},  // 1600 x 1200 hangs off; 2x (1280 x 960) fits
      {1920, 1080, true, "7.5", 2},
      {640, 480, false, "3.5", 1},  // never below 1, even when nothing fits
      {0, 0, false, "7.5", 0},      // size unknown: as given
      {3840, 2160, false, "7.5", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h) + (c.screen_640 ? " 640" : " 320") +
                 " asked " + c.setting);
    const int w = c.screen_640 ? 640 : 320, h = c.screen_640 ? 480 : 240;
    EXPECT_EQ(c.scale, window_scale_on_screen(asked_window_scale(c.setting), c.screen_w, c.screen_h, w, h));
  }
}

TEST(Presentation, NeverMoreOftenThanEvery16MsAndALateFrameOwesNothing) {
  const struct {
    uint32_t last, now, wait;
  } cases[] = {{1000, 1000, 16}, {1000, 1005, 11}, {1000, 1015, 1}, {1000, 1016, 0}, {1000, 1100, 0},
               {0xFFFFFFF8u, 2, 6}};  // across the timer's wrap
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.last) + " -> " + std::to_string(c.now));
    EXPECT_EQ(c.wait, present_wait_ms(c.last, c.now));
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
  EXPECT_FALSE(fast_forward_due(st, 12345));
}

TEST(FrameLoop, FastForwardSkipsOncePerTenMillisecondStep) {
  FrameLoopState st;
  st.input.space_held = 1;
  // Frames 3 ms apart: a skip on the first frame of each new 10 ms step only.
  std::vector<int32_t> skipped_at;
  for (int32_t t = 1000; t < 1040; t += 3) {
    if (fast_forward_due(st, t)) skipped_at.push_back(t);
  }
  EXPECT_EQ((std::vector<int32_t>{1000, 1012, 1021, 1030}), skipped_at);

  // Released: no skip, and the last step is kept, so pressing again within the same step
  // does not skip, while a new step does.
  st.input.space_held = 0;
  EXPECT_FALSE(fast_forward_due(st, 1050));
  EXPECT_EQ(103, st.ff_last_step);
  st.input.space_held = 1;
  EXPECT_FALSE(fast_forward_due(st, 1039));
  EXPECT_TRUE(fast_forward_due(st, 1061));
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

// The GPIO pins read 0 while their button is held; every other pin reads 1.
TEST(Handheld, ButtonsFromTheGpioLevels) {
  constexpr uint16_t up = 0xFFFF;
  const struct {
    uint16_t c, d, m;
    uint32_t held;
  } cases[] = {
      {up, up, up, 0},
      {uint16_t(~(1u << 13)), up, up, 1u << BUTTON_QUIT_A},          // B
      {uint16_t(~(1u << 15)), up, up, 1u << BUTTON_QUIT_B},          // Y
      {up, uint16_t(~(1u << 7)), up, 1u << BUTTON_VOLUME_UP},        // GPIO D pin 7
      {up, uint16_t(~(1u << 6)), up, 1u << BUTTON_VOLUME_DOWN},      // GPIO D pin 6
      {up, uint16_t(~(1u << 11)), up, 1u << 18},                     // the stick pressed
      {up, up, uint16_t(~0x05u), 0x05u},                             // up and left
      {uint16_t(~0x00FFu), uint16_t(~0xF73Fu), uint16_t(~0xFF00u), 0},  // pins of nothing
      {0, 0, 0, (1u << BUTTON_COUNT) - 1},                           // everything
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.c << " " << c.d << " " << c.m);
    EXPECT_EQ(buttons_held(c.c, c.d, c.m), c.held);
  }
}

TEST(Handheld, EveryDeviceFileUnderTheTestRoot) {
  const char* before = std::getenv("VK_DEVICE_ROOT");
  const std::string saved = before != nullptr ? before : "";
  unsetenv("VK_DEVICE_ROOT");
  EXPECT_EQ(device_path(Device::memory), "/dev/mem");
  EXPECT_EQ(device_path(Device::menu_program), "/usr/gp2x/gp2xmenu");
  setenv("VK_DEVICE_ROOT", "/tmp/stand-ins", 1);
  const Device all[] = {Device::framebuffer, Device::sound,       Device::mixer,
                        Device::memory,      Device::menu_folder, Device::menu_program};
  for (const Device d : all) EXPECT_EQ(device_path(d).rfind("/tmp/stand-ins/", 0), 0u) << device_path(d);
  if (before != nullptr)
    setenv("VK_DEVICE_ROOT", saved.c_str(), 1);
  else
    unsetenv("VK_DEVICE_ROOT");
}

TEST(Handheld, DesktopHasNoDevicesAndNoMenu) {
  // None of the handheld's devices exist here: every routine must return quietly.
  set_cpu_clock(230);
  EXPECT_EQ(map_io_registers(), nullptr);  // a desktop program never maps the register block
  mixer_set_volume(3, 3);
  EXPECT_EQ(0, mixer_get_volume());
  return_to_menu();
}

}  // namespace
}  // namespace runtime
