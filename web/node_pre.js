// Loaded before the node-run test program's own code. Emscripten 3.1.6 loads the .wasm with
// fetch() wherever that exists; node has it since version 18, but it cannot read a file
// path, so the program's loader is pointed at the file-reading path instead.
if (typeof process === 'object' && typeof globalThis.fetch === 'function') globalThis.fetch = undefined;
