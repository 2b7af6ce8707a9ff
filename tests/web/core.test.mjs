// The WebAssembly core against the command-line tool on the same files: load, list, the faces'
// pictures, replace (exact and fitted), revert and write give the same bytes and the same
// messages, for every save-state kind.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, test } from 'node:test';

import { cli, cliOk, kinds, listFaces, loadCore, messageLines, photoBitmap, workFolder } from './support.mjs';

let core;
before(async () => {
  core = await loadCore();
  // As the page's worker does; its loads must leave the session as it was.
  core.warmUp();
  assert.equal(core.faceInfo(0), null);
});

const read = (folder, name) => new Uint8Array(readFileSync(join(folder, name)));

// Loads the file, checking that the scan told of each face as it made it, in order.
function load(folder, name) {
  const made = [];
  const result = core.load(name, read(folder, name), -1, null, (face) => made.push(face));
  assert.equal(result.outcome, 'done', messageLines(result.messages));
  assert.deepEqual(made, Array.from({ length: result.count }, (_, face) => face));
  return result;
}

function written(name) {
  const result = core.writeNewState();
  assert.equal(result.outcome, 'done', messageLines(result.messages));
  assert.equal(result.name, name);
  return Buffer.from(result.bytes);
}

test('every kind loads, lists and shows its faces as the command-line tool does', { timeout: 300_000 }, (t) => {
  const folder = workFolder(t);
  kinds.forEach(({ format, name }, k) => {
    const game = k % 2 === 0 ? 'first' : 'second';
    cliOk(folder, 'sample', '-o', name, '--format', format, '--game', game, '--textures', '40', '--seed', String(k + 3));
    const extracted = cliOk(folder, 'extract', name, '-o', `bmp-${k}`).stdout.trim();
    cliOk(folder, 'extract', name, '-o', `png-${k}`, '--format', 'png');
    const listed = listFaces(folder, name);

    const result = load(folder, name);
    assert.equal(result.status, extracted, format);
    assert.equal(result.count, listed.length, format);
    assert.equal(result.name, name);
    for (const face of listed) {
      const info = core.faceInfo(face.index);
      assert.deepEqual([info.width, info.height, info.colours], [face.width, face.height, face.colors], `${format} face ${face.index}`);
      for (const picture of ['bmp', 'png']) {
        const saved = core.saveFace(face.index, picture);
        const file = `face-${String(face.index).padStart(4, '0')}.${picture}`;
        assert.equal(saved.name, file);
        assert.deepEqual(Buffer.from(saved.bytes), readFileSync(join(folder, `${picture}-${k}`, file)), `${format} ${file}`);
      }
    }
    // Past the last face there is nothing to show or save.
    assert.equal(core.faceInfo(listed.length), null);
    assert.equal(core.saveFace(listed.length, 'bmp').bytes, null);
  });
});

test('replace, fit, revert and write give the state the command-line tool writes', { timeout: 300_000 }, (t) => {
  const folder = workFolder(t);
  writeFileSync(join(folder, 'photo.bmp'), photoBitmap(97, 61, 5));
  kinds.forEach(({ format, name }, k) => {
    cliOk(folder, 'sample', '-o', name, '--format', format, '--textures', '30', '--seed', String(k + 11));
    // Pictures that fit faces 2 and 5 exactly: those faces of a state they were fitted into.
    const fittedState = `fitted-${k}.${name}`;
    cliOk(folder, 'replace', '--fit', name, '2=photo.bmp', '5=photo.bmp', '-o', fittedState);
    cliOk(folder, 'extract', fittedState, '-o', `fitb-${k}`);
    cliOk(folder, 'extract', fittedState, '-o', `fitp-${k}`, '--format', 'png');
    const exactPng = `fitp-${k}/face-0002.png`, exactBmp = `fitb-${k}/face-0005.bmp`;

    // Exact pictures, as "Replace With Picture..." puts a picture that fits.
    cliOk(folder, 'replace', name, `2=${exactPng}`, `5=${exactBmp}`, '-o', `exact-${k}.out`);
    load(folder, name);
    for (const [face, file] of [[2, exactPng], [5, exactBmp]]) {
      const given = core.givePicture(face, file.split('/')[1], read(folder, file));
      assert.equal(given.exact, true, `${format} face ${face}: ${messageLines(given.messages)}`);
    }
    assert.equal(core.faceInfo(5).revertible, true);
    assert.deepEqual(written(name), readFileSync(join(folder, `exact-${k}.out`)), `${format}, exact`);

    // Reverting one face writes the other alone; reverting all leaves nothing to write.
    cliOk(folder, 'replace', name, `2=${exactPng}`, '-o', `one-${k}.out`);
    assert.equal(core.revert(5).outcome, 'done');
    assert.equal(core.faceInfo(5).changed, false);
    assert.deepEqual(written(name), readFileSync(join(folder, `one-${k}.out`)), `${format}, reverted`);
    assert.equal(core.revertAll().outcome, 'done');
    assert.deepEqual(core.writeNewState().messages, [{ caption: 'No Save', text: 'No changes Detected.' }]);

    // A picture of another size is fitted, each kind with another choice of shape and dither.
    const keepAspect = k % 2 === 0, dither = k % 3 !== 0;
    const flags = ['--fit', ...(keepAspect ? [] : ['--stretch']), ...(dither ? [] : ['--no-dither'])];
    cliOk(folder, 'replace', ...flags, name, '7=photo.bmp', '-o', `fit-${k}.out`);
    const given = core.givePicture(7, 'photo.bmp', read(folder, 'photo.bmp'));
    assert.deepEqual([given.exact, given.fittable], [false, true], format);
    // Why it was not put in as it is: what replace without --fit says.
    assert.equal(messageLines(given.messages), cli(folder, 'replace', name, '7=photo.bmp', '-o', 'never').stderr);
    const preview = core.fitPreview(7, keepAspect, dither);
    assert.deepEqual([preview.width, preview.height], [core.faceInfo(7).width, core.faceInfo(7).height]);
    assert.equal(core.applyFit(7, keepAspect, dither).outcome, 'done');
    assert.deepEqual(written(name), readFileSync(join(folder, `fit-${k}.out`)), `${format}, fitted ${flags.join(' ')}`);
  });
});

test('refused files and pictures get the command-line tool\'s messages', { timeout: 120_000 }, (t) => {
  const folder = workFolder(t);
  cliOk(folder, 'sample', '-o', 'good.pj', '--textures', '12', '--seed', '4');
  cliOk(folder, 'extract', 'good.pj', '-o', 'faces');
  const faces = listFaces(folder, 'good.pj');
  const other = faces.find((face) => face.width !== faces[0].width || face.height !== faces[0].height);

  const states = {
    'noise.pj': Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 37) % 251)),
    'short.pj': Buffer.from('too short'),
    'broken.pj.zip': Buffer.concat([Buffer.from('PK\x03\x04'), Buffer.alloc(60, 7)]),
  };
  for (const [name, bytes] of Object.entries(states)) {
    writeFileSync(join(folder, name), bytes);
    const expected = cli(folder, 'list', name);
    assert.equal(expected.status, 1, name);
    const result = core.load(name, new Uint8Array(bytes), -1, null, null);
    assert.equal(result.outcome, 'refused', name);
    assert.equal(messageLines(result.messages), expected.stderr, name);
  }

  // A refused load keeps the one before; a picture of the wrong size is refused as replace refuses it.
  load(folder, 'good.pj');
  assert.equal(core.load('noise.pj', new Uint8Array(states['noise.pj']), -1, null, null).count, faces.length);
  const wrong = cli(folder, 'replace', 'good.pj', `${other.index}=faces/face-0000.bmp`, '-o', 'never.pj');
  assert.equal(wrong.status, 1);
  const given = core.givePicture(other.index, 'face-0000.bmp', read(folder, 'faces/face-0000.bmp'));
  assert.equal(given.exact, false);
  assert.equal(messageLines(given.messages), wrong.stderr.replaceAll('faces/', ''));
  core.dropPicture();

  // Bytes that are no picture at all can be neither put in nor fitted.
  const junk = core.givePicture(1, 'junk.png', new Uint8Array([1, 2, 3, 4]));
  assert.deepEqual([junk.exact, junk.fittable], [false, false]);
  assert.ok(junk.messages.length > 0 && junk.fitRefusal.startsWith('junk.png: '));
});

test('a state that fits both games is loaded as the game the user chooses', { timeout: 120_000 }, async (t) => {
  const { gunzipSync, gzipSync } = await import('node:zlib');
  const folder = workFolder(t);
  cliOk(folder, 'sample', '-o', 'first.st0', '--format', 'mupen64plus', '--textures', '9', '--seed', '6');
  // A face descriptor of the second game in its range as well: the memory fits both games.
  const content = gunzipSync(readFileSync(join(folder, 'first.st0')));
  const memory = 0x1bc;
  content.writeUInt32LE(0x80100000, memory + 0x500000);
  content.writeUInt32LE(0x40400f08, memory + 0x500004);
  writeFileSync(join(folder, 'both.st1'), gzipSync(content));
  const bytes = read(folder, 'both.st1');

  const asked = core.load('both.st1', bytes, -1, null, null);
  assert.equal(asked.outcome, 'refused');
  assert.deepEqual(asked.gameQuestion, ['first game, build E', 'second game']);
  assert.equal(messageLines(asked.messages), cli(folder, 'list', 'both.st1').stderr);

  const chosen = core.load('both.st1', bytes, 0, null, null);
  assert.equal(chosen.outcome, 'done');
  assert.equal(chosen.status, cliOk(folder, '--game', 'first', '--build', 'E', 'extract', 'both.st1', '-o', 'faces').stdout.trim());
  assert.deepEqual(chosen.gameQuestion, ['first game, build E', 'second game']);
  writeFileSync(join(folder, 'photo.bmp'), photoBitmap(40, 40, 2));
  cliOk(folder, '--game', 'first', '--build', 'E', 'replace', '--fit', 'both.st1', '3=photo.bmp', '-o', 'cli.st1');
  assert.equal(core.givePicture(3, 'photo.bmp', read(folder, 'photo.bmp')).fittable, true);
  assert.equal(core.applyFit(3, true, true).outcome, 'done');
  assert.deepEqual(written('both.st1'), readFileSync(join(folder, 'cli.st1')));
});
