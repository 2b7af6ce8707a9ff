// Times the web page in headless Chromium from choosing a save state in its file input to every
// thumbnail shown, as the page's own marks measure it, against visograft-cli extract of the same
// state, each extract into a new folder. Each run opens the page afresh, waits until its core has
// started, chooses the file (a user's first load), then chooses it again (a further load); runs
// of the page and the tool take turns, so that both see the same machine. Reads the WebAssembly
// heap's size, and takes a screenshot when asked.
// Usage: node bench/web_ratio.mjs SITE_URL STATE RUNS CLI WORK_FOLDER [SCREENSHOT.png]
// Prints "shown COUNT STATUS", then medians of RUNS in ms: "extract", "first" and "again", and
// "heap BYTES" (the core's memory after the last load).
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { Browser } from '../tests/web/cdp.mjs';

const [siteUrl, state, runsText, cli, work, screenshot] = process.argv.slice(2);
const runs = Number(runsText);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

function extractOnce(run) {
  const start = performance.now();
  const done = spawnSync(cli, ['extract', state, '-o', join(work, `faces-${run}`)], { stdio: 'ignore' });
  if (done.status !== 0) throw new Error(`visograft-cli extract exited ${done.status}`);
  return performance.now() - start;
}

const browser = await Browser.launch({ width: 1280, height: 860 });
try {
  const page = await browser.newPage();
  // The page's elements are found without the accessibility tree, which, once asked for, the
  // browser keeps up to date at a cost a user without a screen reader does not pay.
  const element = async (selector) => {
    const { root } = await page.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    return (await page.send('DOM.describeNode', { nodeId })).node.backendNodeId;
  };
  const openPage = async () => {
    await page.navigate(siteUrl);
    await page.waitUntil(`performance.getEntriesByName('visograft-core-ready').length > 0`, 60_000);
    return element('#state-file');
  };
  const loadOnce = async (input) => {
    await page.evaluate(`performance.clearMarks('visograft-faces-shown')`);
    await page.setFiles(input, [state]);
    await page.waitUntil(`performance.getEntriesByName('visograft-faces-shown').length > 0`, 60_000);
    return page.evaluate(`performance.measure('load', 'visograft-file-chosen', 'visograft-faces-shown').duration`);
  };

  const extracts = [], firsts = [], agains = [];
  let input;
  for (let i = 0; i < runs; ++i) {
    extracts.push(extractOnce(i));
    input = await openPage();
    firsts.push(await loadOnce(input));
    agains.push(await loadOnce(input));
  }
  const shown = await page.evaluate(`document.querySelectorAll('[role=option]').length + ' ' + document.getElementById('status').textContent`);
  const heap = await page.evaluate(`performance.getEntriesByName('visograft-faces-shown')[0].detail.heapBytes`);

  if (screenshot) {
    await page.click(await element('#face-5'));
    await page.waitUntil(`document.getElementById('face-heading').textContent === 'Face 5'`);
    await page.evaluate(`new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 100)))`);
    writeFileSync(screenshot, await page.screenshot());
  }
  console.log(`shown ${shown}`);
  console.log(`extract ${median(extracts).toFixed(2)}`);
  console.log(`first ${median(firsts).toFixed(2)}`);
  console.log(`again ${median(agains).toFixed(2)}`);
  console.log(`heap ${heap}`);
} finally {
  await browser.close();
}
