/*
 * Spreads LoadLibraryItem over a thread pool through a shared Queue that holds the names, the
 * indices still waiting, the count under way and a cancel flag. Start replaces the queue and
 * starts no more workers than there are names or pool threads. Each worker takes the front index
 * under the mutex, loads it without the lock, and posts the result back to the loader's thread.
 * Prefer reorders the waiting indices in place. Stop cancels and waits for the pool, and a result
 * whose queue is no longer current is dropped.
 */
#include "LibraryLoader.h"

#include <QMetaObject>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace orvane {

// Shared by the loader, every worker and every posted result, so a posted result can still compare
// its queue after the loader has dropped or replaced it.
struct LibraryLoader::Queue {
    std::mutex mutex;
    std::vector<std::string> names;
    std::deque<int> waiting;
    int underWay = 0;
    bool cancelled = false;
};

LibraryLoader::LibraryLoader(Done done, QObject* parent) : QObject(parent), done_(std::move(done)) {
    // At least one thread, even when idealThreadCount reports fewer.
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

LibraryLoader::~LibraryLoader() {
    Stop();
}

void LibraryLoader::Stop() {
    // Clearing the waiting indices makes each worker return at its next lock; waitForDone then
    // blocks until the items under way are loaded and posted.
    if (queue_) {
        std::lock_guard lock(queue_->mutex);
        queue_->cancelled = true;
        queue_->waiting.clear();
    }
    pool_.waitForDone();
    queue_.reset();
}

void LibraryLoader::Start(std::vector<std::string> names) {
    Stop();
    queue_ = std::make_shared<Queue>();
    const int count = static_cast<int>(names.size());
    queue_->names = std::move(names);
    for (int i = 0; i < count; ++i)
        queue_->waiting.push_back(i);
    // Zero names start no worker, and the queue stays empty.
    const int workers = std::min(count, pool_.maxThreadCount());
    for (int i = 0; i < workers; ++i)
        pool_.start([this, queue = queue_] { Work(queue); });
}

void LibraryLoader::Prefer(const std::vector<int>& indices) {
    if (!queue_)
        return;
    std::lock_guard lock(queue_->mutex);
    std::deque<int>& waiting = queue_->waiting;
    std::deque<int> first;
    // Indices already taken or unknown are skipped, and the given order is kept: waiting
    // 0,1,2,3,4,5 with Prefer{4,2} becomes 4,2,0,1,3,5.
    for (const int index : indices) {
        const auto found = std::find(waiting.begin(), waiting.end(), index);
        if (found == waiting.end())
            continue;
        waiting.erase(found);
        first.push_back(index);
    }
    waiting.insert(waiting.begin(), first.begin(), first.end());
}

bool LibraryLoader::Busy() const {
    if (!queue_)
        return false;
    std::lock_guard lock(queue_->mutex);
    return !queue_->waiting.empty() || queue_->underWay > 0;
}

void LibraryLoader::Work(std::shared_ptr<Queue> queue) {
    for (;;) {
        int index = 0;
        std::string name;
        {
            std::lock_guard lock(queue->mutex);
            if (queue->cancelled || queue->waiting.empty())
                return;
            index = queue->waiting.front();
            queue->waiting.pop_front();
            name = queue->names[static_cast<std::size_t>(index)];
            ++queue->underWay;
        }
        LibraryItem item = LoadLibraryItem(name);
        // Handed over on the loader's thread, unless the loader has moved on
        // to other names (or is going) meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, queue, index, item = std::move(item)] {
                // A result from an earlier Start, or one arriving after Stop has reset queue_ to
                // null, fails this test and is dropped.
                if (queue == queue_ && !queue->cancelled)
                    done_(index, item);
            },
            Qt::QueuedConnection);
        // Lowered only after the item is posted, so Busy stays true until then, though it can turn
        // false before the posted item reaches done_.
        std::lock_guard lock(queue->mutex);
        --queue->underWay;
    }
}

} // namespace orvane
