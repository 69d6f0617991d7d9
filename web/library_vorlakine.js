// The page's side of the browser build, linked into vorlakine.js: the show's millisecond
// clock, the canvas, the sound output and the reports to the page. The page (index.html)
// hands in its canvas, an audio context it opened on the visitor's gesture (with the audio
// worklet of web/audio_worklet.js added) and the handlers of the page's states through the
// Module object.
mergeInto(LibraryManager.library, {
  $VK: {
    t0: null,
    // The show's clock stands still while the audio context does (the music clock is the
    // only clock): from pausedAt on, and by pausedTotal ms for the pauses before.
    pausedAt: null,
    pausedTotal: 0,
    image: null,
    context2d: null,
    audio: null,
    // After the sound fell behind, the show's clock stands at this reading until it has
    // caught up: it never goes back.
    floor: null,
    fillsOnHide: false,  // the page's visibility is followed (once for all runs)
    // Milliseconds of the show's clock: performance.now()'s, less the pauses.
    now: function() {
      var p = VK.pausedAt !== null ? VK.pausedAt : performance.now();
      if (VK.t0 === null) VK.t0 = p;
      var t = p - VK.t0 - VK.pausedTotal;
      if (VK.floor !== null) {
        if (t < VK.floor) return VK.floor;
        VK.floor = null;
      }
      return t;
    },
    // The sound is `d` ms later (d > 0) or earlier than the show's clock has it: the clock
    // waits for it, or goes ahead to it.
    shift: function(d) {
      var before = VK.now();
      VK.pausedTotal += d;
      if (d > 0) VK.floor = before;
    },
    pause: function() {
      if (VK.pausedAt === null) VK.pausedAt = performance.now();
    },
    unpause: function() {
      if (VK.pausedAt === null) return;
      VK.pausedTotal += performance.now() - VK.pausedAt;
      VK.pausedAt = null;
    },
    // The show's clock reading at which audio-context time `t` is heard.
    heardAt: function(ctx, t) {
      var ts = ctx.getOutputTimestamp ? ctx.getOutputTimestamp() : null;
      var perf;
      if (ts && ts.performanceTime > 0) {
        perf = ts.performanceTime + (t - ts.contextTime) * 1000;
      } else {
        perf = performance.now() + (t - ctx.currentTime + (ctx.outputLatency || ctx.baseLatency || 0)) * 1000;
      }
      VK.now();
      return perf - VK.t0 - VK.pausedTotal;
    },
    // Mixes runs until the worklet's ring holds `lead` seconds beyond the context's current
    // frame, each run stamped with the time its first mixer frame will be heard, and sends
    // them over. A page that fell behind (a long frame, a hidden tab) starts writing afresh a
    // little ahead: the frames missed were silence, and the music waited, as on a desktop.
    // While fast-forward is held, little is queued and each run counts as heard at once: the
    // rows shown keep up with the steps, which move the music on between runs.
    fill: function() {
      var a = VK.audio;
      if (!a || a.ctx.state !== 'running') return;
      if (!VK.followClock(a)) return;
      var rate = a.rate;
      var now = Math.ceil(a.ctx.currentTime * rate);
      var lead = (a.fast ? VK.FAST_LEAD : document.hidden ? 1.0 : 0.25) * rate;
      if (a.next < now + a.runFrames) {
        // Counted after the first: the frames between are silence, and the page says why.
        if (a.outFrames) a.stats.restarts++;
        a.next = now + Math.round((a.outFrames ? 0.04 : VK.FIRST_MARGIN) * rate);
      }
      var runs = [];
      var transfer = [];
      while (a.next < now + lead) {
        // The context frame at which this run's first mixer frame comes out: `next` holds
        // output frame outFrames, and the resampler delays its input by `delay` mixer frames.
        var outAt = (a.inFrames + a.delay) * rate / a.mixRate;
        var heard = a.fast ? VK.now() : VK.heardAt(a.ctx, (a.next + outAt - a.outFrames) / rate);
        var n = _vk_audio_render_run(heard);
        var p = _vk_audio_output() >> 1;
        var data = HEAP16.slice(p, p + 2 * n);  // read after the call: the heap may have grown
        runs.push({frame: a.next, data: data});
        transfer.push(data.buffer);
        a.inFrames += a.runFrames;
        a.outFrames += n;
        a.next += n;
      }
      if (runs.length) a.node.port.postMessage({runs: runs}, transfer);
    },
    // Seconds queued while fast-forward is held: a little more than the margin a page that
    // fell behind starts with, so that the queue does not run dry between two fills.
    FAST_LEAD: 0.06,
    // How far ahead the first run is written: the worklet's first message can take a while
    // to reach the audio thread of a busy machine, and a run that arrives after its time is
    // dropped (the stamps follow wherever it is put).
    FIRST_MARGIN: 0.15,
    // Below this (ms) a change in how far the context's output lags the page's clock is the
    // timestamps' own jitter; above it the output stalled or caught up.
    STALL_MS: 10,
    // The show's clock goes with the context's: while it runs, how far the show's clock is
    // ahead of the context's time is kept (a stall of the output holds the clock); when the
    // context runs again after a pause, the show goes on from where that puts it (the pause
    // lasts as long as the context stood still, not as long as the page took to hear of it),
    // once the context tells where its output is.
    // False while that is not known yet: nothing is mixed until then.
    followClock: function(a) {
      var ts = a.ctx.getOutputTimestamp ? a.ctx.getOutputTimestamp() : null;
      var valid = ts && ts.performanceTime > 0 && ts.contextTime > a.stoppedAt;
      if (VK.pausedAt === null) {
        if (!valid) return true;
        var ahead = ts.performanceTime - ts.contextTime * 1000 - VK.t0 - VK.pausedTotal;
        if (a.showAhead === null) {
          a.showAhead = ahead;
        } else if (Math.abs(ahead - a.showAhead) > VK.STALL_MS) {
          // The output stalled (or caught up): what was stamped before is heard that much
          // later (or earlier) than its stamps, and the show's clock follows the sound.
          VK.shift(ahead - a.showAhead);
          a.stats.shifts++;
          a.stats.shifted += ahead - a.showAhead;
        }
        return true;
      }
      if (!a.resuming) return false;
      if (!valid && a.showAhead !== null && performance.now() - a.resuming < 1000) return false;
      var now = performance.now();
      var frozen = VK.pausedAt - VK.t0 - VK.pausedTotal;
      var total = now - VK.t0 - frozen;  // the plain pause, from the page's view
      if (valid && a.showAhead !== null)
        total = Math.min(total, ts.performanceTime - ts.contextTime * 1000 - VK.t0 - a.showAhead);
      VK.pausedTotal = total;
      VK.pausedAt = null;
      a.resuming = 0;
      return true;
    },
    // The context stopped (suspended or interrupted: the browser's doing, or a script's): the
    // show pauses at once and the context is asked to go on; if it cannot without a gesture,
    // the page offers one (Module.vkAudioState(false)) and calls Module.vkResumeAudio in it.
    followState: function() {
      var a = VK.audio;
      if (!a || a.stopped) return;
      var state = a.ctx.state;
      if (state === 'running') {
        if (VK.pausedAt !== null && !a.resuming) a.resuming = performance.now();
        if (a.waiting) {
          a.waiting = false;
          if (Module['vkAudioState']) Module['vkAudioState'](true);
        }
        VK.fill();
        return;
      }
      if (state === 'closed') return;
      if (VK.pausedAt === null) a.stoppedAt = a.ctx.currentTime;
      a.resuming = 0;
      VK.pause();
      a.ctx.resume().then(function() {}, function() {});
      setTimeout(function() {
        if (!a.stopped && a.ctx.state !== 'running' && !a.waiting) {
          a.waiting = true;
          if (Module['vkAudioState']) Module['vkAudioState'](false);
        }
      }, 500);
    },
  },

  vk_web_ticks__deps: ['$VK'],
  vk_web_ticks: function() {
    return Math.floor(VK.now()) >>> 0;
  },

  vk_web_paused__deps: ['$VK'],
  vk_web_paused: function() {
    return VK.pausedAt !== null ? 1 : 0;
  },

  vk_web_present__deps: ['$VK'],
  vk_web_present: function(rgba, width, height) {
    var canvas = Module['vkCanvas'];
    if (!canvas) return;
    if (!VK.context2d) {
      VK.context2d = canvas.getContext('2d', {alpha: false});
      VK.image = VK.context2d.createImageData(width, height);
    }
    VK.image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    VK.context2d.putImageData(VK.image, 0, 0);
  },

  // The context's rate when the page's audio context runs with the output worklet loaded and
  // a node for it is made (not yet connected), else 0 and the show runs silent.
  vk_web_audio_open__deps: ['$VK'],
  vk_web_audio_open: function(runFrames, mixRate) {
    // For the page: the show's clock, and the context's going on after the viewer's gesture.
    Module['vkShowClock'] = VK.now;
    // For the browser test: the seconds of sound sent to the output beyond the context's time.
    Module['vkQueuedSeconds'] = function() {
      var a = VK.audio;
      return a ? Math.max(0, a.next / a.rate - a.ctx.currentTime) : 0;
    };
    Module['vkResumeAudio'] = function() {
      var a = VK.audio;
      if (!a || a.stopped) return Promise.resolve();
      return a.ctx.resume().then(VK.followState, function() {});
    };
    var ctx = Module['vkAudioContext'];
    var why = '';
    if (!ctx) why = 'this browser has no Web Audio';
    else if (ctx.state !== 'running') why = 'the browser did not start the sound';
    else if (ctx.vkWorkletError) why = 'the sound output did not load (' + ctx.vkWorkletError + ')';
    else if (!ctx.vkWorkletReady || typeof AudioWorkletNode === 'undefined')
      why = 'this browser cannot run the sound output here (audio worklets need https or localhost)';
    var node = null;
    if (!why) {
      try {
        node = new AudioWorkletNode(ctx, 'vorlakine-output',
                                    {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
      } catch (e) {
        why = 'the sound output could not be made (' + e.message + ')';
      }
    }
    if (why) {
      if (ctx && ctx.close && ctx.state !== 'closed') ctx.close();
      if (Module['vkSilent']) Module['vkSilent'](why);
      return 0;
    }
    var a = VK.audio = {ctx: ctx, node: node, rate: ctx.sampleRate, runFrames: runFrames, mixRate: mixRate, next: 0, inFrames: 0, outFrames: 0,
                        delay: 0, stopped: false, waiting: false, showAhead: null, stoppedAt: -1,
                        resuming: 0, fast: false,
                        stats: {played: 0, gaps: 0, late: 0, lateFirst: 0, peak: 0, shifts: 0, shifted: 0,
                                restarts: 0}};
    node.port.onmessage = function(event) {
      var m = event.data;
      a.stats.played += m.played;
      a.stats.gaps += m.gaps;
      a.stats.late += m.late;
      a.stats.lateFirst += m.lateFirst;
      a.stats.peak = Math.max(a.stats.peak, m.peak);
      if (a.node === node) VK.fill();
    };
    ctx.onstatechange = VK.followState;
    // A page being hidden may have its main thread held back at once: the longer lead of a
    // hidden page is written as it goes, not at the next report of the output.
    if (!VK.fillsOnHide) {
      VK.fillsOnHide = true;
      document.addEventListener('visibilitychange', function() { VK.fill(); });
    }
    return ctx.sampleRate;
  },

  vk_web_audio_start__deps: ['$VK'],
  vk_web_audio_start: function() {
    var a = VK.audio;
    if (!a) return;
    a.delay = _vk_audio_delay_frames();
    a.node.connect(a.ctx.destination);
    VK.fill();
  },

  // Fast-forward held (1) or let go (0). Let go, what was queued while fast is dropped and
  // the queue starts afresh: the music goes on from where the steps left it.
  vk_web_audio_fast__deps: ['$VK'],
  vk_web_audio_fast: function(held) {
    var a = VK.audio;
    if (!a) return;
    a.fast = held !== 0;
    if (a.fast) return;
    a.node.port.postMessage({drop: true});
    a.next = 0;
    VK.fill();
  },

  vk_web_audio_stop__deps: ['$VK'],
  vk_web_audio_stop: function() {
    var a = VK.audio;
    if (!a) return;
    a.stopped = true;
    a.node.port.postMessage({stop: true});
    a.node.port.onmessage = null;
    a.node.disconnect();
    a.ctx.onstatechange = null;
    if (a.ctx.state !== 'closed') a.ctx.close();
    VK.audio = null;
    VK.unpause();
  },

  vk_web_status__deps: ['$VK'],
  vk_web_status: function(position, scene, frames, audible) {
    if (!Module['vkStatus']) return;
    var a = VK.audio;
    Module['vkStatus'](position, scene, frames, audible !== 0,
                       a ? {rate: a.rate, state: a.ctx.state, played: a.stats.played, gaps: a.stats.gaps,
                            late: a.stats.late, lateFirst: a.stats.lateFirst, peak: a.stats.peak, shifts: a.stats.shifts,
                            shifted: a.stats.shifted, restarts: a.stats.restarts} : null);
  },

  vk_web_ended: function(escaped) {
    if (Module['vkEnded']) Module['vkEnded'](escaped !== 0);
  },

  // A picture the page drew itself (web/page_pictures.cpp), with the CRC-32 of its RGBA
  // pixels: for the browser test's comparison with the generator's files.
  vk_web_picture_made: function(name, crc) {
    if (!Module['vkMadePictures']) Module['vkMadePictures'] = {};
    Module['vkMadePictures'][UTF8ToString(name)] = crc >>> 0;
  },

  // The program has its pictures and data: the page may start a run (_vk_web_start).
  vk_web_ready: function() {
    if (Module['vkReady']) Module['vkReady']();
  },

  vk_web_failed: function(message) {
    if (Module['vkFailed']) Module['vkFailed'](UTF8ToString(message));
  },
});
