// What each frame of a movie is made of, found without decoding: the bytes
// of its video and sound as the frame reader moves through them, and each
// video part's size and method. The frame reader's own walk reads only the few
// bytes that steer it (an initial audio part's mask, a video part's method
// byte), so a whole movie is described in the time its tables take to read.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane {

class TVMD;

struct VideoPartBytes {
    std::uint32_t size = 0;  // the part's Size
    std::uint8_t method = 0; // its method byte without the LZ bit, 0 when none was read
    bool packed = false;     // its data is LZ-packed
};

struct FrameBytes {
    std::uint32_t video = 0;                // the video parts' sizes
    std::uint32_t sound = 0;                // what the frame reader reads of the audio parts
    std::vector<VideoPartBytes> videoParts; // in the order of the part table
    bool palette = false;                   // a video part loads a palette
};

// Every frame of a loaded movie, read through a file handle of its own (any
// thread may call it while another decodes the movie). A frame whose bytes
// cannot be read keeps what was found before them.
std::vector<FrameBytes> ReadFrameBytes(const TVMD& movie);

} // namespace orvane
