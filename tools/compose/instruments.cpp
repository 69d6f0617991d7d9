// Instrument synthesis: float signals shaped by envelopes, then scaled to a peak of 127.
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace compose {
namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Own generator, so noise and dither are the same on every platform and library.
struct Noise {
  uint32_t state;
  double next() {  // uniform in -1..1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// Scales the signal so its peak becomes 127 * level and rounds with triangular dither.
// Bytes stay within -127..127: -128 is never written, so four voices at full volume cannot
// pass the 16-bit range of the mix.
std::vector<int8_t> quantise(const std::vector<double>& signal, double level, uint32_t seed) {
  double peak = 1e-9;
  for (double v : signal) peak = std::max(peak, std::abs(v));
  Noise dither{seed};
  std::vector<int8_t> out(signal.size() + signal.size() % 2, 0);
  for (size_t i = 0; i < signal.size(); ++i) {
    const double v = signal[i] / peak * 127.0 * level + 0.5 * (dither.next() + dither.next()) * 0.5;
    out[i] = static_cast<int8_t>(std::clamp(std::lround(v), -127L, 127L));
  }
  return out;
}

// One-shot: silence in the first two bytes (a voice that has ended rests on byte 0, and the
// format's players idle on the first word), a short fade at the end against clicks.
Sample one_shot(const char* name, std::vector<double> signal, double fade_s, double rate, uint32_t seed) {
  const size_t fade = static_cast<size_t>(fade_s * rate);
  for (size_t i = 0; i < fade && i < signal.size(); ++i) {
    signal[signal.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
  }
  Sample s;
  s.name = name;
  s.data = quantise(signal, 1.0, seed);
  s.data[0] = 0;
  s.data[1] = 0;
  return s;
}

// Looped: body = the loop (a whole number of cycles); the two bytes after the loop repeat its
// first two. Our mixer plays loop_start+1..loop_end inclusive while other players play
// loop_start..loop_end-1: with the repeat both hear the same periodic wave.
Sample looped(const char* name, std::vector<double> signal, size_t loop_start, uint32_t seed) {
  const size_t loop_length = signal.size() - loop_start;
  signal.push_back(signal[loop_start]);
  signal.push_back(signal[loop_start + 1]);
  Sample s;
  s.name = name;
  s.data = quantise(signal, 1.0, seed);
  // Dither differs per byte: copy the repeat after quantising so it matches exactly.
  s.data[loop_start + loop_length] = s.data[loop_start];
  s.data[loop_start + loop_length + 1] = s.data[loop_start + 1];
  s.loop_start = static_cast<uint32_t>(loop_start);
  s.loop_length = static_cast<uint32_t>(loop_length);
  return s;
}

// Band-limited sawtooth cycle by partials; lowpass(h) shapes the spectrum.
template <class Shape>
double saw_partials(double phase, int top, Shape lowpass) {
  double v = 0.0;
  for (int h = 1; h <= top; ++h) v += lowpass(h) * std::sin(TWO_PI * h * phase) / h;
  return v;
}

double soft_lowpass(double h, double corner) { return 1.0 / std::sqrt(1.0 + std::pow(h / corner, 4.0)); }

// Simple one-pole high-pass, to take the body out of noise.
struct HighPass {
  double a, prev_in = 0.0, prev_out = 0.0;
  double run(double x) {
    prev_out = a * (prev_out + x - prev_in);
    prev_in = x;
    return prev_out;
  }
};

}  // namespace

Sample make_kick() {
  const size_t n = static_cast<size_t>(0.32 * DRUM_RATE);
  std::vector<double> s(n);
  Noise noise{0x1234567};
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / DRUM_RATE;
    const double freq = 46.0 + 120.0 * std::exp(-t / 0.03);
    phase += freq / DRUM_RATE;
    const double body = std::sin(TWO_PI * phase) * std::exp(-t / 0.14);
    const double click = noise.next() * std::exp(-t / 0.002) * 0.35;
    s[i] = std::tanh(1.6 * (body + click));
  }
  Sample out = one_shot("kick", s, 0.02, DRUM_RATE, 11);
  return out;
}

Sample make_snare() {
  const size_t n = static_cast<size_t>(0.24 * DRUM_RATE);
  std::vector<double> s(n);
  Noise noise{0xBEEF01};
  HighPass hp{0.85};
  double phase1 = 0.0, phase2 = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / DRUM_RATE;
    phase1 += (185.0 + 60.0 * std::exp(-t / 0.01)) / DRUM_RATE;
    phase2 += 330.0 / DRUM_RATE;
    const double tone = (std::sin(TWO_PI * phase1) + 0.4 * std::sin(TWO_PI * phase2)) * std::exp(-t / 0.045);
    const double rattle = hp.run(noise.next()) * std::exp(-t / 0.07);
    s[i] = std::tanh(1.3 * (0.7 * tone + 1.1 * rattle));
  }
  return one_shot("snare", s, 0.02, DRUM_RATE, 12);
}

namespace {
// Metallic noise: six square waves at unrelated frequencies plus hiss, high-passed twice.
std::vector<double> metal(double seconds, double decay_s, double attack_s, uint32_t seed) {
  static constexpr double freqs[] = {2150.0, 3110.0, 3875.0, 4460.0, 5370.0, 6210.0};
  const size_t n = static_cast<size_t>(seconds * DRUM_RATE);
  std::vector<double> s(n);
  Noise noise{seed};
  HighPass hp1{0.6}, hp2{0.6};
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / DRUM_RATE;
    double m = 0.0;
    for (double f : freqs) m += std::fmod(t * f, 1.0) < 0.5 ? 1.0 : -1.0;
    const double raw = 0.12 * m + noise.next();
    const double env = std::exp(-t / decay_s) * std::min(1.0, t / attack_s);
    s[i] = hp2.run(hp1.run(raw)) * env;
  }
  return s;
}
}  // namespace

Sample make_closed_hat() { return one_shot("closed hat", metal(0.06, 0.014, 0.0005, 0xCAFE), 0.01, DRUM_RATE, 13); }
Sample make_open_hat() { return one_shot("open hat", metal(0.32, 0.09, 0.001, 0xF00D), 0.04, DRUM_RATE, 14); }

Sample make_crash() {
  std::vector<double> s = metal(1.25, 0.38, 0.002, 0xC0FFEE);
  // A low thump under the wash, so the hits on the first row of a section land in the body too.
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / DRUM_RATE;
    s[i] += 0.9 * std::sin(TWO_PI * 70.0 * t) * std::exp(-t / 0.08);
  }
  return one_shot("crash", s, 0.15, DRUM_RATE, 15);
}

Sample make_tom() {
  const size_t n = static_cast<size_t>(0.34 * DRUM_RATE);
  std::vector<double> s(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / DRUM_RATE;
    phase += (150.0 + 70.0 * std::exp(-t / 0.05)) / DRUM_RATE;
    s[i] = std::tanh(1.4 * std::sin(TWO_PI * phase) * std::exp(-t / 0.13));
  }
  return one_shot("tom", s, 0.02, DRUM_RATE, 16);
}

Sample make_bass() {
  constexpr size_t cycle = 128, pluck_cycles = 16;
  std::vector<double> s;
  for (size_t c = 0; c <= pluck_cycles; ++c) {
    // The corner falls from harmonic 40 to 7 over the pluck; the last cycle is the loop.
    const double k = static_cast<double>(c) / pluck_cycles;
    const double corner = 7.0 * std::pow(40.0 / 7.0, 1.0 - k);
    const double gain = 1.0 + 0.25 * (1.0 - k);
    for (size_t i = 0; i < cycle; ++i) {
      const double ph = static_cast<double>(i) / cycle;
      const double saw = saw_partials(ph, 60, [&](int h) { return soft_lowpass(h, corner); });
      const double sub = 0.5 * std::sin(TWO_PI * ph);
      s.push_back(gain * std::tanh(1.2 * (saw + sub)));
    }
  }
  Sample out = looped("bass", s, pluck_cycles * cycle, 21);
  out.finetune = 1;
  return out;
}

Sample make_pad(bool major) {
  // 8192 bytes hold 128 cycles of the root: a 64-byte cycle. Each chord tone is a pair of
  // sawtooths one cycle apart per loop, so the pair beats once per loop (1 Hz on C-2).
  constexpr size_t length = 8192;
  const int tones[] = {128, 192, 256, major ? 322 : 304};
  const double tone_gain[] = {1.0, 0.75, 0.6, 0.7};
  std::vector<double> s(length, 0.0);
  for (size_t t = 0; t < std::size(tones); ++t) {
    for (int detune = 0; detune < 2; ++detune) {
      const int cycles = tones[t] + detune;
      for (int h = 1; h * cycles < 2600; ++h) {
        const double amp = tone_gain[t] * soft_lowpass(h * cycles, 1100.0) / h;
        const double offset = 0.37 * t + 0.21 * detune;  // spread the phases: no spike at 0
        for (size_t i = 0; i < length; ++i) {
          s[i] += amp * std::sin(TWO_PI * (h * cycles * static_cast<double>(i) / length + h * offset));
        }
      }
    }
  }
  Sample out = looped(major ? "pad major" : "pad minor", s, 0, major ? 23 : 22);
  out.finetune = 1;
  return out;
}

Sample make_lead() {
  // 128 cycles of 32 bytes; the width moves 0.12 -> 0.45 -> 0.12 over the loop.
  constexpr size_t cycle = 32, cycles = 128;
  std::vector<double> s;
  for (size_t c = 0; c < cycles; ++c) {
    const double width = 0.285 - 0.165 * std::cos(TWO_PI * static_cast<double>(c) / cycles);
    for (size_t i = 0; i < cycle; ++i) {
      const double ph = static_cast<double>(i) / cycle;
      double v = 0.0;
      for (int h = 1; h <= 15; ++h) {
        const double taper = soft_lowpass(h, 11.0);
        v += taper * std::sin(std::numbers::pi * h * width) / h * std::cos(TWO_PI * h * (ph - width / 2));
      }
      s.push_back(v);
    }
  }
  Sample out = looped("lead", s, 0, 24);
  out.finetune = 1;
  return out;
}

Sample make_chip() {
  constexpr size_t cycle = 32, cycles = 4;
  std::vector<double> s;
  for (size_t c = 0; c < cycles; ++c) {
    for (size_t i = 0; i < cycle; ++i) {
      const double ph = static_cast<double>(i) / cycle;
      double v = 0.0;
      for (int h = 1; h <= 15; ++h) {
        v += soft_lowpass(h, 9.0) * std::sin(std::numbers::pi * h * 0.25) / h * std::cos(TWO_PI * h * (ph - 0.125));
      }
      s.push_back(v);
    }
  }
  Sample out = looped("chip", s, 0, 25);
  out.finetune = 1;
  return out;
}

Sample make_flute() {
  constexpr size_t cycle = 32, cycles = 8;
  std::vector<double> s;
  for (size_t i = 0; i < cycle * cycles; ++i) {
    const double ph = static_cast<double>(i) / cycle;
    s.push_back(std::sin(TWO_PI * ph) + 0.22 * std::sin(2 * TWO_PI * ph + 0.5) + 0.08 * std::sin(3 * TWO_PI * ph));
  }
  Sample out = looped("flute", s, 0, 26);
  out.finetune = 1;
  return out;
}

Sample make_bell() {
  // Two-operator bell at the pitch a 32-byte cycle has on C-3: the lead's tuning.
  constexpr double f0 = DRUM_RATE / 32.0;
  const size_t n = static_cast<size_t>(0.9 * DRUM_RATE);
  std::vector<double> s(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / DRUM_RATE;
    const double index = 0.6 + 2.4 * std::exp(-t / 0.06);
    const double mod = index * std::sin(TWO_PI * 3.5 * f0 * t);
    const double body = std::sin(TWO_PI * f0 * t + mod) + 0.25 * std::sin(TWO_PI * 2.0 * f0 * t);
    s[i] = body * std::exp(-t / 0.28) * std::min(1.0, t / 0.002);
  }
  Sample out = one_shot("bell", s, 0.05, DRUM_RATE, 27);
  out.finetune = 1;
  return out;
}

Sample make_wind() {
  // Noise band-passed around a few hundred Hz, run through the filters twice so the loop's end
  // flows into its start.
  constexpr size_t length = 4096;
  Noise noise{0x5EED};
  std::vector<double> white(length);
  for (double& v : white) v = noise.next();
  std::vector<double> s(length);
  double low = 0.0, low2 = 0.0;
  HighPass hp{0.9};
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < length; ++i) {
      low += 0.35 * (white[i] - low);
      low2 += 0.35 * (low - low2);
      s[i] = hp.run(low2);
    }
  }
  Sample out = looped("wind", s, 0, 28);
  return out;
}

}  // namespace compose
