// Headless Chromium for the browser test, driven over its DevTools protocol: the browser,
// tabs with their console watched and the few things the test does in them (keys, clicks,
// touches, screenshots, the page's state), and the CPU the browser uses.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const PLAIN_HOST = 'vorlakine.test';

// Chromium's DevTools protocol over its pipe (fd 3 in, fd 4 out, NUL-separated JSON).
class Browser {
  constructor() {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vk-chromium-'));
    const flags = ['--headless=new', '--disable-gpu', '--remote-debugging-pipe', '--no-first-run',
                   '--no-default-browser-check', '--autoplay-policy=no-user-gesture-required',
                   '--hide-scrollbars',
                   // A name that is not this machine's, for the page as another host serves it
                   // over plain http: not a secure context.
                   `--host-resolver-rules=MAP ${PLAIN_HOST} 127.0.0.1`,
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

// A new tab with its console watched, and the few things the test does in it. Options:
// silent (the page finds no Web Audio, as in a browser without it), init (scripts run before
// the page's own), viewport ({width, height, scale, mobile}; touch emulation with mobile).
async function openTab(browser, consoleErrors, options = {}) {
  const {targetId} = await browser.send('Target.createTarget', {url: 'about:blank'});
  const {sessionId} = await browser.send('Target.attachToTarget', {targetId, flatten: true});
  const page = (method, params) => browser.send(method, params, sessionId);
  const network = {bytes: 0, requests: []};
  browser.listeners.push((msg) => {
    if (msg.sessionId !== sessionId) return;
    if (msg.method === 'Runtime.consoleAPICalled' && (msg.params.type === 'error' || msg.params.type === 'assert'))
      consoleErrors.push(msg.params.args.map((a) => a.value ?? a.description).join(' '));
    if (msg.method === 'Runtime.exceptionThrown') consoleErrors.push(msg.params.exceptionDetails.text +
        ' ' + (msg.params.exceptionDetails.exception?.description || ''));
    if (msg.method === 'Log.entryAdded' && msg.params.entry.level === 'error')
      consoleErrors.push(`${msg.params.entry.source}: ${msg.params.entry.text} ${msg.params.entry.url || ''}`);
    if (msg.method === 'Network.responseReceived')
      network.requests.push({url: msg.params.response.url, status: msg.params.response.status,
                             encoding: msg.params.response.headers['Content-Encoding'] ||
                                       msg.params.response.headers['content-encoding'] || ''});
    if (msg.method === 'Network.loadingFinished') network.bytes += msg.params.encodedDataLength;
  });
  await page('Page.enable');
  await page('Runtime.enable');
  await page('Log.enable');
  await page('Network.enable');
  const init = [...(options.init || [])];
  if (options.silent) init.push('delete window.AudioContext; delete window.webkitAudioContext;');
  for (const source of init) await page('Page.addScriptToEvaluateOnNewDocument', {source});
  if (options.viewport) await setViewport(page, options.viewport);
  const evaluate = async (expr) => {
    const r = await page('Runtime.evaluate', {expression: expr, returnByValue: true, awaitPromise: true});
    if (r.exceptionDetails) throw new Error(`in the page: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  };
  const status = async () => evaluate('window.vorlakine ? JSON.parse(JSON.stringify(window.vorlakine)) : null');
  const key = async (type, name) => {
    const keys = {
      Space: {key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: type === 'keyDown' ? ' ' : undefined},
      Escape: {key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27},
      Enter: {key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: type === 'keyDown' ? '\r' : undefined},
      F: {key: 'f', code: 'KeyF', windowsVirtualKeyCode: 70, text: type === 'keyDown' ? 'f' : undefined},
    };
    await page('Input.dispatchKeyEvent', {type, ...keys[name]});
  };
  const press = async (name) => {
    await key('keyDown', name);
    await key('keyUp', name);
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
  // The centre and box of an element, in CSS pixels.
  const box = async (selector) => evaluate(`(() => { const e = document.querySelector(${JSON.stringify(selector)});
      if (!e || e.closest('[hidden]')) return null;
      for (let x = e; x && x.nodeType === 1; x = x.parentNode) {
        const st = getComputedStyle(x);
        if (st.display === 'none' || st.visibility === 'hidden' || Number(st.opacity) === 0) return null;
      }
      const r = e.getBoundingClientRect(); return {x: r.x + r.width / 2, y: r.y + r.height / 2, left: r.x, top: r.y,
      width: r.width, height: r.height}; })()`);
  const click = async (selector) => {
    const b = await box(selector);
    if (!b) throw new Error(`${selector} is not shown`);
    for (const type of ['mousePressed', 'mouseReleased'])
      await page('Input.dispatchMouseEvent', {type, x: b.x, y: b.y, button: 'left', clickCount: 1});
  };
  const touch = async (type, x, y) => page('Input.dispatchTouchEvent',
                                            {type, touchPoints: type === 'touchEnd' ? [] : [{x, y}]});
  const tap = async (selector) => {
    const b = await box(selector);
    if (!b) throw new Error(`${selector} is not shown`);
    await touch('touchStart', b.x, b.y);
    await touch('touchEnd', b.x, b.y);
  };
  // The canvas's pixels and the position that drew them, read in one task of the page (both
  // change only in the page's frame callback), so they belong to the same frame.
  const snapshot = async () => {
    const snap = await evaluate('(() => ({status: JSON.parse(JSON.stringify(window.vorlakine)), ' +
                                'png: document.getElementById("screen").toDataURL("image/png")}))()');
    return {status: snap.status, png: Buffer.from(snap.png.replace(/^data:image\/png;base64,/, ''), 'base64')};
  };
  const screenshot = async (file, clip) => {
    const shot = await page('Page.captureScreenshot', clip ? {format: 'png', clip: {...clip, scale: 1}} : {format: 'png'});
    fs.writeFileSync(file, Buffer.from(shot.data, 'base64'));
    return file;
  };
  const open = async (url) => {
    await page('Page.navigate', {url});
    await waitFor('the page', (s) => s && (s.state === 'idle' || s.state === 'failed'), 10000);
  };
  // Opens the page and starts it as a viewer would (click on the start button, or `how`);
  // resolves once playing.
  const start = async (url, how, startShot) => {
    await open(url);
    await waitFor('the files loaded', (s) => s.download === 1, 20000);
    if (startShot) await screenshot(startShot);
    const t0 = Date.now();
    if (how) await how();
    else await click('#start');
    const playing = await waitFor('the show starting', (s) => s.state === 'playing', 20000);
    console.log(`playing ${Date.now() - t0} ms after the start`);
    return playing;
  };
  const close = async () => browser.send('Target.closeTarget', {targetId});
  return {page, evaluate, status, key, press, waitFor, box, click, touch, tap, snapshot, screenshot, open, start,
          close, network, targetId};
}

async function setViewport(page, v) {
  await page('Emulation.setDeviceMetricsOverride', {width: v.width, height: v.height,
                                                    deviceScaleFactor: v.scale || 1, mobile: !!v.mobile});
  await page('Emulation.setTouchEmulationEnabled', {enabled: !!v.mobile, maxTouchPoints: v.mobile ? 5 : 1});
}

module.exports = {Browser, openTab, setViewport, treeCpuSeconds, sleep, PLAIN_HOST};
