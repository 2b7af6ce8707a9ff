// The whole job in a real browser: headless Chromium opens the page from a static server, a
// save state goes in through the file input labelled "Save state", faces are replaced exactly
// and fitted, and the states and the zip it downloads are the command-line tool's. The page may
// make no request outside its own folder and log no error.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { Browser } from './cdp.mjs';
import { cli, cliOk, listFaces, messageLines, photoBitmap, sitePath, workFolder } from './support.mjs';

const serveScript = resolve(dirname(fileURLToPath(import.meta.url)), '../../scripts/web_serve.py');

let server;
let siteUrl;
before(async () => {
  server = spawn('python3', [serveScript, sitePath, '--port', '0', '--quiet'], { stdio: ['ignore', 'pipe', 'inherit'] });
  siteUrl = await new Promise((resolveUrl, reject) => {
    server.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
    server.stdout.on('data', (chunk) => {
      const match = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(String(chunk));
      if (match) resolveUrl(match[1]);
    });
  });
});
after(() => server?.kill());

// The page with everything it asks for and everything it logs, its worker's included.
async function openPage(browser, downloads) {
  const page = await browser.newPage();
  const requests = [];
  const errors = [];
  browser.on('Network.requestWillBeSent', ({ request }) => requests.push(request.url));
  browser.on('Runtime.exceptionThrown', ({ exceptionDetails }) => errors.push(exceptionDetails.exception?.description ?? exceptionDetails.text));
  browser.on('Runtime.consoleAPICalled', ({ type, args }) => {
    if (type === 'error' || type === 'warning') errors.push(`console.${type}: ${args.map((a) => a.value ?? a.description).join(' ')}`);
  });
  browser.on('Log.entryAdded', ({ entry }) => { if (entry.level === 'error') errors.push(`${entry.text} ${entry.url ?? ''}`); });
  browser.on('Target.attachedToTarget', async ({ sessionId }) => {
    for (const method of ['Network.enable', 'Runtime.enable', 'Log.enable']) await browser.send(method, {}, sessionId);
    await browser.send('Runtime.runIfWaitingForDebugger', {}, sessionId);
  });
  for (const method of ['Network.enable', 'Runtime.enable', 'Log.enable', 'DOM.enable', 'Accessibility.enable'])
    await page.send(method);
  await page.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: true, flatten: true });
  await page.send('Page.setInterceptFileChooserDialog', { enabled: true });
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
  await page.navigate(siteUrl);
  return { page, requests, errors };
}

// The one element named name in role, as a screen reader finds it; the accessibility tree follows
// changes of the page a moment later, so it is asked until it has it.
async function node(page, name, role) {
  const end = Date.now() + 10_000;
  for (;;) {
    const found = await page.byAccessibleName(name, role);
    if (found.length === 1 || Date.now() > end) {
      assert.equal(found.length, 1, `one ${role} named "${name}"`);
      return found[0].backendDOMNodeId;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function clickNamed(page, name, role = 'button') {
  await page.click(await node(page, name, role));
}

// Runs action, which makes the page download a file; the file's suggested name and bytes.
async function download(browser, downloads, action) {
  // Both waits begin before the action: a small file is complete as soon as it has begun.
  const begun = browser.waitFor('Browser.downloadWillBegin');
  const completed = browser.waitFor('Browser.downloadProgress', (p) => p.state === 'completed');
  await action();
  const { guid, suggestedFilename } = await begun;
  assert.equal((await completed).guid, guid);
  return { name: suggestedFilename, bytes: readFileSync(join(downloads, guid)) };
}

async function choosePicture(page, browser, file) {
  const chooser = browser.waitFor('Page.fileChooserOpened');
  await clickNamed(page, 'Replace With Picture...');
  const { backendNodeId } = await chooser;
  await page.setFiles(backendNodeId, [file]);
}

const text = (id) => `document.getElementById('${id}').textContent`;

test('the page opens, replaces, fits and writes as the command-line tool does', { timeout: 180_000 }, async (t) => {
  const folder = workFolder(t);
  const downloads = join(folder, 'downloads');
  mkdirSync(downloads);
  const state = 'sample.pj.zip';
  cliOk(folder, 'sample', '-o', state, '--format', 'pj.zip', '--textures', '30', '--seed', '8');
  const faces = listFaces(folder, state);
  const status = cliOk(folder, 'extract', state, '-o', 'faces').stdout.trim();
  writeFileSync(join(folder, 'photo.bmp'), photoBitmap(83, 57, 9));
  cliOk(folder, 'replace', '--fit', state, '2=photo.bmp', '-o', 'fitted.pj.zip');
  cliOk(folder, 'extract', 'fitted.pj.zip', '-o', 'fitted', '--format', 'png');
  cliOk(folder, 'replace', state, '2=fitted/face-0002.png', '-o', 'exact.pj.zip');
  cliOk(folder, 'replace', '--fit', '--stretch', state, '7=photo.bmp', '-o', 'stretched.pj.zip');
  cliOk(folder, 'extract', 'stretched.pj.zip', '-o', 'stretched-faces');
  const noise = Buffer.from(Array.from({ length: 5000 }, (_, i) => (i * 41) % 253));
  writeFileSync(join(folder, 'noise.pj'), noise);
  const noiseMessage = cli(folder, 'list', 'noise.pj').stderr;

  const browser = await Browser.launch();
  t.after(() => browser.close());
  const { page, requests, errors } = await openPage(browser, downloads);

  // What a screen reader finds.
  const input = await node(page, 'Save state', 'button');
  await node(page, 'Faces', 'listbox');
  for (const name of ['Save As Bitmap...', 'Save As PNG...', 'Replace With Picture...', 'Revert to Original',
    'Write New Textures', 'Download All Faces'])
    await node(page, name, 'button');

  // A file that is no save state: the core's message, in the page.
  await page.setFiles(input, [join(folder, 'noise.pj')]);
  await page.waitUntil(`document.getElementById('message').open`);
  const shown = await page.evaluate(`[document.getElementById('message-caption').textContent, document.getElementById('message-text').textContent]`);
  assert.equal(messageLines([{ caption: shown[0], text: shown[1] }]), noiseMessage);
  await clickNamed(page, 'OK');
  await page.waitUntil(`!document.getElementById('message').open`);

  await page.setFiles(input, [join(folder, state)]);
  await page.waitUntil(`${text('status')} === ${JSON.stringify(status)} && document.querySelectorAll('[role=option]').length === ${faces.length}`);
  await node(page, `Face ${faces.length - 1}`, 'option');

  // Face 2 replaced by a picture that fits it exactly, and the new state written.
  await clickNamed(page, 'Face 2', 'option');
  const info = `${faces[2].width} x ${faces[2].height} - ${faces[2].colors} Colors`;
  await page.waitUntil(`${text('face-info')} === ${JSON.stringify(info)}`);
  await choosePicture(page, browser, join(folder, 'fitted/face-0002.png'));
  await page.waitUntil(`${text('face-info')}.endsWith('(replaced)')`);
  const exact = await download(browser, downloads, () => clickNamed(page, 'Write New Textures'));
  assert.equal(exact.name, state);
  assert.deepEqual(exact.bytes, readFileSync(join(folder, 'exact.pj.zip')));

  // Back to the load, then face 7 fitted from a picture of another size, stretched.
  await clickNamed(page, 'Revert All Changes');
  await page.waitUntil(`!${text('face-info')}.endsWith('(replaced)')`);
  await clickNamed(page, 'Face 7', 'option');
  await page.waitUntil(`${text('face-heading')} === 'Face 7'`);
  await choosePicture(page, browser, join(folder, 'photo.bmp'));
  await page.waitUntil(`document.getElementById('fit').open && !document.getElementById('fit-ok').disabled`);
  await clickNamed(page, 'Stretch', 'radio');
  await page.waitUntil(`document.getElementById('fit-stretch').checked && !document.getElementById('fit-ok').disabled`);
  await clickNamed(page, 'OK');
  await page.waitUntil(`${text('face-info')}.endsWith('(replaced)')`);
  const stretched = await download(browser, downloads, () => clickNamed(page, 'Write New Textures'));
  assert.deepEqual(stretched.bytes, readFileSync(join(folder, 'stretched.pj.zip')));

  // Every face in one zip, as extract writes them.
  const zip = await download(browser, downloads, () => clickNamed(page, 'Download All Faces'));
  assert.equal(zip.name, 'sample.pj-faces.zip');
  writeFileSync(join(folder, 'faces.zip'), zip.bytes);
  const unzip = spawnSync('unzip', ['-q', 'faces.zip', '-d', 'unzipped'], { cwd: folder, encoding: 'utf8' });
  assert.equal(unzip.status, 0, unzip.stderr);
  // The pictures extract writes; the page's zip carries no faces.tsv manifest.
  const names = readdirSync(join(folder, 'stretched-faces')).filter((name) => name !== 'faces.tsv').sort();
  assert.deepEqual(readdirSync(join(folder, 'unzipped')).sort(), names);
  for (const name of names)
    assert.deepEqual(readFileSync(join(folder, 'unzipped', name)), readFileSync(join(folder, 'stretched-faces', name)), name);

  // Another state with fewer faces: the list is the new state's alone.
  cliOk(folder, 'sample', '-o', 'small.st0', '--format', 'mupen64plus', '--textures', '12', '--seed', '2');
  assert.equal(listFaces(folder, 'small.st0').length, 12);
  // A face replaced and not written: the page asks before another load drops it.
  await clickNamed(page, 'Face 3', 'option');
  await page.waitUntil(`${text('face-heading')} === 'Face 3'`);
  await choosePicture(page, browser, join(folder, 'photo.bmp'));
  await page.waitUntil(`document.getElementById('fit').open && !document.getElementById('fit-ok').disabled`);
  await clickNamed(page, 'OK');
  await page.waitUntil(`${text('face-info')}.endsWith('(replaced)')`);
  for (const answer of ['No', 'Yes']) {
    await page.setFiles(input, [join(folder, 'small.st0')]);
    await page.waitUntil(`document.getElementById('question').open`);
    assert.equal(await page.evaluate(text('question-text')), 'Discard the 1 replaced faces that were not written?');
    await clickNamed(page, answer);
    await page.waitUntil(`!document.getElementById('question').open`);
    if (answer === 'No') assert.equal(await page.evaluate(`document.querySelectorAll('[role=option]').length`), faces.length);
  }
  await page.waitUntil(`${text('status')} === '12 Textures Found.' && document.querySelectorAll('[role=option]').length === 12`);
  await node(page, 'Face 11', 'option');
  assert.equal(await page.evaluate(`${text('face-heading')}`), 'No face selected');

  assert.ok(requests.length > 0);
  const outside = requests.filter((url) => !url.startsWith(siteUrl) && !url.startsWith(`blob:${siteUrl.slice(0, -1)}`));
  assert.deepEqual(outside, [], 'requests outside the page\'s folder');
  assert.deepEqual(errors, []);
});
