#include "ExitCleanly.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace orvane {

namespace {

// One list for the whole process, and rightly so: a signal ends the process,
// not one object's work, so whatever any writer of any thread has half
// written must be found in one place by the one thread that takes the
// signals. It is the only process-wide state the platform keeps.
struct CleanupList {
    std::mutex mutex;
    std::multiset<std::string> paths;
};

// Never destroyed: the signal thread may use it while the program ends.
CleanupList& List() {
    static auto* list = new CleanupList;
    return *list;
}

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void WaitForSignal() {
    const sigset_t set = EndingSignals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    CleanupList& list = List();
    // Held until the end: no writer adds a file after this.
    list.mutex.lock();
    // Files first (in reverse name order a folder comes after what it holds).
    for (auto it = list.paths.rbegin(); it != list.paths.rend(); ++it)
        if (::unlink(it->c_str()) != 0)
            ::rmdir(it->c_str());
    ::_exit(128 + signal);
}

} // namespace

void ExitCleanlyOnSignals() {
    const sigset_t set = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(WaitForSignal).detach();
}

void RemoveOnSignal(const std::string& path) {
    CleanupList& list = List();
    std::lock_guard lock(list.mutex);
    list.paths.insert(path);
}

int MakeListedTemporaryFile(std::string& pattern) {
    CleanupList& list = List();
    std::lock_guard lock(list.mutex);
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0)
        list.paths.insert(pattern);
    return fd;
}

int RenameListed(const std::string& from, const std::string& to) {
    CleanupList& list = List();
    std::lock_guard lock(list.mutex);
    const int renamed = std::rename(from.c_str(), to.c_str());
    if (renamed == 0) {
        if (const auto it = list.paths.find(from); it != list.paths.end())
            list.paths.erase(it);
    }
    return renamed;
}

void KeepOnSignal(const std::string& path) {
    CleanupList& list = List();
    std::lock_guard lock(list.mutex);
    if (const auto it = list.paths.find(path); it != list.paths.end())
        list.paths.erase(it);
}

} // namespace orvane
