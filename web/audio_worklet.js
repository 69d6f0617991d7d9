// The page's sound output, run on the browser's audio thread: a ring of frames, each written
// for the context frame at which it is to be heard. The page (library_vorlakine.js, on the
// page's own thread) mixes the music ahead of time and sends it here in runs, each with its
// context frame; this processor only copies the ring out as the context's frames come due.
// A frame that arrives after its time is dropped and a frame with nothing written is silent,
// so what is heard never drifts from the times the music clock was told.
'use strict';

// Two seconds at the context's rate: more than the page ever writes ahead.
const RING_FRAMES = Math.ceil(2 * sampleRate);
// Every this many render quanta the page hears how far the output has got and fills up.
const REPORT_QUANTA = 4;

class VorlakineOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.samples = new Float32Array(RING_FRAMES * 2);  // left, right, left, right...
    this.frameOf = new Float64Array(RING_FRAMES).fill(-1);  // the context frame each slot holds
    this.stopped = false;
    this.quanta = 0;
    // Since the last report: frames played, frames with nothing to play after the first run,
    // frames dropped as late (and of those, the ones before any was played: the start of the
    // first note lost), and the loudest sample.
    this.played = 0;
    this.gaps = 0;
    this.late = 0;
    this.lateFirst = 0;
    this.peak = 0;
    this.started = false;
    this.nextStart = 0;  // the frame after the quantum before
    this.port.onmessage = (event) => {
      const m = event.data;
      if (m.stop) {
        this.stopped = true;
        return;
      }
      // Fast-forward let go: what was queued while fast is not to be heard.
      if (m.drop) this.frameOf.fill(-1);
      if (!m.runs) return;
      for (const run of m.runs) this.write(run.frame, run.data);
    };
  }

  // 16-bit stereo frames for context frames from..from+n-1.
  write(from, data) {
    const n = data.length >> 1;
    for (let i = 0; i < n; ++i) {
      const frame = from + i;
      if (frame < Math.max(currentFrame, this.nextStart)) {
        ++this.late;
        if (!this.started) ++this.lateFirst;
        continue;
      }
      const slot = frame % RING_FRAMES;
      this.frameOf[slot] = frame;
      this.samples[2 * slot] = data[2 * i] / 32768;
      this.samples[2 * slot + 1] = data[2 * i + 1] / 32768;
    }
  }

  process(inputs, outputs) {
    if (this.stopped) return false;
    const out = outputs[0];
    const left = out[0];
    const right = out[1] || out[0];
    // The quantum's first frame. Chromium's currentFrame now and then still holds the quantum
    // before's (the call after it then jumps two quanta ahead): taken as it stands, that
    // quantum would find its frames already played and come out silent. A quantum never
    // starts before the end of the one before.
    const start = Math.max(currentFrame, this.nextStart);
    this.nextStart = start + left.length;
    for (let i = 0; i < left.length; ++i) {
      const frame = start + i;
      const slot = frame % RING_FRAMES;
      if (this.frameOf[slot] === frame) {
        const l = this.samples[2 * slot];
        const r = this.samples[2 * slot + 1];
        left[i] = l;
        right[i] = r;
        this.frameOf[slot] = -1;
        ++this.played;
        this.started = true;
        const a = Math.max(Math.abs(l), Math.abs(r));
        if (a > this.peak) this.peak = a;
      } else {
        left[i] = 0;
        right[i] = 0;
        if (this.started) ++this.gaps;
      }
    }
    if (++this.quanta >= REPORT_QUANTA) {
      this.port.postMessage({played: this.played, gaps: this.gaps, late: this.late, lateFirst: this.lateFirst,
                             peak: this.peak});
      this.quanta = 0;
      this.played = 0;
      this.gaps = 0;
      this.late = 0;
      this.lateFirst = 0;
      this.peak = 0;
    }
    return true;
  }
}

registerProcessor('vorlakine-output', VorlakineOutput);
