// The progress line on standard error, shown only when standard error is a
// terminal: for each movie being exported, its name, frames done of its total
// and the frames per second so far (once there is half a second to measure).
// File names show with their control characters escaped. Every other line the exporter writes to
// standard error goes through Say(), and a batch's text through Print(), which
// clear the progress line first.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace orvane {

class Progress {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The line and Say()'s lines go to `to`, timed by `clock`.
    explicit Progress(
        bool show, std::FILE* to = stderr,
        Clock clock = [] { return std::chrono::steady_clock::now(); });
    ~Progress();

    // `slot` tells apart movies exported at the same time.
    void Update(int slot, const std::string& movie, std::int32_t done, std::int32_t total);
    void Done(int slot);
    // Writes a whole line (newline added) to standard error (`to`).
    void Say(const std::string& line);
    // Writes text to standard output, clearing the progress line first when
    // both go to the same terminal.
    void Print(const std::string& text);

  private:
    struct Entry {
        std::string movie;
        std::int32_t done = 0;
        std::int32_t total = 0;
        std::chrono::steady_clock::time_point start;
    };
    void Draw();
    void Clear();

    bool show_;
    std::FILE* to_;
    Clock clock_;
    std::mutex mutex_;
    std::map<int, Entry> entries_;
    std::chrono::steady_clock::time_point lastDraw_{};
    std::size_t drawnWidth_ = 0;
};

} // namespace orvane
