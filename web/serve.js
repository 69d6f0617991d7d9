// A static file server for the page's folder, on 127.0.0.1 only: scripts/web --serve and
// the browser test use it. Any static host serves the folder as well; what this one does is
// what a host should: .wasm as application/wasm (browsers want it for compiling while
// loading), gzip for a browser that accepts it (kept in memory, made once per file version),
// and an ETag per version answered with 304 Not Modified when the browser already has it, so
// that a second visit downloads nothing.
// It serves only what the folder holds for the page: regular files whose real path (links
// followed) lies inside the folder, none hidden (no name starting with '.'), of a bounded
// size. Whatever a request holds, the server answers it and stays up.
//   node web/serve.js DIR [PORT]      (port 0 or none: any free port)
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// The site's largest file is a few megabytes; a file above this is not read at all, so that
// a huge or sparse file planted in the folder cannot make the server hold gigabytes.
const MAX_FILE_BYTES = 64 * 1024 * 1024;
// Packed bodies are kept for this many files at most (the site has five).
const MAX_PACKED_FILES = 64;
// The answers a test may look at: the latest ones only, so a long-running server does not grow.
const MAX_ANSWERS_KEPT = 1000;

// Whether the browser takes gzip. An explicit gzip (or x-gzip) entry decides; otherwise "*"
// does; a q of 0, or one that is not a number, refuses. Names and "q" are case-insensitive.
function acceptsGzip(header) {
  let gzip = null;
  let any = null;
  for (const part of (header || '').split(',')) {
    const [coding, ...params] = part.split(';').map((x) => x.trim().toLowerCase());
    let q = 1;
    for (const p of params) {
      const m = /^q\s*=\s*(.*)$/.exec(p);
      if (m) q = /^[0-9]+(\.[0-9]*)?$/.test(m[1]) ? Number(m[1]) : 0;
    }
    // Where an entry is repeated, the stricter one holds.
    if (coding === 'gzip' || coding === 'x-gzip') gzip = gzip === null ? q : Math.min(gzip, q);
    else if (coding === '*') any = any === null ? q : Math.min(any, q);
  }
  return (gzip !== null ? gzip : any !== null ? any : 0) > 0;
}

// If-None-Match holds the entity tag (or "*").
function matches(header, etag) {
  if (!header) return false;
  return header.split(',').some((t) => {
    t = t.trim();
    return t === '*' || t.replace(/^W\//, '') === etag.replace(/^W\//, '');
  });
}

// The folder-relative name a request asks for ("index.html" for a folder), or null when the
// request is malformed (400), or '' when it names nothing this server shows (404): a hidden
// name, "." or ".." (which a browser never sends), a NUL.
function requestedName(url) {
  const raw = url.split(/[?#]/, 1)[0];
  if (!raw.startsWith('/')) return null;
  let name;
  try {
    name = decodeURIComponent(raw);
  } catch (e) {
    return null;
  }
  if (name.includes('\0')) return null;
  if (name.endsWith('/')) name += 'index.html';
  const parts = name.split('/').filter((p) => p !== '');
  if (parts.some((p) => p.startsWith('.'))) return '';
  return parts.join('/');
}

// Whether `real`, a real path, lies inside the real folder `root` and shows no hidden name
// there (a link "a.html" to ".secret" inside the folder is as hidden as ".secret").
function inside(root, real) {
  const prefix = root.endsWith(path.sep) ? root : root + path.sep;
  if (!real.startsWith(prefix)) return false;
  return !real.slice(prefix.length).split(path.sep).some((p) => p.startsWith('.'));
}

// Opens `file` for reading if it is a regular file inside `root` of at most MAX_FILE_BYTES.
// Resolves to {handle, stat}, or to {status} for a refusal. The file is opened without blocking
// (were a FIFO swapped in, it would wait for a writer for ever) and without following a link
// in its last step, and what was actually opened is checked again (its kind, and its path
// through /proc), in case something was swapped in between.
async function openServed(root, file) {
  let real;
  try {
    real = await fs.promises.realpath(file);
  } catch (e) {
    return {status: 404};
  }
  if (!inside(root, real)) return {status: 404};
  // Nothing but a regular file is even opened: opening a device can act on it.
  try {
    if (!(await fs.promises.lstat(real)).isFile()) return {status: 404};
  } catch (e) {
    return {status: 404};
  }
  let handle;
  try {
    handle = await fs.promises.open(real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK |
                                          fs.constants.O_NOFOLLOW | fs.constants.O_NOCTTY);
  } catch (e) {
    return {status: 404};
  }
  let status = 0;
  let stat;
  try {
    stat = await handle.stat();
    let opened = real;
    try {
      opened = await fs.promises.readlink(`/proc/self/fd/${handle.fd}`);
    } catch (e) {
      // No /proc: the check on the resolved name above stands.
    }
    if (!stat.isFile() || !inside(root, opened)) status = 404;
    else if (stat.size > MAX_FILE_BYTES) status = 500;
  } catch (e) {
    status = 500;
  }
  if (status === 0) return {handle, stat};
  await handle.close();
  return {status};
}

// The file's bytes, at most the size it had when opened (a file growing meanwhile gives no more).
async function readOpened(handle, size) {
  const body = Buffer.alloc(size);
  let got = 0;
  while (got < size) {
    const {bytesRead} = await handle.read(body, got, size - got, got);
    if (bytesRead === 0) break;
    got += bytesRead;
  }
  return body.subarray(0, got);
}

// Serves `dir`; calls back with the server once it listens, its address in server.url.
// server.sent counts the body bytes sent. With options.record (for tests), server.answers
// holds [path, status] of the latest answers (at most MAX_ANSWERS_KEPT); otherwise it stays
// empty. options.failed(error) is called when the server cannot listen (a busy port, one not
// allowed); without it that error is thrown.
function serve(dir, port, ready, options = {}) {
  const root = fs.realpathSync(path.resolve(dir));
  const packed = new Map();  // real file -> {key, body}: its gzip for one version of it, or null when not smaller
  const record = (name, status) => {
    if (!options.record) return;
    server.answers.push([name, status]);
    if (server.answers.length > MAX_ANSWERS_KEPT) server.answers.splice(0, server.answers.length - MAX_ANSWERS_KEPT);
  };
  const refuse = (res, name, status) => {
    const words = {400: 'bad request\n', 404: 'not found\n', 405: 'method not allowed\n', 500: 'cannot serve this file\n'};
    const headers = {'Content-Type': 'text/plain'};
    if (status === 405) headers['Allow'] = 'GET, HEAD';
    res.writeHead(status, headers).end(words[status] || '');
    record(name, status);
  };

  async function answer(req, res) {
    if (req.method !== 'GET' && req.method !== 'HEAD') return refuse(res, req.url, 405);
    const name = requestedName(req.url);
    if (name === null) return refuse(res, req.url, 400);
    if (name === '') return refuse(res, req.url, 404);
    const shown = '/' + name;
    const opened = await openServed(root, path.join(root, name));
    if (opened.status) return refuse(res, shown, opened.status);
    const {handle, stat} = opened;
    let body;
    try {
      body = await readOpened(handle, stat.size);
    } finally {
      await handle.close();
    }
    const version = `${stat.size.toString(36)}-${Math.floor(stat.mtimeMs).toString(36)}`;
    const key = `${stat.dev}:${stat.ino}`;
    let gz = packed.get(key);
    if (!gz || gz.key !== version) {
      const z = zlib.gzipSync(body, {level: 9});
      // Already packed files (the pictures in .data) gain little: sent as they are.
      gz = {key: version, body: z.length < body.length - body.length / 16 ? z : null};
      packed.delete(key);
      packed.set(key, gz);
      if (packed.size > MAX_PACKED_FILES) packed.delete(packed.keys().next().value);
    }
    const gzip = gz.body !== null && acceptsGzip(req.headers['accept-encoding']);
    const etag = `"${version}${gzip ? '-gz' : ''}"`;
    const headers = {
      'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
      // Every visit asks again, and the ETag makes the answer "unchanged" when it is.
      'Cache-Control': 'no-cache',
      'ETag': etag,
      'Last-Modified': stat.mtime.toUTCString(),
      'Vary': 'Accept-Encoding',
    };
    if (matches(req.headers['if-none-match'], etag)) {
      record(shown, 304);
      res.writeHead(304, headers).end();
      return;
    }
    const out = gzip ? gz.body : body;
    if (gzip) headers['Content-Encoding'] = 'gzip';
    headers['Content-Length'] = out.length;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    server.sent += out.length;
    record(shown, 200);
    res.end(out);
  }

  const server = http.createServer((req, res) => {
    answer(req, res).catch((e) => {
      // Anything unforeseen ends this answer, never the server.
      if (!res.headersSent) refuse(res, req.url, 500);
      else res.destroy();
    });
  });
  server.sent = 0;
  server.answers = [];
  server.on('error', (e) => {
    if (server.listening) {
      // A failed accept (out of file descriptors): that client is refused, the server goes on.
      console.error(`serve.js: ${e.message}`);
    } else if (options.failed) {
      options.failed(e);
    } else {
      throw e;
    }
  });
  server.listen(port, '127.0.0.1', () => {
    server.url = `http://127.0.0.1:${server.address().port}/`;
    ready(server);
  });
  return server;
}

// A port as given on the command line: a whole number from 0 to 65535, or null.
function portNumber(text) {
  return /^[0-9]{1,5}$/.test(text) && Number(text) <= 65535 ? Number(text) : null;
}

// Text from the command line, quoted, with its control characters (C0, DEL, C1) and
// backslashes escaped so that no terminal acts on them.
const shownText = (text) =>
  "'" + String(text).replace(/[\x00-\x1f\x7f-\x9f\\]/g,
                             (c) => c === '\\' ? '\\\\' : '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0')) + "'";

module.exports = {serve};

if (require.main === module) {
  const dir = process.argv[2];
  if (!dir || !fs.existsSync(path.join(dir, 'index.html'))) {
    console.error('usage: node serve.js DIR [PORT]  (DIR holds index.html)');
    process.exit(2);
  }
  const port = portNumber(process.argv[3] === undefined ? '0' : process.argv[3]);
  if (port === null) {
    console.error(`serve.js: the port must be a whole number from 0 to 65535, not ${shownText(process.argv[3])}`);
    process.exit(2);
  }
  const failed = (e) => {
    const why = {EADDRINUSE: 'it is in use', EACCES: 'not allowed for this user'}[e.code] || e.message;
    console.error(`serve.js: cannot listen on 127.0.0.1:${port}: ${why}`);
    process.exit(1);
  };
  serve(dir, port, (server) => {
    console.log(`Serving ${shownText(path.resolve(dir))} at ${server.url}  (Ctrl+C stops)`);
  }, {failed});
}
