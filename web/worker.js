// The page's worker: runs the WebAssembly core, so that a long load, zip or fit keeps the page
// alive. Takes {id, op, args} and answers {id, result} or {id, error}; a long job also sends
// {id, progress: {done, total}}, and a load sends its thumbnails as they are drawn, in sheets:
// {id, thumbnails: {first, count, columns, bitmap}} (a bitmap of count 64 x 64 cells).
import createVisograftCore from './visograft_core.mjs';

const kSheetFaces = 160;
const kSheetColumns = 16;

let core = null;

async function startCore() {
  core = await createVisograftCore();
  core.warmUp();
}

// Progress at most every percent, so that a job of many steps does not flood the page.
function progressReporter(id) {
  let shown = -1;
  return (done, total) => {
    const percent = total > 0 ? Math.floor((done * 100) / total) : 100;
    if (percent === shown) return;
    shown = percent;
    postMessage({ id, progress: { done, total } });
  };
}

function sendThumbnails(id, first, count) {
  for (let at = first; at < first + count; at += kSheetFaces) {
    const faces = Math.min(kSheetFaces, first + count - at);
    const columns = Math.min(faces, kSheetColumns);
    const bitmap = core.thumbnails(at, faces, columns);
    postMessage({ id, thumbnails: { first: at, count: faces, columns, bitmap } }, [bitmap.buffer]);
  }
}

function face(n) {
  return { info: core.faceInfo(n), picture: core.facePicture(n) };
}

const operations = {
  // The file goes into the core's file system as it is read, owned there without a copy.
  async load({ file, gameAnswer }, id) {
    const path = core.statePath(file.name);
    core.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()), { canOwn: true });
    // A sheet of thumbnails goes to the page as soon as the scan has made its faces, so that the
    // page builds the list while the scan goes on.
    let sent = 0;
    const recordMade = (face) => {
      if (face + 1 - sent < kSheetFaces) return;
      sendThumbnails(id, sent, face + 1 - sent);
      sent = face + 1;
    };
    const result = core.load(file.name, null, gameAnswer ?? -1, progressReporter(id), recordMade);
    // A refused load leaves the list as it was; any other shows what its scan found.
    if (result.outcome !== 'refused') sendThumbnails(id, sent, result.count - sent);
    result.heapBytes = core.HEAPU8.length;
    return result;
  },
  face: ({ n }) => face(n),
  thumbnails({ first, count }, id) {
    sendThumbnails(id, first, count);
    return {};
  },
  saveFace: ({ n, format }) => core.saveFace(n, format),
  zipAllFaces: ({ format }, id) => core.zipAllFaces(format, progressReporter(id)),
  givePicture: ({ n, name, bytes }) => core.givePicture(n, name, bytes),
  fitPreview: ({ n, keepAspect, dither }) => core.fitPreview(n, keepAspect, dither),
  applyFit: ({ n, keepAspect, dither }) => core.applyFit(n, keepAspect, dither),
  dropPicture: () => core.dropPicture(),
  revert: ({ n }) => core.revert(n),
  revertAll: () => core.revertAll(),
  writeNewState: () => core.writeNewState(),
  unwrittenCount: () => core.unwrittenCount(),
  ready: () => ({}),
};

// Everything a reply carries in bytes goes over without a copy.
function transferables(result) {
  const list = [];
  for (const value of Object.values(result ?? {})) {
    if (value instanceof Uint8Array) list.push(value.buffer);
    else if (value && typeof value === 'object')
      for (const inner of Object.values(value)) if (inner instanceof Uint8Array) list.push(inner.buffer);
  }
  return list;
}

const ready = startCore();

onmessage = async ({ data: { id, op, args } }) => {
  try {
    await ready;
    const operation = operations[op];
    if (!operation) throw new Error(`The core has no command "${op}".`);
    const result = await operation(args ?? {}, id);
    postMessage({ id, result }, transferables(result));
  } catch (error) {
    // A core that ran out of memory or stopped is of no further use: a fresh one takes its place,
    // without the load, which the user is told to load again.
    const stopped = error instanceof WebAssembly.RuntimeError;
    if (stopped) await startCore().catch(() => {});
    postMessage({ id, error: String(error?.message ?? error), stopped });
  }
};
