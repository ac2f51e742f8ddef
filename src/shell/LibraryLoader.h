// Makes the library's items (LoadLibraryItem) on a pool of threads, one per
// core, the ones asked for first (the grid asks for those it shows). Each
// finished item is handed to `done` on the thread that owns the loader; the
// window's thread never decodes.
//
// Start again or destroy the loader to cancel: items under way finish (a
// thumbnail takes at most its time limit) and are dropped, nothing more is
// started, and the destructor waits for the pool before it returns.
#pragma once

#include "LibraryItem.h"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class LibraryLoader : public QObject {
    Q_OBJECT
  public:
    using Done = std::function<void(int index, const LibraryItem& item)>;
    explicit LibraryLoader(Done done, QObject* parent = nullptr);
    ~LibraryLoader() override;

    // Loads every name, in order unless Prefer says otherwise.
    void Start(std::vector<std::string> names);
    // The items to make next, in this order, before the others still waiting.
    void Prefer(const std::vector<int>& indices);
    // Nothing more is started; waits for the items under way.
    void Stop();
    // True while items are waiting or being made.
    bool Busy() const;

  private:
    struct Queue;
    void Work(std::shared_ptr<Queue> queue);

    Done done_;
    std::shared_ptr<Queue> queue_;
    QThreadPool pool_;
};

} // namespace orvane
