// Message boxes as the user sees them, held by the objects that show them:
// main gives the window the real ones (the shell's QtMessageBoxes), tests a
// recorder. Show may be called from any thread: a call from another thread
// than the window's is handed over to the window's thread and returns at
// once; on the window's thread it returns when the box is closed.
#pragma once

#include <string>

namespace orvane {

enum class MessageIcon { None, Error };

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // `details`: a longer reason the user can unfold below the text (empty: none).
    virtual void Show(const std::string& text, const std::string& caption, MessageIcon icon,
                      const std::string& details = {}) = 0;
};

} // namespace orvane
