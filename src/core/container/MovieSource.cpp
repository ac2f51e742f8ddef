/*
 * Keeps the single process-wide resolver in an atomic, stored with release and loaded with acquire
 * ordering.
 */
#include "MovieSource.h"

#include <atomic>

namespace orvane {

namespace {
std::atomic<MovieResolver> installed{nullptr};
} // namespace

void InstallMovieResolver(MovieResolver resolver) {
    installed.store(resolver, std::memory_order_release);
}

MovieResolver InstalledMovieResolver() {
    return installed.load(std::memory_order_acquire);
}

} // namespace orvane
