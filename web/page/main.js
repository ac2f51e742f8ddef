// The page: opens movies, asks the worker for frames, feeds their sound to
// the worklet and shows each picture when its slot starts playing.
//
// For scripts: the one <canvas> carries data-state (empty, playing, paused,
// ended), data-frame (the frame shown) and data-frames (the frame count).
'use strict';

(() => {
  const LOOKAHEAD = 12; // frames decoded ahead of the one shown
  const WATCHDOG_MS = 5000; // a worker that answers nothing this long is replaced
  const JUMP_SECONDS = 5;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const ctx2d = canvas.getContext('2d', { alpha: false });
  const picker = $('picker');
  const stage = $('stage');
  const message = $('message');
  const position = $('position');
  const barFill = $('bar-fill');
  const playlist = $('playlist');

  // Everything about the movie open now; replaced as a whole on open.
  let movie = null;
  let files = [];
  let fileIndex = -1;
  let gen = 0;
  let worker = null;
  let pending = null; // { sent: time, what } while the worker owes an answer
  let zoom = 1;
  let aspect = false;
  let fullZoom = 0; // the zoom full screen chose, 0 outside it
  let volume = 1;
  let muted = false;
  let audio = null; // { context, node } for the movie open now
  let benchDone = null;

  // Exposed for scripts and tests.
  const api = {
    recordSound: false,
    soundLog: [],
    lastOpenMs: 0,
    decodeMs: [],
    lastSeekMs: 0,
    snapshotsDone: false,
    // Frames per second of decoding the open movie in the worker, for the
    // benchmark (the movie is left at its end).
    bench: (seconds, pictures) =>
      new Promise((resolve) => {
        benchDone = resolve;
        worker.postMessage({ type: 'bench', gen, seconds, pictures });
      }),
  };
  window.orvane = api;

  function setState(state) {
    canvas.dataset.state = state;
    $('play').textContent = state === 'playing' ? 'Pause' : 'Play';
  }
  setState('empty');
  canvas.dataset.frame = '0';
  canvas.dataset.frames = '0';

  function clock(seconds) {
    const tenths = Math.floor(Math.max(seconds, 0) * 10 + 1e-6);
    const m = Math.floor(tenths / 600);
    const s = Math.floor(tenths / 10) % 60;
    return `${m}:${String(s).padStart(2, '0')}.${tenths % 10}`;
  }

  function showMessage(text) {
    message.textContent = text;
    message.hidden = !text;
  }

  // --- The worker ---

  const workerUrl = URL.createObjectURL(
    new Blob([$('worker-source').textContent], { type: 'text/javascript' }),
  );
  // A page opened from disk has no origin of its own, and Chromium refuses
  // it a worklet from a blob: URL; a data: URL is accepted.
  const workletUrl =
    'data:text/javascript;base64,' +
    btoa(unescape(encodeURIComponent($('worklet-source').textContent)));

  function startWorker() {
    if (worker) worker.terminate();
    worker = new Worker(workerUrl);
    worker.onmessage = (e) => onWorker(e.data);
    pending = null;
    api.ready = false;
  }

  function ask(what) {
    what.gen = gen;
    pending = { sent: performance.now(), what };
    worker.postMessage(what, what.bytes ? [what.bytes] : []);
  }

  setInterval(() => {
    if (pending && performance.now() - pending.sent > WATCHDOG_MS) {
      const name = movie ? movie.name : 'the movie';
      const what = pending.what;
      startWorker();
      const reason =
        what.type === 'open'
          ? 'took too long to open; abandoned'
          : `frame ${what.frame ?? (movie ? movie.decoded + 1 : 0)} took too long to decode; abandoned`;
      fail(name, reason);
    }
  }, 250);

  function onWorker(m) {
    if (m.gen !== undefined && m.gen !== gen) return;
    if (m.type === 'ready') {
      api.ready = true;
      return;
    }
    if (m.type === 'snapshots') {
      api.snapshotsDone = true;
      return;
    }
    if (m.type === 'bench') {
      if (benchDone) benchDone(m.fps);
      return;
    }
    pending = null;
    if (m.type === 'opened') return opened(m);
    if (m.type === 'error') return fail(movie ? movie.name : '', m.reason);
    if (m.type === 'frame') return arrived(m);
  }

  function fail(name, reason) {
    closeMovie();
    showMessage(`${name}: ${reason}`);
  }

  // --- Opening ---

  function setFiles(list) {
    const movies = Array.from(list);
    if (!movies.length) return;
    files = movies;
    playlist.replaceChildren(
      ...movies.map((f, i) => {
        const o = document.createElement('option');
        o.value = String(i);
        o.textContent = f.name;
        return o;
      }),
    );
    playlist.hidden = movies.length < 2;
    openAt(0);
  }

  function openAt(i) {
    if (i < 0 || i >= files.length) return;
    fileIndex = i;
    playlist.value = String(i);
    openFile(files[i]);
  }

  async function openFile(file) {
    const started = performance.now();
    closeMovie();
    showMessage('');
    ++gen;
    const myGen = gen;
    let bytes;
    try {
      bytes = await file.arrayBuffer();
    } catch (e) {
      showMessage(`${file.name}: cannot be read: ${e.message}`);
      return;
    }
    if (myGen !== gen) return;
    movie = { name: file.name, started, opening: true };
    api.snapshotsDone = false;
    ask({ type: 'open', bytes });
  }

  function closeMovie() {
    ++gen;
    if (worker) worker.postMessage({ type: 'close' });
    stopClock();
    if (audio) {
      audio.context.close();
      audio = null;
    }
    movie = null;
    setState('empty');
    canvas.dataset.frame = '0';
    canvas.dataset.frames = '0';
    position.textContent = '';
    barFill.style.width = '0';
    $('info').hidden = true;
  }

  async function opened(m) {
    if (m.reason) return fail(movie.name, m.reason);
    const f = m.facts;
    Object.assign(movie, f, {
      count: f.frames,
      opening: false,
      frames: new Map(), // decoded pictures waiting to be shown
      decoded: -1, // the worker's last frame
      requested: -1,
      shown: -1,
      base: 0, // the frame whose hand-over the sound stream starts with
      fed: 0,
      played: 0,
      lastArrived: false,
      moved: false,
      clock: null,
      snapshotsDone: false,
    });
    canvas.dataset.frames = String(f.frames);
    $('info-text').textContent = f.info;
    resize();
    document.title = `${movie.name} · Orvane`;
    if (f.frames === 0) {
      setState('ended');
      return;
    }
    // The first frame shows first; then the sound starts up, and playback
    // waits for it.
    movie.soundStarting = movie.hasSound;
    play(0, 'playing', false);
  }

  // The worklet node that plays the movie's sound in `context`.
  async function makeNode(context, forMovie) {
    await context.audioWorklet.addModule(workletUrl);
    const node = new AudioWorkletNode(context, 'orvane-sound', {
      numberOfInputs: 0,
      outputChannelCount: [2],
    });
    node.connect(context.destination);
    node.port.onmessage = (e) => onPlayed(e.data);
    node.port.postMessage({
      type: 'format',
      bits: forMovie.bits,
      channels: forMovie.channels,
      slotBytes: forMovie.slotBytes,
    });
    return node;
  }

  async function startAudio(forMovie) {
    let context = null;
    try {
      context = new AudioContext({ sampleRate: forMovie.sampleRate });
      if (context.state !== 'running') await Promise.race([context.resume(), sleepUntil(300)]);
      if (movie !== forMovie) {
        context.close();
        return;
      }
      if (context.state !== 'running') {
        // Held back until the person clicks or presses a key (wakeSound).
        audio = { context, node: null, running: false };
      } else {
        const node = await makeNode(context, forMovie);
        if (movie !== forMovie) {
          context.close();
          return;
        }
        audio = { context, node, running: true };
        applyVolume();
        // What was decoded meanwhile goes to the worklet now.
        node.port.postMessage({ type: 'flush', gen });
        node.port.postMessage({ type: 'pause', on: canvas.dataset.state !== 'playing' });
        for (const bytes of movie.soundQueue) node.port.postMessage({ type: 'data', gen, bytes }, [bytes.buffer]);
      }
    } catch (e) {
      // A rate the browser cannot play, or no sound device: the pictures
      // still play, paced by the clock.
      if (context) context.close();
      audio = null;
    }
    if (movie !== forMovie) return;
    movie.soundQueue = [];
    movie.soundStarting = false;
    api.pacing = pacedBySound() ? 'sound' : 'clock';
    if (canvas.dataset.state === 'playing' && movie.waitingFor < 0 && !pacedBySound()) startClock();
    advance();
  }

  function sleepUntil(ms) {
    return new Promise((r) => setTimeout(r, ms));
  }

  // --- Playing ---

  // Starts (or restarts) the stream at frame n; the state becomes `state`.
  // The worker opening a movie sends frame 0 unasked.
  function play(n, state = 'playing', askWorker = true) {
    if (askWorker) ++gen;
    stopClock();
    if (movie.frames) {
      for (const picture of movie.frames.values()) if (picture !== movie.current) picture.close();
    }
    Object.assign(movie, {
      frames: new Map(),
      decoded: -1,
      requested: n,
      base: n,
      fed: 0,
      played: 0,
      lastArrived: false,
      moved: false,
      waitingFor: n,
    });
    movie.soundQueue = [];
    movie.seekStarted = performance.now();
    if (api.recordSound && n === 0) api.soundLog = [];
    if (pacedBySound()) {
      audio.node.port.postMessage({ type: 'flush', gen });
      audio.node.port.postMessage({ type: 'pause', on: state !== 'playing' });
    }
    setState(state);
    if (askWorker) ask({ type: 'seek', frame: n });
    else pending = { sent: performance.now(), what: { type: 'seek', frame: n } };
  }

  function pacedBySound() {
    return audio && audio.running;
  }

  function arrived(m) {
    if (!movie) return;
    api.decodeMs.push(m.ms);
    movie.decoded = m.n;
    movie.frames.set(m.n, m.picture);
    if (m.sound.length) {
      if (api.recordSound) api.soundLog.push(m.sound.slice());
      movie.fed += m.sound.length;
      if (pacedBySound()) audio.node.port.postMessage({ type: 'data', gen, bytes: m.sound }, [m.sound.buffer]);
      else if (movie.soundStarting) movie.soundQueue.push(m.sound);
    }
    if (m.last) movie.lastArrived = true;
    if (movie.waitingFor === m.n) {
      // A seek or a step: its frame shows at once.
      movie.waitingFor = -1;
      show(m.n);
      api.lastSeekMs = performance.now() - movie.seekStarted;
      if (movie.soundStarting && !movie.audioAsked) {
        movie.audioAsked = true;
        startAudio(movie);
      }
      if (!api.lastOpenMs && movie.started) api.lastOpenMs = performance.now() - movie.started;
      movie.started = 0;
      if (canvas.dataset.state === 'playing' && !movie.soundStarting && !pacedBySound()) startClock();
    }
    decodeAhead();
    advance();
  }

  function decodeAhead() {
    if (!movie || pending || movie.lastArrived) return;
    if (canvas.dataset.state !== 'playing') return;
    // Large pictures: fewer of them ahead (about 64 MB at most).
    const ahead = Math.max(2, Math.min(LOOKAHEAD, Math.floor((64 << 20) / (4 * movie.width * movie.height))));
    if (movie.decoded < 0 || movie.decoded - Math.max(movie.shown, movie.base) >= ahead) return;
    movie.requested = movie.decoded + 1;
    ask({ type: 'next' });
  }

  // The frame whose slot plays now (by the sound, or by the clock).
  function currentFrame() {
    if (movie.soundStarting) return movie.shown;
    if (pacedBySound()) return movie.base + Math.floor(movie.played / Math.max(1, movie.slotBytes));
    if (!movie.clock) return movie.base;
    return movie.clock.frame + Math.floor(((performance.now() - movie.clock.t0) / 1000) * movie.fps);
  }

  function advance() {
    if (!movie || canvas.dataset.state !== 'playing' || movie.waitingFor >= 0) return;
    const want = Math.min(currentFrame(), movie.count - 1);
    let n = movie.shown;
    while (n < want && movie.frames.has(n + 1)) ++n;
    if (n !== movie.shown) show(n);
    const last = movie.count - 1;
    // A stream may end in part of a sample frame, which is never played.
    const frameBytes = (movie.bits / 8) * movie.channels;
    const soundDone = !pacedBySound() || (movie.lastArrived && movie.fed - movie.played < frameBytes);
    const clockDone = pacedBySound() || currentFrame() > last;
    if (movie.shown === last && soundDone && clockDone) {
      stopClock();
      setState('ended');
    }
    decodeAhead();
  }

  function onPlayed(d) {
    if (!movie || d.gen !== gen) return;
    movie.played = d.played;
    advance();
  }

  function startClock() {
    stopClock();
    movie.clock = { frame: movie.shown, t0: performance.now() };
    movie.timer = setInterval(advance, 10);
  }

  function stopClock() {
    if (movie && movie.timer) {
      clearInterval(movie.timer);
      movie.timer = 0;
    }
  }

  // --- Showing ---

  function show(n) {
    const picture = movie.frames.get(n);
    if (!picture) return;
    // The picture shown stays (redrawn on zoom, saved); those before it go.
    for (const [k, old] of movie.frames) {
      if (k < n && old !== movie.current) old.close();
      if (k < n) movie.frames.delete(k);
    }
    if (movie.current && movie.current !== picture) movie.current.close();
    movie.current = picture;
    movie.shown = n;
    draw();
    canvas.dataset.frame = String(n);
    const total = movie.count;
    position.textContent = `frame ${n} / ${total} \u00b7 ${clock(n / movie.fps)} / ${clock(total / movie.fps)}`;
    barFill.style.width = `${total > 1 ? (100 * n) / (total - 1) : 100}%`;
  }

  function draw() {
    if (!movie || !movie.current) return;
    ctx2d.imageSmoothingEnabled = false;
    ctx2d.drawImage(movie.current, 0, 0, canvas.width, canvas.height);
  }

  function resize() {
    if (!movie || movie.opening) return;
    const z = fullZoom || zoom;
    canvas.width = movie.width * z;
    canvas.height = movie.height * z;
    canvas.style.width = `${canvas.width}px`;
    canvas.style.height = `${Math.round(canvas.height * (aspect ? 1.2 : 1))}px`;
    draw();
  }

  // Full screen: the largest whole zoom that fits the screen.
  function fitZoom() {
    const w = window.screen.width;
    const h = window.screen.height;
    const k = Math.floor(Math.min(w / movie.width, h / (movie.height * (aspect ? 1.2 : 1))));
    return Math.max(1, k);
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  }

  document.addEventListener('fullscreenchange', () => {
    fullZoom = document.fullscreenElement && movie ? fitZoom() : 0;
    document.body.classList.toggle('full', !!document.fullscreenElement);
    resize();
  });

  // --- Commands ---

  function togglePlay() {
    if (!movie || movie.opening) return;
    const state = canvas.dataset.state;
    if (state === 'ended') return play(0);
    if (state === 'playing') {
      setState('paused');
      stopClock();
      if (pacedBySound()) audio.node.port.postMessage({ type: 'pause', on: true });
      return;
    }
    if (state === 'paused') {
      if (movie.moved || movie.waitingFor >= 0) return play(Math.max(0, movie.shown));
      setState('playing');
      if (pacedBySound()) audio.node.port.postMessage({ type: 'pause', on: false });
      if (!pacedBySound() && !movie.soundStarting) startClock();
      advance();
    }
  }

  // Goes to frame n; playing goes on from there, paused stays paused.
  function goTo(n) {
    if (!movie || movie.opening || movie.count === 0) return;
    n = Math.max(0, Math.min(movie.count - 1, n));
    const state = canvas.dataset.state === 'playing' ? 'playing' : 'paused';
    if (state === 'paused' && movie.frames.has(n)) {
      show(n);
      movie.moved = true;
      return;
    }
    play(n, state);
    movie.moved = state === 'paused';
  }

  function step(delta) {
    if (!movie) return;
    const state = canvas.dataset.state;
    const jump = Math.round(JUMP_SECONDS * movie.fps);
    if (state === 'playing') goTo(movie.shown + Math.sign(delta) * jump);
    else goTo(movie.shown + delta);
  }

  function savePng(asShown) {
    if (!movie || !movie.current) return;
    const out = document.createElement('canvas');
    const c = out.getContext('2d');
    if (asShown) {
      out.width = canvas.width;
      out.height = Math.round(canvas.height * (aspect ? 1.2 : 1));
    } else {
      out.width = movie.width;
      out.height = movie.height;
    }
    c.imageSmoothingEnabled = false;
    c.drawImage(movie.current, 0, 0, out.width, out.height);
    out.toBlob((blob) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      const stem = movie.name.replace(/\.[^.]*$/, '');
      a.download = `${stem}_${String(movie.shown).padStart(5, '0')}${asShown ? '_shown' : ''}.png`;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  }

  function applyVolume() {
    if (audio && audio.node) audio.node.port.postMessage({ type: 'volume', volume: muted ? 0 : volume });
    $('volume').textContent = muted ? 'muted' : `${Math.round(volume * 100)} %`;
  }

  function setZoom(z) {
    zoom = z;
    if (document.fullscreenElement) fullZoom = z;
    resize();
  }

  document.body.addEventListener('keydown', (e) => {
    if (e.target === playlist && (e.key === 'ArrowUp' || e.key === 'ArrowDown')) return;
    const key = e.key;
    let handled = true;
    if (e.ctrlKey && (key === 'o' || key === 'O')) picker.click();
    else if (e.ctrlKey || e.altKey || e.metaKey) handled = false;
    else if (key === ' ') togglePlay();
    else if (key >= '1' && key <= '4') setZoom(Number(key));
    else if (key === '0') {
      if (document.fullscreenElement && movie) setZoom(fitZoom());
    } else if (key === 'a' || key === 'A') {
      aspect = !aspect;
      resize();
    } else if (key === 'f' || key === 'F' || key === 'F11') toggleFullScreen();
    else if (key === 'PageDown') openAt(fileIndex + 1);
    else if (key === 'PageUp') openAt(fileIndex - 1);
    else if (key === 'm' || key === 'M') {
      muted = !muted;
      applyVolume();
    } else if (key === 'ArrowUp' || key === 'ArrowDown') {
      volume = Math.round(Math.max(0, Math.min(1, volume + (key === 'ArrowUp' ? 0.1 : -0.1))) * 10) / 10;
      applyVolume();
    } else if (key === 'ArrowRight') step(1);
    else if (key === 'ArrowLeft') step(-1);
    else if (key === 'Home') goTo(0);
    else if (key === 'End') goTo(Infinity);
    else if (key === 'i' || key === 'I') toggleInfo();
    else if (key === 'h' || key === 'H' || key === '?') toggleHelp();
    else if (key === 's' || key === 'S') savePng(e.shiftKey);
    else handled = false;
    if (handled) e.preventDefault();
  });

  function toggleInfo() {
    if (movie && !movie.opening) $('info').hidden = !$('info').hidden;
  }
  function toggleHelp() {
    $('help').hidden = !$('help').hidden;
  }

  picker.addEventListener('change', () => {
    setFiles(picker.files);
    // A fresh choice every time, even of the same file.
    picker.value = '';
    picker.blur();
  });
  $('open').addEventListener('click', () => picker.click());
  $('play').addEventListener('click', togglePlay);
  $('info-button').addEventListener('click', toggleInfo);
  $('save').addEventListener('click', () => savePng(false));
  $('save-shown').addEventListener('click', () => savePng(true));
  $('full').addEventListener('click', toggleFullScreen);
  $('help-button').addEventListener('click', toggleHelp);
  // Keys go to the page, never to the button last clicked.
  for (const b of document.querySelectorAll('header button')) b.addEventListener('click', () => b.blur());
  playlist.addEventListener('change', () => openAt(Number(playlist.value)));
  canvas.addEventListener('dblclick', toggleFullScreen);
  $('bar').addEventListener('click', (e) => {
    if (!movie || movie.opening) return;
    const r = e.currentTarget.getBoundingClientRect();
    const x = Math.max(0, Math.min(1, (e.clientX - r.left) / r.width));
    goTo(Math.round(x * (movie.count - 1)));
  });

  // A browser may hold the sound back until the person clicks or presses a
  // key (a dropped movie is not enough): the movie has played paced by the
  // clock until then, and goes on with its sound from the frame shown.
  function wakeSound() {
    if (!movie || !audio || audio.running || audio.waking) return;
    audio.waking = true;
    const context = audio.context;
    const forMovie = movie;
    context.resume().then(async () => {
      if (!audio || audio.context !== context || context.state !== 'running') return;
      if (!audio.node) audio.node = await makeNode(context, forMovie);
      if (!audio || audio.context !== context || movie !== forMovie || audio.running) return;
      audio.running = true;
      applyVolume();
      api.pacing = 'sound';
      const state = canvas.dataset.state;
      if (state !== 'playing' && state !== 'paused') return;
      play(Math.max(0, movie.shown), canvas.dataset.state === 'playing' ? 'playing' : 'paused');
      movie.moved = canvas.dataset.state !== 'playing';
    });
  }
  document.addEventListener('pointerdown', wakeSound, true);
  document.addEventListener('keydown', wakeSound, true);

  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    if (e.dataTransfer && e.dataTransfer.files.length) setFiles(e.dataTransfer.files);
  });

  startWorker();
})();
