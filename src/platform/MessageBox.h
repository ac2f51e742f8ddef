// Message boxes as the user sees them. The shell installs the real one; tests
// install a recorder. May be called from any thread: a call from another
// thread than the window's is handed over to the window's thread and returns
// at once; on the window's thread it returns when the box is closed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace orvane {

enum class MessageIcon { None, Error };

using MessageBoxFn =
    std::function<void(const std::string& text, const std::string& caption, MessageIcon icon)>;
// A handler that also receives the box's details: a longer reason the user
// can unfold below the text (empty: none).
using DetailedMessageBoxFn = std::function<void(const std::string& text, const std::string& caption,
                                                MessageIcon icon, const std::string& details)>;

void SetMessageBoxHandler(MessageBoxFn handler);
void SetMessageBoxHandler(DetailedMessageBoxFn handler);
void SetMessageBoxHandler(std::nullptr_t);
void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                    const std::string& details = {});

} // namespace orvane
