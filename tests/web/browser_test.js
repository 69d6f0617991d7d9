// The page in a real browser: serves the site folder on 127.0.0.1, opens it in headless
// Chromium, clicks start, and fast-forwards (space held, as a viewer would) to moments in
// several scenes. At each it takes a screenshot of the canvas and reads the song position the
// page reports; the screenshot must look like the native capture's still of that position
// (mean colour within a tolerance, and nearer to it than to any other moment's still), the
// moments must span at least three scenes, Escape must end the show with its last screen,
// and the console must stay free of errors.
//   node browser_test.js --site DIR --capture PROGRAM --data DIR --out DIR
// PROGRAM is a native vorlakine-capture; DIR of --data the data/ it reads. Exits 0 on success.
'use strict';
const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve} = require('../../web/serve.js');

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
// their start. Rows skipped by a fast-forward step are stamped up to 0.4 s ahead, so the
// position runs on for a moment after space is let go (50 to 70 rows were seen on an idle
// machine, where key events arrive late against a fast page): space is let go two orders, 128
// rows, before the scene, and the rest plays at its own pace.
const MOMENTS = [
  {skip_to: 0, from: 0, position: 40, scene: 'towers'},
  {skip_to: 300, from: 500, position: 560, scene: 'tiles'},
  {skip_to: 500, from: 700, position: 716, scene: 'painting'},
  {skip_to: 800, from: 1000, position: 1016, scene: 'object'},
];
const SCENE_NAMES = ['towers', 'sparks', 'tiles', 'painting', 'crossfade', 'object', 'branches', 'last_image'];
// Mean colour distance (RGB, each 0..1) allowed between a canvas snapshot and the stills of its
// position. A row lasts about seven frames and the capture's still is the row's first, while
// the snapshot may be any of them: it is compared with the nearer of the stills of its row
// and of the next, and the old-film pass, which moves every frame, is what is left over.
const TOLERANCE = 0.06;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const failures = [];
const fail = (msg) => {
  failures.push(msg);
  console.log('FAIL: ' + msg);
};

// Chromium's DevTools protocol over its pipe (fd 3 in, fd 4 out, NUL-separated JSON).
class Browser {
  constructor() {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vk-chromium-'));
    const flags = ['--headless=new', '--disable-gpu', '--remote-debugging-pipe', '--no-first-run',
                   '--no-default-browser-check', '--autoplay-policy=no-user-gesture-required',
                   '--window-size=1000,800', `--user-data-dir=${this.profile}`];
    // The sandbox needs user namespaces that a root login inside a container lacks.
    if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
    const exe = process.env.CHROMIUM || 'chromium';
    this.proc = spawn(exe, [...flags, 'about:blank'], {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    this.proc.stderr.on('data', () => {});
    this.next = 1;
    this.pending = new Map();
    this.listeners = [];
    let buffer = '';
    this.proc.stdio[4].on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const msg = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (msg.id && this.pending.has(msg.id)) {
          const {resolve, reject} = this.pending.get(msg.id);
          this.pending.delete(msg.id);
          if (msg.error) reject(new Error(JSON.stringify(msg.error)));
          else resolve(msg.result);
        } else if (msg.method) {
          for (const l of this.listeners) l(msg);
        }
      }
    });
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    const msg = {id, method, params};
    if (sessionId) msg.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(msg) + '\0');
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject});
      setTimeout(() => {
        if (this.pending.delete(id)) reject(new Error(`${method}: no answer`));
      }, 30000);
    });
  }
  async close() {
    if (this.proc.exitCode === null) {
      const exited = new Promise((r) => this.proc.once('exit', r));
      this.proc.kill('SIGTERM');
      await Promise.race([exited, sleep(5000)]);
    }
    // Chromium's helper processes can still be writing into the profile for a moment after
    // the browser itself has gone; a leftover temporary profile is no failure of the page.
    for (let attempt = 0; ; ++attempt) {
      try {
        fs.rmSync(this.profile, {recursive: true, force: true, maxRetries: 5});
        return;
      } catch (e) {
        if (attempt === 5) {
          console.log(`left the profile ${this.profile} behind: ${e.message}`);
          return;
        }
        await sleep(500);
      }
    }
  }
}

function meanColour(file) {
  const out = execFileSync('convert', [file, '-filter', 'box', '-resize', '320x240!', '-format',
                                        '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]', 'info:']).toString();
  return out.trim().split(/\s+/).map(Number);
}
const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

// CPU seconds used so far by a process and all its descendants (Linux /proc).
function treeCpuSeconds(rootPid) {
  const tick = 100;  // USER_HZ on Linux
  const children = new Map();
  const cpu = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(f[1]);
      cpu.set(Number(d), (Number(f[11]) + Number(f[12])) / tick);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch (e) {}
  }
  let total = 0;
  const stack = [rootPid];
  while (stack.length) {
    const p = stack.pop();
    total += cpu.get(p) || 0;
    for (const c of children.get(p) || []) stack.push(c);
  }
  return total;
}

// A new tab with its console watched, and the few things the test does in it. `silent`: the
// page finds no Web Audio at all, as in a browser without it, and must play on the silent
// real-time device.
async function openTab(browser, consoleErrors, silent) {
  const {targetId} = await browser.send('Target.createTarget', {url: 'about:blank'});
  const {sessionId} = await browser.send('Target.attachToTarget', {targetId, flatten: true});
  const page = (method, params) => browser.send(method, params, sessionId);
  browser.listeners.push((msg) => {
    if (msg.sessionId !== sessionId) return;
    if (msg.method === 'Runtime.consoleAPICalled' && (msg.params.type === 'error' || msg.params.type === 'assert'))
      consoleErrors.push(msg.params.args.map((a) => a.value ?? a.description).join(' '));
    if (msg.method === 'Runtime.exceptionThrown') consoleErrors.push(msg.params.exceptionDetails.text +
        ' ' + (msg.params.exceptionDetails.exception?.description || ''));
    if (msg.method === 'Log.entryAdded' && msg.params.entry.level === 'error')
      consoleErrors.push(`${msg.params.entry.source}: ${msg.params.entry.text} ${msg.params.entry.url || ''}`);
  });
  await page('Page.enable');
  await page('Runtime.enable');
  await page('Log.enable');
  if (silent) {
    await page('Page.addScriptToEvaluateOnNewDocument',
               {source: 'delete window.AudioContext; delete window.webkitAudioContext;'});
  }
  const evaluate = async (expr) => (await page('Runtime.evaluate', {expression: expr, returnByValue: true})).result.value;
  const status = async () => evaluate('JSON.parse(JSON.stringify(window.vorlakine))');
  const key = async (type, name) => {
    const k = name === 'Space' ? {key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: type === 'keyDown' ? ' ' : undefined}
                               : {key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27};
    await page('Input.dispatchKeyEvent', {type, ...k});
  };
  const waitFor = async (what, test, ms) => {
    const end = Date.now() + ms;
    for (;;) {
      const s = await status();
      if (test(s)) return s;
      if (s && s.state === 'failed') throw new Error(`the page failed: ${s.message}`);
      if (Date.now() > end) throw new Error(`${what}: not within ${ms} ms (page: ${JSON.stringify(s)})`);
      await sleep(50);
    }
  };
  // The canvas's pixels and the position that drew them, read in one task of the page (both
  // change only in the page's frame callback), so they belong to the same frame.
  const snapshot = async () => {
    const snap = await evaluate('(() => ({status: JSON.parse(JSON.stringify(window.vorlakine)), ' +
                                'png: document.getElementById("screen").toDataURL("image/png")}))()');
    return {status: snap.status, png: Buffer.from(snap.png.replace(/^data:image\/png;base64,/, ''), 'base64')};
  };
  // Opens the page and clicks its start button where a visitor would; resolves once playing.
  const start = async (url, startShot) => {
    await page('Page.navigate', {url});
    await waitFor('the start button', (s) => s && s.state === 'idle', 10000);
    if (startShot) fs.writeFileSync(startShot, Buffer.from((await page('Page.captureScreenshot', {format: 'png'})).data, 'base64'));
    const box = await evaluate('(() => { const r = document.getElementById("start").getBoundingClientRect(); ' +
                               'return [r.x + r.width / 2, r.y + r.height / 2]; })()');
    for (const type of ['mousePressed', 'mouseReleased'])
      await page('Input.dispatchMouseEvent', {type, x: box[0], y: box[1], button: 'left', clickCount: 1});
    const t0 = Date.now();
    const playing = await waitFor('the show starting', (s) => s.state === 'playing', 20000);
    console.log(`playing ${Date.now() - t0} ms after the click`);
    return playing;
  };
  return {page, evaluate, status, key, waitFor, snapshot, start};
}

async function main() {
  const server = await new Promise((resolve) => serve(args.site, 0, resolve));
  const browser = new Browser();
  const consoleErrors = [];
  const deadline = setTimeout(() => {
    fail('the test took over 3 minutes');
    browser.close();
    process.exit(1);
  }, 180000);
  try {
    const tab = await openTab(browser, consoleErrors, false);
    const {page, evaluate, status, key, waitFor} = tab;

    const playing = await tab.start(server.url, path.join(args.out, 'web-start-page.png'));
    const title = await evaluate('document.title');
    if (title !== 'Vorlakine') fail(`page title is "${title}"`);
    console.log(`sound: ${playing.audible ? 'Web Audio' : 'silent device'}`);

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

    const canvasClip = await evaluate('(() => { const r = document.getElementById("screen").getBoundingClientRect(); ' +
                                      'return {x: r.x, y: r.y, width: r.width, height: r.height, scale: 1}; })()');
    const shots = [];
    for (const m of MOMENTS) {
      let s = await status();
      if (s.position < m.skip_to) {
        await key('keyDown', 'Space');
        s = await waitFor(`fast-forward to ${m.skip_to}`, (x) => x.position >= m.skip_to, 60000);
        await key('keyUp', 'Space');
        await sleep(700);
        s = await status();
        console.log(`fast-forward to ${m.skip_to} stopped at ${s.position}`);
        if (s.position >= m.from) fail(`fast-forward to ${m.skip_to} went on to ${s.position}, into the ${m.scene}`);
      }
      await waitFor(`position ${m.position}`, (x) => x.position >= m.position, 60000);
      const snap = await tab.snapshot();
      const at = snap.status.position;
      const file = path.join(args.out, `web-${m.scene}-${at}.png`);
      fs.writeFileSync(file, snap.png);
      // And the page as a visitor sees it (the canvas enlarged), a moment later.
      const shot = await page('Page.captureScreenshot', {format: 'png', clip: canvasClip});
      const pageFile = path.join(args.out, `web-${m.scene}-${at}-page.png`);
      fs.writeFileSync(pageFile, Buffer.from(shot.data, 'base64'));
      shots.push({...m, file, from: at, to: at, reported: SCENE_NAMES[snap.status.scene]});
      console.log(`canvas at position ${at} (scene ${SCENE_NAMES[snap.status.scene]}): ${file}; page: ${pageFile}`);
    }

    await key('keyDown', 'Escape');
    await key('keyUp', 'Escape');
    await waitFor('the last screen after Escape', (x) => x.state === 'ended', 5000);
    const endShot = await page('Page.captureScreenshot', {format: 'png', clip: canvasClip});
    const endFile = path.join(args.out, 'web-ended.png');
    fs.writeFileSync(endFile, Buffer.from(endShot.data, 'base64'));
    console.log(`last screen: ${endFile}`);
    await sleep(300);

    // Without Web Audio: the silent device must carry the show on at real time, frame for
    // frame as with sound. The towers are compared where no key was pressed yet.
    const quiet = await openTab(browser, consoleErrors, true);
    const quietStart = await quiet.start(server.url);
    if (quietStart.audible) fail('the page without Web Audio reports sound');
    await quiet.waitFor('the silent show reaching 24', (x) => x.position >= 24, 20000);
    const qs = await quiet.snapshot();
    const quietFile = path.join(args.out, `web-silent-towers-${qs.status.position}.png`);
    fs.writeFileSync(quietFile, qs.png);
    console.log(`silent device: canvas at position ${qs.status.position}: ${quietFile}`);
    const quietShot = {scene: 'towers', file: quietFile, from: qs.status.position,
                       reported: SCENE_NAMES[qs.status.scene]};

    // The native capture's stills of the positions the page showed.
    const refStem = path.join(args.out, 'native');
    const stills = [];
    for (const s of [...shots, quietShot]) stills.push('--still', String(s.from), '--still', String(s.from + 1));
    execFileSync(args.capture, ['--format', 'null', '--quiet', '--data', args.data, '--end',
                                String(Math.max(...shots.map((x) => x.from)) + 2), ...stills, '-o', refStem]);
    // Mean colours of the stills of a snapshot's row and of the next.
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
    if (scenes.size < 3) fail(`only ${scenes.size} scenes matched`);
    const quietMean = meanColour(quietShot.file);
    const quietDistance = near(quietMean, stillPair(quietShot.from));
    console.log(`silent towers: distance ${quietDistance.toFixed(3)} from the native stills`);
    if (quietShot.reported !== 'towers') fail(`silent device: scene ${quietShot.reported} at ${quietShot.from}`);
    if (quietDistance > TOLERANCE) fail('silent device: the canvas does not look like the stills');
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
