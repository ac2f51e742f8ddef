// The exporter's text (--info, --json) on standard output, through a stream
// that keeps the reason its first write failed, so that a full disk or a
// closed pipe fails the run with that reason like any other output.
#pragma once

#include "Result.h"

#include <ostream>

namespace orvane {

std::ostream& TextOutput();
// Flushes the text; fails when any of it could not be written.
Result<> FinishTextOutput();

} // namespace orvane
