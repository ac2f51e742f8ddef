// Interrupted runs leave nothing behind: SIGINT, SIGTERM and SIGHUP are
// taken by one thread, which removes every file and folder listed here (the
// temporary files of the outputs being written, the frames of an unfinished
// picture folder) and ends the program with 128 + the signal's number.
//
// ExitCleanlyOnSignals() is called by main() before it starts any thread
// (the signals are blocked in every thread it starts later). The list may be
// changed from any thread; without ExitCleanlyOnSignals() it is only kept.
#pragma once

#include <string>

namespace orvane {

void ExitCleanlyOnSignals();

// Files (and empty folders) to remove when a signal ends the run.
void RemoveOnSignal(const std::string& path);
void KeepOnSignal(const std::string& path);

// mkstemp(pattern) and RemoveOnSignal(pattern) as one step, so that a signal
// never comes between them; the descriptor, or -1 with errno set.
int MakeListedTemporaryFile(std::string& pattern);

} // namespace orvane
