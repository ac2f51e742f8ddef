// The decoding worker: owns the WebAssembly core and at most one open movie.
// Requests come from the page; every answer carries the request's `gen`, so
// the page can drop answers to requests it has since given up on.
'use strict';

const FRAME_BUDGET_MS = 2000; // a frame that takes longer is abandoned
const SNAPSHOT_SLICE_MS = 20; // the background pass's work between requests

let core = null;
let movie = 0; // WebMovie*
let moviePath = '';
let queue = [];
let snapshotTimer = 0;
let surface = null;
let surfaceCtx = null;

const ready = OrvaneCore().then((m) => {
  core = m;
  postMessage({ type: 'ready' });
});

function text(ptr) {
  return core.UTF8ToString(ptr);
}

function closeMovie() {
  if (movie) {
    core._ov_close(movie);
    movie = 0;
  }
  if (moviePath) {
    try {
      core.FS.unlink(moviePath);
    } catch (e) {
      // already gone
    }
    moviePath = '';
  }
}

function facts() {
  return {
    width: core._ov_width(movie),
    height: core._ov_height(movie),
    frames: core._ov_frame_count(movie),
    hasSound: core._ov_has_sound(movie) === 1,
    sampleRate: core._ov_sample_rate(movie),
    bits: core._ov_bits_per_sample(movie),
    channels: core._ov_channels(movie),
    slotBytes: core._ov_slot_bytes(movie),
    fps: core._ov_rate_num(movie) / core._ov_rate_den(movie),
    info: text(core._ov_info(movie)),
  };
}

function takeSound(finish) {
  if (finish) core._ov_sound_finish(movie);
  const n = core._ov_sound_size(movie);
  const bytes = core.HEAPU8.slice(core._ov_sound_data(movie), core._ov_sound_data(movie) + n);
  core._ov_sound_clear(movie);
  return bytes;
}

function sendFrame(gen, started) {
  const n = core._ov_frame(movie);
  const size = core._ov_width(movie) * core._ov_height(movie) * 4;
  const ptr = core._ov_rgba(movie);
  const w = core._ov_width(movie);
  const h = core._ov_height(movie);
  // The picture goes to the page as a bitmap made here, so that the page's
  // thread only draws it, whatever its size.
  if (!surface || surface.width !== w || surface.height !== h) {
    surface = new OffscreenCanvas(w, h);
    surfaceCtx = surface.getContext('2d', { alpha: false });
  }
  surfaceCtx.putImageData(new ImageData(new Uint8ClampedArray(core.HEAPU8.buffer, ptr, size), w, h), 0, 0);
  const picture = surface.transferToImageBitmap();
  const last = n === core._ov_frame_count(movie) - 1;
  const sound = takeSound(last);
  const ms = performance.now() - started;
  postMessage({ type: 'frame', gen, n, picture, sound, last, ms }, [picture, sound.buffer]);
}

function fail(gen) {
  postMessage({ type: 'error', gen, reason: text(core._ov_error(movie)) });
}

function handle(msg) {
  const gen = msg.gen;
  switch (msg.type) {
    case 'open': {
      closeMovie();
      moviePath = '/movie-' + gen + '.vmd';
      core.FS.writeFile(moviePath, new Uint8Array(msg.bytes));
      movie = core.ccall('ov_open', 'number', ['string'], [moviePath]);
      const reason = text(core._ov_error(movie));
      if (reason) {
        closeMovie();
        postMessage({ type: 'opened', gen, reason });
        return;
      }
      core._ov_set_frame_budget(movie, FRAME_BUDGET_MS);
      postMessage({ type: 'opened', gen, facts: facts() });
      // The first frame follows at once: the page shows it without asking.
      if (core._ov_frame_count(movie) > 0) {
        const started = performance.now();
        if (core._ov_next(movie) !== 1) return fail(gen);
        sendFrame(gen, started);
      }
      break;
    }
    case 'seek': {
      if (!movie) return;
      const started = performance.now();
      if (core._ov_seek(movie, msg.frame) !== 1) return fail(gen);
      sendFrame(gen, started);
      break;
    }
    case 'next': {
      if (!movie) return;
      const started = performance.now();
      if (core._ov_frame(movie) + 1 >= core._ov_frame_count(movie)) return;
      if (core._ov_next(movie) !== 1) return fail(gen);
      sendFrame(gen, started);
      break;
    }
    case 'close':
      closeMovie();
      break;
    case 'bench': {
      // The decoding rate: the whole movie from its start (with its RGBA
      // pictures when asked), as often as fits in the time given.
      if (!movie) return;
      const t0 = performance.now();
      let frames = 0;
      do {
        core._ov_seek(movie, 0);
        if (msg.pictures) core._ov_rgba(movie);
        ++frames;
        while (core._ov_next(movie) === 1) {
          if (msg.pictures) core._ov_rgba(movie);
          core._ov_sound_clear(movie);
          ++frames;
        }
      } while (performance.now() - t0 < msg.seconds * 1000);
      postMessage({ type: 'bench', gen, fps: frames / ((performance.now() - t0) / 1000) });
      break;
    }
  }
}

function snapshotPass() {
  snapshotTimer = 0;
  if (!movie || queue.length) return;
  // A slice of at most about SNAPSHOT_SLICE_MS, so that requests wait little.
  const t0 = performance.now();
  let more = true;
  while (more && performance.now() - t0 < SNAPSHOT_SLICE_MS) more = core._ov_snapshot_step(movie, 1) === 1;
  if (more) {
    snapshotTimer = setTimeout(snapshotPass, 0);
  } else {
    postMessage({ type: 'snapshots', frames: core._ov_snapshot_frames(movie) });
  }
}

function run() {
  while (queue.length) handle(queue.shift());
  if (movie && !snapshotTimer) snapshotTimer = setTimeout(snapshotPass, 0);
}

onmessage = (e) => {
  queue.push(e.data);
  ready.then(run);
};
