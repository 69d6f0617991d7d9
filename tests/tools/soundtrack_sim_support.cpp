// Model of the replayer's tick and the mixer's voices, with 64-bit accumulation.
#include "soundtrack_sim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace soundtrack_sim {
namespace {

constexpr int CHANNELS = 4;
// Valid note indexes run 0 to 83, so a cell holding 84 fails every n < NO_NOTE test and starts
// nothing.
constexpr int NO_NOTE = 84;
constexpr std::array<uint16_t, 36> classic = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Finetune rows: row 0 is exact for the classic octaves; other rows follow the
// 3424 * 2^(-i/12 - f/96) rule (within a period of the player's own rows).
uint16_t period_of(int finetune_row, int index) {
  // An arpeggio can ask for a note above the table: note 80 plus 7 is 87, which is held at 83.
  index = std::clamp(index, 0, 83);
  if (finetune_row == 0 && index >= 24 && index < 60) return classic[static_cast<size_t>(index - 24)];
  // Rows 8 to 15 are negative finetunes: row 15 gives f = -1 and so a slightly longer period, a
  // lower pitch.
  const int f = finetune_row < 8 ? finetune_row : finetune_row - 16;
  return static_cast<uint16_t>(std::lround(3424.0 * std::pow(2.0, -index / 12.0 - f / 96.0)));
}

// One full cycle built from a quarter: entry 16 is 255, entry 32 is 0 and entry 48 is -255.
// Positions into it must stay within 0..63.
constexpr std::array<int16_t, 64> sine_wave = [] {
  constexpr int16_t quarter[17] = {0, 24, 49, 74, 97, 120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253, 255};
  std::array<int16_t, 64> w{};
  for (int k = 0; k <= 16; ++k) w[k] = quarter[k];
  for (int k = 1; k <= 16; ++k) w[16 + k] = quarter[16 - k];
  for (int k = 0; k < 32; ++k) w[32 + k] = static_cast<int16_t>(-w[k]);
  return w;
}();

// Lengths and loop points are in bytes. The data pointer borrows from the module image, so the
// image must outlive the playing.
struct SampleDef {
  const int8_t* data = nullptr;
  int32_t length = 0, loop_start = 0, loop_end = 0, looped = 0, finetune = 0, volume = 0;
};

// Each channel has two of these: control is written by the tick, mixing is what sounds. The two
// changed flags tell mix() whether to take the control copy's position or step, or to keep the
// running one.
struct Voice {
  const int8_t* data = nullptr;
  int32_t volume = 0, pan = 127, length = 0, loop_start = 0, loop_end = 0, looped = 0;
  uint32_t pos = 0, frac = 0, step_frac = 0;
  int32_t step = 0;
  bool step_changed = true, pos_changed = true;
};

// The song-side state of a channel. Vibrato and tremolo write only to the Voice, so period and
// volume here stay the undisturbed base for the next tick.
struct Channel {
  int sample = 0, pan = 0, finetune = 0, note = 0, period = 0, target = 0, porta_speed = 0, volume = 0;
  int vib_pos = 0, vib_depth = 0, vib_speed = 0, trem_pos = 0, trem_depth = 0, trem_speed = 0;
  int loop_row = 0, loop_count = 0, delay = 0;
};

constexpr int default_pan[CHANNELS] = {4, 12, 5, 11};

struct Player {
  std::array<SampleDef, 32> samples{};
  std::array<Voice, CHANNELS> control{}, mixing{};
  std::array<Channel, CHANNELS> chan{};
  std::vector<std::array<uint8_t, 4 * CHANNELS * 64>> patterns;  // unpacked cells
  uint8_t orders[128] = {};
  int song_length = 0, restart = 0;
  // These values sit one tick before the song: the first tick_song() raises tick to 6, which wraps
  // to 0, pushes row past 63 and lands on order 0, row 0.
  int speed = 6, tempo = 125, tick = 5, row = 63, order = -1, break_row = 0;

  void set_period(Voice& v, int period) {
    if (period <= 0) {
      v.step = 0;
      v.step_frac = 0;
    } else {
      const double q = 3546836.0 / (static_cast<double>(period) * MIX_RATE);
      v.step = (3546836 / period) / MIX_RATE;
      // The fraction keeps 24 bits, moved to the top of the word so that adding it overflows
      // exactly when a whole sample has passed. Period 428 gives a step of 0 and a fraction of
      // about 0.188.
      v.step_frac = static_cast<uint32_t>((q - std::floor(q)) * 16777216.0) << 8;
    }
    v.step_changed = true;
  }
  static void set_position(Voice& v, uint32_t offset) {
    // An offset past the loop end turns looping off, and it stays off until set_sample() restores
    // it. An offset at or past the sample's end leaves the position untouched.
    if (offset > static_cast<uint32_t>(v.loop_end)) v.looped = 0;
    if (offset < static_cast<uint32_t>(v.length)) {
      v.pos = offset;
      v.frac = 0;
      v.pos_changed = true;
    }
  }
  // The position is left alone, so a sample number without a note carries on at the old place in
  // the new data.
  void set_sample(Voice& v, int n) {
    const SampleDef& s = samples[static_cast<size_t>(n & 31)];
    v.data = s.data;
    v.length = s.length;
    v.loop_start = s.loop_start;
    v.loop_end = s.loop_end;
    v.looped = s.looped;
  }

  // Patterns are appended and the orders written as it goes, so it needs a fresh Player, and one
  // whose load failed must not be played.
  bool load(std::span<const uint8_t> img) {
    if (img.size() < 1084 || std::memcmp(img.data() + 1080, "M.K.", 4) != 0) return false;
    const auto word = [&](size_t at) { return img[at] * 256 + img[at + 1]; };
    std::array<SampleDef, 32> defs{};
    for (int s = 1; s <= 31; ++s) {
      const size_t h = 20 + 30 * static_cast<size_t>(s - 1);
      defs[static_cast<size_t>(s)].length = word(h + 22) * 2;
      defs[static_cast<size_t>(s)].finetune = img[h + 24] & 15;
      defs[static_cast<size_t>(s)].volume = std::min<int>(img[h + 25], 64);
      defs[static_cast<size_t>(s)].loop_start = word(h + 26) * 2;
      defs[static_cast<size_t>(s)].loop_end = defs[static_cast<size_t>(s)].loop_start + word(h + 28) * 2;
      // Loop lengths are stored in two-byte words, and a length of one word or less means no loop.
      defs[static_cast<size_t>(s)].looped = word(h + 28) * 2 > 2;
    }
    song_length = img[950];
    restart = img[951] > 126 ? 0 : img[951];
    std::memcpy(orders, img.data() + 952, 128);
    // All 128 entries count, even those past song_length, because the sample data starts after the
    // highest pattern named: if that is 9, ten patterns are read and samples begin at 1084 + 10240
    // = 11324.
    const int highest = *std::max_element(orders, orders + 128);
    size_t at = 1084;
    for (int p = 0; p <= highest; ++p) {
      if (at + 1024 > img.size()) return false;
      std::array<uint8_t, 1024> cells{};
      for (int c = 0; c < 256; ++c) {
        const uint8_t* in = img.data() + at + 4 * c;
        const int period = (in[0] & 15) * 256 + in[1];
        int index = NO_NOTE;
        // Takes the first note whose period is not above the cell's: 428 gives index 36, and 430
        // does too. An empty cell's 0 is below every period, so it stays NO_NOTE.
        for (int i = 0; i < 84; ++i) {
          if (period_of(0, i) <= period) {
            index = i;
            break;
          }
        }
        // The sample number is split over two bytes, high nibble in the first and low nibble in
        // the third.
        cells[4 * c] = static_cast<uint8_t>((in[0] & 0xF0) | (in[2] >> 4));
        cells[4 * c + 1] = static_cast<uint8_t>(index);
        cells[4 * c + 2] = in[2] & 15;
        cells[4 * c + 3] = in[3];
      }
      patterns.push_back(cells);
      at += 1024;
    }
    for (int s = 1; s <= 31; ++s) {
      SampleDef& d = defs[static_cast<size_t>(s)];
      if (d.length == 0) continue;
      // One byte past a loop that ends at the sample's end is read; keep it inside the image.
      if (at + static_cast<size_t>(std::max(d.length, d.loop_end + 1)) > img.size() + 1) return false;
      d.data = reinterpret_cast<const int8_t*>(img.data() + at);
      at += static_cast<size_t>(d.length);
    }
    samples = defs;
    return true;
  }

  void tick_channel(int i, const uint8_t* cell) {
    Channel& ch = chan[static_cast<size_t>(i)];
    Voice& v = control[static_cast<size_t>(i)];
    const int s = cell[0] & 31, n = cell[1], cmd = cell[2], x = cell[3], xh = x >> 4, xl = x & 15;
    const int ecmd = cmd == 14 ? xh : -1;
    const auto volume_slide = [&] {
      // A non-zero high nibble wins: 0x24 slides up by 2 and ignores the 4.
      ch.volume = std::clamp(x > 15 ? ch.volume + xh : ch.volume - xl, 0, 64);
      v.volume = ch.volume;
    };
    const auto slide = [&] {
      // The clamp stops the slide on its target: from 428 towards 381 at speed 30 it goes to 398,
      // then 381.
      if (ch.period < ch.target) ch.period = std::min(ch.period + ch.porta_speed, ch.target);
      else if (ch.period > ch.target) ch.period = std::max(ch.period - ch.porta_speed, ch.target);
    };
    const auto vibrato_step = [&] {
      // The swing is worked out from ch.period each time and never stored there, so it cannot
      // drift. Depth 4 at the wave's top adds 4 * 255 / 127 = 8.
      set_period(v, ch.period + ch.vib_depth * sine_wave[static_cast<size_t>(ch.vib_pos)] / 127);
      ch.vib_pos = (ch.vib_pos + ch.vib_speed) & 63;
    };
    const auto trigger = [&](int note) {
      ch.period = period_of(ch.finetune, note);
      ch.note = note;
      v.volume = ch.volume;
      set_period(v, ch.period);
      set_position(v, 0);
    };
    if (tick == 0) {
      if (s != 0) {
        ch.sample = s;
        ch.pan = default_pan[i] * 16;
        ch.volume = samples[static_cast<size_t>(s)].volume;
        if (cmd != 12) v.volume = ch.volume;
        if (cmd != 8) v.pan = ch.pan;
        set_sample(v, s);
      }
      if (n < NO_NOTE) {
        const int f = samples[static_cast<size_t>(ch.sample)].finetune;
        ch.finetune = f;
        ch.target = period_of(f, n);
        // A slide to a note only records the target; the sounding note keeps its period and
        // position, and later ticks do the moving.
        if (cmd == 3 || cmd == 5) {
        } else if (ecmd == 13) {
          // A delayed note leaves the old one sounding; trigger() starts it on a later tick.
          return;
        } else {
          ch.period = ch.target;
          set_period(v, ch.period);
          // Command 9 sets its own start below. If that offset lies past the sample, the old
          // position runs on.
          if (cmd != 9) set_position(v, 0);
          ch.note = n;
        }
      }
      switch (cmd) {
        case 0: if (x != 0) set_period(v, period_of(ch.finetune, ch.note)); break;
        case 8: ch.pan = x; v.pan = x; break;
        case 9: set_position(v, static_cast<uint32_t>(x) * 256); break;
        case 11: order = x - 1; row = 63; break;
        case 12: ch.volume = x; v.volume = x; break;
        // The parameter's nibbles are decimal digits, so 0x32 means row 32. Row 63 makes the next
        // row advance leave this order.
        case 13: break_row = 10 * xh + xl; row = 63; break;
        case 15: if (x <= 31) speed = x; else tempo = x; break;
        case 14:
          switch (xh) {
            case 1: if (ch.period > 27) set_period(v, --ch.period); break;
            case 2: if (ch.period <= 3627) set_period(v, ++ch.period); break;
            case 4: if (xl <= 3) ch.vib_pos = 0; break;
            // This lasts only until the next note, which reloads the sample's own finetune.
            case 5: ch.finetune = xl; break;
            case 6:
              if (xl == 0) ch.loop_row = row;
              else if (ch.loop_count == 0) { ch.loop_count = xl; row = ch.loop_row - 1; }
              else if (--ch.loop_count > 0) row = ch.loop_row - 1;
              break;
            case 7: if (xl <= 3) ch.trem_pos = 0; break;
            case 10: if (ch.volume <= 63) v.volume = ++ch.volume; break;
            case 11: if (ch.volume > 0) v.volume = --ch.volume; break;
            case 14: ch.delay = xl; break;
            default: break;
          }
          break;
        default: break;
      }
      return;
    }
    switch (cmd) {
      case 0:
        if (x != 0) {
          // With 0x47 at speed 6 the ticks play offsets 0, 4, 7, 0, 4, 7.
          const int k = tick % 3;
          set_period(v, period_of(ch.finetune, ch.note + (k == 1 ? xh : k == 2 ? xl : 0)));
        }
        break;
      case 1: ch.period = std::max(ch.period - x, 27); set_period(v, ch.period); break;
      case 2: ch.period = std::min(ch.period + x, 3628); set_period(v, ch.period); break;
      case 3: if (x != 0) ch.porta_speed = x; slide(); set_period(v, ch.period); break;
      case 4: if (xl > 0) ch.vib_depth = xl; if (xh > 0) ch.vib_speed = xh; vibrato_step(); break;
      // Here x is the volume slide, so the pitch slide uses the speed left by an earlier command
      // 3.
      case 5: slide(); set_period(v, ch.period); volume_slide(); break;
      case 6: vibrato_step(); volume_slide(); break;
      case 7: {
        if (xl > 0) ch.trem_depth = 2 * xl;
        if (xh > 0) ch.trem_speed = xh;
        const int t = ch.volume + ch.trem_depth * sine_wave[static_cast<size_t>(ch.trem_pos)] / 127;
        ch.trem_pos = (ch.trem_pos + ch.trem_speed) & 63;
        v.volume = std::clamp(t, 0, 64);
        break;
      }
      case 10: volume_slide(); break;
      case 14:
        if (xh == 9 && xl > 0 && n < NO_NOTE && tick % xl == 0) trigger(n);
        // A cut set at or beyond the speed happens on the row's last tick: 9 at speed 6 cuts on
        // tick 5. Only the voice is silenced; ch.volume survives.
        if (xh == 12 && (tick == xl || (tick == speed - 1 && xl >= speed))) v.volume = 0;
        if (xh == 13 && n < NO_NOTE && (tick == xl || (tick == speed - 1 && xl >= speed))) trigger(n);
        break;
      default: break;
    }
  }

  void tick_song() {
    // Speed 0 freezes the song on its current tick; render() then ends only by its frame limit.
    if (speed != 0 && ++tick >= speed) {
      tick = 0;
      bool held = false;
      for (Channel& c : chan) {
        if (c.delay > 0) {
          --c.delay;
          held = true;
        }
      }
      // A held row skips tick 0, so its notes do not restart, but ticks 1 onward run their effects
      // again. A delay of 2 makes the row last three times as long.
      if (held) return;
      if (++row > 63) {
        if (++order >= song_length) order = restart;
        row = break_row;
        break_row = 0;
      }
    }
    const auto& cells = patterns[orders[order]];
    for (int i = 0; i < CHANNELS; ++i) tick_channel(i, cells.data() + 4 * (row * CHANNELS + i));
  }

  // Adds into interleaved pairs, so the caller must pass a zeroed buffer.
  void mix(std::span<int64_t> out) {
    for (int i = 0; i < CHANNELS; ++i) {
      Voice& m = mixing[static_cast<size_t>(i)];
      Voice& c = control[static_cast<size_t>(i)];
      const uint32_t pos = m.pos, frac = m.frac, step_frac = m.step_frac;
      const int32_t step = m.step;
      // Control never learns how far the mixer has moved, so copying its position or step without
      // a change flag would throw the voice back.
      m = c;
      if (c.pos_changed) c.pos_changed = false;
      else { m.pos = pos; m.frac = frac; }
      if (c.step_changed) c.step_changed = false;
      else { m.step = step; m.step_frac = step_frac; }
      // A silent voice does not advance, and resumes where it stopped once its volume returns. An
      // empty sample has no data to read.
      if (m.length == 0 || m.volume == 0) continue;
      // Pan 64 at volume 64 gives gains of 32 and 97.
      const int64_t g1 = ((64u * static_cast<uint32_t>(m.pan) * static_cast<uint32_t>(m.volume)) >> 7) / 63;
      const int64_t g2 = ((64u * static_cast<uint32_t>(255 - m.pan) * static_cast<uint32_t>(m.volume)) >> 7) / 63;
      for (size_t f = 0; f < out.size() / 2; ++f) {
        m.pos += static_cast<uint32_t>(m.step);
        const uint32_t before = m.frac;
        m.frac += m.step_frac;
        // A sum smaller than before means the fraction overflowed, which is one more whole sample.
        if (m.frac < before) ++m.pos;
        if (m.looped) {
          // The byte at loop_end is played in place of the one at loop_start, so a loop from 100
          // to 132 cycles through 101..132, 32 bytes.
          if (m.pos > static_cast<uint32_t>(m.loop_end)) m.pos = static_cast<uint32_t>(m.loop_start) + 1;
        } else if (m.pos >= static_cast<uint32_t>(m.length)) {
          // The next tick copies the control volume back, but position and step stay 0, so the
          // voice holds its first byte until a new step or position arrives.
          m.volume = 0; m.pos = 0; m.step = 0; m.step_frac = 0;
          break;
        }
        const int64_t s = m.data[m.pos];
        out[2 * f] += s * g1;
        out[2 * f + 1] += s * g2;
      }
    }
  }
};

}  // namespace

bool render(std::span<const uint8_t> image, int32_t stop_after, int64_t max_frames, RenderStats& stats,
            const Sink& sink) {
  static Player player;  // large; one render at a time
  player = Player{};
  if (!player.load(image)) return false;
  stats = RenderStats{};
  std::vector<int64_t> wide;
  std::vector<int16_t> wrapped;
  std::vector<bool> seen(12800, false);
  // Whole ticks are rendered, so the total can pass max_frames by less than one tick.
  while (stats.frames < max_frames) {
    player.tick_song();
    const int32_t pos = player.order * 100 + player.row;
    // Checked before mixing, so the tick that passes the end adds no frames. A negative position
    // becomes huge as unsigned and ends the render too.
    if (static_cast<uint32_t>(pos) > static_cast<uint32_t>(stop_after)) break;
    if (pos >= 0 && pos < 12800 && !seen[static_cast<size_t>(pos)]) {
      seen[static_cast<size_t>(pos)] = true;
      stats.positions.push_back(pos);
      stats.position_frames.push_back(stats.frames);
    }
    // Tempo 125 gives 5512500 / 6250 = 882 frames. Command 15 sets no tempo below 32, so the
    // divisor is never 0.
    const int frames = 5512500 / (player.tempo * 50);
    wide.assign(static_cast<size_t>(2 * frames), 0);
    player.mix(wide);
    wrapped.resize(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
      stats.peak = std::max(stats.peak, wide[i] < 0 ? -wide[i] : wide[i]);
      if (wide[i] < -32768 || wide[i] > 32767) ++stats.wrapped;
      wrapped[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(wide[i]) & 0xFFFF));
    }
    // Both buffers are reused for the next tick, so a sink must copy what it wants to keep.
    if (sink) sink(wrapped, wide);
    stats.frames += frames;
  }
  return true;
}

}  // namespace soundtrack_sim
