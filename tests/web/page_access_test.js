// The page for everyone, in headless Chromium: driven by the keyboard alone
// (Tab to each control, Enter and Space to press it, Escape to end); the
// chart's time in words for a screen reader, once a minute; a main
// landmark, a heading and the status line in the accessibility tree; and
// the controls and the line where they cover no pixel the picture lights,
// on phones, tablets and desktops held either way, notch or none.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const {
  openChartBrowser, loadChart, ended, lineText, instrument, litPixels, placedBoxes, checkPlaces,
} = require('./chart_fixture.js');

let chart;
before(async () => { chart = await openChartBrowser(); });
after(async () => { await chart.close(); });

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the keys did: whether the page kept each one's default (so the
// browser's) or took it for the chart, in the order pressed.
const watchKeys = `window.__keys = [];
addEventListener('keydown', (event) => {
  setTimeout(() => window.__keys.push(event.key + (event.defaultPrevented ? ' chart' : ' browser')));
});`;

const focused = 'document.activeElement.id';
const soundText = "document.getElementById('sound').textContent";
const controlsShown = "getComputedStyle(document.getElementById('controls')).opacity === '0.8'";

test('the keyboard alone reaches each control, presses it, and ends the chart', async () => {
  const page = await chart.browser.newPage({ beforeLoad: instrument + watchKeys });
  await loadChart(page, chart.server, 'at=06-21-2026+09:22:00&frozen&fps=20');
  await page.waitFor('pelmorinChart.framesShown >= 1');
  assert.strictEqual(await page.evaluate(focused), '');  // the body
  assert.strictEqual(await page.evaluate(controlsShown), false);

  // Tab: to the sound button, in sight, its focus shown; the key (like any)
  // lets the page sound.
  await page.pressKey('Tab', 'Tab');
  await page.waitFor(focused + " === 'sound'");
  assert.strictEqual(await page.evaluate("document.activeElement.matches(':focus-visible')"), true);
  assert.notStrictEqual(await page.evaluate('getComputedStyle(document.activeElement).outlineStyle'),
    'none');
  await page.waitFor(controlsShown);
  await page.waitFor(soundText + " === 'sound on'");
  // Enter presses it: off; Space: on again.
  await page.pressKey('Enter', 'Enter');
  await page.waitFor(soundText + " === 'sound off'");
  assert.strictEqual(await page.evaluate(
    "document.getElementById('sound').getAttribute('aria-pressed')"), 'false');
  await page.pressKey(' ', 'Space');
  await page.waitFor(soundText + " === 'sound on'");
  // Another key is still the chart's, the focus where it was.
  await page.pressKey('a', 'KeyA');
  assert.strictEqual(await page.evaluate(focused), 'sound');

  // Tab on to the full-screen button; Enter there, and Space again.
  await page.pressKey('Tab', 'Tab');
  await page.waitFor(focused + " === 'full-screen'");
  await page.pressKey('Enter', 'Enter');
  await page.waitFor('!!document.fullscreenElement');
  await page.pressKey(' ', 'Space');
  await page.waitFor('!document.fullscreenElement');
  // Shift+Tab back to the sound button, and back out to the page.
  await page.pressKey('Tab', 'Tab', 8);
  await page.waitFor(focused + " === 'sound'");
  await page.pressKey('Tab', 'Tab', 8);
  await page.waitFor(focused + " !== 'sound'");
  assert.strictEqual(await page.evaluate('pelmorinChart.running'), true);
  // Escape ends the chart, from a control as from anywhere.
  await page.pressKey('Tab', 'Tab');
  await page.waitFor(focused + " === 'sound'");
  await page.pressKey('Escape', 'Escape');
  await page.waitFor(ended);
  assert.strictEqual(await page.evaluate(lineText),
    'The chart has ended. Reload the page to start it again.');
  await pause(100);
  assert.deepStrictEqual(await page.evaluate('window.__keys'), ['Tab browser', 'Enter browser',
    '  browser', 'a chart', 'Tab browser', 'Enter browser', '  browser', 'Tab browser',
    'Tab browser', 'Tab browser', 'Escape chart']);
  await page.send('Page.close');
});

test('with mute, Tab reaches the full-screen button alone', async () => {
  const page = await chart.browser.newPage();
  await loadChart(page, chart.server, 'at=06-21-2026&frozen&fps=20&mute');
  await page.waitFor('pelmorinChart.framesShown >= 1');
  await page.pressKey('Tab', 'Tab');
  await page.waitFor(focused + " === 'full-screen'");
  await page.pressKey('Enter', 'Enter');
  await page.waitFor('!!document.fullscreenElement');
  await page.pressKey('Escape', 'Escape');
  await page.waitFor(ended);
  await page.waitFor('!document.fullscreenElement');
  await page.send('Page.close');
});

// Every text the time's live region was given, in order.
const watchTime = `window.__times = [];
new MutationObserver(() => {
  const region = document.getElementById('time');
  const text = region ? region.textContent : '';
  if (text && text !== window.__times[window.__times.length - 1]) window.__times.push(text);
}).observe(document, { subtree: true, childList: true, characterData: true });`;

test('a screen reader hears the chart\'s time once a minute, and at the end', async () => {
  const page = await chart.browser.newPage({ beforeLoad: watchTime });
  // Two seconds before 09:30, a clock that runs: a frame each 1/4 s.
  await loadChart(page, chart.server, 'at=06-21-2026+09:29:58&fps=4&mute');
  await page.waitFor('pelmorinChart.framesShown >= 1');
  // Its words are checked from the record of every text it was given: the
  // minute may well have turned by the time a busy machine asks.
  const region = await page.evaluate(`(() => {
    const r = document.getElementById('time');
    return [r.getAttribute('aria-live'), r.getAttribute('aria-atomic')];
  })()`);
  assert.deepStrictEqual(region, ['polite', 'true']);
  await page.waitFor("document.getElementById('time').textContent === '09:30, 21 June 2026'",
    10000);
  // Seconds tick on the panel; the words stay until the minute changes.
  await pause(2500);
  await page.pressKey('Escape', 'Escape');
  await page.waitFor(ended);
  await pause(100);
  assert.deepStrictEqual(await page.evaluate('window.__times'),
    ['09:29, 21 June 2026', '09:30, 21 June 2026', 'Ended at 09:30, 21 June 2026.']);
  await page.send('Page.close');
});

// The accessibility tree's nodes, by role, with their names.
async function accessibilityTree(page) {
  await page.send('Accessibility.enable');
  const { nodes } = await page.send('Accessibility.getFullAXTree');
  return nodes.filter((node) => !node.ignored).map((node) => ({
    role: node.role && node.role.value,
    name: node.name && node.name.value,
    live: (node.properties || []).filter((p) => p.name === 'live').map((p) => p.value.value)[0],
    level: (node.properties || []).filter((p) => p.name === 'level').map((p) => p.value.value)[0],
  }));
}

test('a main landmark, a heading, the picture, the time and the status line, empty or not', async () => {
  const page = await chart.browser.newPage();
  // Muted: no hint, and so an empty status line.
  await loadChart(page, chart.server, 'at=06-21-2026+09:30:00&frozen&fps=20&mute');
  await page.waitFor("document.getElementById('time').textContent !== ''");
  assert.strictEqual(await page.evaluate(lineText), '');
  const nodes = await accessibilityTree(page);
  const find = (role) => nodes.filter((node) => node.role === role);
  assert.strictEqual(find('main').length, 1, 'one main landmark');
  const headings = find('heading');
  assert.strictEqual(headings.length, 1);
  assert.strictEqual(headings[0].level, 1);
  assert.match(headings[0].name, /pelmorin chart/);
  assert.deepStrictEqual(find('image').map((node) => node.name), ['The sky chart']);
  assert.strictEqual(find('status').length, 1, 'the empty status line is in the tree');
  assert.strictEqual(find('status')[0].live, 'polite');
  assert.ok(nodes.some((node) => node.live === 'polite' && node.role !== 'status'),
    'no live region for the time');
  assert.ok(nodes.some((node) => node.name === '09:30, 21 June 2026'), 'the time is not read');
  // And nothing of it shows: the heading and the time are for screen readers.
  const shown = await page.evaluate(`['h1', '#time'].map((s) =>
    document.querySelector(s).getBoundingClientRect().width)`);
  assert.deepStrictEqual(shown, [1, 1]);
  await page.send('Page.close');
});

// Phones held either way (with a notch's safe-area insets and without),
// tablets (4:3 among them, with no bars at all), and desktops.
const screens = [
  { name: 'a phone held sideways', width: 851, height: 393, touch: true },
  { name: 'a phone held sideways, notched', width: 851, height: 393, touch: true,
    insets: { top: 0, right: 47, bottom: 21, left: 47 } },
  { name: 'a phone held upright', width: 393, height: 851, touch: true },
  { name: 'a phone held upright, notched', width: 393, height: 851, touch: true,
    insets: { top: 47, right: 0, bottom: 34, left: 0 } },
  { name: 'a tablet, landscape', width: 1180, height: 820, touch: true },
  { name: 'a tablet, portrait', width: 820, height: 1180, touch: true },
  { name: 'a 4:3 tablet, landscape', width: 1024, height: 768, touch: true },
  { name: 'a 4:3 tablet, portrait', width: 768, height: 1024, touch: true },
  { name: 'a small phone held sideways', width: 568, height: 320, touch: true },
  { name: 'a desktop', width: 1280, height: 800, touch: false },
  { name: 'a wide desktop', width: 1920, height: 1080, touch: false },
  { name: 'a 4:3 desktop', width: 1280, height: 960, touch: false },
  { name: 'a desktop screen turned upright', width: 1080, height: 1920, touch: false },
];

test('no control nor the line covers a lit pixel, at any size, either way up', async () => {
  const lit = litPixels();
  for (const screen of screens) {
    const where = screen.name + ' (' + screen.width + ' x ' + screen.height + ')';
    const page = await chart.browser.newPage();
    if (screen.touch) await page.touchEmulation();
    await page.send('Emulation.setDeviceMetricsOverride', { width: screen.width,
      height: screen.height, deviceScaleFactor: 1, mobile: screen.touch });
    if (screen.insets) {
      await page.send('Emulation.setSafeAreaInsetsOverride', { insets: screen.insets });
    }
    await loadChart(page, chart.server, 'at=06-21-2026+09:30:00&frozen&fps=20');
    await page.waitFor('pelmorinChart.framesShown >= 1');
    // The picture shown is one whose pixels are all counted as lit.
    const canvas = await page.canvasPixels();
    const at = await page.evaluate(placedBoxes);
    for (let p = 0; p < lit.length; ++p) {
      if (canvas[p * 4] || canvas[p * 4 + 1] || canvas[p * 4 + 2]) lit[p] = 1;
    }
    assert.match(at.shown.map((box) => box.what).join(), /the line "(Tap|Click)/, where);
    checkPlaces(where, screen, at, lit);
    // Where there is room, the controls are a finger's size.
    if (screen.touch && screen.width >= 768) {
      for (const height of at.buttonHeights) assert.ok(height >= 44, where + ': ' + height);
    }
    // And the line at the end, where it says how to start again.
    await page.pressKey('Escape', 'Escape');
    await page.waitFor(ended);
    const end = await page.evaluate(placedBoxes);
    assert.match(end.shown.map((box) => box.what).join(), /has ended/, where);
    checkPlaces(where + ' at the end', screen, end, lit);
    await page.send('Page.close');
  }
});
