// A small client of Chromium's DevTools protocol over --remote-debugging-pipe (JSON messages
// ended by a NUL byte on file descriptors 3 and 4), for the page's tests and benchmark: start a
// headless Chromium with a fresh profile, open a page, send commands, wait for events.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export class Browser {
  static async launch({ executable = process.env.CHROMIUM ?? 'chromium', width = 1280, height = 900 } = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'visograft-chromium-'));
    const child = spawn(executable, [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-default-apps', '--disable-extensions', '--no-default-browser-check',
      `--user-data-dir=${profile}`, `--window-size=${width},${height}`,
      '--remote-debugging-pipe', 'about:blank',
    ], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: true });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.calls = new Map();
    this.listeners = new Set();
    this.stderr = '';
    child.stderr.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-4000); });
    let buffered = '';
    child.stdio[4].on('data', (chunk) => {
      buffered += chunk.toString('utf8');
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        this.receive(JSON.parse(buffered.slice(0, end)));
        buffered = buffered.slice(end + 1);
      }
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    this.exited.then(() => {
      for (const { reject } of this.calls.values()) reject(new Error(`Chromium ended: ${this.stderr}`));
      this.calls.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.calls.get(message.id);
      if (!call) return;
      this.calls.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of [...this.listeners]) listener(message);
  }

  // The command's result; a command unanswered within timeoutMs fails rather than hang.
  send(method, params = {}, sessionId = undefined, timeoutMs = 60_000) {
    const id = this.nextId++;
    const message = JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) });
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.calls.delete(id);
        reject(new Error(`${method}: no answer within ${timeoutMs} ms`));
      }, timeoutMs);
      const settle = (action) => (value) => { clearTimeout(timer); action(value); };
      this.calls.set(id, { resolve: settle(resolve), reject: settle(reject), method });
      this.child.stdio[3].write(message + '\0');
    });
  }

  // Calls listener(params, sessionId) for every event of that name; returns a function that stops it.
  on(method, listener) {
    const wrapped = (message) => { if (message.method === method) listener(message.params, message.sessionId); };
    this.listeners.add(wrapped);
    return () => this.listeners.delete(wrapped);
  }

  // The first event of that name for which test(params, sessionId) holds, within timeoutMs.
  waitFor(method, test = () => true, timeoutMs = 30_000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => { stop(); reject(new Error(`no ${method} within ${timeoutMs} ms`)); }, timeoutMs);
      const stop = this.on(method, (params, sessionId) => {
        if (!test(params, sessionId)) return;
        clearTimeout(timer);
        stop();
        resolve(params);
      });
    });
  }

  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    return new Page(this, sessionId);
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
    } catch { /* already gone */ }
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    await this.exited;
    // Chromium's helpers may still be writing to the profile for a moment; a leftover is no failure.
    try {
      rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch { /* left in the temporary folder */ }
  }
}

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // The value of a JavaScript expression in the page, awaited when it is a promise.
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // Polls the expression until it is truthy; its value.
  async waitUntil(expression, timeoutMs = 30_000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > end) throw new Error(`not true within ${timeoutMs} ms: ${expression}`);
      await new Promise((r) => setTimeout(r, 25));
    }
  }

  async navigate(url) {
    await this.send('Page.enable');
    const loaded = this.browser.waitFor('Page.loadEventFired', (_, session) => session === this.sessionId);
    await this.send('Page.navigate', { url });
    await loaded;
  }

  // The DOM nodes whose accessible name is name (and role, if given), as the accessibility tree
  // has them: what a screen reader finds.
  async byAccessibleName(name, role = undefined) {
    const { nodes } = await this.send('Accessibility.getFullAXTree');
    return nodes.filter((node) => !node.ignored && node.name?.value === name && (!role || node.role?.value === role));
  }

  async setFiles(backendNodeId, files) {
    await this.send('DOM.setFileInputFiles', { backendNodeId, files });
  }

  // Clicks the element in the middle of its box, as a mouse would.
  async click(backendNodeId) {
    await this.send('DOM.scrollIntoViewIfNeeded', { backendNodeId });
    const { model } = await this.send('DOM.getBoxModel', { backendNodeId });
    const [x1, y1, , , x3, y3] = model.border;
    const x = (x1 + x3) / 2, y = (y1 + y3) / 2;
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }
}
