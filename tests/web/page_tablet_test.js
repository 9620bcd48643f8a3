// The page on a tablet or a phone: on a touch screen (Chromium's touch
// emulation) the first tap lets it sound, wherever it lands, a tap shows the
// controls for a while, pressed or not, and the hint says tap; and the
// screen is kept on while it runs.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { openChartBrowser, loadChart, ended, lineText, instrument } = require('./chart_fixture.js');

let chart;
before(async () => { chart = await openChartBrowser(); });
after(async () => { await chart.close(); });

async function openTouchPage(query) {
  const page = await chart.browser.newPage({ beforeLoad: instrument });
  await page.touchEmulation();
  await loadChart(page, chart.server, query);
  await page.waitFor('pelmorinChart.framesShown >= 1');
  return page;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('one tap lets the page sound, and the hint says to tap', async () => {
  // Local angle 050 (a tone) for frames 8 to 15.
  const page = await openTouchPage('at=06-21-2026+09:22:00&frozen&fps=20&frames=24');
  assert.strictEqual(await page.evaluate(lineText), 'Tap or press a key to turn the sound on.');
  await page.tap(100, 100);
  await page.waitFor(ended);
  const tones = await page.evaluate('window.__tones');
  assert.deepStrictEqual(tones.map((t) => t.frame), [8, 9, 10, 11, 12, 13, 14, 15]);
  await page.send('Page.close');
});

test('a tap shows the controls for a few seconds; shown, a tap presses a button', async () => {
  const page = await openTouchPage('at=06-21-2026+09:22:00&frozen&fps=20&mute');
  const controls = "getComputedStyle(document.getElementById('controls'))";
  const button = "document.getElementById('full-screen')";
  const where = `(() => {
    const r = ${button}.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  })()`;
  const [x, y] = await page.evaluate(where);
  assert.strictEqual(await page.evaluate(controls + '.opacity'), '0');
  assert.ok(await page.evaluate(button + '.getBoundingClientRect().height >= 44'),
    'the button is smaller than a finger');
  // Out of sight, the button is not pressed by the tap that shows it.
  await page.tap(x, y);
  await page.waitFor(controls + ".opacity === '0.8'");
  assert.strictEqual(await page.evaluate('!!document.fullscreenElement'), false);
  await pause(1500);
  await page.tap(x, y);
  await page.waitFor('!!document.fullscreenElement');
  await pause(500);
  await page.tap(...await page.evaluate(where));
  await page.waitFor('!document.fullscreenElement');
  // Still there a few seconds after the last tap, then out of the way:
  // pressed, a button keeps them no longer.
  await pause(3000);
  assert.strictEqual(await page.evaluate(controls + '.opacity'), '0.8');
  await page.waitFor(controls + ".opacity === '0'", 8000);
  assert.strictEqual(await page.evaluate('document.activeElement.id'), '');
  await page.send('Page.close');
});

test('a first tap where the sound button hides turns the sound on, as a tap anywhere', async () => {
  // Local angle 050 (a tone) for frames 8 to 15.
  const page = await openTouchPage('at=06-21-2026+09:22:00&frozen&fps=20&frames=24');
  const button = "document.getElementById('sound')";
  const [x, y] = await page.evaluate(`(() => {
    const r = ${button}.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  })()`);
  await page.tap(x, y);
  await page.waitFor(button + ".textContent === 'sound on'");
  await page.waitFor(ended);
  const tones = await page.evaluate('window.__tones');
  assert.deepStrictEqual(tones.map((t) => t.frame), [8, 9, 10, 11, 12, 13, 14, 15]);
  await page.send('Page.close');
});

test('a mouse\'s press on a control leaves the controls to hide, and the keys to the chart', async () => {
  const page = await chart.browser.newPage({ beforeLoad: instrument });
  await loadChart(page, chart.server, 'at=06-21-2026+09:22:00&frozen&fps=20');
  await page.waitFor('pelmorinChart.framesShown >= 1');
  const [x, y] = await page.evaluate(`(() => {
    const r = document.getElementById('sound').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  })()`);
  await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
  await page.click(x, y);
  await page.waitFor("document.getElementById('sound').textContent === 'sound on'");
  await page.waitFor("getComputedStyle(document.getElementById('controls')).opacity === '0'",
    8000);
  assert.strictEqual(await page.evaluate('document.activeElement.id'), '');
  await page.send('Page.close');
});

// Every screen lock the page takes, and whether it was let go.
const watchLocks = `window.__locks = [];
if (navigator.wakeLock) {
  const request = navigator.wakeLock.request.bind(navigator.wakeLock);
  navigator.wakeLock.request = async (type) => {
    const lock = await request(type);
    const seen = { type, released: false };
    window.__locks.push(seen);
    lock.addEventListener('release', () => { seen.released = true; });
    return lock;
  };
}`;

test('the screen is kept on while the chart runs, again after the tab was hidden', async () => {
  await chart.browser.send('Browser.grantPermissions',
    { origin: new URL(chart.server.url).origin, permissions: ['wakeLockScreen'] });
  const page = await chart.browser.newPage({ beforeLoad: watchLocks });
  await loadChart(page, chart.server, 'at=06-21-2026+09:22:00&frozen&fps=20&mute');
  await page.waitFor('window.__locks.length === 1');
  assert.deepStrictEqual(await page.evaluate('window.__locks'), [{ type: 'screen', released: false }]);
  // Another tab in front, then this one again.
  const other = await chart.browser.send('Target.createTarget', { url: 'about:blank' });
  await page.waitFor('document.hidden && window.__locks[0].released');
  await chart.browser.send('Target.activateTarget', { targetId: page.targetId });
  await page.waitFor('!document.hidden && window.__locks.length === 2');
  await chart.browser.send('Target.closeTarget', { targetId: other.targetId });
  await page.pressKey('Escape', 'Escape');
  await page.waitFor(ended);
  await page.waitFor('window.__locks[1].released');
  await page.send('Page.close');
});

test('without a screen lock the chart runs and ends all the same', async () => {
  const page = await chart.browser.newPage({ beforeLoad: instrument +
    'delete Navigator.prototype.wakeLock;' });
  await loadChart(page, chart.server, 'at=06-21-2026+09:22:00&frozen&fps=20&frames=10&mute');
  await page.waitFor(ended);
  assert.deepStrictEqual(await page.evaluate('[pelmorinChart.framesShown, window.__errors]'),
    [10, []]);
  await page.send('Page.close');
});
