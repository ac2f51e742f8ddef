#include "platform/MessageBox.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace orvane {

namespace {

std::mutex handlerLock;
// Held by shared pointer so that a box being shown keeps its handler alive
// while another thread installs a new one.
std::shared_ptr<const DetailedMessageBoxFn> handler;

// Without a window (tests, a headless run) the text still reaches the user.
void WriteToStandardError(const std::string& text, const std::string& caption, MessageIcon,
                          const std::string& details) {
    if (details.empty())
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    else
        std::fprintf(stderr, "%s: %s (%s)\n", caption.c_str(), text.c_str(), details.c_str());
}

} // namespace

void SetMessageBoxHandler(DetailedMessageBoxFn fn) {
    auto next = fn ? std::make_shared<const DetailedMessageBoxFn>(std::move(fn)) : nullptr;
    std::lock_guard lock(handlerLock);
    handler = std::move(next);
}

void SetMessageBoxHandler(MessageBoxFn fn) {
    if (!fn) {
        SetMessageBoxHandler(nullptr);
        return;
    }
    SetMessageBoxHandler(DetailedMessageBoxFn(
        [fn = std::move(fn)](const std::string& text, const std::string& caption, MessageIcon icon,
                             const std::string&) { fn(text, caption, icon); }));
}

void SetMessageBoxHandler(std::nullptr_t) {
    SetMessageBoxHandler(DetailedMessageBoxFn());
}

void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                    const std::string& details) {
    std::shared_ptr<const DetailedMessageBoxFn> current;
    {
        std::lock_guard lock(handlerLock);
        current = handler;
    }
    if (current)
        (*current)(text, caption, icon, details);
    else
        WriteToStandardError(text, caption, icon, details);
}

} // namespace orvane
