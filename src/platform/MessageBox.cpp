#include "platform/MessageBox.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace orvane {

namespace {

std::mutex handlerLock;
// Held by shared pointer so that a box being shown keeps its handler alive
// while another thread installs a new one.
std::shared_ptr<const MessageBoxFn> handler;

// Without a window (tests, a headless run) the text still reaches the user.
void WriteToStandardError(const std::string& text, const std::string& caption, MessageIcon) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

} // namespace

void SetMessageBoxHandler(MessageBoxFn fn) {
    auto next = fn ? std::make_shared<const MessageBoxFn>(std::move(fn)) : nullptr;
    std::lock_guard lock(handlerLock);
    handler = std::move(next);
}

void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon) {
    std::shared_ptr<const MessageBoxFn> current;
    {
        std::lock_guard lock(handlerLock);
        current = handler;
    }
    if (current)
        (*current)(text, caption, icon);
    else
        WriteToStandardError(text, caption, icon);
}

} // namespace orvane
