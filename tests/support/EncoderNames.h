// Tests name the encoder library's types as their own: every support header
// brings orvane::encoder into orvane::testing.
#pragma once

namespace orvane::encoder {}

namespace orvane::testing {
using namespace orvane::encoder;
} // namespace orvane::testing
