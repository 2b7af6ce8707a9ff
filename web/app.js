// The web page of Visograft: open a save state, see its faces, save, replace and revert them,
// and write the new state, all in this browser. The core runs in a worker (worker.js); this
// module keeps the page in step with it and shows what the core says.
import { CoreClient } from './core_client.js';
import { askYesNo, chooseGame, drawPicture, fitPicture, showMessages } from './dialogs.js';
import { download } from './download.js';
import { FaceList } from './face_list.js';

const byId = (id) => document.getElementById(id);
const core = new CoreClient();
const faces = new FaceList(byId('faces'), (face) => showFace(face));

let busy = false;
let unwritten = 0;  // replaced faces not written, as the core counted them last
let faceRevertible = false;  // whether the selected face can go back to what the load found

const faceButtons = ['save-bmp', 'save-png', 'replace'].map(byId);
const jobButtons = [...faceButtons, byId('revert'), byId('revert-all'), byId('write'), byId('download-all')];

function setStatus(text) {
  if (text) byId('status').textContent = text;
}

function updateButtons(revertible = false) {
  const selected = faces.selected >= 0;
  for (const button of jobButtons) button.disabled = busy;
  if (busy) return;
  for (const button of faceButtons) button.disabled = !selected;
  byId('revert').disabled = !selected || !revertible;
}

// One job at a time, as in the window: the buttons rest while it runs, a progress bar shows how
// far it has got, and anything that goes wrong is told in the page.
async function job(label, work) {
  if (busy) return undefined;
  busy = true;
  updateButtons();
// Once the core has started and warmed up, for the benchmark's first load.
core.call('ready').then(() => performance.mark('visograft-core-ready'), () => {});
  const bar = byId('progress');
  const shownStatus = byId('status').textContent;
  const progress = (done, total) => {
    bar.hidden = false;
    bar.value = total > 0 ? Math.round((done * 1000) / total) : 1000;
    byId('status').textContent = `${label}: ${total > 0 ? Math.floor((done * 100) / total) : 100}%`;
  };
  try {
    return await work(progress);
  } catch (error) {
    byId('status').textContent = shownStatus;
    const text = error.stopped
      ? `The page's core stopped (${error.message}). Load the save state again.`
      : error.message;
    if (error.stopped) faces.clear();
    await showMessages([{ caption: 'Visograft', text }]);
    return undefined;
  } finally {
    bar.hidden = true;
    busy = false;
    updateButtons(faceRevertible);
  }
}

async function showFace(face) {
  const { info, picture } = await core.call('face', { n: face });
  if (!info || face !== faces.selected) return;
  faceRevertible = info.revertible;
  byId('face-heading').textContent = `Face ${info.number}`;
  byId('face-info').textContent =
    `${info.width} x ${info.height} - ${info.colours} Colors${info.changed ? ' (replaced)' : ''}`;
  const view = byId('face-view');
  if (picture.error) view.getContext('2d').clearRect(0, 0, view.width, view.height);
  else drawPicture(view, picture, Math.max(1, Math.floor(192 / Math.max(picture.width, picture.height))));
  updateButtons(faceRevertible);
}

async function refreshThumbnails(first, count) {
  await core.call('thumbnails', { first, count }, { thumbnails: (sheet) => faces.putThumbnails(sheet) });
}

async function afterChange(result, face) {
  setStatus(result.status);
  unwritten = await core.call('unwrittenCount');
  if (face === undefined) await refreshThumbnails(0, faces.count);
  else await refreshThumbnails(face, 1);
  if (faces.selected >= 0) await showFace(faces.selected);
}

async function openStateFile(file) {
  if (!file || busy) return;
  performance.clearMarks();
  performance.mark('visograft-file-chosen');
  if (unwritten > 0 && !(await askYesNo('Visograft', `Discard the ${unwritten} replaced faces that were not written?`)))
    return;
  let gameAnswer = -1;
  for (;;) {
    const result = await job('Reading the save state', (progress) => load(file, gameAnswer, progress));
    if (!result) return;
    // A state that does not say which game it holds: the user chooses, and it is loaded again.
    if (result.outcome === 'refused' && result.gameQuestion.length > 1 && gameAnswer < 0) {
      const chosen = await chooseGame(result.gameQuestion);
      if (chosen !== null) {
        gameAnswer = chosen;
        continue;
      }
    }
    await showMessages(result.messages);
    return;
  }
}

async function load(file, gameAnswer, progress) {
  let listStarted = false;
  const result = await core.call('load', { file, gameAnswer }, {
    progress,
    thumbnails(sheet) {
      if (!listStarted) {
        faces.beginLoad();
        listStarted = true;
      }
      faces.putThumbnails(sheet);
    },
  });
  if (result.outcome !== 'refused') {
    if (!listStarted) faces.beginLoad();
    faces.endLoad(result.count);
    unwritten = 0;
    faceRevertible = false;
    byId('face-heading').textContent = 'No face selected';
    byId('face-info').textContent = '';
    const view = byId('face-view');
    view.getContext('2d').clearRect(0, 0, view.width, view.height);
  }
  setStatus(result.status);
  // The thumbnails are drawn once the browser has painted them.
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  // With the size of the core's memory, for the benchmark.
  performance.mark('visograft-faces-shown', { detail: { heapBytes: result.heapBytes } });
  return result;
}

async function saveFace(format) {
  const face = faces.selected;
  if (face < 0) return;
  const result = await job('Saving the face', () => core.call('saveFace', { n: face, format }));
  if (!result) return;
  if (result.bytes) download(result.name, result.bytes);
  await showMessages(result.messages);
}

// The core reads no more of a picture file than this (kPictureReadLimit, pictures/picture_file.h).
const kPictureReadLimit = 64 * 1024 * 1024;

async function replaceWithPicture(file) {
  const face = faces.selected;
  if (!file || face < 0) return;
  const bytes = new Uint8Array(await file.slice(0, kPictureReadLimit).arrayBuffer());
  const given = await job('Reading the picture', () =>
    core.call('givePicture', { n: face, name: file.name, bytes }, {}, [bytes.buffer]));
  if (!given) return;
  if (given.exact) return job('Showing the face', () => afterChange(given, face));
  if (!given.fittable) {
    const refusal = given.messages.length ? given.messages : [{ caption: 'Bad file', text: given.fitRefusal }];
    return showMessages(refusal);
  }
  const { picture: original } = await core.call('face', { n: face });
  const options = await fitPicture({
    faceNumber: face,
    original,
    why: given.messages.map((message) => message.text).join('\n'),
    preview: (keepAspect, dither) => core.call('fitPreview', { n: face, keepAspect, dither }),
  });
  if (!options) return core.call('dropPicture');
  const fitted = await job('Fitting the picture', () => core.call('applyFit', { n: face, ...options }));
  if (!fitted) return undefined;
  await job('Showing the face', () => afterChange(fitted, face));
  return showMessages(fitted.messages);
}

async function revert(all) {
  const face = faces.selected;
  const result = await job('Reverting', () => core.call(all ? 'revertAll' : 'revert', { n: face }));
  if (!result) return;
  await job('Showing the faces', () => afterChange(result, all ? undefined : face));
  await showMessages(result.messages);
}

async function writeNewTextures() {
  const result = await job('Writing the new save state', () => core.call('writeNewState'));
  if (!result) return;
  setStatus(result.status);
  if (result.bytes) download(result.name, result.bytes);
  unwritten = await core.call('unwrittenCount');
  await showMessages(result.messages);
}

async function downloadAllFaces() {
  const format = byId('zip-format').value;
  const result = await job('Saving every face', (progress) => core.call('zipAllFaces', { format }, { progress }));
  if (!result) return;
  if (result.bytes) download(result.name, result.bytes);
  await showMessages(result.messages);
}

byId('state-file').addEventListener('change', (event) => {
  openStateFile(event.target.files[0]);
  // The same file chosen again is a new load.
  event.target.value = '';
});
byId('save-bmp').addEventListener('click', () => saveFace('bmp'));
byId('save-png').addEventListener('click', () => saveFace('png'));
byId('replace').addEventListener('click', () => byId('picture-file').click());
byId('picture-file').addEventListener('change', (event) => {
  replaceWithPicture(event.target.files[0]);
  event.target.value = '';
});
byId('revert').addEventListener('click', () => revert(false));
byId('revert-all').addEventListener('click', () => revert(true));
byId('write').addEventListener('click', writeNewTextures);
byId('download-all').addEventListener('click', downloadAllFaces);

// A save state dropped anywhere on the page is opened.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  event.preventDefault();
  if (++dragDepth === 1) document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  if (--dragDepth === 0) document.body.classList.remove('dragging');
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove('dragging');
  openStateFile(event.dataTransfer?.files?.[0]);
});

// Replaced faces that were not written are lost with the page: the browser asks first.
window.addEventListener('beforeunload', (event) => {
  if (unwritten === 0) return;
  event.preventDefault();
  event.returnValue = '';
});

updateButtons();
// Once the core has started and warmed up, for the benchmark's first load.
core.call('ready').then(() => performance.mark('visograft-core-ready'), () => {});
