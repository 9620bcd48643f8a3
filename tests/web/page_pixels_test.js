// The page in headless Chromium draws the native program's very pixels, at
// the shape of the screen the chart was made for.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const {
  nativePicture, openChartBrowser, loadChart, firstDifference, ended, lineText,
} = require('./chart_fixture.js');

let chart;
before(async () => { chart = await openChartBrowser(); });
after(async () => { await chart.close(); });

// Across the year, a label's wrap past 360, midnight, a leap day, a full
// turn, and the page's own pace as well as the fastest.
const moments = [
  { at: '06-21-2026 09:30:00', frames: 300, pace: '' },
  { at: '12-31-1999 23:59:59.99', frames: 1, pace: '' },
  { at: '02-29-2028 00:00:00', frames: 81, pace: '&fps=max' },
  { at: '09-23-2026 18:45:30.50', frames: 7, pace: '&fps=30' },
  { at: '03-20-2024 12:00:00', frames: 2880, pace: '&fps=max' },
  { at: '01-01-2000 04:17:00', frames: 1000, pace: '&fps=max' },
];

for (const moment of moments) {
  test('at ' + moment.at + ' after ' + moment.frames + ' frames' + moment.pace, async () => {
    const page = await chart.browser.newPage();
    const query = 'at=' + encodeURIComponent(moment.at) + '&frozen&frames=' + moment.frames +
      '&mute' + moment.pace;
    await loadChart(page, chart.server, query);
    await page.waitFor(ended, 60000);
    assert.strictEqual(await page.evaluate('pelmorinChart.framesShown'), moment.frames);
    assert.strictEqual(await page.evaluate(lineText),
      'The chart has ended. Reload the page to start it again.');
    const got = await page.canvasPixels();
    const expected = nativePicture(['--at=' + moment.at, '--frozen', '--frames=' + moment.frames]);
    assert.ok(got.equals(expected), 'the canvas differs from the native picture: ' +
      firstDifference(got, expected));
    await page.send('Page.close');
  });
}

// Years a 32-bit time_t cannot reach, in zones with summer time.
const farMoments = [
  { at: '12-31-2099 23:59:59.99', zone: 'America/New_York' },
  { at: '01-19-2038 03:14:08', zone: 'Europe/Berlin' },
  { at: '07-04-9999 12:00:00', zone: 'Australia/Sydney' },
  { at: '01-01-1601 00:00:00', zone: 'Europe/Berlin' },
  { at: '07-20-1969 20:17:40', zone: 'America/New_York' },
];

for (const moment of farMoments) {
  test('at ' + moment.at + ' in ' + moment.zone, async () => {
    const page = await chart.browser.newPage();
    await loadChart(page, chart.server,
      'at=' + encodeURIComponent(moment.at) + '&frozen&frames=3&mute', moment.zone);
    await page.waitFor(ended);
    const got = await page.canvasPixels();
    const expected = nativePicture(['--at=' + moment.at, '--frozen', '--frames=3'], moment.zone);
    assert.ok(got.equals(expected), 'the canvas differs from the native picture: ' +
      firstDifference(got, expected));
    await page.send('Page.close');
  });
}

test('the canvas fills the window at 4:3, centred on black, its pixels crisp', async () => {
  const page = await chart.browser.newPage();
  await loadChart(page, chart.server, 'at=06-21-2026&frozen&mute&frames=2');
  await page.waitFor(ended);
  for (const [width, height, box] of [
    [1280, 960, [0, 0, 1280, 960]],
    [1600, 900, [200, 0, 1200, 900]],
    [800, 1000, [0, 200, 800, 600]],
  ]) {
    await page.send('Emulation.setDeviceMetricsOverride',
      { width, height, deviceScaleFactor: 1, mobile: false });
    const got = await page.evaluate(`(() => {
      const r = document.getElementById('chart').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height].map(Math.round);
    })()`);
    assert.deepStrictEqual(got, box, 'in a window of ' + width + ' x ' + height);
  }
  const look = await page.evaluate(`(() => {
    const canvas = getComputedStyle(document.getElementById('chart'));
    return [canvas.imageRendering, getComputedStyle(document.body).backgroundColor,
      document.getElementById('chart').width, document.getElementById('chart').height];
  })()`);
  assert.deepStrictEqual(look, ['pixelated', 'rgb(0, 0, 0)', 640, 200]);
  await page.send('Page.close');
});

// Pixel rows 8 to 15 and 176 to 183: the hours and the date.
function hoursAndDate(pixels) {
  const rowBytes = 640 * 4;
  return Buffer.concat([pixels.subarray(8 * rowBytes, 16 * rowBytes),
    pixels.subarray(176 * rowBytes, 184 * rowBytes)]);
}

test('the clock and the date are the browser\'s local time', async () => {
  const zone = 'Asia/Kathmandu';  // 5:45 ahead: its hour is never that of UTC
  const page = await chart.browser.newPage();
  let matched = false;
  // Read the same second as the native program, unless an hour or a day
  // passes in between.
  for (let attempt = 0; attempt < 3 && !matched; ++attempt) {
    await loadChart(page, chart.server, 'mute&frames=1', zone);
    await page.waitFor(ended);
    const got = hoursAndDate(await page.canvasPixels());
    const expected = hoursAndDate(nativePicture(['--frames=1'], zone));
    matched = got.equals(expected);
    if (matched) assert.ok(!got.equals(hoursAndDate(nativePicture(['--frames=1'], 'UTC'))));
  }
  assert.ok(matched, 'the page\'s hours and date are not those of ' + zone);
  await page.send('Page.close');
});

test('a clock started late in 2099 runs into 2100', async () => {
  const zone = 'Europe/Berlin';
  const page = await chart.browser.newPage();
  await loadChart(page, chart.server, 'at=12-31-2099+23:59:59.50&mute&fps=4&frames=12', zone);
  await page.waitFor(ended, 20000);
  const date = (pixels) => pixels.subarray(176 * 640 * 4, 184 * 640 * 4);
  const got = date(await page.canvasPixels());
  const expected = date(nativePicture(['--at=01-01-2100 00:00:02', '--frozen', '--frames=1'], zone));
  assert.ok(got.equals(expected), 'the date is not 01-01-2100: ' + firstDifference(got, expected));
  await page.send('Page.close');
});
