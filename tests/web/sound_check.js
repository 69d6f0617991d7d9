// The browser test's look at the page's sound: the audio context's rate forced, the page's
// output tapped, and what was heard located in the native capture's mix against the moment
// the music clock gives it.
'use strict';
const fs = require('fs');

// Scripts run in the page before its own. The context's rate forced, as a device would give it.
const forceRate = (rate) => `(() => { const A = window.AudioContext;
  window.AudioContext = function(options) { return new A(Object.assign({}, options, {sampleRate: ${rate}})); };
  window.AudioContext.prototype = A.prototype; })();`;
// The page's sound output tapped where it meets the speakers: an analyser beside the
// destination, for reading what was played.
const TAP_OUTPUT = `(() => { const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function(destination, ...rest) {
    const r = connect.call(this, destination, ...rest);
    if (typeof AudioWorkletNode !== 'undefined' && this instanceof AudioWorkletNode &&
        destination instanceof AudioDestinationNode) {
      const tap = this.context.createAnalyser();
      tap.fftSize = 32768;
      connect.call(this, tap);
      window.vkTap = tap;
    }
    return r;
  }; })();`;

// The mono mix (the analyser's own down-mix: the mean of the channels) of a 16-bit stereo WAV.
function readWavMono(file) {
  const b = fs.readFileSync(file);
  let at = 12;
  while (at + 8 <= b.length) {
    const id = b.toString('latin1', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'data') {
      const frames = Math.floor(Math.min(size, b.length - at - 8) / 4);
      const mono = new Float32Array(frames);
      for (let i = 0; i < frames; ++i) mono[i] = (b.readInt16LE(at + 8 + 4 * i) + b.readInt16LE(at + 10 + 4 * i)) / 65536;
      return mono;
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

// Where in the native mix (44,100 Hz, mono) the tapped samples (`rate`, mono, the last one
// newest) end: the mixer frame of the last sample that best matches, searched within
// `range` frames of `guess`, and the normalised correlation there.
function locate(tap, rate, native, guess, range) {
  const step = 44100 / rate;
  const n = tap.length;
  let tapEnergy = 0;
  for (let k = 0; k < n; k += 2) tapEnergy += tap[k] * tap[k];
  const score = (m) => {
    let s = 0, e = 0;
    for (let k = 0; k < n; k += 2) {
      const x = m - (n - 1 - k) * step;
      const i = Math.floor(x);
      if (i < 0 || i + 1 >= native.length) return -1;
      const f = x - i;
      const v = native[i] * (1 - f) + native[i + 1] * f;
      s += v * tap[k];
      e += v * v;
    }
    return s / Math.sqrt(e * tapEnergy + 1e-20);
  };
  let best = -2, at = guess;
  for (let m = guess - range; m <= guess + range; m += 2) {
    const sc = score(m);
    if (sc > best) [best, at] = [sc, m];
  }
  for (let m = at - 2; m <= at + 2; m += 0.25) {
    const sc = score(m);
    if (sc > best) [best, at] = [sc, m];
  }
  return {frame: at, score: best};
}

// One moment of the sound: what the tap last received, when that is heard (the context's own
// output timestamp, turned into the show's clock) and the rows the music clock stamped. The
// music clock says mixer frame `clockFrame` is heard then; the native mix says which frame it
// is. Their difference, in ms, is how far sound and picture are apart.
async function soundMoment(tab, native, rate) {
  const m = await tab.evaluate(`(() => {
    const c = Module.vkAudioContext, tap = window.vkTap;
    const all = new Float32Array(tap.fftSize);
    tap.getFloatTimeDomainData(all);
    const ts = c.getOutputTimestamp(), ct = c.currentTime, perf = performance.now(), show = Module.vkShowClock();
    const pos = window.vorlakine.position, rows = [];
    for (let p = Math.max(0, pos - 300); p <= pos + 100; ++p) {
      const frame = Module._vk_web_row_frame(p);
      if (frame >= 0) rows.push([p, frame, Module._vk_web_row_heard(p)]);
    }
    return {tap: Array.from(all.subarray(all.length - Math.round(c.sampleRate * 0.2))), ct, tsContext: ts.contextTime,
            tsPerf: ts.performanceTime, perf, show, position: pos, rows};
  })()`);
  // The tap's newest sample is the context's current frame's predecessor, heard at:
  const heardPerf = m.tsPerf + (m.ct - m.tsContext) * 1000;
  const heardShow = m.show + (heardPerf - m.perf);
  const stamped = m.rows.filter((r) => r[2] <= heardShow);
  if (stamped.length === 0) throw new Error(`no row stamped by ${heardShow.toFixed(1)} ms`);
  const row = stamped[stamped.length - 1];
  const clockFrame = row[1] + (heardShow - row[2]) * 44.1;
  const found = locate(m.tap, rate, native, Math.round(clockFrame), 22050);
  return {position: m.position, row: row[0], clockFrame, frame: found.frame, score: found.score,
          errorMs: (found.frame - clockFrame) / 44.1,
          peak: m.tap.reduce((a, v) => Math.max(a, Math.abs(v)), 0)};
}

module.exports = {forceRate, TAP_OUTPUT, readWavMono, soundMoment};
