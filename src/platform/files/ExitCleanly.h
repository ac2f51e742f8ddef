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

// rename(from, to) while the list cannot change, with `from` leaving it: a
// signal's clean-up finds the file under one name or the other, never
// renamed behind its back. rename's result, with errno set.
int RenameListed(const std::string& from, const std::string& to);

} // namespace orvane
