// The page's loading in a real browser, two parts of browser_test.js: a missing
// vorlakine.data (the message, the focused retry, a bar that never goes back) and a slow
// network (the bar moves; a second visit answered "not modified"). Each takes the test's
// browser, its console errors, the server of the site folder, its output paths and fail().
const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve} = require('../../web/serve.js');
const {openTab, sleep} = require('./chromium.js');

// The bytes of a first visit over the wire, compressed as scripts/web --serve sends them.
const MAX_FIRST_VISIT_BYTES = 500 * 1000;

// A missing vorlakine.data: the page says so and offers to try again, which then works.
async function missingData({browser, out, fail, site}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vk-site-'));
  for (const f of fs.readdirSync(site)) if (f !== 'vorlakine.data') fs.copyFileSync(path.join(site, f), path.join(folder, f));
  const partial = await new Promise((resolve) => serve(folder, 0, resolve));
  const errors = [];  // the 404 is expected here
  const tab = await openTab(browser, errors);
  await tab.open(partial.url);
  const failed = await tab.waitFor('the message', (s) => s.state === 'failed', 10000);
  // The other files come in meanwhile; the failure screen stays as it is.
  await sleep(1500);
  const screen = await tab.evaluate(`(() => ({words: document.getElementById('message').textContent + ' | ' +
      document.getElementById('retry').textContent, legend: document.getElementById('legend').textContent,
      focus: document.activeElement && document.activeElement.id,
      download: window.vorlakine.download}))()`);
  await tab.screenshot(out('web-missing-data.png'));
  console.log(`  missing .data: "${screen.words}", legend "${screen.legend}", focus on #${screen.focus}, ` +
              `${(100 * screen.download).toFixed(0)} % loaded: ${out('web-missing-data.png')}`);
  if (!/vorlakine\.data/.test(failed.message) || !(await tab.box('#retry'))) fail('no message naming vorlakine.data with a retry');
  if (await tab.box('#progress')) fail('the progress bar is shown on the failure screen');
  if (/Space|Enter/.test(screen.legend)) fail(`the failure screen offers "${screen.legend}"`);
  if (screen.focus !== 'retry') fail(`the focus is on "${screen.focus}", not on "Try again"`);
  // Enter on the focused "Try again", the file now there but slow: the bar goes on from
  // where the loading stood and never back.
  fs.copyFileSync(path.join(site, 'vorlakine.data'), path.join(folder, 'vorlakine.data'));
  await tab.page('Network.setCacheDisabled', {cacheDisabled: true});
  await tab.page('Network.emulateNetworkConditions', {offline: false, latency: 40, downloadThroughput: 200000,
                                                      uploadThroughput: 100000});
  await tab.press('Enter');
  const seen = [];
  for (const t0 = Date.now(); ;) {
    const s = await tab.status();
    if (s.state === 'failed') throw new Error(`the retry failed: ${s.message}`);
    if (seen[seen.length - 1] !== s.download) seen.push(s.download);
    if (s.download === 1 && s.state === 'idle') break;
    if (Date.now() - t0 > 20000) throw new Error('the files not in 20 s after the retry');
    await sleep(100);
  }
  console.log(`  after "Try again": ${seen.map((x) => (100 * x).toFixed(0) + '%').join(' ')}`);
  if (seen.some((x, i) => x < (i ? seen[i - 1] : screen.download)))
    fail(`the bar went back after "Try again" (from ${(100 * screen.download).toFixed(0)} %)`);
  await tab.page('Network.emulateNetworkConditions', {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  await tab.click('#start');
  await tab.waitFor('the show after the retry', (s) => s.state === 'playing', 20000);
  await tab.close();
  partial.close();
  fs.rmSync(folder, {recursive: true, force: true});
}

// A slow network (1.6 Mbit/s): the bar moves while the files come. Then a second visit:
// everything answered "not modified".
async function slowLoading({browser, consoleErrors, server, out, fail}) {
  const tab = await openTab(browser, consoleErrors);
  await tab.page('Network.setCacheDisabled', {cacheDisabled: true});
  await tab.page('Network.emulateNetworkConditions', {offline: false, latency: 40, downloadThroughput: 200000,
                                                      uploadThroughput: 100000});
  const t0 = Date.now();
  await tab.page('Page.navigate', {url: server.url});
  const seen = [];
  for (;;) {
    const [s, ready] = await tab.evaluate('window.vorlakine ? [window.vorlakine.download, window.vorlakine.ready] : [-1]');
    if (s > 0 && s < 1 && seen[seen.length - 1] !== s) seen.push(s);
    if (s === 1 && ready) break;
    if (Date.now() - t0 > 30000) throw new Error('not loaded in 30 s at 1.6 Mbit/s');
    if (seen.length === 3) await tab.screenshot(out('web-loading.png'));
    await sleep(200);
  }
  // Every file in and the program ready: from here a click, a tap or a key starts the show
  // at once.
  const seconds = (Date.now() - t0) / 1000;
  console.log(`  1.6 Mbit/s: a start screen that starts at once after ${seconds.toFixed(1)} s, ` +
              `${tab.network.bytes} bytes; progress seen at ` + seen.map((x) => (100 * x).toFixed(0) + '%').join(' '));
  if (tab.network.bytes > MAX_FIRST_VISIT_BYTES) fail(`the first visit took ${tab.network.bytes} bytes at 1.6 Mbit/s`);
  if (seen.length < 3) fail(`the progress bar moved through only ${seen.length} values`);
  if (seen.some((x, i) => i > 0 && x < seen[i - 1])) fail('the progress bar went back');
  await tab.page('Network.emulateNetworkConditions', {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  await tab.page('Network.setCacheDisabled', {cacheDisabled: false});
  await tab.page('Page.reload');  // fills the cache
  await tab.waitFor('the files loaded', (s) => s && s.download === 1, 20000);
  tab.network.bytes = 0;
  server.answers.length = 0;
  await tab.page('Page.reload');
  await tab.waitFor('the files loaded again', (s) => s && s.download === 1, 20000);
  const answers = server.answers.map(([name, code]) => `${name} ${code}`);
  console.log(`  second visit: ${tab.network.bytes} bytes over the wire; the server answered ${answers.join(', ')}`);
  if (!['/vorlakine.wasm', '/vorlakine.data', '/vorlakine.js'].every((f) => server.answers.some((a) => a[0] === f && a[1] === 304)))
    fail('the second visit downloaded the files again');
  await tab.close();
}

module.exports = {missingData, slowLoading, MAX_FIRST_VISIT_BYTES};
