// The replayer: tick and row counting, pattern flow and the effect commands. It reaches the
// voices only through pt_driver. No SDL here.
#include "music/replayer.h"

#include <algorithm>

#include "common/rng.h"
#include "music/driver.h"
#include "music/period_table.h"

namespace music {
namespace {

inline constexpr int32_t LAST_ROW = PT_ROWS - 1;
inline constexpr int32_t MAX_VOLUME = 64;
// 44100 frames x tempo 125: divided by tempo x 50 ticks it gives a tick's frames, 882 at 125.
inline constexpr int32_t TICK_LENGTH_NUMERATOR = 5512500;
inline constexpr int32_t TICKS_PER_SECOND_AT_125 = 50;

// Half a sine cycle of 32 steps rising to 255 at entry 16; the table is its mirror image.
inline constexpr std::array<int16_t, 17> SINE_QUARTER = {0,   24,  49,  74,  97,  120, 141, 161, 180,
                                                         197, 212, 224, 235, 244, 250, 253, 255};

constexpr std::array<int16_t, PT_WAVE_LENGTH> make_sine() {
  std::array<int16_t, PT_WAVE_LENGTH> w{};
  for (int k = 0; k <= 16; ++k) w[std::size_t(k)] = SINE_QUARTER[std::size_t(k)];
  for (int k = 1; k < 16; ++k) w[std::size_t(16 + k)] = SINE_QUARTER[std::size_t(16 - k)];
  for (int k = 0; k < 32; ++k) w[std::size_t(32 + k)] = int16_t(-w[std::size_t(k)]);
  return w;
}

constexpr std::array<int16_t, PT_WAVE_LENGTH> make_square() {
  std::array<int16_t, PT_WAVE_LENGTH> w{};
  for (int k = 16; k < 32; ++k) w[std::size_t(k)] = 255;
  for (int k = 48; k < 64; ++k) w[std::size_t(k)] = -256;
  return w;
}

inline constexpr std::array<int16_t, PT_WAVE_LENGTH> SINE_WAVE = make_sine();
inline constexpr std::array<int16_t, PT_WAVE_LENGTH> SQUARE_WAVE = make_square();
static_assert(SINE_WAVE[16] == 255 && SINE_WAVE[32] == 0 && SINE_WAVE[48] == -255 &&
              SINE_WAVE[31] == 24 && SINE_WAVE[63] == -24);
static_assert(SQUARE_WAVE[15] == 0 && SQUARE_WAVE[16] == 255 && SQUARE_WAVE[48] == -256);

inline constexpr int WAVE_SINE = 0, WAVE_RAMP = 1, WAVE_SQUARE = 2, WAVE_RANDOM = 3;

// Channels 0..11 by hand, then 7, 9, 9, 7 repeated.
constexpr std::array<uint8_t, PT_MAX_CHANNELS> make_default_pan() {
  std::array<uint8_t, PT_MAX_CHANNELS> pan = {4, 12, 5, 11, 6, 10, 9, 7, 1, 14, 9, 7};
  constexpr uint8_t tail[4] = {7, 9, 9, 7};
  for (std::size_t i = 12; i < pan.size(); ++i) pan[i] = tail[(i - 12) % 4];
  return pan;
}

enum Command : uint8_t {
  ARPEGGIO = 0, PORTA_UP = 1, PORTA_DOWN = 2, TONE_PORTA = 3, VIBRATO = 4,
  TONE_PORTA_VOLSLIDE = 5, VIBRATO_VOLSLIDE = 6, TREMOLO = 7, SET_PAN = 8,
  SAMPLE_OFFSET = 9, VOLUME_SLIDE = 10, POSITION_JUMP = 11, SET_VOLUME = 12,
  PATTERN_BREAK = 13, EXTENDED = 14, SPEED_TEMPO = 15,
};

enum Extended : uint8_t {
  FINE_PORTA_UP = 1, FINE_PORTA_DOWN = 2, GLISSANDO = 3, VIBRATO_WAVE = 4, SET_FINETUNE = 5,
  PATTERN_LOOP = 6, TREMOLO_WAVE = 7, COARSE_PAN = 8, RETRIGGER = 9, FINE_VOLUME_UP = 10,
  FINE_VOLUME_DOWN = 11, NOTE_CUT = 12, NOTE_DELAY = 13, PATTERN_DELAY = 14,
};

struct Cell {
  int32_t sample;  // 0 = none
  int32_t note;    // PT_NO_NOTE = none
  int32_t cmd;
  int32_t x;
  int32_t xh() const { return x >> 4; }
  int32_t xl() const { return x & 15; }
  bool is(Command c, Extended e) const { return cmd == c && xh() == e; }
};

// Every send goes through here; with no table bound (no device) nothing is sent.
struct Send {
  const PtDriverBinding& d;
  void voice(int i) const { if (d) d.select_voice(i); }
  void sample(int s) const { if (d) d.set_sample(s); }
  void volume(int v) const { if (d) d.set_volume(v); }
  void pan(int p) const { if (d) d.set_pan(p); }
  void period(int p) const { if (d) d.set_period(p); }
  void position(uint32_t o) const { if (d) d.set_position(o); }
};

// Entry of the period table; `index` may run past the top from an arpeggio, and stays on the
// last entry (84, a copy of 83) instead of leaving the row.
int32_t period_of(int32_t finetune, int32_t index) {
  const auto& row = pt_period_table[std::size_t(finetune & 15)];
  return row[std::size_t(std::clamp<int32_t>(index, 0, PT_NO_NOTE))];
}

int32_t clamp_volume(int32_t v) { return std::clamp<int32_t>(v, 0, MAX_VOLUME); }

// "At tick xl, or at the row's last tick when xl is beyond it": note cut and note delay.
bool is_effect_tick(const PtPlayer& player, int32_t t, int32_t xl) {
  return t == xl || (t == player.speed - 1 && xl >= player.speed);
}

void tone_slide(PtChannel& ch) {
  int32_t p = ch.period;
  const int32_t g = ch.target_period, d = ch.porta_speed;
  if (p < g) {
    p = std::min(p + d, g);
  } else if (p > g) {
    p = std::max(p - d, g);
  }
  ch.period = p;
}

// The note period at or below the slid pitch, for glissando.
int32_t glissando_period(const PtChannel& ch) {
  const auto& r = pt_period_table[std::size_t(ch.finetune & 15)];
  if (ch.period <= r[PT_NO_NOTE]) return r[PT_NO_NOTE];
  int j = PT_NO_NOTE - 1;
  while (j > 0 && r[std::size_t(j)] < ch.period) --j;
  return r[std::size_t(j)];
}

// Divides, truncating toward zero as the effects require; a shift would round negative
// offsets the other way.
int32_t wave_offset(int32_t depth, int32_t wave_value) { return (depth * wave_value) / 127; }

void vibrato_step(const PtPlayer& player, PtChannel& ch, const Send& send) {
  const int32_t w = player.waveforms[std::size_t(player.vibrato_wave)][std::size_t(ch.vib_pos)];
  send.period(ch.period + wave_offset(ch.vib_depth, w));
  ch.vib_pos = (ch.vib_pos + ch.vib_speed) & 63;
}

void volume_slide(PtChannel& ch, const Cell& c, const Send& send) {
  const int32_t v = c.x > 15 ? ch.volume + c.xh() : ch.volume - c.xl();
  ch.volume = clamp_volume(v);
  send.volume(ch.volume);
}

void restart_note(PtChannel& ch, int32_t note, const Send& send) {
  const int32_t p = period_of(ch.finetune, note);
  ch.period = p;
  send.volume(ch.volume);
  send.period(p);
  send.position(0);
}

void extended_tick0(PtPlayer& player, int i, PtChannel& ch, const Cell& c, const Send& send) {
  const int32_t xl = c.xl();
  switch (c.xh()) {
    case FINE_PORTA_UP:
      if (ch.period > PT_PERIOD_MIN) send.period(--ch.period);
      break;
    case FINE_PORTA_DOWN:
      if (ch.period <= PT_PERIOD_MAX - 1) send.period(++ch.period);
      break;
    case GLISSANDO: ch.glissando = xl; break;
    case VIBRATO_WAVE:
      if (xl <= 3) ch.vib_pos = 0;
      player.vibrato_wave = xl & 3;
      break;
    case SET_FINETUNE: ch.finetune = xl; break;
    case PATTERN_LOOP:
      if (xl == 0) {
        ch.loop_row = player.row;
      } else if (ch.loop_count == 0) {
        ch.loop_count = xl;
        player.row = ch.loop_row - 1;
      } else if (--ch.loop_count > 0) {
        player.row = ch.loop_row - 1;
      }
      break;
    case TREMOLO_WAVE:
      if (xl <= 3) ch.trem_pos = 0;
      player.tremolo_wave = xl & 3;
      break;
    case COARSE_PAN:
      player.default_pan[std::size_t(i)] = uint8_t(xl);
      send.pan(xl * 16);
      break;
    case FINE_VOLUME_UP:
      if (ch.volume <= MAX_VOLUME - 1) send.volume(++ch.volume);
      break;
    case FINE_VOLUME_DOWN:
      if (ch.volume > 0) send.volume(--ch.volume);
      break;
    case PATTERN_DELAY: ch.delay = xl; break;
    default: break;
  }
}

void effect_tick0(PtPlayer& player, int i, PtChannel& ch, const Cell& c, const Send& send) {
  switch (c.cmd) {
    case ARPEGGIO:
      if (c.x != 0) send.period(period_of(ch.finetune, ch.note));
      break;
    case SET_PAN:
      ch.pan = c.x;
      send.pan(c.x);
      break;
    case SAMPLE_OFFSET: send.position(uint32_t(c.x) * 256); break;
    case POSITION_JUMP:
      player.order = c.x - 1;
      player.row = LAST_ROW;
      break;
    case SET_VOLUME:
      ch.volume = c.x;
      send.volume(c.x);
      break;
    case PATTERN_BREAK: {
      // Decimal digits may name rows up to 165; a row past the pattern starts it from the top.
      const int32_t row = 10 * c.xh() + c.xl();
      player.break_row = row <= LAST_ROW ? row : 0;
      player.row = LAST_ROW;
      break;
    }
    case EXTENDED: extended_tick0(player, i, ch, c, send); break;
    case SPEED_TEMPO:
      if (c.x <= 31) {
        player.speed = c.x;
      } else {
        player.tempo = c.x;
      }
      break;
    default: break;
  }
}

void effect_later_tick(const PtPlayer& player, PtChannel& ch, const Cell& c, int32_t t, const Send& send) {
  switch (c.cmd) {
    case ARPEGGIO: {
      if (c.x == 0) break;
      const int32_t k = t % 3;
      const int32_t index = ch.note + (k == 1 ? c.xh() : (k == 2 ? c.xl() : 0));
      send.period(period_of(ch.finetune, index));
      break;
    }
    case PORTA_UP:
      ch.period -= c.x;
      if (ch.period <= PT_PERIOD_MIN - 1) ch.period = PT_PERIOD_MIN;
      send.period(ch.period);
      break;
    case PORTA_DOWN:
      ch.period += c.x;
      if (ch.period > PT_PERIOD_MAX) ch.period = PT_PERIOD_MAX;
      send.period(ch.period);
      break;
    case TONE_PORTA:
      if (c.x != 0) ch.porta_speed = c.x;
      tone_slide(ch);
      send.period(ch.glissando == 0 ? ch.period : glissando_period(ch));
      break;
    case VIBRATO:
      if (c.xl() > 0) ch.vib_depth = c.xl();
      if (c.xh() > 0) ch.vib_speed = c.xh();
      vibrato_step(player, ch, send);
      break;
    case TONE_PORTA_VOLSLIDE:
      tone_slide(ch);
      send.period(ch.period);
      volume_slide(ch, c, send);
      break;
    case VIBRATO_VOLSLIDE:
      vibrato_step(player, ch, send);
      volume_slide(ch, c, send);
      break;
    case TREMOLO: {
      if (c.xl() > 0) ch.trem_depth = 2 * c.xl();
      if (c.xh() > 0) ch.trem_speed = c.xh();
      const int32_t w = player.waveforms[std::size_t(player.tremolo_wave)][std::size_t(ch.trem_pos)];
      const int32_t v = ch.volume + wave_offset(ch.trem_depth, w);
      ch.trem_pos = (ch.trem_pos + ch.trem_speed) & 63;
      send.volume(clamp_volume(v));
      break;
    }
    case VOLUME_SLIDE: volume_slide(ch, c, send); break;
    case EXTENDED:
      if (c.xh() == RETRIGGER) {
        if (c.xl() > 0 && c.note < PT_NO_NOTE && t % c.xl() == 0) restart_note(ch, c.note, send);
      } else if (c.xh() == NOTE_CUT) {
        if (is_effect_tick(player, t, c.xl())) send.volume(0);
      } else if (c.xh() == NOTE_DELAY) {
        if (c.note < PT_NO_NOTE && is_effect_tick(player, t, c.xl())) {
          ch.note = c.note;
          restart_note(ch, c.note, send);
        }
      }
      break;
    default: break;
  }
}

void channel_tick0(PtPlayer& player, const PtModule& m, int i, PtChannel& ch, const Cell& c, const Send& send) {
  if (c.sample != 0) {
    ch.sample = c.sample;
    ch.pan = player.default_pan[std::size_t(i)] * 16;
    ch.volume = m.sample_volume[std::size_t(c.sample)];
    if (c.cmd != SET_VOLUME) send.volume(ch.volume);
    if (c.cmd != SET_PAN) send.pan(ch.pan);
    // The voice keeps its playback position: only a note restarts it.
    send.sample(c.sample);
  }
  if (c.note < PT_NO_NOTE) {
    const int32_t f = m.sample_finetune[std::size_t(ch.sample)];
    const int32_t p = period_of(f, c.note);
    ch.finetune = f;
    ch.target_period = p;
    if (c.cmd == TONE_PORTA || c.cmd == TONE_PORTA_VOLSLIDE) {
      // The note only sets the slide's target.
    } else if (c.is(EXTENDED, NOTE_DELAY)) {
      return;  // triggered on a later tick, with no tick-0 effect
    } else {
      ch.period = p;
      send.period(p);
      if (c.cmd != SAMPLE_OFFSET) send.position(0);
      ch.note = c.note;
    }
  }
  effect_tick0(player, i, ch, c, send);
}

// Starts a new row, or holds the current one under a pattern delay. Returns whether the
// channels are to be processed.
bool new_row(PtPlayer& player, const PtModule& m) {
  player.tick_count = 0;
  bool held = false;
  for (int i = 0; i < m.channels; ++i) {
    PtChannel& ch = player.chan[std::size_t(i)];
    if (ch.delay > 0) {
      --ch.delay;
      held = true;
    }
  }
  if (held) return false;
  player.row += 1;
  if (player.row > LAST_ROW) {
    player.order += 1;
    if (uint32_t(player.order) >= uint32_t(m.song_length)) player.order = m.restart;
    player.row = player.break_row;
    player.break_row = 0;
    player.order_advanced = true;
  }
  // A position jump followed by a pattern loop on a higher channel can leave the order at the
  // jump's target minus one without the pattern end moving it on: keep it inside the table.
  if (uint32_t(player.order) >= uint32_t(PT_ORDERS)) player.order = m.restart;
  player.row = std::clamp<int32_t>(player.row, 0, LAST_ROW);
  const uint8_t* pattern = m.patterns[m.order_table[std::size_t(player.order)]];
  player.row_cells = pattern ? pattern + std::size_t(player.row) * std::size_t(m.channels) * PT_CELL_BYTES
                             : nullptr;
  player.row_started = true;
  player.started_order = player.order;
  player.started_row = player.row;
  return true;
}

}  // namespace

PtPlayer::PtPlayer() {
  default_pan = make_default_pan();
  waveforms[WAVE_SINE] = SINE_WAVE;
  waveforms[WAVE_SQUARE] = SQUARE_WAVE;
}

void pt_reset(PtPlayer& player, common::Rng& rng) {
  for (PtChannel& ch : player.chan) {
    const int32_t pan = ch.pan, glissando = ch.glissando;
    ch = PtChannel{};
    ch.pan = pan;
    ch.glissando = glissando;
  }
  player.order = -1;
  player.started_order = -1;
  player.started_row = LAST_ROW;
  player.speed = 6;
  player.tempo = 125;
  player.tick_count = 5;
  player.row = LAST_ROW;
  player.break_row = 0;
  player.row_cells = nullptr;  // the first tick always starts a row, so nothing stale is read
  player.vibrato_wave = WAVE_SINE;
  player.tremolo_wave = WAVE_SINE;
  for (std::size_t k = 0; k < PT_WAVE_LENGTH; ++k) {
    player.waveforms[WAVE_RANDOM][k] = int16_t(common::rng_next(rng) % 511 - 256);
    player.waveforms[WAVE_RAMP][k] = int16_t(255 - 8 * int(k));
  }
}

void pt_tick(PtPlayer& player, const PtModule& m, const PtDriverBinding& driver) {
  player.row_started = false;
  player.order_advanced = false;
  if (player.speed != 0) {
    player.tick_count += 1;
    if (uint32_t(player.tick_count) >= uint32_t(player.speed) && !new_row(player, m)) return;
  }
  if (player.row_cells == nullptr) return;
  const Send send{driver};
  const int32_t t = player.tick_count;
  for (int i = 0; i < m.channels; ++i) {
    const uint8_t* b = player.row_cells + std::size_t(i) * PT_CELL_BYTES;
    // The loader leaves sample numbers 0..31 and notes 0..84; anything else reads as empty.
    const Cell c{b[0] < PT_SAMPLES ? b[0] : 0, std::min<int32_t>(b[1], PT_NO_NOTE), b[2], b[3]};
    PtChannel& ch = player.chan[std::size_t(i)];
    send.voice(i);
    if (t == 0) {
      channel_tick0(player, m, i, ch, c, send);
    } else {
      effect_later_tick(player, ch, c, t, send);
    }
  }
}

void pt_compute_tick_length(PtPlayer& player) {
  if (player.tempo <= 0) return;
  player.samples_per_tick = TICK_LENGTH_NUMERATOR / (player.tempo * TICKS_PER_SECOND_AT_125);
}

void pt_set_song_position(PtPlayer& player, int32_t order, int32_t row) {
  player.order = order;
  player.row = row;
  player.started_order = order;
  player.started_row = row;
}

}  // namespace music
