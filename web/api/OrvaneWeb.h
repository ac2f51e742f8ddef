// The browser build's C API over the decoding core: what the page's worker
// calls through WebAssembly. One WebMovie is one opened movie; the worker
// owns it and uses it from its own thread only.
//
// Failures are values: ov_open returns a movie whose ov_error is non-empty
// when the bytes are not a movie this program plays (the same reasons the
// desktop programs give); a decoding call returns 0 and sets ov_error when
// the file cannot be read. Nothing here throws across the boundary.
//
// Sound: every slot hand-over of the frames decoded is collected as the
// exporter's --audio writes it (AudioCapture): ov_sound_data/ov_sound_size
// give the bytes collected since the last ov_sound_clear. After a seek the
// stream starts again as a seek's sound (pending hand-overs first).
#pragma once

#include <cstdint>

extern "C" {

struct WebMovie;

// Opens the movie stored at `path` (the worker writes the picked file into
// the in-memory file system first). Never null.
WebMovie* ov_open(const char* path);
void ov_close(WebMovie* m);
// Why the movie cannot be opened or decoded on; "" while all is well.
const char* ov_error(const WebMovie* m);

std::int32_t ov_width(const WebMovie* m);
std::int32_t ov_height(const WebMovie* m);
std::int32_t ov_frame_count(const WebMovie* m);
std::int32_t ov_has_sound(const WebMovie* m);
std::int32_t ov_sample_rate(const WebMovie* m);
std::int32_t ov_bits_per_sample(const WebMovie* m);
std::int32_t ov_channels(const WebMovie* m);
std::int32_t ov_slot_bytes(const WebMovie* m);
// Frames per second as num / den (10 a second without sound).
double ov_rate_num(const WebMovie* m);
double ov_rate_den(const WebMovie* m);
// The Movie Information text, lines joined by line feeds.
const char* ov_info(WebMovie* m);

// Decodes the frame after the current one (frame 0 first). 1 on success.
std::int32_t ov_next(WebMovie* m);
// Goes to frame n through the snapshots taken so far; the sound collected
// starts again with the sound of a seek to n. 1 on success.
std::int32_t ov_seek(WebMovie* m, std::int32_t n);
// The frame last decoded (-1 before the first).
std::int32_t ov_frame(const WebMovie* m);
// The current frame as RGBA, width x height x 4 bytes, rows top first.
const std::uint8_t* ov_rgba(WebMovie* m);

// Ends the collected stream (the last hand-over goes out from the ring as it
// stands), as the exporter does at the end of a movie.
void ov_sound_finish(WebMovie* m);
const std::uint8_t* ov_sound_data(const WebMovie* m);
std::int32_t ov_sound_size(const WebMovie* m);
void ov_sound_clear(WebMovie* m);

// The background snapshot pass: decodes up to `frames` frames of a second
// reader and stores the snapshots seeking wants. 1 while frames are left.
// A frame over the frame budget ends the pass (seeks then decode forward
// from the last snapshot stored).
std::int32_t ov_snapshot_step(WebMovie* m, std::int32_t frames);
// The frames the pass has covered.
std::int32_t ov_snapshot_frames(const WebMovie* m);

// A frame that takes longer than this many milliseconds to decode is
// abandoned (the call fails with a reason); 0 for no limit.
void ov_set_frame_budget(WebMovie* m, double milliseconds);
}
