// The page around the chart: the canvas, the animation frames, the keys,
// the sound and full-screen. The chart, its options, its pace and its keys'
// texts are the WebAssembly core's (chart-core.js); this hands it the
// browser and shows what it draws.
'use strict';

// Tones as square waves on an audio clock, each starting when the one before
// it has ended, as the chart's tone generator does.
class ToneOutput {
  constructor(context) {
    this.context = context;
    this.volume = new GainNode(context, { gain: 0.2 });
    this.volume.connect(context.destination);
    this.endsAt = 0;
    this.sounding = new Set();
  }

  // Returns the seconds, on the audio clock, until this tone starts: 0
  // unless one still sounds. The chart holds its next frame that long, as
  // its tone generator waits for the one before to be played out.
  schedule(hertz, seconds) {
    const now = this.context.currentTime;
    const start = Math.max(now, this.endsAt);
    const oscillator = new OscillatorNode(this.context, { type: 'square', frequency: hertz });
    oscillator.connect(this.volume);
    oscillator.start(start);
    oscillator.stop(start + seconds);
    this.endsAt = start + seconds;
    this.sounding.add(oscillator);
    oscillator.onended = () => this.sounding.delete(oscillator);
    return start - now;
  }

  silence() {
    for (const oscillator of this.sounding) oscillator.stop();
    this.sounding.clear();
    this.endsAt = 0;
  }
}

(function () {
  const width = 640;
  const height = 200;
  const root = document.documentElement;
  const canvas = document.getElementById('chart');
  const line = document.getElementById('line');
  const soundButton = document.getElementById('sound');
  const fullScreenButton = document.getElementById('full-screen');
  const controls = document.getElementById('controls');
  const drawing = canvas.getContext('2d', { alpha: false });

  let core = null;
  let image = null;
  let running = false;
  let firstFrameAt = null;
  let muted = false;  // the query's mute: no tone at all
  let soundOn = true;  // the sound button
  let tones = null;  // a ToneOutput once a click or a key allowed sound
  let nextAnimation = 0;
  let newBuildReady = false;
  let wakeTimer = 0;

  const say = (text) => { line.textContent = text; };
  // A phone or a tablet is tapped; its hint says so once a touch is seen.
  let touched = matchMedia('(pointer: coarse)').matches;
  const hints = ['Click or press a key to turn the sound on.',
    'Tap or press a key to turn the sound on.'];
  const soundHint = () => hints[touched ? 1 : 0];
  const showingHint = () => hints.includes(line.textContent);

  window.pelmorinChart = {
    get framesShown() { return core ? core._chart_frames_shown() : 0; },
    get frameWorkMs() { return core ? core._chart_frame_work_ms() : 0; },
    get firstFrameAt() { return firstFrameAt; },
    get running() { return running; },
    ToneOutput,
  };

  const audible = () => !muted && soundOn && tones !== null && tones.context.state === 'running';

  // The button shows whether the chart can be heard; until a click or a key
  // lets the page sound, the line below says how.
  function showSoundState() {
    soundButton.textContent = audible() ? 'sound on' : 'sound off';
    soundButton.setAttribute('aria-pressed', audible() ? 'true' : 'false');
    if (showingHint() && (audible() || muted || !soundOn)) say('');
  }

  // Browsers start audio only on a click, a tap's end or a key (and not on
  // every key).
  function allowSound() {
    if (muted || !soundOn || !running) return;
    if (!tones) {
      const AudioContextType = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextType) return;
      tones = new ToneOutput(new AudioContextType());
      tones.context.onstatechange = showSoundState;
    }
    if (tones.context.state === 'suspended') tones.context.resume().catch(() => {});
  }

  function startTone(hertz, seconds) {
    if (!tones || !soundOn || tones.context.state !== 'running') return 0;
    return tones.schedule(hertz, seconds);
  }

  function silenceTone() {
    if (tones) tones.silence();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (root.requestFullscreen && running) {
      root.requestFullscreen({ navigationUI: 'hide' })
        // Escape then ends the chart, as in the window; holding it leaves.
        .then(() => navigator.keyboard && navigator.keyboard.lock(['Escape']))
        .catch(() => {});
    }
  }

  // A tablet kept as a clock keeps its screen on while the chart runs. The
  // browser lets the lock go whenever the tab is hidden; back in view, it
  // is taken again.
  let screenLock = null;
  async function keepScreenOn() {
    if (!running || document.hidden || screenLock || !navigator.wakeLock) return;
    try {
      const lock = await navigator.wakeLock.request('screen');
      if (!running || screenLock) {
        lock.release().catch(() => {});
        return;
      }
      screenLock = lock;
      lock.addEventListener('release', () => { if (screenLock === lock) screenLock = null; });
    } catch {
      // refused (no permission, low battery): the screen may sleep
    }
  }

  function letScreenSleep() {
    if (screenLock) screenLock.release().catch(() => {});
    screenLock = null;
  }

  function show() {
    const count = core._chart_changed_count();
    if (count > 0) drawing.putImageData(image, 0, 0, 0, core._chart_changed_first(), width, count);
  }

  function animate(now) {
    nextAnimation = 0;
    if (!running) return;
    running = core._chart_animate(now) === 1;
    show();
    if (firstFrameAt === null && core._chart_frames_shown() > 0) firstFrameAt = performance.now();
    // Between two frames, a new build takes over; the query stays.
    if (newBuildReady && running) {
      location.reload();
      return;
    }
    if (running) wakeForNextFrame();
    else chartEnded();
  }

  // Every animation frame, but for a frame due far ahead (a slow fps, a tone
  // still sounding) a timer first, so that nothing runs in between.
  function wakeForNextFrame() {
    const wait = core._chart_next_frame_due() - performance.now();
    if (wait > 40) {
      wakeTimer = setTimeout(() => {
        wakeTimer = 0;
        nextAnimation = requestAnimationFrame(animate);
      }, wait - 20);
    } else {
      nextAnimation = requestAnimationFrame(animate);
    }
  }

  function chartEnded() {
    running = false;
    if (nextAnimation) cancelAnimationFrame(nextAnimation);
    if (wakeTimer) clearTimeout(wakeTimer);
    silenceTone();
    letScreenSleep();
    if (tones) tones.context.close().catch(() => {});
    if (navigator.keyboard) navigator.keyboard.unlock();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    root.setAttribute('data-ended', '');
    say('The chart has ended. Reload the page to start it again.');
  }

  function fault(text) {
    root.setAttribute('data-fault', '');
    say(text);
    console.error(text);
  }

  function keyDown(event) {
    allowSound();
    if (!running || event.isComposing) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
    const use = core.ccall('chart_key', 'number', ['string', 'string', 'number'],
      [event.key, event.code, modifiers]);
    if (use === 2) {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
    } else if (use === 1 && !event.ctrlKey && !event.metaKey && !/^F\d+$/.test(event.key)) {
      // The browser keeps its own shortcuts; Tab, Backspace and the arrows
      // are the chart's.
      event.preventDefault();
    }
  }

  // The controls show while the mouse moves, and for a while after a tap:
  // a touch sends no moves. The tap that shows them presses nothing.
  let pointerTimer = 0;
  let pressedUnseen = false;
  const controlsSeen = () => root.classList.contains('pointer-moved') ||
    controls.matches(':focus-within');
  function showControls(event) {
    pressedUnseen = event.type === 'pointerdown' && event.pointerType !== 'mouse' &&
      !controlsSeen();
    if (event.pointerType === 'touch' && !touched) {
      touched = true;
      if (showingHint()) say(soundHint());
    }
    root.classList.toggle('touch', touched);
    root.classList.add('pointer-moved');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(() => root.classList.remove('pointer-moved'),
      event.pointerType === 'touch' ? 5000 : 2500);
  }

  function start(loaded) {
    core = loaded;
    if (core.ccall('chart_start', 'number', ['string'], [location.search]) !== 1) {
      fault(core.UTF8ToString(core._chart_fault_line()));
      return;
    }
    for (let i = 0; i < core._chart_ignored_count(); ++i) {
      console.info('pelmorin chart: the page takes no notice of the query\'s "' +
        core.UTF8ToString(core._chart_ignored_name(i)) + '"');
    }
    muted = core._chart_mute() === 1;
    image = new ImageData(
      new Uint8ClampedArray(core.HEAPU8.buffer, core._chart_pixels(), width * height * 4),
      width, height);
    running = true;
    showSoundState();
    if (!muted) say(soundHint());
    root.classList.toggle('touch', touched);
    addEventListener('keydown', keyDown);
    // A mouse's press lets the page sound; a touch's only when it ends.
    for (const type of ['pointerdown', 'pointerup']) {
      addEventListener(type, (event) => {
        if (!event.target.closest('#sound')) allowSound();
      });
    }
    addEventListener('pointerdown', showControls);
    controls.addEventListener('click', (event) => {
      if (pressedUnseen) event.stopPropagation();
    }, true);
    addEventListener('pointermove', (event) => { if (event.pointerType === 'mouse') showControls(event); });
    addEventListener('dblclick', (event) => {
      if (!event.target.closest('#controls')) toggleFullScreen();
    });
    soundButton.hidden = muted;
    soundButton.addEventListener('click', () => {
      soundOn = !audible();
      if (soundOn) allowSound();
      else silenceTone();
      showSoundState();
    });
    fullScreenButton.addEventListener('click', toggleFullScreen);
    if (!document.fullscreenEnabled) fullScreenButton.hidden = true;
    // A hidden tab gets no animation frames; back in view, the pace starts
    // afresh rather than making up for the time away.
    document.addEventListener('visibilitychange', () => {
      if (document.hidden || !running) return;
      core._chart_resume();
      keepScreenOn();
    });
    animate(performance.now());
    keepScreenOn();
  }

  if (typeof WebAssembly !== 'object' || typeof createChartCore !== 'function') {
    fault('This browser cannot run the chart: it has no WebAssembly.');
    return;
  }
  createChartCore({ startTone, silenceTone }).then(start, (error) => {
    fault('The chart could not be loaded: ' + error);
  });

  // A page kept open as a clock looks for a new build now and then, and
  // when its tab comes back in view. Once the new worker has taken the page
  // over (it does as soon as it has the new files), the page reloads itself.
  // A first visit's worker taking over is the same build: nothing to do.
  function watchForNewBuilds() {
    if (!('serviceWorker' in navigator)) return;
    let worker = navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (worker) newBuildReady = true;
      worker = navigator.serviceWorker.controller;
    });
    navigator.serviceWorker.register('service-worker.js').then((registration) => {
      const look = () => registration.update().catch(() => {});
      setInterval(look, 60 * 60 * 1000);
      document.addEventListener('visibilitychange', () => { if (!document.hidden) look(); });
    }, () => {});
  }
  addEventListener('load', watchForNewBuilds);
})();
