// Times the web page in headless Chromium from choosing a save state in its file input to every
// thumbnail shown, as the page's own marks measure it, and reads the WebAssembly heap's size.
// Usage: node bench/web_ratio.mjs SITE_URL STATE RUNS [SCREENSHOT.png]
// Prints "first MS" (the first load after the page opened), "median MS" (of RUNS loads after it)
// and "heap BYTES" (the WebAssembly memory of the page's core after the last load).
import { writeFileSync } from 'node:fs';

import { Browser } from '../tests/web/cdp.mjs';

const [siteUrl, state, runsText, screenshot] = process.argv.slice(2);
const runs = Number(runsText ?? 7);

const browser = await Browser.launch({ width: 1280, height: 860 });
try {
  const page = await browser.newPage();
  await page.navigate(siteUrl);
  const [input] = await page.byAccessibleName('Save state', 'button');

  const loadOnce = async () => {
    await page.evaluate(`performance.clearMarks()`);
    await page.setFiles(input.backendDOMNodeId, [state]);
    await page.waitUntil(`performance.getEntriesByName('visograft-faces-shown').length > 0`, 60_000);
    return page.evaluate(`performance.measure('load', 'visograft-file-chosen', 'visograft-faces-shown').duration`);
  };
  const first = await loadOnce();
  const times = [];
  for (let i = 0; i < runs; ++i) times.push(await loadOnce());
  times.sort((a, b) => a - b);
  const shown = await page.evaluate(`document.querySelectorAll('[role=option]').length + ' ' + document.getElementById('status').textContent`);

  const heap = await page.evaluate(`performance.getEntriesByName('visograft-faces-shown')[0].detail.heapBytes`);

  if (screenshot) {
    const [face] = await page.byAccessibleName('Face 5', 'option');
    await page.click(face.backendDOMNodeId);
    await page.waitUntil(`document.getElementById('face-heading').textContent === 'Face 5'`);
    await page.evaluate(`new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 100)))`);
    writeFileSync(screenshot, await page.screenshot());
  }
  console.log(`shown ${shown}`);
  console.log(`first ${first.toFixed(2)}`);
  console.log(`median ${times[Math.floor((times.length - 1) / 2)].toFixed(2)}`);
  console.log(`heap ${heap}`);
} finally {
  await browser.close();
}
