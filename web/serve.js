// A static file server for the page's folder, on 127.0.0.1 only: scripts/web --serve and
// the browser test use it. Any static host serves the folder as well; this one only needs
// to name .wasm application/wasm, which browsers want for compiling while loading.
//   node web/serve.js DIR [PORT]      (port 0 or none: any free port)
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// Serves `dir`; calls back with the server once it listens, its address in server.url.
function serve(dir, port, ready) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-cache',
      });
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      fs.createReadStream(file).pipe(res);
    });
  });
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
