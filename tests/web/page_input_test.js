// The page's options, keys and tone in headless Chromium: a bad query gets
// the command line's line and nothing else; keys reach the chart one a frame
// and Escape ends it; tones are 1500 Hz for 11 ms, one after the other.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const {
  nativePicture, nativeFaultLine, openChartBrowser, loadChart, firstDifference, ended, lineText,
  instrument,
} = require('./chart_fixture.js');

let chart;
before(async () => { chart = await openChartBrowser(); });
after(async () => { await chart.close(); });

async function openPage(query, zone) {
  const page = await chart.browser.newPage({ beforeLoad: instrument });
  await loadChart(page, chart.server, query, zone);
  return page;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const badQueries = [
  { query: 'frames=0', args: ['--frames=0'] },
  { query: 'at=13-01-2026', args: ['--at=13-01-2026'] },
  { query: 'at=06-21-2026+25:00:00', args: ['--at=06-21-2026 25:00:00'] },
  { query: 'fps=fast', args: ['--fps=fast'] },
  { query: 'frozen', args: ['--frozen'] },
  { query: 'at=06-21-2026&mute=loud', args: ['--at=06-21-2026', '--mute=loud'] },
  { query: 'frames=', args: ['--frames='] },
  { query: 'at=%1B%5B2J%E2%80%A8', args: ['--at=\x1b[2J\u2028'] },
  { query: 'at=06-21-2026&frozen=yes', args: ['--at=06-21-2026', '--frozen=yes'] },
  { query: 'at', args: ['--at'] },
  // The hour that summer time skips, in the browser's time zone.
  { query: 'at=03-29-2026+02:30:00', args: ['--at=03-29-2026 02:30:00'], zone: 'Europe/Berlin' },
  // And past 2038, where a 32-bit time_t ends.
  { query: 'at=03-13-2039+02:30:00', args: ['--at=03-13-2039 02:30:00'], zone: 'America/New_York' },
  { query: 'at=10-03-9999+02:00:00', args: ['--at=10-03-9999 02:00:00'], zone: 'Australia/Sydney' },
];

for (const bad of badQueries) {
  test('the bad query ?' + bad.query + ' shows the command line\'s line and starts nothing', async () => {
    const native = nativeFaultLine(bad.args, bad.zone);
    assert.strictEqual(native.status, 2);
    const page = await openPage(bad.query, bad.zone);
    await page.waitFor("document.documentElement.hasAttribute('data-fault')");
    await page.click(200, 200);
    await pause(300);
    assert.strictEqual(await page.evaluate(lineText), native.line);
    assert.deepStrictEqual(await page.evaluate('window.__errors'), [native.line]);
    const state = await page.evaluate(`[window.__animationFrames, window.__contexts.length,
      pelmorinChart.framesShown, document.documentElement.hasAttribute('data-ended')]`);
    assert.deepStrictEqual(state, [0, 0, 0, false]);
    // Never drawn: not even black, every byte of the canvas still 0.
    const pixels = await page.canvasPixels();
    assert.ok(pixels.every((byte) => byte === 0), 'something was drawn');
    await page.send('Page.close');
  });
}

test('keys reach the chart one a frame, and Escape ends it and leaves full-screen', async () => {
  const page = await openPage('at=06-21-2026+09:30:00&frozen&mute&fps=2');
  await page.waitFor('pelmorinChart.framesShown >= 1');
  await page.pressKey('F11', 'F11');
  await page.waitFor('!!document.fullscreenElement');
  await page.pressKey('F11', 'F11');
  await page.waitFor('!document.fullscreenElement');
  await page.click(300, 300, 2);
  await page.waitFor('!!document.fullscreenElement');
  // Right after a frame, so that the three keys wait together for the next.
  const before = await page.evaluate('pelmorinChart.framesShown');
  await page.waitFor('pelmorinChart.framesShown > ' + before);
  const start = await page.evaluate('pelmorinChart.framesShown');
  await page.pressKey('a', 'KeyA');
  await page.pressKey('F1', 'F1');
  await page.pressKey('Escape', 'Escape');
  assert.strictEqual(await page.evaluate('pelmorinChart.framesShown'), start);
  await page.waitFor(ended);
  const end = await page.evaluate('pelmorinChart.framesShown');
  assert.strictEqual(end, start + 3);
  assert.strictEqual(await page.evaluate('!!document.fullscreenElement'), false);
  assert.strictEqual(await page.evaluate(lineText),
    'The chart has ended. Reload the page to start it again.');
  await pause(1200);
  assert.strictEqual(await page.evaluate('pelmorinChart.framesShown'), end, 'a frame after the end');
  const got = await page.canvasPixels();
  const expected = nativePicture(['--at=06-21-2026 09:30:00', '--frozen', '--frames=' + end]);
  assert.ok(got.equals(expected), 'the last picture differs: ' + firstDifference(got, expected));
  await page.send('Page.close');
});

const toneHint = 'Click or press a key to turn the sound on.';

test('silent until a click, then 1500 Hz tones of 11 ms in the frames that ask', async () => {
  // Local angle 049 for frames 0 to 7, 050 (a tone) for frames 8 to 15.
  const page = await openPage('at=06-21-2026+09:22:00&frozen&fps=20&frames=24');
  await page.waitFor('pelmorinChart.framesShown >= 1');
  assert.strictEqual(await page.evaluate(lineText), toneHint);
  assert.strictEqual(await page.evaluate('window.__contexts.length'), 0);
  await page.click(100, 100);
  await page.waitFor(ended);
  assert.strictEqual(await page.evaluate(lineText),
    'The chart has ended. Reload the page to start it again.');
  const tones = await page.evaluate('window.__tones');
  assert.deepStrictEqual(tones.map((t) => t.frame), [8, 9, 10, 11, 12, 13, 14, 15]);
  for (const tone of tones) {
    assert.strictEqual(tone.hertz, 1500);
    assert.strictEqual(tone.type, 'square');
    assert.ok(Math.abs(tone.stop - tone.start - 0.011) < 1e-6, 'lasts ' + (tone.stop - tone.start));
  }
  // The tone is silenced and the audio closed at the end.
  assert.deepStrictEqual(await page.evaluate('window.__contexts.map((c) => c.state)'), ['closed']);
  await page.send('Page.close');
});

test('a tone asked for while one sounds follows it, and holds back the next frame', async () => {
  // As fast as it goes: the tone groups come every 80 frames. The run has no
  // end of its own: however many frames pass before the click lets the page
  // sound, it goes on until ten whole groups have been asked for.
  const page = await openPage('at=06-21-2026+09:22:00&frozen&fps=max');
  await page.waitFor('pelmorinChart.framesShown >= 1');
  await page.click(100, 100);
  const wholeGroups = `(() => {
    const groups = [];
    for (const tone of window.__tones) {
      const group = groups[groups.length - 1];
      if (group && tone.frame === group[group.length - 1].frame + 1) group.push(tone);
      else groups.push([tone]);
    }
    return groups.filter((group) => group.length === 8);
  })()`;
  await page.waitFor(wholeGroups + '.length >= 10', 120000);
  await page.pressKey('Escape', 'Escape');
  await page.waitFor(ended);
  const whole = await page.evaluate(wholeGroups);
  for (const group of whole) {
    for (let i = 1; i < group.length; ++i)
      assert.ok(group[i].start >= group[i - 1].stop, 'a tone began before the one before ended');
  }
  // Eight frames that each wait for the tone before to start: seven tones
  // long at least. (Not the first group: a new audio device's clock runs
  // ahead while it fills its buffers.)
  for (const group of whole.slice(1)) {
    const span = group[7].askedAt - group[0].askedAt;
    assert.ok(span >= 7 * 11 - 2, 'eight tone frames within ' + span + ' ms');
  }
  await page.send('Page.close');
});

test('the sound button turns the sound on, and off again', async () => {
  const page = await openPage('at=06-21-2026+09:22:00&frozen&fps=20');
  await page.waitFor('pelmorinChart.framesShown >= 1');
  const button = "document.getElementById('sound')";
  const [x, y] = await page.evaluate(`(() => {
    const r = ${button}.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  })()`);
  assert.strictEqual(await page.evaluate(button + '.textContent'), 'sound off');
  await page.click(x, y);
  await page.waitFor(button + ".textContent === 'sound on'");
  assert.strictEqual(await page.evaluate(lineText), '');
  // Frames 8 to 15 ask for tones; then the button again, and frames 88 to
  // 95 sound nothing.
  await page.waitFor('window.__tones.length === 8');
  await page.click(x, y);
  await page.waitFor(button + ".textContent === 'sound off'");
  await page.waitFor('pelmorinChart.framesShown >= 100', 15000);
  assert.strictEqual(await page.evaluate('window.__tones.length'), 8);
  await page.send('Page.close');
});

test('mute keeps it silent, and says nothing about sound', async () => {
  const page = await openPage('at=06-21-2026+09:22:00&frozen&fps=20&frames=24&mute');
  await page.waitFor('pelmorinChart.framesShown >= 1');
  assert.strictEqual(await page.evaluate(lineText), '');
  assert.strictEqual(await page.evaluate("document.getElementById('sound').hidden"), true);
  await page.click(100, 100);
  await page.waitFor(ended);
  assert.deepStrictEqual(await page.evaluate('[window.__contexts.length, window.__tones.length]'),
    [0, 0]);
  await page.send('Page.close');
});

test('the page\'s tone renders as a 1500 Hz square wave of 11 ms', async () => {
  const page = await openPage('at=06-21-2026&frozen&mute&frames=1');
  await page.waitFor(ended);
  const heard = await page.evaluate(`(async () => {
    const rate = 48000;
    const context = new OfflineAudioContext(1, rate / 20, rate);
    new pelmorinChart.ToneOutput(context).schedule(1500, 0.011);
    const samples = (await context.startRendering()).getChannelData(0);
    let first = -1, last = -1, peak = 0;
    const rising = [];
    for (let i = 0; i < samples.length; ++i) {
      if (Math.abs(samples[i]) > 1e-3) { if (first < 0) first = i; last = i; }
      peak = Math.max(peak, Math.abs(samples[i]));
      if (i > 0 && samples[i - 1] < 0 && samples[i] >= 0) rising.push(i);
    }
    return { rate, first, last, peak, rising };
  })()`);
  const seconds = (heard.last - heard.first + 1) / heard.rate;
  assert.ok(Math.abs(seconds - 0.011) <= 2 / heard.rate, 'sounds for ' + seconds + ' s');
  const cycles = heard.rising.length - 1;
  const hertz = (cycles * heard.rate) / (heard.rising[cycles] - heard.rising[0]);
  assert.ok(Math.abs(hertz - 1500) < 15, 'at ' + hertz + ' Hz');
  assert.ok(heard.peak > 0.15 && heard.peak < 0.3, 'peak ' + heard.peak);
  await page.send('Page.close');
});
