// The page's static server (web/serve.js) against hostile and careless requests: it runs as
// its own process on a temporary site folder with links out of it, a FIFO, a device, hidden
// files and a huge sparse file planted, and must answer every request (400, 404, 405 or 500
// where it does not serve), quickly, and stay up. Then the encodings a client refuses, the
// answers record of a long run, and the one-line messages for ports it cannot listen on.
// All traffic is to 127.0.0.1.
//   node serve_test.js [SERVE_JS]     (default: web/serve.js of this tree)  exits 0 on success
'use strict';
const {spawn, spawnSync, execFileSync} = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const SERVE_JS = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'web', 'serve.js'));
// Every answer must come within this; a request the server holds (a FIFO, /dev/zero) fails it.
const ANSWER_MS = 5000;
// The server's own bound on a file it reads (web/serve.js's MAX_FILE_BYTES).
const MAX_FILE_BYTES = 64 * 1024 * 1024;

const failures = [];
const fail = (msg) => {
  failures.push(msg);
  console.log('FAIL: ' + msg);
};
const check = (ok, msg) => {
  if (!ok) fail(msg);
};

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vk-serve-test-'));
const site = path.join(work, 'site');
const INDEX = '<!doctype html><title>t</title>' + '<p>the index page, long enough to be worth packing</p>\n'.repeat(40);

// The site folder, with what a careless or hostile user might leave in it.
function plantSite() {
  fs.mkdirSync(path.join(site, 'sub'), {recursive: true});
  fs.mkdirSync(path.join(site, '.hidden'));
  fs.mkdirSync(path.join(work, 'site-other'));  // its name begins with the site's own
  fs.writeFileSync(path.join(site, 'index.html'), INDEX);
  fs.writeFileSync(path.join(site, 'sub', 'index.html'), 'sub index\n');
  fs.writeFileSync(path.join(site, 'app.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  fs.writeFileSync(path.join(site, '.secret'), 'secret\n');
  fs.writeFileSync(path.join(site, '.hidden', 'page.html'), 'hidden\n');
  fs.writeFileSync(path.join(work, 'outside.txt'), 'outside\n');
  fs.writeFileSync(path.join(work, 'site-other', 'file.txt'), 'beside\n');
  fs.symlinkSync('/etc', path.join(site, 'etc-link'));
  fs.symlinkSync('/etc/passwd', path.join(site, 'passwd-link'));
  fs.symlinkSync('/dev/zero', path.join(site, 'zero-link'));
  fs.symlinkSync('../outside.txt', path.join(site, 'out-link.txt'));
  fs.symlinkSync('../site-other/file.txt', path.join(site, 'prefix-link.txt'));
  fs.symlinkSync('.secret', path.join(site, 'to-secret.txt'));
  fs.symlinkSync('index.html', path.join(site, 'same.html'));
  fs.symlinkSync('nowhere', path.join(site, 'dangling.html'));
  fs.symlinkSync('loop.html', path.join(site, 'loop.html'));
  execFileSync('mkfifo', [path.join(site, 'fifo.html')]);
  // Sparse: one byte over the bound, no disk used.
  fs.closeSync(fs.openSync(path.join(site, 'huge.data'), 'w'));
  fs.truncateSync(path.join(site, 'huge.data'), MAX_FILE_BYTES + 1);
  // A device node of its own (root only; /dev/zero's numbers).
  try {
    execFileSync('mknod', [path.join(site, 'zero.html'), 'c', '1', '5'], {stdio: ['ignore', 'pipe', 'pipe']});
  } catch (e) {
    console.log('  (no device node: mknod needs root)');
  }
}

// One request, raw path as given. Resolves to {status, headers, body} or {error}.
function request(port, method, rawPath, headers = {}) {
  return new Promise((resolve) => {
    const req = http.request({host: '127.0.0.1', port, method, path: rawPath, headers, agent: false}, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks)}));
      res.on('error', (e) => resolve({error: e.message}));
    });
    req.setTimeout(ANSWER_MS, () => {
      req.destroy();
      resolve({error: `no answer within ${ANSWER_MS} ms`});
    });
    req.on('error', (e) => resolve({error: e.message}));
    req.end();
  });
}

// Starts serve.js on the site; resolves to {child, port} once it says where it listens.
function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [SERVE_JS, site, '0'], {stdio: ['ignore', 'pipe', 'pipe']});
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({child, port: Number(m[1]), stderr: () => err});
    });
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => reject(new Error(`serve.js exited (${code}) before listening: ${err}`)));
  });
}

async function requests(port, child) {
  const cases = [
    // [method, raw path, status wanted, body wanted (for 200)]
    ['GET', '/', 200, INDEX],
    ['GET', '/index.html', 200, INDEX],
    ['GET', '/same.html', 200, INDEX],  // a link that stays inside is served
    ['GET', '/sub/', 200, 'sub index\n'],
    ['GET', '/index.html?x=1#y', 200, INDEX],
    ['GET', '/%00', 400],
    ['GET', '/index.html%00.png', 400],
    ['GET', '/%E0%A4%A', 400],
    ['GET', '/%', 400],
    ['GET', 'http://127.0.0.1/index.html', 400],
    ['GET', '/.secret', 404],
    ['GET', '/%2esecret', 404],
    ['GET', '/.hidden/page.html', 404],
    ['GET', '/to-secret.txt', 404],
    ['GET', '/../outside.txt', 404],
    ['GET', '/%2e%2e/outside.txt', 404],
    ['GET', '/..%2foutside.txt', 404],
    ['GET', '/sub/%2e%2e/%2e%2e/outside.txt', 404],
    ['GET', '/out-link.txt', 404],
    ['GET', '/prefix-link.txt', 404],
    ['GET', '/etc-link/passwd', 404],
    ['GET', '/passwd-link', 404],
    ['GET', '//etc/passwd', 404],
    ['GET', '/zero-link', 404],
    ['GET', '/zero.html', 404],
    ['GET', '/fifo.html', 404],
    ['GET', '/huge.data', 500],
    ['GET', '/dangling.html', 404],
    ['GET', '/loop.html', 404],
    ['GET', '/sub', 404],  // a folder is not a file
    ['GET', '/missing.html', 404],
    ['HEAD', '/index.html', 200, ''],
    ['POST', '/index.html', 405],
    ['DELETE', '/', 405],
  ];
  for (const [method, raw, status, body] of cases) {
    const what = `${method} ${raw}`;
    const t0 = Date.now();
    const r = await request(port, method, raw);
    if (r.error) {
      fail(`${what}: ${r.error}`);
      continue;
    }
    check(r.status === status, `${what}: status ${r.status}, wanted ${status}`);
    if (body !== undefined && r.status === 200) check(r.body.toString() === body, `${what}: not the file's bytes`);
    if (status !== 200) check(!r.body.includes('secret') && !r.body.includes('outside') && !r.body.includes('root:'),
                              `${what}: a refusal showed a file`);
    console.log(`  ${what} -> ${r.status} in ${Date.now() - t0} ms`);
  }
  const r = await request(port, 'GET', '/app.wasm');
  check(r.headers && r.headers['content-type'] === 'application/wasm', '.wasm not sent as application/wasm');
  check(child.exitCode === null && child.signalCode === null, 'the server stopped during the requests');
}

// Which Accept-Encoding headers get gzip. The index is worth packing.
async function encodings(port) {
  const cases = [
    ['gzip', true], ['gzip, deflate, br', true], ['GZIP;Q=0.5', true], ['x-gzip', true], ['*', true],
    ['gzip;q=0.001', true],
    ['gzip;q=0', false], ['gzip; q=0', false], ['gzip;q=0.0', false], ['gzip;q=0.000', false],
    ['deflate, gzip;q=0', false], ['gzip;q=0, *', false], ['*;q=0', false], ['*, gzip;q=0', false],
    ['gzip;q=abc', false], ['identity', false], ['', false], ['br', false],
  ];
  for (const [header, packed] of cases) {
    const r = await request(port, 'GET', '/index.html', header === '' ? {} : {'Accept-Encoding': header});
    if (r.error) {
      fail(`Accept-Encoding "${header}": ${r.error}`);
      continue;
    }
    const got = r.headers['content-encoding'] === 'gzip';
    check(got === packed, `Accept-Encoding "${header}": ${got ? 'gzip' : 'plain'}, wanted ${packed ? 'gzip' : 'plain'}`);
    const body = got ? zlib.gunzipSync(r.body).toString() : r.body.toString();
    check(body === INDEX, `Accept-Encoding "${header}": the body is not the page`);
  }
  // The browser that has the page asks again and is told it is unchanged, per encoding.
  for (const header of ['gzip', 'identity']) {
    const first = await request(port, 'GET', '/index.html', {'Accept-Encoding': header});
    const again = await request(port, 'GET', '/index.html', {'Accept-Encoding': header, 'If-None-Match': first.headers.etag});
    check(again.status === 304 && again.body.length === 0, `If-None-Match (${header}): ${again.status}, wanted 304`);
  }
}

// The answers record, in the process: kept for a test that asks, bounded; none otherwise.
async function answersRecord() {
  const {serve} = require(SERVE_JS);
  for (const record of [true, false]) {
    const server = await new Promise((resolve) => serve(site, 0, resolve, {record}));
    const port = server.address().port;
    const total = 1100;
    for (let i = 0; i < total - 100; i += 50) {
      await Promise.all(Array.from({length: 50}, () => request(port, 'GET', '/index.html')));
    }
    // The last ones one after another, so that which came last is known.
    for (let i = total - 100; i < total; ++i) await request(port, 'GET', i === total - 1 ? '/sub/' : '/index.html');
    if (record) {
      check(server.answers.length > 0 && server.answers.length <= 1000,
            `answers record: ${server.answers.length} entries after ${total} answers, wanted 1 to 1000`);
      const last = server.answers[server.answers.length - 1];
      check(last && last[0] === '/sub/index.html' && last[1] === 200, `answers record: the latest is ${JSON.stringify(last)}`);
    } else {
      check(server.answers.length === 0, `no record asked, yet ${server.answers.length} answers kept`);
    }
    check(server.sent >= total * 10, `sent counts ${server.sent} bytes`);
    await new Promise((resolve) => server.close(resolve));
  }
}

// A port it cannot listen on: one line on standard error, no stack trace, a failure status.
async function badPorts() {
  const busy = net.createServer();
  await new Promise((resolve) => busy.listen(0, '127.0.0.1', resolve));
  const cases = [
    [String(busy.address().port), 1, /in use/],
    ['abc', 2, /port/],
    ['70000', 2, /port/],
    ['-1', 2, /port/],
    ['1.5', 2, /port/],
    ['\x1b[31mred', 2, /\\x1b\[31mred/],
  ];
  for (const [port, status, words] of cases) {
    const r = spawnSync(process.execPath, [SERVE_JS, site, port], {encoding: 'utf8', timeout: ANSWER_MS});
    const what = `port ${JSON.stringify(port)}`;
    check(r.status === status, `${what}: status ${r.status}, wanted ${status}`);
    const lines = r.stderr.split('\n').filter((l) => l !== '');
    check(lines.length === 1 && words.test(lines[0]), `${what}: standard error was ${JSON.stringify(r.stderr)}`);
    check(!r.stderr.includes('\x1b'), `${what}: an escape character reached standard error`);
    console.log(`  ${what} -> ${r.status}: ${lines[0]}`);
  }
  busy.close();
}

async function main() {
  const deadline = setTimeout(() => {
    fail('the test took over 60 s');
    finish();
  }, 60000);
  let server = null;
  try {
    plantSite();
    server = await startServer();
    await requests(server.port, server.child);
    await encodings(server.port);
    const after = await request(server.port, 'GET', '/');
    check(after.status === 200, 'the server does not answer after the hostile requests');
    check(server.stderr() === '', `the server wrote to standard error: ${JSON.stringify(server.stderr())}`);
    await answersRecord();
    await badPorts();
  } catch (e) {
    fail(e.stack || e.message);
  } finally {
    clearTimeout(deadline);
    if (server) server.child.kill();
    finish();
  }
}

function finish() {
  fs.rmSync(work, {recursive: true, force: true});
  console.log(failures.length === 0 ? 'serve test passed' : `serve test failed (${failures.length})`);
  process.exit(failures.length === 0 ? 0 : 1);
}

main();
