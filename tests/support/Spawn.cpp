/*
 * Starts child programs with posix_spawn. Their standard input and output are wired to given
 * descriptors or /dev/null, and their standard error goes to a temporary file that Err reads and
 * the destructor removes. Wait reaps the child and marks it done, so the destructor kills only a
 * program still running. RunOnTerminal runs one such program on a raw pseudo-terminal, reading its
 * output as it comes.
 */
#include "Spawn.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orvane::testing {

Spawned::Spawned(const std::vector<std::string>& argv, int stdinFd, int stdoutFd) {
    // mkstemp fills in the X's; the resulting path is kept for Err and the destructor.
    char errPath[] = "/tmp/orvane-spawn-err-XXXXXX";
    const int errFd = ::mkstemp(errPath);
    errPath_ = errPath;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A child inherits ignored signal actions and a blocked mask from the test runner. These
    // attributes put the four ending signals back to their default actions and unblock every
    // signal.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&defaults, s);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // posix_spawn does not search PATH, so argv[0] must be a path. The strings in `argv` must
    // outlive the call.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int failed = posix_spawn(&pid_, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(errFd);
    if (failed != 0)
        throw std::runtime_error("cannot start " + argv[0]);
}

// pid_ is -1 after Wait, so a program that has already been waited for is neither killed nor
// waited for again.
Spawned::~Spawned() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::remove(errPath_.c_str());
}

void Spawned::Signal(int signal) const {
    ::kill(pid_, signal);
}

// Follows the shell convention: SIGKILL, signal 9, gives 137. Any other status gives -1.
int Spawned::Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the whole file on each call, including whatever the program has written so far.
std::string Spawned::Err() const {
    std::ifstream in(errPath_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The condition is checked before any sleep, so one that already holds returns at once. After that
// it is checked every 5 ms.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TerminalRun RunOnTerminal(const std::vector<std::string>& argv) {
    int master = -1;
    int slave = -1;
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        throw std::runtime_error("no pseudo-terminal");
    TerminalRun run;
    {
        // The parent must close its copy of the terminal's slave side, or the master would never
        // see the terminal end after the program exits.
        Spawned program(argv, -1, slave);
        ::close(slave);
        // Read as the program writes, so that a program that writes much
        // never blocks on a full terminal, until its end closes the
        // terminal (read fails with EIO) or a minute passes without a byte.
        char buffer[4096];
        for (;;) {
            pollfd ready{master, POLLIN, 0};
            // A poll error or a minute with no output kills the program. The loop then ends, and
            // Wait still reaps it.
            if (::poll(&ready, 1, 60'000) <= 0) {
                program.Signal(SIGKILL);
                break;
            }
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            run.terminal.append(buffer, static_cast<std::size_t>(n));
        }
        // Wait sets pid_ to -1, so the destructor at the end of this block leaves the finished
        // program alone.
        run.exitCode = program.Wait();
        run.err = program.Err();
    }
    ::close(master);
    return run;
}

} // namespace orvane::testing
