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
  const timeWords = document.getElementById('time');
  const safeArea = document.getElementById('safe-area');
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

  const say = (text) => {
    line.textContent = text;
    placeLine();
  };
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

  // A screen reader hears the chart's time and date once a minute (when its
  // panel's minute changes), not each second, and once more at the end.
  let lastWords = '';
  let wordsReadAt = -Infinity;
  function sayTime(now, ending = false) {
    if (!ending && now - wordsReadAt < 1000) return;
    wordsReadAt = now;
    const words = core.UTF8ToString(core._chart_time_words());
    if (!words) return;
    if (ending) timeWords.textContent = 'Ended at ' + words + '.';
    else if (words !== lastWords) timeWords.textContent = words;
    lastWords = words;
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
    sayTime(now);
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
    sayTime(performance.now(), true);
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
    // Tab and Shift+Tab move the focus to the controls and back, and Enter
    // and Space press the one in focus: the browser's. Escape stays the
    // chart's wherever the focus is.
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    if (plain && event.key === 'Tab') return;
    if (plain && (event.key === 'Enter' || event.key === ' ') &&
      event.target instanceof HTMLButtonElement) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
    const use = core.ccall('chart_key', 'number', ['string', 'string', 'number'],
      [event.key, event.code, modifiers]);
    if (use === 2) {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
    } else if (use === 1 && !event.ctrlKey && !event.metaKey && !/^F\d+$/.test(event.key)) {
      // The browser keeps its own shortcuts; Backspace and the arrows are
      // the chart's.
      event.preventDefault();
    }
  }

  // The controls show while the mouse moves, and for a while after a tap:
  // a touch sends no moves. The tap that shows them presses nothing, but
  // like any first tap it turns the sound on.
  let pointerTimer = 0;
  let pressedUnseen = false;
  const controlsSeen = () => root.classList.contains('pointer-moved') ||
    controls.matches(':focus-within');
  function showControls(event) {
    const wasTouch = root.classList.contains('touch');
    pressedUnseen = event.type === 'pointerdown' && event.pointerType !== 'mouse' &&
      !controlsSeen();
    if (event.pointerType === 'touch' && !touched) {
      touched = true;
      if (showingHint()) say(soundHint());
    }
    if (root.classList.toggle('touch', touched) !== wasTouch) placeAll();
    root.classList.add('pointer-moved');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(() => root.classList.remove('pointer-moved'),
      event.pointerType === 'touch' ? 5000 : 2500);
  }

  // Where the controls and the line stand: in the black bars beside the
  // picture (outside the safe area's insets), or where there are none wide
  // enough, on parts of the picture that no moment lights, in its own pixels
  // [x0, y0, x1, y1); `open` names the picture's edges a part meets, past
  // which it goes on into the bar. Between the title and the clock panel,
  // above the highest star (and below one that can touch the top row); right
  // of the clock panel; left of the date and below the lowest star; right of
  // the date.
  const blackParts = {
    topMiddle: { box: [276, 2, 524, 42], open: [] },
    topRight: { box: [580, 2, 640, 42], open: ['right'] },
    bottomLeft: { box: [0, 171, 444, 200], open: ['left', 'bottom'] },
    bottomRight: { box: [548, 171, 640, 200], open: ['right', 'bottom'] },
  };
  const margin = 6;  // CSS pixels between a control or the line and the picture

  function freeAreas() {
    const insets = getComputedStyle(safeArea);
    const safe = {
      left: parseFloat(insets.paddingLeft) || 0,
      top: parseFloat(insets.paddingTop) || 0,
      right: innerWidth - (parseFloat(insets.paddingRight) || 0),
      bottom: innerHeight - (parseFloat(insets.paddingBottom) || 0),
    };
    const picture = canvas.getBoundingClientRect();
    const across = picture.width / width;
    const down = picture.height / height;
    const part = (name) => {
      const { box: [x0, y0, x1, y1], open } = blackParts[name];
      return {
        left: open.includes('left') ? safe.left : picture.left + x0 * across,
        top: picture.top + y0 * down,
        right: open.includes('right') ? safe.right : picture.left + x1 * across,
        bottom: open.includes('bottom') ? safe.bottom : picture.top + y1 * down,
      };
    };
    const bar = {
      right: { left: picture.right, top: safe.top, right: safe.right, bottom: safe.bottom },
      left: { left: safe.left, top: safe.top, right: picture.left, bottom: safe.bottom },
      top: { left: safe.left, top: safe.top, right: safe.right, bottom: picture.top },
      bottom: { left: safe.left, top: picture.bottom, right: safe.right, bottom: safe.bottom },
    };
    return {
      controls: [bar.right, bar.top, part('topRight'), part('topMiddle')],
      line: [bar.bottom, part('bottomLeft'), bar.left, part('bottomRight')],
    };
  }

  // The first area, in the order given, that holds one of the box's shapes
  // (`shapes(room)` gives them for a room that wide) at full size; failing
  // that, at the largest scale any of them can.
  function fit(areas, shapes) {
    for (const scale of [1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3]) {
      for (const area of areas) {
        const roomWidth = area.right - area.left - 2 * margin;
        const roomHeight = area.bottom - area.top - 2 * margin;
        if (roomWidth <= 0 || roomHeight <= 0) continue;
        for (const shape of shapes(roomWidth / scale)) {
          if (shape.width * scale <= roomWidth && shape.height * scale <= roomHeight)
            return { area, scale, ...shape };
        }
      }
    }
    return null;
  }

  // An element's size at full scale, in whole CSS pixels.
  function size(element) {
    const transform = element.style.transform;
    element.style.transform = 'none';
    const box = element.getBoundingClientRect();
    element.style.transform = transform;
    return { width: Math.ceil(box.width), height: Math.ceil(box.height) };
  }

  // The controls at the top right of their area, in a row or a column.
  function placeControls() {
    const shapes = ['row', 'column'].map((direction) => {
      controls.style.flexDirection = direction;
      return { direction, ...size(controls) };
    });
    const spot = fit(freeAreas().controls, () => shapes);
    if (!spot) return;
    controls.style.flexDirection = spot.direction;
    controls.style.left = (spot.area.right - margin - spot.width * spot.scale) + 'px';
    controls.style.top = (spot.area.top + margin) + 'px';
    controls.style.right = 'auto';
    controls.style.transform = spot.scale === 1 ? 'none' : 'scale(' + spot.scale + ')';
  }

  // The line at the bottom of its area, across the middle, wrapped to fit.
  function placeLine() {
    if (root.hasAttribute('data-fault')) {
      for (const property of ['left', 'top', 'right', 'bottom', 'width', 'transform'])
        line.style.removeProperty(property);
      return;
    }
    line.style.width = 'max-content';
    const natural = size(line).width;
    const spot = fit(freeAreas().line, (room) => {
      line.style.width = Math.min(natural, Math.floor(room)) + 'px';
      return [{ lineWidth: line.style.width, ...size(line) }];
    });
    if (!spot) return;
    line.style.width = spot.lineWidth;
    const left = spot.area.left + (spot.area.right - spot.area.left - spot.width * spot.scale) / 2;
    line.style.left = left + 'px';
    line.style.top = (spot.area.bottom - margin - spot.height * spot.scale) + 'px';
    line.style.right = 'auto';
    line.style.bottom = 'auto';
    line.style.transform = spot.scale === 1 ? 'none' : 'scale(' + spot.scale + ')';
  }

  function placeAll() {
    placeControls();
    placeLine();
  }

  // The query goes to the core through its heap, not its small stack; the
  // core refuses one too long for the room it makes.
  function startChart() {
    const query = new TextEncoder().encode(location.search);
    const room = core._chart_query_room(query.length);
    if (room) core.HEAPU8.set(query, room);
    return core._chart_start(query.length) === 1;
  }

  function start(loaded) {
    core = loaded;
    if (!startChart()) {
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
    root.classList.toggle('touch', touched);
    soundButton.hidden = muted;
    if (!document.fullscreenEnabled) fullScreenButton.hidden = true;
    placeAll();
    if (!muted) say(soundHint());
    addEventListener('resize', placeAll);
    document.addEventListener('fullscreenchange', placeAll);
    addEventListener('keydown', keyDown);
    // A mouse's press lets the page sound; a touch's only when it ends. The
    // sound button's own press turns it on or off, unless it was out of sight.
    addEventListener('pointerdown', showControls);
    for (const type of ['pointerdown', 'pointerup']) {
      addEventListener(type, (event) => {
        if (!event.target.closest('#sound') || pressedUnseen) allowSound();
      });
    }
    controls.addEventListener('click', (event) => {
      if (pressedUnseen) event.stopPropagation();
      // Pressed by a pointer, the button lets the focus go, so that the
      // controls hide again and the keys are the chart's.
      else if (event.detail > 0 && event.target instanceof HTMLElement) event.target.blur();
    }, true);
    addEventListener('pointermove', (event) => { if (event.pointerType === 'mouse') showControls(event); });
    addEventListener('dblclick', (event) => {
      if (!event.target.closest('#controls')) toggleFullScreen();
    });
    soundButton.addEventListener('click', () => {
      soundOn = !audible();
      if (soundOn) allowSound();
      else silenceTone();
      showSoundState();
    });
    fullScreenButton.addEventListener('click', toggleFullScreen);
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
