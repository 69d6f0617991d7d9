// The page's side of the browser build, linked into vorlakine.js: the show's millisecond
// clock, the canvas, the sound output and the reports to the page. The page (index.html)
// hands in its canvas, an audio context it opened on the visitor's click and the handlers
// of the page's states through the Module object.
mergeInto(LibraryManager.library, {
  $VK: {
    t0: 0,
    image: null,
    context2d: null,
    processor: null,
    // Milliseconds on performance.now()'s clock since the program started.
    now: function() {
      if (VK.t0 === 0) VK.t0 = performance.now();
      return performance.now() - VK.t0;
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
      return perf - VK.t0;
    },
  },

  vk_web_ticks__deps: ['$VK'],
  vk_web_ticks: function() {
    return Math.floor(VK.now()) >>> 0;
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

  // 1 when the page's audio context runs at `rate` and a processor pulling runs of
  // `runFrames` is made (not yet connected), else 0 and the show runs silent.
  vk_web_audio_open__deps: ['$VK'],
  vk_web_audio_open: function(rate, runFrames) {
    var ctx = Module['vkAudioContext'];
    if (!ctx || ctx.state !== 'running' || ctx.sampleRate !== rate || !ctx.createScriptProcessor) return 0;
    // 2048 frames (8 runs, 46 ms) a buffer: the processor runs on the page's own thread, between
    // animation frames, and smaller buffers underrun whenever a frame takes long.
    var bufferFrames = 2048;
    var processor;
    try {
      processor = ctx.createScriptProcessor(bufferFrames, 0, 2);
    } catch (e) {
      return 0;
    }
    processor.onaudioprocess = function(event) {
      var out = event.outputBuffer;
      var left = out.getChannelData(0), right = out.getChannelData(1);
      var heard = VK.heardAt(ctx, event.playbackTime);
      for (var off = 0; off < out.length; off += runFrames) {
        var p = _vk_audio_mix_run(heard + off * 1000 / rate) >> 1;
        var s = HEAP16;  // read after the call: the heap may have grown
        for (var i = 0; i < runFrames; ++i) {
          left[off + i] = s[p + 2 * i] / 32768;
          right[off + i] = s[p + 2 * i + 1] / 32768;
        }
      }
    };
    VK.processor = processor;
    return 1;
  },

  vk_web_audio_start__deps: ['$VK'],
  vk_web_audio_start: function() {
    if (VK.processor) VK.processor.connect(Module['vkAudioContext'].destination);
  },

  vk_web_audio_stop__deps: ['$VK'],
  vk_web_audio_stop: function() {
    if (VK.processor) {
      VK.processor.onaudioprocess = null;
      VK.processor.disconnect();
      VK.processor = null;
    }
    var ctx = Module['vkAudioContext'];
    if (ctx && ctx.close) ctx.close();
  },

  vk_web_status: function(position, scene, frames, audible) {
    if (Module['vkStatus']) Module['vkStatus'](position, scene, frames, audible !== 0);
  },

  vk_web_ended: function(escaped) {
    if (Module['vkEnded']) Module['vkEnded'](escaped !== 0);
  },

  vk_web_failed: function(message) {
    if (Module['vkFailed']) Module['vkFailed'](UTF8ToString(message));
  },
});
