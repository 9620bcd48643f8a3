// The README's picture of the page: the chart running in a wide window of
// headless Chromium, letterboxed, with its controls shown.
//   node tests/web/take_screenshot.js PAGE_FOLDER OUT.png
'use strict';
const fs = require('fs');
const { Browser, startServer } = require('./browser.js');

(async () => {
  const [folder, out] = process.argv.slice(2);
  const server = await startServer(folder);
  const browser = await Browser.launch({ windowSize: [1280, 720] });
  try {
    const page = await browser.newPage();
    await page.send('Emulation.setDeviceMetricsOverride',
      { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
    await page.navigate(server.url + '?at=06-21-2026+09:30:00&frozen');
    await page.waitFor('pelmorinChart.framesShown >= 300');
    // A pointer that moved shows the controls for a while.
    await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: 1100, y: 300 });
    await page.waitFor("document.documentElement.classList.contains('pointer-moved')");
    await new Promise((resolve) => setTimeout(resolve, 500));
    const shot = await page.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(out, Buffer.from(shot.data, 'base64'));
  } finally {
    await browser.close();
    await server.stop();
  }
})().catch((error) => {
  console.error('take_screenshot.js: ' + error.message);
  process.exit(1);
});
