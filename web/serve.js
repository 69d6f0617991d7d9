// A static file server for the page's folder, on 127.0.0.1 only: scripts/web --serve and
// the browser test use it. Any static host serves the folder as well; what this one does is
// what a host should: .wasm as application/wasm (browsers want it for compiling while
// loading), gzip for a browser that accepts it (kept in memory, made once per file version),
// and an ETag per version answered with 304 Not Modified when the browser already has it, so
// that a second visit downloads nothing.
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

// Whether the browser takes gzip: a q of 0 refuses it.
function acceptsGzip(header) {
  return (header || '').split(',').some((part) => {
    const [coding, ...params] = part.trim().split(';').map((x) => x.trim());
    if (coding !== 'gzip' && coding !== '*') return false;
    const q = params.find((p) => p.startsWith('q='));
    return !q || Number(q.slice(2)) > 0;
  });
}

// If-None-Match holds the entity tag (or "*").
function matches(header, etag) {
  if (!header) return false;
  return header.split(',').some((t) => {
    t = t.trim();
    return t === '*' || t.replace(/^W\//, '') === etag.replace(/^W\//, '');
  });
}

// Serves `dir`; calls back with the server once it listens, its address in server.url.
// For tests: server.sent counts the body bytes sent, server.answers holds [path, status] of
// each answer.
function serve(dir, port, ready) {
  const root = path.resolve(dir);
  const packed = new Map();  // file -> {key, body}: its gzip for one version of it, or null when not smaller
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, {'Allow': 'GET, HEAD'}).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      fs.stat(file, (err2, st) => {
        if (err2 || !st.isFile()) {
          res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
          return;
        }
        const version = `${st.size.toString(36)}-${Math.floor(st.mtimeMs).toString(36)}`;
        let gz = packed.get(file);
        if (!gz || gz.key !== version) {
          const z = zlib.gzipSync(body, {level: 9});
          // Already packed files (the pictures in .data) gain little: sent as they are.
          gz = {key: version, body: z.length < body.length - body.length / 16 ? z : null};
          packed.set(file, gz);
        }
        const gzip = gz.body !== null && acceptsGzip(req.headers['accept-encoding']);
        const etag = `"${version}${gzip ? '-gz' : ''}"`;
        const headers = {
          'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
          // Every visit asks again, and the ETag makes the answer "unchanged" when it is.
          'Cache-Control': 'no-cache',
          'ETag': etag,
          'Last-Modified': st.mtime.toUTCString(),
          'Vary': 'Accept-Encoding',
        };
        if (matches(req.headers['if-none-match'], etag)) {
          server.answers.push([name, 304]);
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
        server.answers.push([name, 200]);
        res.end(out);
      });
    });
  });
  server.sent = 0;
  server.answers = [];
  server.listen(port, '127.0.0.1', () => {
    server.url = `http://127.0.0.1:${server.address().port}/`;
    ready(server);
  });
  return server;
}

module.exports = {serve};

if (require.main === module) {
  const dir = process.argv[2];
  if (!dir || !fs.existsSync(path.join(dir, 'index.html'))) {
    console.error('usage: node serve.js DIR [PORT]  (DIR holds index.html)');
    process.exit(2);
  }
  serve(dir, Number(process.argv[3] || 0), (server) => {
    console.log(`Serving ${path.resolve(dir)} at ${server.url}  (Ctrl+C stops)`);
  });
}
