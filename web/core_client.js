// The page's side of the worker (worker.js): one call at a time, each a promise of the core's
// answer, with the job's progress and thumbnails handed to the caller as they come.
export class CoreClient {
  constructor() {
    this.worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
    this.pending = new Map();
    this.nextId = 1;
    this.worker.onmessage = ({ data }) => this.receive(data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.failAll(`The page's core could not start: ${event.message || 'the worker failed'}.`);
    };
  }

  // listeners: {progress(done, total), thumbnails(sheet)}; transfer: buffers to hand over.
  call(op, args = {}, listeners = {}, transfer = []) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, listeners });
      this.worker.postMessage({ id, op, args }, transfer);
    });
  }

  receive({ id, result, error, stopped, progress, thumbnails }) {
    const call = this.pending.get(id);
    if (!call) return;
    if (progress) return call.listeners.progress?.(progress.done, progress.total);
    if (thumbnails) return call.listeners.thumbnails?.(thumbnails);
    this.pending.delete(id);
    if (error !== undefined) {
      const failure = new Error(error);
      failure.stopped = stopped;
      call.reject(failure);
    } else {
      call.resolve(result);
    }
  }

  failAll(text) {
    for (const call of this.pending.values()) call.reject(new Error(text));
    this.pending.clear();
  }
}
