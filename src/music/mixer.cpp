// The mixer behind pt_driver: control voices written by the replayer, mixing voices that own
// the running positions, and the per-frame loop that resamples and adds. No SDL here.
#include "music/mixer.h"

#include <array>
#include <cmath>
#include <cstring>

namespace music {
namespace {

inline constexpr int32_t MASTER_VOLUME_LIMIT = 252;
inline constexpr int32_t CENTRE_PAN = 127;

PtMixer& mixer_of(void* context) { return *static_cast<PtMixer*>(context); }

PtVoice& current(PtMixer& mixer) { return mixer.voices[std::size_t(mixer.current_voice)]; }

PtVoice cleared_voice() {
  PtVoice v{};
  v.pan = CENTRE_PAN;
  v.step_changed = 1;
  v.pos_changed = 1;
  return v;
}

void drv_init(void* context, int rate) {
  PtMixer& mixer = mixer_of(context);
  mixer.mix_rate = rate;
  for (auto& v : mixer.voices) v = cleared_voice();
  for (auto& v : mixer.mix_voices) v = cleared_voice();
  // The length goes too: a record keeping a length with no data would let a later
  // set_sample attach a voice that reads through a null pointer.
  for (auto& d : mixer.sample_defs) d = PtSampleDef{};
}

void drv_define_sample(void* context, int n, const int8_t* data, int32_t length, int32_t loop_start,
                       int32_t loop_end, int32_t looped) {
  PtMixer& mixer = mixer_of(context);
  if (n < 1 || n >= PT_MAX_SAMPLES) return;
  if (data == nullptr || length < 0) length = 0;
  if (length == 0) looped = 0;
  // The looped reader visits loop_start + 1 .. loop_end, so the loop must hold at least one
  // position and end no later than one byte past the data (the caller keeps that byte readable).
  if (looped != 0) {
    if (loop_end > length) loop_end = length;
    if (loop_start < -1 || loop_start + 1 > loop_end) looped = 0;
  }
  mixer.sample_defs[std::size_t(n)] = PtSampleDef{data, length, loop_start, loop_end, looped != 0};
}

void drv_set_voice_count(void* context, int count) {
  PtMixer& mixer = mixer_of(context);
  mixer.voice_count = count < 0 ? 0 : (count > PT_MAX_VOICES ? PT_MAX_VOICES : count);
}

void drv_select_voice(void* context, int i) {
  PtMixer& mixer = mixer_of(context);
  if (i >= 0 && i < PT_MAX_VOICES) mixer.current_voice = i;
}

void drv_set_sample(void* context, int n) {
  PtMixer& mixer = mixer_of(context);
  // Sample 0 is never defined, so an unknown number attaches "no sample" (length 0).
  const PtSampleDef& d = mixer.sample_defs[std::size_t(n >= 0 && n < PT_MAX_SAMPLES ? n : 0)];
  PtVoice& v = current(mixer);
  v.sample = n;
  v.data = d.data;
  v.length = d.length;
  v.loop_start = d.loop_start;
  v.loop_end = d.loop_end;
  v.looped = d.looped;
}

void drv_set_volume(void* context, int volume) { current(mixer_of(context)).volume = volume; }

void drv_set_pan(void* context, int pan) { current(mixer_of(context)).pan = pan; }

void drv_set_period(void* context, int period) {
  PtMixer& mixer = mixer_of(context);
  PtVoice& v = current(mixer);
  // A period at or below zero (vibrato below the lowest period) holds the voice still.
  if (period <= 0 || mixer.mix_rate <= 0) {
    v.step = 0;
    v.step_frac = 0;
  } else {
    const double q = double(PT_CLOCK) / (double(period) * double(mixer.mix_rate));
    double whole = 0.0;
    const double fraction = std::modf(q, &whole);
    v.step = (PT_CLOCK / period) / mixer.mix_rate;
    v.step_frac = uint32_t(fraction * 16777216.0) << 8;
  }
  v.step_changed = 1;
}

void drv_set_position(void* context, uint32_t offset) {
  PtVoice& v = current(mixer_of(context));
  if (offset > uint32_t(v.loop_end)) v.looped = 0;
  if (offset < uint32_t(v.length)) {
    v.pos = offset;
    v.frac = 0;
    v.pos_changed = 1;
  }
}

void drv_set_master_volume(void* context, int volume) {
  PtMixer& mixer = mixer_of(context);
  mixer.master_volume = volume >= MASTER_VOLUME_LIMIT ? MASTER_VOLUME_LIMIT : volume;
}

// Position as 32.32 fixed point: whole part in the high word, so one 64-bit add is the
// position's add with carry from the fraction.
uint64_t position_fp(const PtVoice& v) { return (uint64_t(v.pos) << 32) | v.frac; }
uint64_t step_fp(const PtVoice& v) { return (uint64_t(uint32_t(v.step)) << 32) | v.step_frac; }

#if defined(__SSE2__) || defined(__ARM_NEON)
// Hosts with 128-bit vectors mix eight frames at a time: the eight positions are found and
// their bytes fetched one by one, then scaled by both gains and interleaved into the output
// as 16-bit vectors. Unsigned lanes give the 16-bit wrap-around of the sum; only a gain's low
// 16 bits matter to it.
using Bytes8 = int8_t __attribute__((vector_size(8)));
using Lanes8 = int16_t __attribute__((vector_size(16)));
using ULanes8 = uint16_t __attribute__((vector_size(16)));

// Mixes n frames during which the position cannot pass a loop end or the sample end, so the
// loop needs no check.
void mix_run(const int8_t* data, uint64_t& p, uint64_t step, int16_t* out, int n, int32_t g1,
             int32_t g2) {
  uint64_t q = p;
  int i = 0;
  if (step == 0) {
    // A voice standing still (an ended one-shot, or a period at or below zero) adds one
    // constant, or nothing when its byte is 0.
    const int32_t s = data[q >> 32];
    if (s != 0) {
      const uint16_t c1 = uint16_t(s * g1), c2 = uint16_t(s * g2);
      for (; i < n; ++i) {
        out[2 * i] = int16_t(uint16_t(out[2 * i]) + c1);
        out[2 * i + 1] = int16_t(uint16_t(out[2 * i + 1]) + c2);
      }
    }
    return;
  }
  const ULanes8 gain1 = ULanes8{} + uint16_t(g1);
  const ULanes8 gain2 = ULanes8{} + uint16_t(g2);
  for (; i + 8 <= n; i += 8) {
    Bytes8 bytes;
    for (int k = 0; k < 8; ++k) {
      q += step;
      bytes[k] = data[q >> 32];
    }
    const ULanes8 s = ULanes8(__builtin_convertvector(bytes, Lanes8));
    const ULanes8 first = s * gain1, second = s * gain2;
    const ULanes8 lo = __builtin_shufflevector(first, second, 0, 8, 1, 9, 2, 10, 3, 11);
    const ULanes8 hi = __builtin_shufflevector(first, second, 4, 12, 5, 13, 6, 14, 7, 15);
    ULanes8 o0, o1;
    std::memcpy(&o0, out + 2 * i, sizeof o0);
    std::memcpy(&o1, out + 2 * i + 8, sizeof o1);
    o0 += lo;
    o1 += hi;
    std::memcpy(out + 2 * i, &o0, sizeof o0);
    std::memcpy(out + 2 * i + 8, &o1, sizeof o1);
  }
  for (; i < n; ++i) {
    q += step;
    const int32_t s = data[q >> 32];
    out[2 * i] = int16_t(uint16_t(out[2 * i]) + uint16_t(s * g1));
    out[2 * i + 1] = int16_t(uint16_t(out[2 * i + 1]) + uint16_t(s * g2));
  }
  p = q;
}
#else
// The handheld's core has no vector unit (the vector code above becomes 16-byte memcpy calls
// there): one frame at a time, the position a 64-bit add (add and add with carry), the byte
// scaled by each gain with a multiply-accumulate into its 16-bit output.
void mix_run(const int8_t* data, uint64_t& p, uint64_t step, int16_t* out, int n, int32_t g1,
             int32_t g2) {
  uint64_t q = p;
  if (step == 0) {
    // A voice standing still (an ended one-shot, or a period at or below zero) adds one
    // constant, or nothing when its byte is 0.
    const int32_t s = data[q >> 32];
    if (s == 0) return;
    const uint16_t c1 = uint16_t(s * g1), c2 = uint16_t(s * g2);
    for (; n > 0; --n, out += 2) {
      out[0] = int16_t(uint16_t(out[0]) + c1);
      out[1] = int16_t(uint16_t(out[1]) + c2);
    }
    return;
  }
  if (n <= 0) return;
#if defined(__arm__) && !defined(__thumb__)
  // Eleven instructions a frame. GCC's own loop takes fourteen: it narrows the byte to 16 bits
  // before each multiply because only the low half of the product is kept.
  uint32_t fraction = uint32_t(q), whole = uint32_t(q >> 32);
  int32_t s, sum;
  asm volatile(
      "1:\n\t"
      "adds %[fraction], %[fraction], %[step_fraction]\n\t"
      "adc %[whole], %[whole], %[step_whole]\n\t"
      "ldrsb %[s], [%[data], %[whole]]\n\t"
      "ldrh %[sum], [%[out]]\n\t"
      "mla %[sum], %[s], %[g1], %[sum]\n\t"
      "strh %[sum], [%[out]], #2\n\t"
      "ldrh %[sum], [%[out]]\n\t"
      "mla %[sum], %[s], %[g2], %[sum]\n\t"
      "strh %[sum], [%[out]], #2\n\t"
      "subs %[n], %[n], #1\n\t"
      "bne 1b"
      : [fraction] "+r"(fraction), [whole] "+r"(whole), [out] "+r"(out), [n] "+r"(n), [s] "=&r"(s),
        [sum] "=&r"(sum)
      : [step_fraction] "r"(uint32_t(step)), [step_whole] "r"(uint32_t(step >> 32)), [data] "r"(data),
        [g1] "r"(g1), [g2] "r"(g2)
      : "cc", "memory");
  q = uint64_t(whole) << 32 | fraction;
#else
  for (; n > 0; --n, out += 2) {
    q += step;
    const int32_t s = data[q >> 32];
    out[0] = int16_t(uint16_t(out[0]) + uint16_t(s * g1));
    out[1] = int16_t(uint16_t(out[1]) + uint16_t(s * g2));
  }
#endif
  p = q;
}
#endif  // vector hosts

void mix_frames(const int8_t* data, uint64_t& p, uint64_t step, int16_t*& out, int n, int32_t g1,
                int32_t g2) {
  if (out == nullptr) {
    p += uint64_t(n) * step;
    return;
  }
  mix_run(data, p, step, out, n, g1, g2);
  out += 2 * n;
}

// Frames, at most `left`, that stay below `bound` (a 32.32 position), given p + step < bound.
int frames_below(uint64_t p, uint64_t step, uint64_t bound, int left) {
  if (step == 0) return left;
  const uint64_t room = (bound - 1 - p) / step;
  return room < uint64_t(left) ? int(room) : left;
}

// One frame of one byte into the output, and a run of frames: the 16-bit output wraps its
// sums; the wide one (the sums hook) keeps every product whole.
void add_frame(int16_t*& out, int32_t s, int32_t g1, int32_t g2) {
  out[0] = int16_t(uint16_t(out[0]) + uint16_t(s * g1));
  out[1] = int16_t(uint16_t(out[1]) + uint16_t(s * g2));
  out += 2;
}

void add_frame(int64_t*& out, int32_t s, int32_t g1, int32_t g2) {
  out[0] += int64_t(s) * g1;
  out[1] += int64_t(s) * g2;
  out += 2;
}

void mix_frames(const int8_t* data, uint64_t& p, uint64_t step, int64_t*& out, int n, int32_t g1, int32_t g2) {
  for (; n > 0; --n) {
    p += step;
    add_frame(out, data[p >> 32], g1, g2);
  }
}

// The voice's way through its sample for `frames` frames, mixed into out (null: advanced only).
template <typename Sample>
void mix_voice_into(PtVoice& v, Sample* out, int frames, uint32_t gain1, uint32_t gain2) {
  const int32_t g1 = int32_t(uint16_t(gain1));
  const int32_t g2 = int32_t(uint16_t(gain2));
  const int8_t* data = v.data;
  const uint64_t step = step_fp(v);
  uint64_t p = position_fp(v);
  int left = frames;
  if (v.looped != 0) {
    // Positions loop_start + 1 .. loop_end form the cycle; a step past loop_end lands on
    // loop_start + 1 with its overshoot dropped, as the tracker's own loop did.
    const uint64_t bound = (uint64_t(uint32_t(v.loop_end)) + 1) << 32;
    const uint64_t restart = uint64_t(uint32_t(v.loop_start + 1)) << 32;
    while (left > 0) {
      if (p + step >= bound) {
        p = restart | uint32_t(p + step);
        if (out != nullptr) add_frame(out, data[p >> 32], g1, g2);
        --left;
        continue;
      }
      const int n = frames_below(p, step, bound, left);
      mix_frames(data, p, step, out, n, g1, g2);
      left -= n;
    }
  } else {
    const uint64_t end = uint64_t(uint32_t(v.length)) << 32;
    if (p + step < end) {
      const int n = frames_below(p, step, end, left);
      mix_frames(data, p, step, out, n, g1, g2);
      left -= n;
    }
    if (left > 0) {
      // Ran off the end: stopped in this copy until the replayer sets a position or period.
      v.frac = uint32_t(p + step);
      v.volume = 0;
      v.pos = 0;
      v.step = 0;
      v.step_frac = 0;
      return;
    }
  }
  v.pos = uint32_t(p >> 32);
  v.frac = uint32_t(p);
}

}  // namespace

const PtDriver pt_mixer_driver = {
    drv_init,        drv_define_sample, drv_set_voice_count, drv_select_voice,
    drv_set_sample,  drv_set_volume,    drv_set_pan,         drv_set_period,
    drv_set_position, drv_set_master_volume,
};

void pt_voice_sync(PtVoice& mix, PtVoice& control) {
  const uint32_t pos = mix.pos, frac = mix.frac, step_frac = mix.step_frac;
  const int32_t step = mix.step;
  mix = control;
  if (control.pos_changed != 0) {
    control.pos_changed = 0;
  } else {
    mix.pos = pos;
    mix.frac = frac;
  }
  if (control.step_changed != 0) {
    control.step_changed = 0;
  } else {
    mix.step = step;
    mix.step_frac = step_frac;
  }
  mix.pos_changed = 0;
  mix.step_changed = 0;
}

void pt_voice_advance(PtVoice& voice) {
  const uint64_t p = position_fp(voice) + step_fp(voice);
  voice.pos = uint32_t(p >> 32);
  voice.frac = uint32_t(p);
}

void pt_mix_voice(PtVoice& v, int16_t* out, int frames, uint32_t gain1, uint32_t gain2) {
  mix_voice_into(v, out, frames, gain1, gain2);
}

void pt_mix(PtMixer& mixer, int16_t* out, int frames) {
  if (frames <= 0) return;
  const int count = mixer.voice_count;
  for (int i = 0; i < count; ++i) pt_voice_sync(mixer.mix_voices[std::size_t(i)], mixer.voices[std::size_t(i)]);
  const uint32_t m = uint32_t(mixer.master_volume);
  for (int i = 0; i < count; ++i) {
    PtVoice& v = mixer.mix_voices[std::size_t(i)];
    if (v.length == 0 || v.volume == 0) continue;
    const uint32_t p = uint32_t(v.pan), vol = uint32_t(v.volume);
    const uint32_t g1 = ((m * p * vol) >> 7) / 63;
    const uint32_t g2 = ((m * (255 - p) * vol) >> 7) / 63;
    if (mixer.wide_sums != nullptr && out != nullptr) {
      PtVoice copy = v;  // the same way through the sample, from the same place
      mix_voice_into(copy, mixer.wide_sums, frames, g1, g2);
    }
    pt_mix_voice(v, out, frames, g1, g2);
  }
  if (mixer.wide_sums != nullptr && out != nullptr) mixer.wide_sums += 2 * frames;
}

}  // namespace music
