// orvane-export --list: the movies a folder, disc image or archive holds (or
// the movies named), one row each, read from their headers only: path,
// frames, duration, picture size, file size and sound; or, with --json, one
// JSON object a line. A movie that cannot be read is a row with its reason.
#pragma once

#include "ExportOptions.h"

namespace orvane {

class Progress;

// Prints the table (or the JSON Lines) to standard output; returns the exit
// code: 0, or 1 when a movie could not be read, a folder or image holds none,
// or part of one could not be looked at (said on standard error).
int RunList(const ExportOptions& options, Progress& progress);

} // namespace orvane
