// The sound: plays the slot hand-overs the page feeds it, in order, as PCM
// of the movie's layout (the AudioContext runs at the movie's sample rate, the
// browser resamples for the device). It tells the page how many bytes have
// started playing each time a slot's worth more has, which paces the pictures.
'use strict';

class OrvaneSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0; // into chunks[0]
    this.played = 0; // bytes taken since the last flush
    this.reported = -1;
    this.bits = 16;
    this.channels = 1;
    this.slotBytes = 1;
    this.paused = false;
    this.volume = 1;
    this.gen = 0;
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.type === 'format') {
        this.bits = m.bits;
        this.channels = m.channels;
        this.slotBytes = Math.max(1, m.slotBytes);
      } else if (m.type === 'flush') {
        this.chunks = [];
        this.offset = 0;
        this.played = 0;
        this.reported = -1;
        this.gen = m.gen;
      } else if (m.type === 'data') {
        if (m.gen === this.gen && m.bytes.length) this.chunks.push(m.bytes);
      } else if (m.type === 'pause') {
        this.paused = m.on;
      } else if (m.type === 'volume') {
        this.volume = m.volume;
      }
    };
  }

  byte() {
    const c = this.chunks[0];
    const b = c[this.offset++];
    if (this.offset >= c.length) {
      this.chunks.shift();
      this.offset = 0;
    }
    return b;
  }

  queued() {
    let n = -this.offset;
    for (const c of this.chunks) n += c.length;
    return n;
  }

  sample() {
    if (this.bits === 8) return (this.byte() - 128) / 128;
    const lo = this.byte();
    const hi = this.byte();
    return (((hi << 24) >> 16) | lo) / 32768;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    const frameBytes = (this.bits / 8) * this.channels;
    if (!this.paused) {
      let avail = Math.floor(this.queued() / frameBytes);
      for (let i = 0; i < left.length && avail > 0; ++i, --avail) {
        const l = this.sample() * this.volume;
        const r = this.channels === 2 ? this.sample() * this.volume : l;
        left[i] = l;
        if (right) right[i] = r;
        this.played += frameBytes;
      }
    }
    const slots = Math.floor(this.played / this.slotBytes);
    if (slots !== this.reported) {
      this.reported = slots;
      this.port.postMessage({ gen: this.gen, played: this.played, queued: this.queued() });
    }
    return true;
  }
}

registerProcessor('orvane-sound', OrvaneSound);
