// A program started in the background, for tests that act on it while it
// runs (send it a signal, feed or starve its standard input). The ending
// signals have their default action in it, whatever the test runner set.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvane::testing {

class Spawned {
  public:
    // `stdinFd` and `stdoutFd` are given to the program (-1: /dev/null);
    // its standard error is kept.
    Spawned(const std::vector<std::string>& argv, int stdinFd = -1, int stdoutFd = -1);
    ~Spawned(); // kills the program if it still runs
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;

    void Signal(int signal) const;
    // The exit code; 128 + N when signal N ended it without its own handling.
    int Wait();
    std::string Err() const;

  private:
    int pid_ = -1;
    std::string errPath_;
};

// A run of a program whose standard output is a terminal (a raw
// pseudo-terminal, so the bytes read are the bytes written); its standard
// input is /dev/null, its standard error kept apart.
struct TerminalRun {
    int exitCode = -1;
    std::string terminal; // all that reached the terminal
    std::string err;
};
TerminalRun RunOnTerminal(const std::vector<std::string>& argv);

// Polls `condition` until it holds, for at most `bound`; true when it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds bound = std::chrono::seconds(60));

} // namespace orvane::testing
