// A sound device that plays in real time without making a sound: each written
// buffer is finished after as long as it would take to play, on a thread of
// its own, as a real device's callback would report it.
#pragma once

#include "platform/WaveDevice.h"

#include <memory>

namespace orvane::bench {

std::unique_ptr<WaveDevice> MakeRealTimeDevice();

} // namespace orvane::bench
