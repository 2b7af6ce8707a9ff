// What the web tests share: the command-line tool to compare with, the WebAssembly core as the
// page's worker loads it, sample states of every kind, and a photo-like picture to fit.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const cliPath = resolve(root, process.env.VISOGRAFT_CLI ?? 'build-web/native/src/visograft-cli');
export const sitePath = resolve(root, process.env.VISOGRAFT_WEB_SITE ?? 'build-web/site');

// Every save-state kind the core reads, with the file name an emulator would give it.
export const kinds = [
  { format: 'pj', name: 'sample.pj' },
  { format: 'pj4', name: 'sample.pj1' },
  { format: 'pj.zip', name: 'sample.pj.zip' },
  { format: 'pj4.zip', name: 'sample.pj2.zip' },
  { format: 'mupen64plus', name: 'sample.st0' },
  { format: 'retroarch', name: 'sample.state' },
];

export function workFolder(t) {
  const folder = mkdtempSync(join(tmpdir(), 'visograft-web-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  return folder;
}

// Runs the command-line tool in folder, so that it is given the same plain names as the page.
export function cli(folder, ...args) {
  const run = spawnSync(cliPath, args, { cwd: folder, encoding: 'utf8', timeout: 120_000 });
  if (run.error) throw run.error;
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

export function cliOk(folder, ...args) {
  const run = cli(folder, ...args);
  if (run.status !== 0) throw new Error(`visograft-cli ${args.join(' ')} exited ${run.status}: ${run.stderr}`);
  return run;
}

// The messages of a refused command as its standard error shows them, one "caption: text" each.
export function messageLines(messages) {
  return messages.map(({ caption, text }) => `${caption}: ${text}\n`).join('');
}

export async function loadCore() {
  const { default: create } = await import(pathToFileURL(join(sitePath, 'visograft_core.mjs')).href);
  return create({ wasmBinary: readFileSync(join(sitePath, 'visograft_core.wasm')) });
}

// A 24-bit bitmap of width x height with smooth colours and grain from a fixed seed: a picture
// that fits no face as it is and needs dithering.
export function photoBitmap(width, height, seed = 1) {
  const rowBytes = Math.ceil((width * 3) / 4) * 4;
  const bytes = Buffer.alloc(54 + rowBytes * height);
  bytes.write('BM', 0, 'latin1');
  bytes.writeUInt32LE(bytes.length, 2);
  bytes.writeUInt32LE(54, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(width, 18);
  bytes.writeInt32LE(height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(24, 28);
  bytes.writeUInt32LE(rowBytes * height, 34);
  let state = seed >>> 0 || 1;
  const grain = () => ((state = (state * 1103515245 + 12345) >>> 0) >>> 24) % 41 - 20;
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const at = 54 + y * rowBytes + x * 3;
      const clamp = (v) => Math.max(0, Math.min(255, Math.round(v)));
      bytes[at] = clamp((255 * x) / width + grain());
      bytes[at + 1] = clamp(128 + 100 * Math.sin((x + y) / 9) + grain());
      bytes[at + 2] = clamp((255 * y) / height + grain());
    }
  return bytes;
}

// The faces as `visograft-cli list` prints them: {index, width, height, colors}.
export function listFaces(folder, state) {
  const lines = cliOk(folder, 'list', state).stdout.trim().split('\n').slice(1);
  return lines.map((line) => {
    const [index, width, height, , colors] = line.split('\t');
    return { index: Number(index), width: Number(width), height: Number(height), colors: Number(colors) };
  });
}
