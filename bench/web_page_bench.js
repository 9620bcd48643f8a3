// The web page's speed in headless Chromium, each figure against its
// reference measured in the same run:
//   one frame of the WebAssembly core in the browser, the average over full
//   turns, against the native frame (given in seconds, from pelmorin-bench);
//   the page's first frame after the start of its loading, against 150 ms;
//   the browser's CPU at the page's default pace over a minute, against the
//   same browser showing an empty page.
//   node web_page_bench.js PAGE_FOLDER NATIVE_FRAME_SECONDS [--quick]
'use strict';
const fs = require('fs');
const { Browser, startServer } = require('../tests/web/browser.js');

const [folder, nativeSeconds, quick] = process.argv.slice(2);
const nativeNs = Number(nativeSeconds) * 1e9;
const turn = 2880;
const ticksPerSecond = 100;  // /proc's clock ticks (USER_HZ)

// CPU seconds of a process and all of its descendants.
function treeCpuSeconds(rootPid) {
  const parents = new Map();
  const cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync('/proc/' + entry + '/stat', 'utf8');
    } catch {
      continue;  // ended meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
  }
  let total = 0;
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === rootPid) {
        total += seconds;
        break;
      }
      if (!parents.has(p)) break;
    }
  }
  return total;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function withBrowser(server, work) {
  const browser = await Browser.launch();
  try {
    return await work(browser, await browser.newPage());
  } finally {
    await browser.close();
  }
}

async function main() {
  const server = await startServer(folder);
  try {
    // The native benchmark's moment, for five turns as fast as it goes.
    const frames = 5 * turn;
    const webNs = await withBrowser(server, async (browser, page) => {
      await page.navigate(server.url + '?at=06-21-2025+12:00:00&frozen&mute&fps=max&frames=' + frames);
      await page.waitFor("document.documentElement.hasAttribute('data-ended')", 120000);
      return (await page.evaluate('pelmorinChart.frameWorkMs')) * 1e6 / frames;
    });
    const ratio = webNs / nativeNs;
    console.log('one frame in the browser, over five full turns: ' + (webNs / 1000).toFixed(1) +
      ' us against ' + (nativeNs / 1000).toFixed(1) + ' us native: ratio ' +
      ratio.toFixed(2) + ' (goal: at most 4)');

    // A first visit with a new profile, then one served by the worker; and
    // when the first visit asked for its .wasm, and how many icons it fetched.
    const requests = [];
    const firstFrames = await withBrowser(server, async (browser, page) => {
      browser.onEvent(({ method, params, sessionId }) => {
        if (method === 'Network.requestWillBeSent' && sessionId === page.sessionId)
          requests.push({ path: new URL(params.request.url).pathname, at: params.timestamp });
        if (method === 'Network.responseReceived' && sessionId === page.sessionId &&
            params.response.fromDiskCache)
          requests.find((r) => r.path === new URL(params.response.url).pathname).cached = true;
      });
      await page.send('Network.enable');
      const times = [];
      for (let visit = 0; visit < 2; ++visit) {
        await page.navigate(server.url + '?mute&visit=' + visit);
        await page.waitFor('pelmorinChart.firstFrameAt !== null');
        times.push(await page.evaluate('pelmorinChart.firstFrameAt'));
        if (visit === 0) {
          await page.waitFor('!!navigator.serviceWorker.controller', 15000);
          await page.send('Network.disable');
        }
      }
      return times;
    });
    const wasmAfter = (requests.find((r) => r.path.endsWith('.wasm')).at - requests[0].at) * 1000;
    const icons = requests.filter((r) => r.path.endsWith('.png') && !r.cached).length;
    console.log('first frame after the start of loading: ' + firstFrames[0].toFixed(0) +
      ' ms on a first visit (' + (firstFrames[0] / 150).toFixed(2) + ' of 150 ms), ' +
      firstFrames[1].toFixed(0) + ' ms from the kept page (goal: within 150 ms); the first ' +
      'visit asked for the .wasm ' + wasmAfter.toFixed(0) + ' ms after the page, and fetched ' +
      icons + ' icon(s) from the server');

    if (quick === '--quick') return;
    const seconds = 60;
    const cpu = {};
    for (const [name, query] of [['chart', '?'], ['empty page', null]]) {
      cpu[name] = await withBrowser(server, async (browser, page) => {
        if (query) await page.navigate(server.url + query);
        await pause(2000);
        const before = treeCpuSeconds(browser.child.pid);
        await pause(seconds * 1000);
        if (query) {
          const shown = await page.evaluate('pelmorinChart.framesShown');
          if (shown < seconds * 50) throw new Error('only ' + shown + ' frames in the minute');
        }
        return (treeCpuSeconds(browser.child.pid) - before) / seconds;
      });
    }
    console.log('the browser\'s CPU at the page\'s default pace over a minute: ' +
      (100 * cpu.chart).toFixed(1) + ' % of one core, ' + (100 * cpu['empty page']).toFixed(1) +
      ' % with an empty page: the chart ' + (100 * (cpu.chart - cpu['empty page'])).toFixed(1) +
      ' %, ratio ' + (cpu.chart / cpu['empty page']).toFixed(1));
  } finally {
    await server.stop();
  }
}

main().catch((error) => {
  console.error('web_page_bench.js: ' + error.message);
  process.exit(1);
});
