// The page at the window sizes and device scale factors viewers have, a part of
// browser_test.js: the picture's scale, no seam at its top or foot, and every pixel of the
// show equally wide where the scale is whole. Takes the test's browser, its console errors,
// the server of the site folder, its output paths and fail().
const {spawnSync, execFileSync} = require('child_process');
const fs = require('fs');
const {openTab, setViewport, sleep} = require('./chromium.js');

// Mean colour distance of two [r, g, b] triples (each 0..1).
const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

// The page at sizes viewers have. The scale: the largest whole number of device pixels
// where that fills at least four fifths of the window's width or height, else (and below
// twice the picture's size) the largest that fits. Whatever the scale, the picture's
// first and last rows are the canvas's, with no seam of the page's background.
async function screens({browser, consoleErrors, server, out, fail}) {
  const sizes = [
    {width: 1920, height: 1080, scale: 1, expect: 4},
    {width: 1366, height: 681, scale: 1, expect: 681 / 240},
    {width: 800, height: 600, scale: 1, expect: 2},
    {width: 844, height: 390, scale: 1, expect: 390 / 240},
    {width: 480, height: 360, scale: 1, expect: 1.5},
    {width: 1536, height: 864, scale: 1.25, expect: 4 / 1.25},
    {width: 1280, height: 681, scale: 1.5, expect: 4 / 1.5},
    {width: 390, height: 844, scale: 3, mobile: true, expect: 390 / 320},
  ];
  const tab = await openTab(browser, consoleErrors, {viewport: sizes[0]});
  await tab.start(server.url);
  // The show as it starts, the controls over its foot for a few seconds.
  await tab.screenshot(out('web-screen-1920x1080-playing.png'));
  await tab.waitFor('position 30', (s) => s.position >= 30, 20000);
  await tab.press('Escape');  // the last frame stays: every size shows the same picture
  await tab.waitFor('the end', (s) => s.state === 'ended', 5000);
  const snap = await tab.snapshot();
  fs.writeFileSync(out('web-screens-canvas.png'), snap.png);
  // "Watch again" lies over the picture's foot on the smaller screens: out of the way here.
  await tab.evaluate('document.getElementById("again").style.visibility = "hidden"');
  for (const v of sizes) {
    await setViewport(tab.page, v);
    await sleep(300);
    const s = await tab.status();
    const c = await tab.box('#screen');
    const file = await tab.screenshot(out(`web-screen-${v.width}x${v.height}-${v.scale}.png`));
    console.log(`  ${v.width} x ${v.height} at ${v.scale}: picture ${c.width} x ${c.height} CSS px at ${c.left}, ${c.top} ` +
                `(scale ${s.scale.toFixed(3)}): ${file}`);
    if (Math.abs(s.scale - v.expect) > 0.001) fail(`${v.width} x ${v.height} at ${v.scale}: scale ${s.scale}, not ${v.expect}`);
    // The picture's top and bottom rows of device pixels against the canvas's own.
    const rowMean = (png, width, x, y) => execFileSync('convert', [png, '-crop', `${width}x1+${x}+${y}`, '+repage',
        '-format', '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]', 'info:']).toString().trim().split(/\s+/).map(Number);
    const left = Math.round(c.left * v.scale), top = Math.round(c.top * v.scale);
    const wide = Math.round(c.width * v.scale), high = Math.round(c.height * v.scale);
    const edges = [[top, 0], [top + high - 1, 239]].map(([y, row]) =>
        distance(rowMean(file, wide, left, y), rowMean(out('web-screens-canvas.png'), 320, 0, row)));
    console.log(`    top and bottom rows: ${edges.map((d) => d.toFixed(3)).join(', ')} from the canvas's`);
    if (edges.some((d) => d > 0.03)) fail(`${v.width} x ${v.height} at ${v.scale}: a seam at the picture's edge`);
    // Every pixel of the show the same number of device pixels wide and high: the
    // screenshot's picture is the canvas enlarged by a whole number, exactly.
    const k = s.scale * v.scale;
    if (Number.isInteger(k)) {
      const crop = `${320 * k}x${240 * k}+${Math.round(c.left * v.scale)}+${Math.round(c.top * v.scale)}`;
      const cut = out(`web-screen-${v.width}x${v.height}-${v.scale}-picture.png`);
      const big = out(`web-screens-canvas-${k}x.png`);
      execFileSync('convert', [file, '-crop', crop, '+repage', cut]);
      execFileSync('convert', [out('web-screens-canvas.png'), '-filter', 'point', '-resize', `${100 * k}%`, big]);
      // compare exits 1 when the pictures differ; its count of differing pixels is on stderr.
      const r = spawnSync('compare', ['-metric', 'AE', cut, big, 'null:']);
      const differ = Number(r.stderr.toString().trim().split(/\s/)[0]);
      console.log(`    the picture against the canvas enlarged ${k} times: ${differ} pixels differ`);
      if (!(differ === 0)) fail(`${v.width} x ${v.height} at ${v.scale}: the picture is not the canvas enlarged ${k} times`);
    }
  }
  await tab.close();
}

module.exports = {screens, distance};
