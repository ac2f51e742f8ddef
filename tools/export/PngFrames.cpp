#include "PngFrames.h"

#include "PngWriter.h"

#include <cstdio>
#include <filesystem>

namespace orvane {

PngFrames::PngFrames(std::string dir, int level, unsigned threads)
    : dir_(std::move(dir)), level_(level), threads_(threads > 0 ? threads : 1) {}

PngFrames::~PngFrames() {
    Stop();
    if (committed_)
        return;
    std::error_code ec;
    for (const std::string& f : written_)
        std::filesystem::remove(f, ec);
    if (madeDir_)
        std::filesystem::remove(dir_, ec); // only when it is empty
}

std::string PngFrames::FrameFileName(const std::string& dir, std::int32_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", static_cast<int>(n));
    return (std::filesystem::path(dir) / name).string();
}

std::string PngFrames::Begin() {
    std::error_code ec;
    madeDir_ = std::filesystem::create_directories(dir_, ec);
    if (ec)
        return dir_ + ": " + ec.message();
    for (unsigned i = 0; i < threads_; ++i)
        workers_.emplace_back(&PngFrames::Work, this);
    return {};
}

std::string PngFrames::Write(std::int32_t n, const std::uint8_t* indices, int width, int height,
                             const DisplayPalette& palette) {
    Job job{FrameFileName(dir_, n), {}, width, height, palette};
    job.indices.assign(indices, indices + static_cast<std::size_t>(width) *
                                              static_cast<std::size_t>(height));
    std::unique_lock lock(mutex_);
    // A short queue keeps the memory small and the workers fed.
    changed_.wait(lock, [&] { return queue_.size() < 2 * threads_ || !failure_.empty(); });
    if (!failure_.empty())
        return failure_;
    queue_.push_back(std::move(job));
    changed_.notify_all();
    return {};
}

std::string PngFrames::Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return (queue_.empty() && busy_ == 0) || !failure_.empty(); });
    return failure_;
}

void PngFrames::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    for (std::thread& t : workers_)
        t.join();
    workers_.clear();
}

void PngFrames::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty() || !failure_.empty())
            return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        changed_.notify_all();
        lock.unlock();
        const IndexedPicture picture{job.indices.data(), job.width, job.height, &job.palette};
        const std::string why = WritePalettePng(job.path, picture, level_);
        lock.lock();
        --busy_;
        if (why.empty())
            written_.push_back(job.path);
        else if (failure_.empty())
            failure_ = job.path + ": " + why;
        changed_.notify_all();
    }
}

} // namespace orvane
