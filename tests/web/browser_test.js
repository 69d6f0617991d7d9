// The page in a real browser: serves the site folder on 127.0.0.1 and opens it in headless
// Chromium as viewers would.
// - The show: clicks start, and fast-forwards (space held) to moments in several scenes. At
//   each it takes a screenshot of the canvas and reads the song position the page reports;
//   the screenshot must look like the native capture's still of that position (mean colour
//   within a tolerance, and nearer to it than to any other moment's still), the moments must
//   span at least three scenes, Escape must end the show on its own last screen with only
//   "watch again" left, which plays it afresh. F toggles full screen. After space is let go
//   the rows shown run ahead of normal play by one step at most; the pointer hides with the
//   footer, whose text is readable over white; Enter and Space press a focused control; the
//   pictures the page draws have the generator's pixels; the first visit stays within 500 KB.
// - The sound at 44,100, 48,000, 22,050, 32,000 and 96,000 Hz (the audio context's rate
//   forced): what the page plays, tapped after its output, must be the native capture's
//   music, and heard when the music clock says (within a frame). A suspended context pauses the show until the viewer's
//   tap; space let go while the window has lost the focus stops fast-forward; nothing of the
//   first note arrives too late to be played.
// - A phone (390 x 844 and 844 x 390, touch): a tap starts, a held touch fast-forwards, the
//   on-screen control ends.
// - Loading: a missing vorlakine.data gives a message and a focused retry that works, with
//   no progress bar or start keys meanwhile and a bar that never goes back after it; on a
//   throttled network the progress bar moves; the bytes over the wire, compressed, and a
//   second visit answered "not modified". Over plain http from another address the start
//   button says there will be no sound.
// - Screenshots at several window sizes and device scale factors (a laptop's 1366 x 681, a
//   phone at 3): the picture's scale, every pixel equally wide where it is whole, and no seam
//   at the picture's top or foot.
// And the console must stay free of errors, and the whole folder under 3 MB.
//   node browser_test.js --site DIR --capture PROGRAM --data DIR --out DIR [--only WORD]
// PROGRAM is a native vorlakine-capture; DIR of --data the data/ it reads. Exits 0 on success.
// Chromium is driven by chromium.js; the sound is looked at by sound_check.js; the loading
// and window-size parts are in loading_parts.js and screens_part.js.
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve} = require('../../web/serve.js');
const {Browser, openTab, treeCpuSeconds, sleep, PLAIN_HOST} = require('./chromium.js');
const {forceRate, TAP_OUTPUT, readWavMono, soundMoment} = require('./sound_check.js');
const {missingData, slowLoading, MAX_FIRST_VISIT_BYTES} = require('./loading_parts.js');
const {screens, distance} = require('./screens_part.js');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const a of ['site', 'capture', 'data', 'out']) {
  if (!args[a]) {
    console.error('usage: node browser_test.js --site DIR --capture PROGRAM --data DIR --out DIR');
    process.exit(2);
  }
}
fs.mkdirSync(args.out, {recursive: true});

// Moments to look at: the first frame at or after each position, one per scene. Space is held
// until `skip_to` and the rest is played, so that each scene from its first frame (`from`)
// runs at the same pace as in the capture: the painting and the object count time from
// their start. Space is let go two orders, 128 rows, before the scene (the rows shown stop
// within a step, two rows or so, of the release; the margin is for key events that arrive
// late against a busy page), and the rest plays at its own pace.
const MOMENTS = [
  {skip_to: 0, from: 0, position: 40, scene: 'towers'},
  {skip_to: 300, from: 500, position: 560, scene: 'tiles'},
  {skip_to: 500, from: 700, position: 716, scene: 'painting'},
  {skip_to: 800, from: 1000, position: 1016, scene: 'object'},
];
// The scene table as the native program prints it: the page reports a scene by its row.
const SCENE_NAMES = execFileSync(path.join(path.dirname(args.capture), 'vorlakine'), ['--list-scenes'],
                                 {encoding: 'utf8'}).trim().split('\n').map((line) => line.split(' ')[0]);
// Mean colour distance (RGB, each 0..1) allowed between a canvas snapshot and the stills of its
// position. A row lasts about seven frames and the capture's still is the row's first, while
// the snapshot may be any of them: it is compared with the nearer of the stills of its row
// and of the next, and the old-film pass, which moves every frame, is what is left over.
const TOLERANCE = 0.06;

const failures = [];
const fail = (msg) => {
  failures.push(msg);
  console.log('FAIL: ' + msg);
};

function meanColour(file) {
  const out = execFileSync('convert', [file, '-filter', 'box', '-resize', '320x240!', '-format',
                                        '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]', 'info:']).toString();
  return out.trim().split(/\s+/).map(Number);
}

// Rates the page's sound is checked at, the context's rate forced; 44,100 Hz (the mixer's own,
// passed through untouched) is the reference the others are held to.
const RATES = [44100, 48000, 22050, 32000, 96000];
// How far, in ms, the sound heard may be from where the music clock says it is: one frame,
// for the middle of a few readings. A single reading may be off by one more audio callback
// (256 frames, 11.6 ms at 22,050 Hz): the tap and the context's time are read between
// callbacks, each updated by its own. On a loaded machine the audio device itself can stall:
// the runs mixed before were stamped for the times before, so for up to the page's lead
// (a quarter of a second) the sound lags; one such reading in five is let pass, reported.
const SYNC_MS = 1000 / 60;
const READING_MS = 2 * SYNC_MS;
const STALL_MS = 250;
const MAX_SITE_BYTES = 3 * 1024 * 1024;
// Mixer frames one fast-forward step moves the music on (a quarter of a second): after space
// is let go, the rows shown may run ahead of normal play by no more than that.
const FAST_STEP_FRAMES = 44100 / 4;
// The pictures the page draws itself instead of downloading them.
const PAGE_PICTURES = ['circle32.png', 'circle34.png', 'heart.png', 'noise.png', 'whitenoise.png'];

// CRC-32 (zlib's) of a buffer: what the page reports for the pixels of each picture it drew.
const CRC_TABLE = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}
// The 8-bit RGBA pixels of a PNG file, rows packed.
const rgbaOf = (file) => execFileSync('convert', [file, '-depth', '8', 'rgba:-'], {maxBuffer: 1 << 24});

// WCAG's contrast ratio of two sRGB colours ([r, g, b], 0..255).
function contrast(a, b) {
  const lum = (c) => c.map((v) => v / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
                     .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// Runs one part of the test; a failure there is reported and the next part runs. With
// --only WORD, only the parts whose names hold WORD (and no comparison with the stills).
async function part(name, fn) {
  if (args.only && !name.includes(args.only)) return;
  const t0 = Date.now();
  try {
    await fn();
  } catch (e) {
    fail(`${name}: ${e.message}`);
  }
  console.log(`-- ${name}: ${((Date.now() - t0) / 1000).toFixed(1)} s`);
}

async function main() {
  const server = await new Promise((resolve) => serve(args.site, 0, resolve, {record: true}));
  const browser = new Browser();
  const consoleErrors = [];
  const deadline = setTimeout(() => {
    fail('the test took over 8 minutes');
    browser.close();
    process.exit(1);
  }, 480000);
  const out = (name) => path.join(args.out, name);
  const shots = [];
  let quietShot = null;
  try {
    // The folder's size, as it lies on the host.
    const siteBytes = fs.readdirSync(args.site).reduce((n, f) => n + fs.statSync(path.join(args.site, f)).size, 0);
    console.log(`the folder: ${siteBytes} bytes`);
    if (siteBytes >= MAX_SITE_BYTES) fail(`the folder is ${siteBytes} bytes, over 3 MB`);

    await part('the show', async () => {
      const tab = await openTab(browser, consoleErrors);
      const {page, evaluate, status, key, press, waitFor} = tab;
      const playing = await tab.start(server.url, null, out('web-start-page.png'));
      const title = await evaluate('document.title');
      if (!/^Vorlakine\b/.test(title)) fail(`page title is "${title}"`);
      console.log(`sound: ${playing.audible ? 'Web Audio' : 'silent device'}`);
      if (!playing.audible) fail('the page plays without sound');
      // The bytes of a first visit, as sent (compressed where the server compresses).
      console.log(`first visit: ${tab.network.bytes} bytes over the wire (${server.sent} bytes of bodies), ` +
                  tab.network.requests.map((r) => `${path.basename(r.url) || 'index.html'} ${r.status}` +
                                                  `${r.encoding ? ' ' + r.encoding : ''}`).join(', '));
      if (!tab.network.requests.some((r) => r.url.endsWith('.wasm') && r.encoding === 'gzip'))
        fail('the .wasm came uncompressed');
      if (tab.network.bytes > MAX_FIRST_VISIT_BYTES) fail(`the first visit took ${tab.network.bytes} bytes`);
      if (tab.network.requests.some((r) => PAGE_PICTURES.some((p) => r.url.endsWith(p))))
        fail('the page downloaded a picture it makes itself');

      // The pictures the page drew: the same pixels as the generator's files.
      const made = await evaluate('Module.vkMadePictures || {}');
      for (const name of PAGE_PICTURES) {
        const want = crc32(rgbaOf(path.join(args.data, name)));
        console.log(`made in the page: ${name} CRC-32 ${(made[name] ?? 0).toString(16)}, the generator's ${want.toString(16)}`);
        if (made[name] !== want) fail(`${name}: the page's pixels are not the generator's`);
      }

      // Frames per second and CPU use at normal speed, over a few seconds of the first scene.
      const f0 = await status();
      const c0 = treeCpuSeconds(browser.proc.pid);
      const m0 = Date.now();
      await sleep(4000);
      const f1 = await status();
      const c1 = treeCpuSeconds(browser.proc.pid);
      const seconds = (Date.now() - m0) / 1000;
      console.log(`measured: ${((f1.frames - f0.frames) / seconds).toFixed(1)} frames/s, ` +
                  `Chromium CPU ${(100 * (c1 - c0) / seconds).toFixed(0)} % of one core ` +
                  `(${os.cpus().length} cores), positions ${f0.position} -> ${f1.position}`);
      if (f1.position <= f0.position) fail('the song position did not move in 4 s');
      const bar = await tab.box('#bar');
      if (bar) fail('the key footer is still shown after 4 s of the show');
      // The pointer hides with the footer, and a movement brings it back.
      const pointer = 'getComputedStyle(document.getElementById("screen")).cursor';
      const hidden = await evaluate(pointer);
      await page('Input.dispatchMouseEvent', {type: 'mouseMoved', x: 200, y: 200});
      const moved = await evaluate(pointer);
      console.log(`pointer over the picture: "${hidden}" after 4 s, "${moved}" after a movement`);
      if (hidden !== 'none') fail(`the pointer is still shown after 4 s of the show ("${hidden}")`);
      if (moved === 'none') fail('the pointer stays hidden after a movement');

      // The footer's text over the brightest frame there can be (white under it).
      const colours = await evaluate(`(() => {
        const rgba = (c) => c.match(/[\\d.]+/g).map(Number);
        const bar = document.getElementById('bar');
        return {bg: rgba(getComputedStyle(bar).backgroundColor),
                text: [bar, ...bar.querySelectorAll('kbd, button')].map((e) => rgba(getComputedStyle(e).color))};
      })()`);
      const alpha = colours.bg[3] ?? 1;
      const backdrop = colours.bg.slice(0, 3).map((v) => v * alpha + 255 * (1 - alpha));
      const worst = Math.min(...colours.text.map((c) => contrast(c.slice(0, 3), backdrop)));
      console.log(`footer text over a white frame: contrast ${worst.toFixed(1)}:1 at least`);
      if (worst < 4.5) fail(`the footer's text stands at ${worst.toFixed(1)}:1 over a white frame`);

      // Full screen, by its key, there and back.
      await press('F');
      await waitFor('full screen', (s) => s.fullscreen, 3000);
      const full = await evaluate('[window.innerWidth, window.innerHeight, document.getElementById("screen").getBoundingClientRect().width]');
      console.log(`full screen: window ${full[0]} x ${full[1]}, picture ${full[2]} px wide`);
      await press('F');
      await waitFor('full screen left', (s) => !s.fullscreen, 3000);
      // Enter on the focused "Full screen" presses it, and fast-forward is not touched.
      await evaluate(`(() => { window.vkFastCalls = 0; const fast = Module._vk_web_fast;
        Module._vk_web_fast = (held) => { if (held) ++window.vkFastCalls; return fast(held); };
        document.getElementById('full').focus(); })()`);
      await press('Enter');
      await waitFor('full screen by Enter on its button', (s) => s.fullscreen, 3000);
      await press('Enter');
      await waitFor('full screen left by Enter on its button', (s) => !s.fullscreen, 3000);
      await tab.key('keyDown', 'Space');
      await tab.key('keyUp', 'Space');
      await waitFor('full screen by Space on its button', (s) => s.fullscreen, 3000);
      await press('F');
      await waitFor('full screen left', (s) => !s.fullscreen, 3000);
      if (await evaluate('window.vkFastCalls') !== 0) fail('keys on the focused "Full screen" fast-forwarded');
      await evaluate('document.activeElement.blur()');

      const canvasClip = await evaluate('(() => { const r = document.getElementById("screen").getBoundingClientRect(); ' +
                                        'return {x: r.x, y: r.y, width: r.width, height: r.height}; })()');
      for (const m of MOMENTS) {
        let s = await status();
        if (s.position < m.skip_to) {
          await key('keyDown', 'Space');
          s = await waitFor(`fast-forward to ${m.skip_to}`, (x) => x.position >= m.skip_to, 60000);
          await key('keyUp', 'Space');
          const released = await status();
          const releasedAt = Date.now();
          await sleep(700);
          s = await status();
          const wall = (Date.now() - releasedAt) / 1000;
          // The rows shown after the release ahead of where normal play from the release
          // would be: those that began past the released row's first frame plus the time.
          const rows = await evaluate(`(() => { const r = [];
            for (let p = ${released.position}; p <= ${s.position}; ++p) { const f = Module._vk_web_row_frame(p); if (f >= 0) r.push(f); }
            return r; })()`);
          const normal = rows[0] + wall * 44100;
          const ahead = rows.filter((f) => f > normal).length;
          const excess = rows[rows.length - 1] - normal;
          // The released row was heard from some moment within it: a row's length of slack.
          const slack = rows.length > 1 ? rows[1] - rows[0] : 0;
          console.log(`fast-forward to ${m.skip_to}: let go at ${released.position}, at ${s.position} ${wall.toFixed(2)} s later; ` +
                      `${ahead} rows shown ahead of normal play, the music ${(excess / 44100).toFixed(2)} s ahead of it`);
          if (excess > FAST_STEP_FRAMES + slack)
            fail(`fast-forward went on after space was let go: ${ahead} rows, ${(excess / 44100).toFixed(2)} s of music ahead`);
          if (s.position >= m.from) fail(`fast-forward to ${m.skip_to} went on to ${s.position}, into the ${m.scene}`);
        }
        await waitFor(`position ${m.position}`, (x) => x.position >= m.position, 60000);
        const snap = await tab.snapshot();
        const at = snap.status.position;
        const file = out(`web-${m.scene}-${at}.png`);
        fs.writeFileSync(file, snap.png);
        // And the page as a visitor sees it (the canvas enlarged), a moment later.
        const pageFile = await tab.screenshot(out(`web-${m.scene}-${at}-page.png`), canvasClip);
        shots.push({...m, file, from: at, to: at, reported: SCENE_NAMES[snap.status.scene]});
        console.log(`canvas at position ${at} (scene ${SCENE_NAMES[snap.status.scene]}): ${file}; page: ${pageFile}`);
      }

      // Escape ends it: the show's own last frame stays, nothing is painted over it, and the
      // controls give way to "watch again".
      const before = await tab.snapshot();
      await press('Escape');
      await waitFor('the end after Escape', (x) => x.state === 'ended', 5000);
      await sleep(300);
      const after = await tab.snapshot();
      fs.writeFileSync(out('web-ended.png'), after.png);
      await tab.screenshot(out('web-ended-page.png'));
      const endDistance = distance(meanColour(out('web-ended.png')), (fs.writeFileSync(out('web-before-end.png'), before.png),
                                                                     meanColour(out('web-before-end.png'))));
      console.log(`ended: canvas ${endDistance.toFixed(3)} from the frame before Escape (${out('web-ended.png')})`);
      if (endDistance > TOLERANCE) fail('something was painted over the show at its end');
      if (await tab.box('#bar')) fail('the key footer is still there after the end');
      if (!(await tab.box('#again'))) fail('no "watch again" after the end');
      await tab.click('#again');
      const second = await waitFor('the second run', (x) => x.state === 'playing' && x.runs === 2, 20000);
      await sleep(1500);
      const s2 = await status();
      console.log(`watch again: playing from position ${second.position}, ${s2.position} 1.5 s later, ` +
                  `${s2.audible ? 'with sound' : 'silent'}`);
      if (second.position > 100 || s2.position <= second.position) fail('"watch again" did not play the show from its start');
      if (!s2.audible) fail('"watch again" plays without sound');
      // Space on the focused "End" presses it: the show ends, nothing fast-forwards.
      await evaluate('window.vkFastCalls = 0; document.getElementById("end").focus()');
      await key('keyDown', 'Space');
      await key('keyUp', 'Space');
      await waitFor('the end of the second run by Space on "End"', (x) => x.state === 'ended', 5000);
      if (await evaluate('window.vkFastCalls') !== 0) fail('Space on the focused "End" fast-forwarded');
      await tab.close();
    });

    // Without Web Audio: the silent device must carry the show on at real time, frame for
    // frame as with sound. The towers are compared where no key was pressed yet.
    await part('without Web Audio', async () => {
      const quiet = await openTab(browser, consoleErrors, {silent: true});
      const quietStart = await quiet.start(server.url);
      if (quietStart.audible) fail('the page without Web Audio reports sound');
      await quiet.waitFor('the silent show reaching 24', (x) => x.position >= 24, 20000);
      const qs = await quiet.snapshot();
      const quietFile = out(`web-silent-towers-${qs.status.position}.png`);
      fs.writeFileSync(quietFile, qs.png);
      console.log(`silent device: canvas at position ${qs.status.position}: ${quietFile}`);
      quietShot = {scene: 'towers', file: quietFile, from: qs.status.position, reported: SCENE_NAMES[qs.status.scene]};
      await quiet.close();
    });

    // Over plain http from another address the browser withholds the audio worklet: the start
    // button says there will be no sound, and the show plays silently, the notice saying why.
    await part('plain http from another host', async () => {
      const tab = await openTab(browser, consoleErrors);
      await tab.open(server.url.replace('127.0.0.1', PLAIN_HOST));
      if (await tab.evaluate('window.isSecureContext')) throw new Error(`${PLAIN_HOST} counts as a secure context`);
      await tab.waitFor('the files loaded', (s) => s.download === 1, 20000);
      const words = await tab.evaluate('document.getElementById("start").textContent');
      await tab.click('#start');
      const playing = await tab.waitFor('the show starting', (s) => s.state === 'playing', 20000);
      const notice = await tab.evaluate('document.getElementById("notice").textContent');
      console.log(`  start button "${words}"; ${playing.audible ? 'with sound' : 'silent'}; notice "${notice}"`);
      if (!/without sound/.test(words)) fail(`over plain http the start button says "${words}"`);
      if (playing.audible || !/without sound/.test(notice)) fail('over plain http the show does not say it plays silently');
      await tab.close();
    });

    // The native capture's stills of the positions the page showed, and its music.
    const refStem = out('native');
    const stills = [];
    for (const s of [...shots, ...(quietShot ? [quietShot] : [])]) stills.push('--still', String(s.from), '--still', String(s.from + 1));
    if (stills.length) {
      execFileSync(args.capture, ['--format', 'null', '--quiet', '--data', args.data, '--end',
                                  String(Math.max(...shots.map((x) => x.from), 24) + 2), ...stills, '-o', refStem]);
    }
    // Up to near the song's end: on a loaded machine the readings at 96,000 Hz, each a long
    // search, can reach position 600 and more.
    execFileSync(args.capture, ['--quiet', '--data', args.data, '--fps', '1', '--end', '1300', '-o', out('native-sound')]);
    const nativeMix = readWavMono(out('native-sound/audio.wav'));

    // The sound at each rate: it plays, it is the music, and it is heard when the clock says.
    for (const rate of RATES) {
      await part(`sound at ${rate} Hz`, async () => {
        const tab = await openTab(browser, consoleErrors, {init: [forceRate(rate), TAP_OUTPUT]});
        // Started by each of the keys the page offers (the click is the show part's).
        const startKey = {44100: null, 48000: 'Space', 22050: 'Enter'}[rate];
        const playing = await tab.start(server.url, startKey && (() => tab.press(startKey)));
        const audio = playing.audio;
        if (!playing.audible || !audio || audio.rate !== rate) throw new Error(`no sound at ${rate} Hz: ${JSON.stringify(playing)}`);
        await tab.waitFor('position 24', (s) => s.position >= 24, 20000);
        const moments = [];
        for (let i = 0; i < 5; ++i) {
          const m = await soundMoment(tab, nativeMix, rate);
          moments.push(m);
          console.log(`  at ${rate} Hz, position ${m.position} (row ${m.row} heard): sound ${m.errorMs.toFixed(1)} ms ` +
                      `from the clock, correlation ${m.score.toFixed(4)} with the native mix, peak ${m.peak.toFixed(3)}`);
          await sleep(600);
        }
        const s = await tab.status();
        console.log(`  at ${rate} Hz: ${s.audio.played} frames played, ${s.audio.gaps} missing, ${s.audio.late} late ` +
                    `(${s.audio.lateFirst} of them before the first was heard); ` +
                    `the clock followed ${s.audio.shifts} stalls of the output (${s.audio.shifted.toFixed(1)} ms in all); ` +
                    `the queue started afresh ${s.audio.restarts} times`);
        // Frames missing where the page neither started its queue afresh (it fell behind) nor
        // saw the output stall, and no run arrived too late: the output lost sound it had.
        if (s.audio.gaps > 0 && s.audio.restarts === 0 && s.audio.shifts === 0 && s.audio.late === 0)
          fail(`at ${rate} Hz ${s.audio.gaps} frames came out silent with nothing behind`);
        const errors = moments.map((m) => m.errorMs).sort((x, y) => x - y);
        const middle = errors[Math.floor(errors.length / 2)];
        const worst = Math.max(...errors.map(Math.abs));
        console.log(`  at ${rate} Hz: sound and clock ${middle.toFixed(1)} ms apart (the middle reading), ` +
                    `${worst.toFixed(1)} ms at most`);
        if (moments.some((m) => m.score < 0.9)) fail(`at ${rate} Hz the sound is not the native mix`);
        if (moments.every((m) => m.peak < 0.01)) fail(`at ${rate} Hz the sound is silent`);
        if (Math.abs(middle) > SYNC_MS) fail(`at ${rate} Hz sound and clock are ${middle.toFixed(1)} ms apart`);
        const off = errors.filter((e) => Math.abs(e) > READING_MS);
        if (off.length > 1 || worst > STALL_MS) fail(`at ${rate} Hz readings have sound and clock ${off.map((e) => e.toFixed(1)).join(', ')} ms apart`);
        else if (off.length) console.log(`  at ${rate} Hz one reading ${off[0].toFixed(1)} ms off, as after a stall of the audio device`);
        if (s.audio.played < 3 * rate) fail(`at ${rate} Hz only ${s.audio.played} frames played`);
        // The first run came in time: nothing of the first note was dropped as late.
        if (s.audio.lateFirst > 0) fail(`at ${rate} Hz the first ${(1000 * s.audio.lateFirst / rate).toFixed(1)} ms of the sound were lost`);

        if (rate === 48000) {
          // The browser suspends the context (a device change, a locked phone), and it will not
          // go on without a gesture: the show stands still and asks for one.
          await tab.evaluate(`(() => { const c = Module.vkAudioContext, resume = c.resume.bind(c);
            c.resume = () => navigator.userActivation.isActive ? resume()
                : Promise.reject(new DOMException('needs a gesture', 'NotAllowedError'));
            return c.suspend(); })()`);
          const paused = await tab.waitFor('the pause', (x) => x.state === 'paused', 3000);
          await sleep(1000);
          const still = await tab.status();
          console.log(`  suspended: paused at ${paused.position}, ${still.position} a second later`);
          if (still.position !== paused.position || still.frames !== paused.frames) fail('the show went on while the sound was suspended');
          await tab.screenshot(out('web-paused-page.png'));
          await tab.click('#pause');
          await tab.waitFor('the show going on', (x) => x.state === 'playing' && x.position > still.position, 5000);
          const after = [];
          for (let i = 0; i < 3; ++i) {
            const m = await soundMoment(tab, nativeMix, rate);
            if (m.score < 0.9) fail(`after the pause the sound is not the native mix (correlation ${m.score.toFixed(3)})`);
            after.push(m.errorMs);
            await sleep(300);
          }
          after.sort((x, y) => x - y);
          console.log(`  after the tap: sound ${after.map((e) => e.toFixed(1)).join(', ')} ms from the clock`);
          if (Math.abs(after[1]) > SYNC_MS) fail(`after the pause sound and clock are ${after[1].toFixed(1)} ms apart`);
        }
        if (rate === 22050) {
          // Space held, then the window loses the focus (another tab comes to the front) and
          // space is let go there: the show must not go on fast-forwarding.
          await tab.key('keyDown', 'Space');
          await tab.waitFor('fast-forward', (x) => x.fast, 2000);
          const other = await openTab(browser, consoleErrors);
          await other.page('Page.bringToFront');
          await other.key('keyUp', 'Space');
          await tab.waitFor('fast-forward released on blur', (x) => !x.fast, 3000);
          await tab.page('Page.bringToFront');
          await other.close();
          // Rows skipped just before are stamped a little ahead: the pace is measured after,
          // in music (the mixer frames of the rows shown), which fast-forward runs 25 times
          // faster than it plays.
          await sleep(1500);
          const musicAt = async () => {
            const p = (await tab.status()).position;
            return {at: Date.now(), frame: await tab.evaluate(`Module._vk_web_row_frame(${p})`)};
          };
          const a = await musicAt();
          await sleep(2000);
          const b = await musicAt();
          const music = (b.frame - a.frame) / 44100, wall = (b.at - a.at) / 1000;
          console.log(`  blur: fast-forward released; ${music.toFixed(2)} s of music in the ${wall.toFixed(2)} s after it`);
          if (music > wall + 1) fail(`fast-forward went on after the blur (${music.toFixed(1)} s of music in ${wall.toFixed(1)} s)`);
        }
        await tab.close();
      });
    }

    // A page hidden behind another tab: the longer lead is written out at once, the sound goes
    // on without a frame missing, and the show is where the music is when it comes back.
    await part('hidden page', async () => {
      const tab = await openTab(browser, consoleErrors);
      await tab.start(server.url);
      await tab.waitFor('position 24', (s) => s.position >= 24, 20000);
      const before = await tab.status();
      const t0 = Date.now();
      const other = await openTab(browser, consoleErrors);
      await other.page('Page.bringToFront');
      await sleep(300);
      const hidden = await tab.evaluate('[document.hidden, Module.vkQueuedSeconds()]');
      await sleep(3000);
      await tab.page('Page.bringToFront');
      await other.close();
      await sleep(500);
      const after = await tab.status();
      const wall = (Date.now() - t0) / 1000;
      const music = (await tab.evaluate(`Module._vk_web_row_frame(${after.position}) - Module._vk_web_row_frame(${before.position})`)) / 44100;
      console.log(`  hidden: ${hidden[0]}, ${hidden[1].toFixed(2)} s queued; ${after.audio.gaps - before.audio.gaps} frames missing, ` +
                  `${after.audio.restarts - before.audio.restarts} fresh starts, ${after.audio.shifts - before.audio.shifts} stalls; ` +
                  `${before.position} -> ${after.position}, ${music.toFixed(2)} s of music in ${wall.toFixed(2)} s`);
      if (!hidden[0]) throw new Error('the tab behind another is not hidden');
      if (hidden[1] < 0.9) fail(`a hidden page holds only ${hidden[1].toFixed(2)} s of sound`);
      if (after.audio.gaps !== before.audio.gaps && after.audio.restarts === before.audio.restarts &&
          after.audio.shifts === before.audio.shifts && after.audio.late === before.audio.late)
        fail('frames came out silent while the page was hidden');
      // Rows are read where they start: up to a row and a status's frame less than the time.
      if (music < wall - 0.5) fail(`the show fell behind while hidden (${music.toFixed(2)} s of music in ${wall.toFixed(2)} s)`);
      await tab.close();
    });

    // A phone, upright and on its side: a tap starts, a held touch fast-forwards, the on-screen
    // control ends.
    for (const [width, height] of [[390, 844], [844, 390]]) {
      await part(`phone ${width} x ${height}`, async () => {
        const tab = await openTab(browser, consoleErrors, {viewport: {width, height, mobile: true}});
        await tab.open(server.url);
        await tab.waitFor('the files loaded', (s) => s.download === 1, 20000);
        const words = await tab.evaluate('document.getElementById("start").textContent + " | " + document.getElementById("legend").textContent');
        console.log(`  start screen: ${words}`);
        if (!/Tap to start/.test(words) || /Space|Esc/.test(words)) fail(`the phone is offered "${words}"`);
        await tab.tap('#start');
        const playing = await tab.waitFor('the show starting', (s) => s.state === 'playing', 20000);
        if (!playing.audible) fail('the tap started the show without sound');
        const canvas = await tab.box('#screen');
        console.log(`  picture ${canvas.width} x ${canvas.height} at ${canvas.left}, ${canvas.top}`);
        if (width > height && Math.abs(canvas.height - height) > 1) fail(`on its side the picture is ${canvas.height} px high of ${height}`);
        if (width < height && Math.abs(canvas.width - width) > 1) fail(`upright the picture is ${canvas.width} px wide of ${width}`);
        await tab.screenshot(out(`web-phone-${width}x${height}.png`));
        const a = await tab.status();
        await tab.touch('touchStart', canvas.x, canvas.y);
        // Over three orders (order * 100 + row) within 6 s: at its own pace the song plays one.
        await tab.waitFor('fast-forward by touch', (s) => s.position >= a.position + 300, 6000);
        await tab.touch('touchEnd', canvas.x, canvas.y);
        const b = await tab.waitFor('the touch let go', (s) => !s.fast, 2000);
        console.log(`  held touch: ${a.position} -> ${b.position}`);
        await tab.tap('#end');
        await tab.waitFor('the end by the control', (s) => s.state === 'ended', 5000);
        await tab.close();
      });
    }

    // The page's loading (loading_parts.js) and its sizes (screens_part.js).
    const ctx = {browser, consoleErrors, server, out, fail, site: args.site};
    await part('missing data', () => missingData(ctx));
    await part('loading', () => slowLoading(ctx));
    await part('screens', () => screens(ctx));

    // The canvases against the native stills of the same positions.
    const stillPair = (from) => [from, from + 1].map((p) => meanColour(`${refStem}-still-${p}.png`));
    const near = (mean, pair) => Math.min(...pair.map((r) => distance(mean, r)));
    const refs = shots.map((s) => stillPair(s.from));
    const scenes = new Set();
    shots.forEach((s, i) => {
      const mean = meanColour(s.file);
      const d = refs.map((pair) => near(mean, pair));
      const nearest = d.indexOf(Math.min(...d));
      console.log(`${s.scene}: page mean ${mean.map((v) => v.toFixed(3)).join(' ')}, native stills of ${s.from} ` +
                  `and ${s.from + 1} ${refs[i].map((r) => r.map((v) => v.toFixed(3)).join(' ')).join(' / ')}, ` +
                  `distance ${d[i].toFixed(3)}`);
      if (s.reported !== s.scene) fail(`at ${s.from} the page reports scene ${s.reported}, not ${s.scene}`);
      if (d[i] > TOLERANCE) fail(`${s.scene}: the screenshot's mean colour is ${d[i].toFixed(3)} from the still's`);
      else if (nearest !== i) fail(`${s.scene}: the screenshot looks more like the still of ${shots[nearest].from}`);
      else scenes.add(s.scene);
    });
    if (scenes.size < 3 && !args.only) fail(`only ${scenes.size} scenes matched`);
    if (quietShot) {
      const quietDistance = near(meanColour(quietShot.file), stillPair(quietShot.from));
      console.log(`silent towers: distance ${quietDistance.toFixed(3)} from the native stills`);
      if (quietShot.reported !== 'towers') fail(`silent device: scene ${quietShot.reported} at ${quietShot.from}`);
      if (quietDistance > TOLERANCE) fail('silent device: the canvas does not look like the stills');
    }
    for (const e of consoleErrors) fail(`console: ${e}`);
  } catch (e) {
    fail(e.message);
  } finally {
    clearTimeout(deadline);
    await browser.close();
    server.close();
  }
  console.log(failures.length === 0 ? 'browser test passed' : `browser test failed (${failures.length})`);
  process.exit(failures.length === 0 ? 0 : 1);
}

main();
