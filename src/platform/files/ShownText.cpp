/*
 * Escapes each byte below 0x20 and the byte 0x7F, and keeps every other byte, those of UTF-8
 * sequences included, as it is.
 */
#include "ShownText.h"

#include <cstdio>

namespace orvane {

std::string ShownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            // Eight bytes hold the four-character escape and its NUL, so ESC becomes \x1b.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            shown += escaped;
        }
    }
    return shown;
}

} // namespace orvane
